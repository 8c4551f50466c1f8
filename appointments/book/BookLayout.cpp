/*
 * Computes where the daily page's boxes stand. ArrangeDailyPage takes a page, usually one that
 * began as DesignedDailyPage, by value and returns the changed copy. The side panel or bottom bar
 * is placed first and the scroll bar is set beside or above it. The sheet frame, its header and
 * the border are then derived from the scroll bar. Boxes inside the panel are measured from the
 * panel's own corner.
 */
#include "appointments/book/BookLayout.h"

#include "core/controls/Twips.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr long kSideWidth = 2400;

long Px(long pixels)
{
    return PixelsToTwips(int(pixels));
}

// Raises sizes to 0 but leaves positions as computed, so a box can still stand at a negative left
// or top. A box added to DailyPageLayout has to join this list too, or its size can come out
// negative.
void ClampSizes(DailyPageLayout& p)
{
    for (LayoutBox* b : {&p.lblDailyBorder, &p.fraDoctorNames, &p.fraDaily, &p.vsDaily, &p.fraDailySide,
                         &p.calDaily, &p.txtDate, &p.cmdDoctors, &p.cmdSetup, &p.cmdPrint, &p.cmdClose,
                         &p.cmdRefresh, &p.cmdHN, &p.cmdToday, &p.Label2, &p.Label3, &p.txtSTime, &p.txtSAMPM,
                         &p.txtETime, &p.txtEAMPM, &p.lblAppCount, &p.lblInfo}) {
        b->width = std::max(0L, b->width);
        b->height = std::max(0L, b->height);
    }
}

}  // namespace

long LimitMinSize(long value)
{
    return std::max(300L, value);
}

DailyPageLayout DesignedDailyPage()
{
    DailyPageLayout p;
    p.lblDailyBorder = {120, 120, 6000, 6900};
    p.fraDoctorNames = {135, 135, 5955, 285};
    p.fraDaily = {135, 420, 5955, 6570};
    p.vsDaily = {6105, 135, 255, 6855};
    p.fraDailySide = {6225, 120, kSideWidth, 7215};
    p.calDaily = {0, 0, kSideWidth, 2400};
    p.txtDate = {0, 2520, kSideWidth, 285};
    const long button = 345, wide = 1095;
    p.cmdDoctors = {0, 3120, wide, button};
    p.cmdSetup = {kSideWidth - wide, 3120, wide, button};
    p.cmdPrint = {0, 3585, wide, button};
    p.cmdClose = {kSideWidth - wide, 3585, wide, button};
    p.cmdRefresh = {0, 4065, wide, button};
    p.cmdHN = {kSideWidth - wide, 4065, wide, button};
    p.cmdToday = {0, 4530, wide, button};
    p.Label2 = {50, 4930, 1000, 255};
    p.Label3 = {kSideWidth - wide, 4930, 1000, 255};
    p.txtSTime = {50, 5230, 495, 285};
    p.txtSAMPM = {580, 5230, 495, 285};
    p.txtETime = {kSideWidth - wide, 5230, 495, 285};
    p.txtEAMPM = {kSideWidth - wide + 530, 5230, 495, 285};
    p.lblAppCount = {50, 5765, kSideWidth - 50, 255};
    p.lblInfo = {0, 6115, kSideWidth, 510};
    return p;
}

