#pragma once
// Where the controls of the appointment book's daily page stand for a size of
// its tab strip, without a window: the side panel with the month calendar or
// the bar along the bottom, the scroll bar, the sheet frame and its header.
// Twips throughout; no size comes out below 0.
struct LayoutBox {
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    long right() const { return left + width; }
    long bottom() const { return top + height; }
    bool operator==(const LayoutBox&) const = default;
};

struct DailyPageLayout {
    LayoutBox lblDailyBorder, fraDoctorNames, fraDaily, vsDaily;
    LayoutBox fraDailySide, calDaily, txtDate;
    LayoutBox cmdDoctors, cmdSetup, cmdPrint, cmdClose, cmdRefresh, cmdHN, cmdToday;
    LayoutBox Label2, Label3, txtSTime, txtSAMPM, txtETime, txtEAMPM, lblAppCount, lblInfo;
    bool calendarVisible = true;
    bool txtDateBorder = false;  // the bar's date box has a single border and the field colours
};

// The page as designed, before any layout.
DailyPageLayout DesignedDailyPage();

// The page laid out for a tab strip W x H: the side panel (calendar on) or
// the bottom bar, where the side controls not placed keep where they were.
DailyPageLayout ArrangeDailyPage(DailyPageLayout page, long W, long H, bool dailyCalendar);

// Never below 300 twips.
long LimitMinSize(long value);