DailyPageLayout ArrangeDailyPage(DailyPageLayout p, long W, long H, bool dailyCalendar)
{
    LayoutBox& side = p.fraDailySide;
    p.calendarVisible = dailyCalendar;
    p.txtDateBorder = !dailyCalendar;
    if (dailyCalendar) {
        side.width = kSideWidth;
        p.calDaily.width = side.width;
        // The page is filled from the right edge: for W = 12000 the panel starts at 12000 - 2400 -
        // 510 = 9090, the 255 wide scroll bar at 8715, and the sheet frame, starting at 135,
        // becomes 8580 wide.
        side.left = W - side.width - 510;
        side.top = Px(8);
        side.height = H - 2 * side.top;
        p.txtDate.width = side.width;
        p.txtDate.top = p.calDaily.height + 120;
        p.cmdSetup.left = side.width - p.cmdSetup.width;
        p.cmdSetup.top = p.txtDate.top + 600;
        p.cmdDoctors.left = 0;
        p.cmdDoctors.top = p.cmdSetup.top;
        p.cmdRefresh.top = p.cmdSetup.top + p.cmdSetup.height + 600;
        p.cmdRefresh.left = 0;
        // cmdHN, Label3 and cmdPrint take their place from this box further down, so it must be
        // set before them.
        p.cmdClose.left = side.width - p.cmdClose.width;
        p.cmdClose.top = p.cmdSetup.top + p.cmdSetup.height + Px(8);
        p.cmdHN.top = p.cmdRefresh.top;
        p.cmdHN.left = p.cmdClose.left;
        p.cmdToday.top = p.cmdRefresh.top + p.cmdRefresh.height + Px(8);
        p.cmdToday.left = p.cmdRefresh.left;
        p.Label2.top = p.cmdToday.top + 400;
        p.Label2.left = p.cmdRefresh.left + 50;
        p.Label3.top = p.cmdToday.top + 400;
        p.Label3.left = p.cmdHN.left;
        for (LayoutBox* b : {&p.txtSTime, &p.txtSAMPM, &p.txtETime, &p.txtEAMPM})
            b->top = p.Label2.top + 300;
        p.txtSTime.left = p.Label2.left;
        p.txtSAMPM.left = p.Label2.left + 530;
        p.txtETime.left = p.Label3.left;
        p.txtEAMPM.left = p.Label3.left + 530;
        p.lblAppCount.top = p.txtSTime.top + p.txtSTime.height + 250;
        p.lblAppCount.left = p.txtSTime.left;
        p.cmdPrint.left = 0;
        p.cmdPrint.top = p.cmdClose.top;
        p.lblInfo.left = p.cmdRefresh.left;
        p.lblInfo.top = p.txtSTime.top + p.txtSTime.height + 600;
        p.vsDaily.left = side.left - p.vsDaily.width - 120;
        p.vsDaily.height = side.height - Px(3);
    } else {
        p.txtDate.width = Px(100);
        p.txtDate.top = 0;
        side.left = 120;
        side.width = W - side.left - 510;
        side.height = p.cmdDoctors.height;
        side.top = H - side.height - 120;
        p.vsDaily.left = W - p.vsDaily.width - 330 - 120;
        p.vsDaily.height = side.top - 240 - 30;
        // The buttons are chained leftwards from the bar's right end with gaps of 120, so cmdClose
        // comes first. For W = 12000 the bar is 11370 wide and cmdClose, cmdPrint, cmdSetup and
        // cmdDoctors start at 10275, 9060, 7845 and 6630.
        p.cmdClose.left = side.width - p.cmdClose.width;
        p.cmdClose.top = 0;
        p.cmdPrint.left = p.cmdClose.left - p.cmdPrint.width - 120;
        p.cmdPrint.top = 0;
        p.cmdSetup.left = p.cmdPrint.left - p.cmdSetup.width - 120;
        p.cmdSetup.top = 0;
        p.cmdRefresh.top = p.cmdSetup.top + p.cmdSetup.height + 600;
        p.cmdRefresh.left = 0;
        p.cmdDoctors.left = p.cmdSetup.left - p.cmdDoctors.width - 120;
        p.cmdDoctors.top = 0;
    }
    p.fraDaily.height = p.vsDaily.height - p.fraDoctorNames.height;
    // With the calendar on and W = 600 the scroll bar's left is -2685 and the sheet would be -2820
    // wide; the floor makes it 300, and the header and border follow that width.
    p.fraDaily.width = LimitMinSize(p.vsDaily.left - p.fraDaily.left);
    p.fraDoctorNames.width = p.fraDaily.width;
    p.lblDailyBorder.width = p.vsDaily.width + p.fraDaily.width + 30;
    p.lblDailyBorder.height = p.fraDaily.height + p.fraDoctorNames.height + 30;
    // Runs last because the subtractions above go negative in a small strip: the bar with H = 300
    // gives a scroll bar height of -435 and a sheet height of -720, both cut to 0 here.
    ClampSizes(p);
    return p;
}
