// The month calendar: days of a month, the month fill, clicks and drops, the
// per-day setters, the layout, run-time rounding and the stored form.
#include "appointments/controls/CoolCalendar.h"
#include "core/controls/SharedFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "tests/appointments/AppointmentControlsFixture.h"
#include "tests/support/Contrast.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <cmath>

// Readable rectangles in failure messages.
inline void PrintTo(const CalendarRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

namespace {

// A double click as the system delivers it: a click, then the double click and its release.
void doubleClick(QWidget* w, QPoint at = QPoint())
{
    // A null point, the default here, makes QTest aim at the centre of the widget, so callers that
    // pass no position hit the middle of the part.
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Writes the calendar's signals as text into one list, so a test can check their order across
// different signals as well as their arguments. The connections keep a pointer to this object, so
// it must not be copied or moved once attached.
struct Events {
    std::vector<std::string> log;
    void attach(CoolCalendar& cal)
    {
        QObject::connect(&cal, &CoolCalendar::DayClick, [this](long& d) { log.push_back("click " + std::to_string(d)); });
        QObject::connect(&cal, &CoolCalendar::DayDblClick,
                         [this](long& d) { log.push_back("dblclick " + std::to_string(d)); });
        QObject::connect(&cal, &CoolCalendar::ClickLeft, [this] { log.push_back("left"); });
        QObject::connect(&cal, &CoolCalendar::ClickRight, [this] { log.push_back("right"); });
        QObject::connect(&cal, &CoolCalendar::KeyPress, [this](short& k) { log.push_back("key " + std::to_string(k)); });
    }
};

// Gives each test a calendar of 2400 by 2400 twips, which is 160 by 160 pixels at 15 twips to the
// pixel.
class CalendarTest : public AppointmentControlsTest {
protected:
    // Loading an empty stored form puts the calendar on the stored defaults, not the
    // constructor's: January 1999 with the arrows visible. Tests that need another month call
    // showMonth first.
    void SetUp() override
    {
        AppointmentControlsTest::SetUp();
        cal = new CoolCalendar(host.get(), "calDaily");
        cal->ReadProperties({});
        cal->Move(300, 300, 2400, 2400);
        host->Show();
        events.attach(*cal);
    }
    // Finds a label by object name and its "Index" property. A label without that property reads
    // as index 0, so single labels need no index. A miss fails the test but returns the calendar
    // itself, so callers can use the result without a null check.
    QWidget* part(const char* name, int index = 0) const
    {
        for (QWidget* w : cal->findChildren<QWidget*>(QLatin1String(name)))
            if (w->property("Index").toInt() == index)
                return w;
        ADD_FAILURE() << "no " << name << "(" << index << ")";
        return cal;
    }
    // SetMonth refills the days, which drops day colours and captions. Tests therefore set those
    // after this call.
    void showMonth(long year, long month)
    {
        cal->SetYear(year);
        cal->SetMonth(month);
    }
    // Takes a copy of all 42 cells, so that a test can show a rejected setter changed none of
    // them.
    std::vector<long> allBackColors() const
    {
        std::vector<long> colors;
        for (int c = 0; c < 42; ++c)
            colors.push_back(cal->DayBackColor(c));
        return colors;
    }

    // A raw pointer that is not deleted here: the host is the widget's parent and destroys it.
    CoolCalendar* cal = nullptr;
    Events events;
};

TEST(CalendarDays, DaysInMonthFollowsTheGregorianRule)
{
    // 1900 and 2100 divide by 100 but not by 400 and so have no leap day, while 2000 divides by
    // 400 and has one.
    struct Case { long year, month, days; };
    const Case cases[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28}, {4, 2, 29},
        {2024, 1, 31}, {2024, 3, 31}, {2024, 4, 30}, {2024, 6, 30}, {2024, 7, 31}, {2024, 8, 31},
        {2024, 9, 30}, {2024, 11, 30}, {2024, 12, 31},
        // Outside the calendar's years February has no leap day; other months keep their rule.
        {0, 2, 28}, {10000, 2, 28}, {0, 3, 31},
        // The year view's month numbers.
        {2024, 0, 30}, {2024, 13, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoolCalendar::DaysInMonth(c.year, c.month), c.days) << c.year << "/" << c.month;
}

// Reads nothing from a stored form, so it sees the constructor's own values: arrows hidden and a
// button face header, where an empty stored form gives visible arrows and button shadow. The
// expected month is fixed, so the calendar's idea of today must fall in January 2024.
TEST_F(CalendarTest, ANewCalendarShowsTodaysMonth)
{
    CoolCalendar fresh(host.get());
    EXPECT_EQ(fresh.Year(), 2024);
    EXPECT_EQ(fresh.Month(), 1);
    EXPECT_EQ(fresh.HeaderText(), "January 2024");
    EXPECT_FALSE(fresh.ButtonsVisible());
    EXPECT_EQ(fresh.HeaderBackColor(), vbButtonFace);
}

// The first cell is the weekday of day 1, counted from Sunday as 0. A month needs at most 6 + 31 =
// 37 cells, so six rows of seven hold them all.
TEST_F(CalendarTest, MonthFillUsesTheCellsOfItsDays)
{
    struct Case { long year, month; const char* header; long firstCell, dayCount; };
    const Case cases[] = {
        {2024, 9, "September 2024", 0, 30},   // begins on a Sunday
        {2015, 2, "February 2015", 0, 28},    // 28 days from a Sunday: exactly four rows
        {2025, 3, "March 2025", 6, 31},       // 31 days from a Saturday: cells 6 to 36
        {2024, 10, "October 2024", 2, 31},
        {2024, 0, "2024", 4, 30},             // the year view
        {2024, 13, "2024", 4, 30},
        {10000, 3, "10000", 0, 0},            // beyond the calendar's years: no day
        {0, 3, "0000", 0, 0},
        {1, 1, "January 0001", 1, 31},
        {9999, 12, "December 9999", 3, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The same calendar goes through all cases, so leftovers show up too: September 2024 uses
        // cells 0 to 29 and February 2015 only 0 to 27, which means cells 28 and 29 must be
        // cleared.
        showMonth(c.year, c.month);
        EXPECT_EQ(cal->HeaderText(), c.header);
        EXPECT_EQ(cal->FirstCell(), c.firstCell);
        EXPECT_EQ(cal->DayCount(), c.dayCount);
        for (int cell = 0; cell < 42; ++cell) {
            // For October 2024, with first cell 2 and 31 days, the used cells are 2 to 32: cell 2
            // reads 1 and cell 32 reads 31.
            const bool used = cell >= c.firstCell && cell < c.firstCell + c.dayCount;
            EXPECT_EQ(cal->DayText(cell), used ? QString::number(cell - c.firstCell + 1) : QString()) << cell;
            EXPECT_EQ(cal->DayBackColor(cell), used ? cal->DayDefaultBackColor() : cal->DayUnusedBackColor()) << cell;
            EXPECT_EQ(cal->DayForeColor(cell), used ? cal->DayDefaultForeColor() : cal->DayUnusedForeColor()) << cell;
        }
    }
}

TEST_F(CalendarTest, MonthNamesComeFromTheProgramsLocale)
{
    // The default locale has to change before the month is set and the calendar resized, because
    // those steps are what produce the texts checked here.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    showMonth(2024, 3);
    EXPECT_EQ(cal->HeaderText(), "mars 2024");
    // 6015 twips is the first whole-pixel width above 6000, the limit past which weekday names are
    // no longer cut to three letters.
    cal->Move(300, 300, 6015, 2400);
    EXPECT_EQ(cal->WeekDayText(0), "dimanche");
    EXPECT_EQ(cal->WeekDayText(1), "lundi");
}

TEST_F(CalendarTest, ARefillClearsEveryDaysColoursAndCaptions)
{
    showMonth(2024, 3);
    cal->SetDayColor(15, RGB(255, 255, 0));
    cal->SetDayForeColor(15, RGB(255, 0, 0));
    cal->SetDayCaption(15, "Dr. Lane\r\n4 booked");
    // Day d sits in cell FirstCell + d - 1. March 2024 begins on a Friday, cell 5, so day 15 is
    // cell 19.
    const int cell = int(cal->FirstCell()) + 14;
    ASSERT_EQ(cal->DayCaption(cell), "Dr. Lane\r\n4 booked");

    cal->SetMonth(3);   // the same month: still a refill
    EXPECT_EQ(cal->DayBackColor(cell), cal->DayDefaultBackColor());
    EXPECT_EQ(cal->DayForeColor(cell), cal->DayDefaultForeColor());
    EXPECT_EQ(cal->DayCaption(cell), "");

    cal->SetDayCaption(1, "x");
    // The caption set just before must vanish with this call. Default colours therefore have to be
    // set before any per-day colour or caption, or those are lost.
    cal->SetDayDefaultBackColor(RGB(1, 2, 3));   // a day colour refills too
    EXPECT_EQ(cal->DayCaption(int(cal->FirstCell())), "");
    EXPECT_EQ(cal->DayBackColor(int(cal->FirstCell())), RGB(1, 2, 3));

    // With numbers off even the used cells have no text, so an empty text does not prove that a
    // cell lies outside the month.
    cal->SetDayNumbers(false);
    for (int c = 0; c < 42; ++c)
        EXPECT_EQ(cal->DayText(c), "");
}

TEST_F(CalendarTest, ClicksReportTheDayOfUsedCellsOnly)
{
    showMonth(2024, 10);   // FirstCell 2
    ASSERT_EQ(cal->FirstCell(), 2);
    // Day 2 lies in cell 3, the cell whose caption label is clicked below.
    cal->SetDayCaption(2, "Booked");
    struct Case { const char* label; int index; std::vector<std::string> expected; };
    // The reported number is the day, not the cell: index - 2 + 1, so cell 3 gives 2 and cell 32
    // gives 31. All three labels of a cell must give the same answer.
    const Case cases[] = {
        {"lblDayBack", 3, {"click 2"}},
        {"lblDay", 3, {"click 2"}},
        {"lblDayCaption", 3, {"click 2"}},
        {"lblDayBack", 32, {"click 31"}},
        {"lblDayBack", 1, {}},       // before day 1
        {"lblDayBack", 33, {}},      // after the last day
        {"lblWeekDayBack", 3, {}},
        {"lblMonthBack", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.index));
        events.log.clear();
        QWidget* w = part(c.label, c.index);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        EXPECT_EQ(events.log, c.expected);
    }

    // The grid line between two days belongs to neither.
    events.log.clear();
    // The day grid is on by default, so the pixel left of a cell belongs to the calendar itself.
    // The click goes to the calendar, in its own coordinates.
    const QRect day3 = part("lblDayBack", 3)->geometry();
    QTest::mouseClick(cal, Qt::LeftButton, {}, QPoint(day3.left() - 1, day3.center().y()));
    EXPECT_TRUE(events.log.empty());

    // Without numbers the day is still reported.
    cal->SetDayNumbers(false);
    events.log.clear();
    // Cell 10 is day 10 - 2 + 1 = 9, worked out from the cell's position since there is no number
    // to read.
    QTest::mouseClick(part("lblDayBack", 10), Qt::LeftButton);
    EXPECT_EQ(events.log, std::vector<std::string>{"click 9"});
}

// The second press must report only the double click, not another "click 2". On cell 0, which lies
// before day 1, neither signal may come.
TEST_F(CalendarTest, ADoubleClickReportsTheClickThenTheDoubleClick)
{
    showMonth(2024, 10);
    doubleClick(part("lblDayBack", 3));
    EXPECT_EQ(events.log, (std::vector<std::string>{"click 2", "dblclick 2"}));
    events.log.clear();
    doubleClick(part("lblDayBack", 0));
    EXPECT_TRUE(events.log.empty());
}

// An arrow only emits its signal. Moving to another month is left to whoever handles it, so the
// month must still be 10 after both clicks.
TEST_F(CalendarTest, TheArrowsAskForAnotherMonthWithoutChangingIt)
{
    showMonth(2024, 10);
    cal->SetButtonsVisible(true);
    QTest::mouseClick(part("lblCmdLeft"), Qt::LeftButton);
    QTest::mouseClick(part("lblCmdRight"), Qt::LeftButton);
    EXPECT_EQ(events.log, (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(cal->Month(), 10);

    cal->SetButtonsVisible(false);
    // isVisible is also false for a child of a hidden window, so this check depends on the host
    // having been shown in SetUp.
    EXPECT_FALSE(part("lblCmdLeft")->isVisible());
    EXPECT_FALSE(part("lblCmdRight")->isVisible());
}

TEST_F(CalendarTest, KeysTypedOnTheCalendarReachTheHost)
{
    // QApplication::focusWidget gives a widget only while its window is active, so the host is
    // made active before the click.
    QApplication::setActiveWindow(host.get());
    showMonth(2024, 10);
    // A click on a day gives the calendar the keys.
    QTest::mouseClick(part("lblDay", 10), Qt::LeftButton);
    // Stops the test here if focus went elsewhere, since the key events below are sent to whatever
    // widget this returns.
    ASSERT_EQ(QApplication::focusWidget(), cal);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
    // The signal carries character codes, not Qt key numbers: 116 is a lower-case t, because no
    // Shift is held, and 43 is the plus sign.
    EXPECT_EQ(events.log, (std::vector<std::string>{"click 9", "key 116", "key 43"}));
}

// The setters turn a day into cell FirstCell + day - 1 and accept any result from 0 to 41, even
// outside the month. With first cell 2, day 0 is cell 1 and day 40 is cell 41.
TEST_F(CalendarTest, DaySettersAddressCellsFromTheFirstDay)
{
    showMonth(2024, 10);   // FirstCell 2
    cal->SetDayColor(0, RGB(10, 20, 30));   // the unused cell before day 1
    EXPECT_EQ(cal->DayBackColor(1), RGB(10, 20, 30));
    cal->SetDayForeColor(40, RGB(0, 0, 255));   // cell 41, the last one
    EXPECT_EQ(cal->DayForeColor(41), RGB(0, 0, 255));

    showMonth(2024, 9);   // FirstCell 0
    const std::vector<long> before = allBackColors();
    // With first cell 0, day 0 becomes cell -1, day 43 becomes cell 42 and day -1 becomes cell -2.
    // All lie outside the 42 cells, so each call must raise the error and leave every cell as it
    // was.
    EXPECT_EQ(ErrorNumberOf([&] { cal->SetDayColor(0, RGB(10, 20, 30)); }), 340);
    EXPECT_EQ(ErrorNumberOf([&] { cal->SetDayForeColor(43, RGB(10, 20, 30)); }), 340);
    EXPECT_EQ(ErrorNumberOf([&] { cal->SetDayCaption(-1, "x"); }), 340);
    EXPECT_EQ(allBackColors(), before);
    for (int c = 0; c < 42; ++c) {
        EXPECT_EQ(cal->DayForeColor(c), c < 30 ? cal->DayDefaultForeColor() : cal->DayUnusedForeColor());
        EXPECT_EQ(cal->DayCaption(c), "");
    }
}

// DayDropped gives the cell index, while the setters and click signals use days: a drop on cell 5
// of October 2024 is day 4. Cell 40 lies after the last day, cell 32, and still takes the drop.
TEST_F(CalendarTest, ADropOnAnyPartOfACellRecordsTheCell)
{
    showMonth(2024, 10);
    EXPECT_EQ(cal->DayDropped(), 0);
    // Naming std::pair in the first entry lets the compiler deduce the type of the whole list.
    for (auto [label, index] : {std::pair{"lblDayBack", 5}, {"lblDay", 12}, {"lblDayCaption", 40}}) {
        QWidget* w = part(label, index);
        QMimeData data;
        data.setText("appointment");
        QDragEnterEvent enter(w->rect().center(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w, &enter);
        // Qt delivers a drop only to a widget that accepted the drag on entry, so a refused entry
        // would make the drop below meaningless.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(w->rect().center()), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w, &drop);
        EXPECT_EQ(cal->DayDropped(), index) << label;
        EXPECT_TRUE(events.log.empty());
    }
}

// Pins the layout in twips, where a pixel is 15. The outer margin is one pixel on each side, so
// the width inside it is 2400 - 30 = 2370 and the right and bottom edges fall at 2385.
TEST(CalendarLayoutRules, TheWorkedLayoutAtTwentyFourHundredTwips)
{
    CalendarLayoutInput in;
    in.width = in.height = 2400;
    in.headerHeight = 225;
    in.weekDayHeight = 300;
    in.weekDayGrid = false;
    in.dayGrid = false;
    const CalendarLayout off = LayOutCalendar(in);
    EXPECT_EQ(off.nameLength, 2);
    EXPECT_EQ(off.monthBack, (CalendarRect{15, 15, 2370, 225}));
    EXPECT_EQ(off.month, (CalendarRect{15, 15, 2370, 195}));
    EXPECT_EQ(off.cmdLeft, (CalendarRect{15, 15, 240, 225}));
    EXPECT_EQ(off.cmdRight, (CalendarRect{2145, 15, 240, 225}));
    const long wdLeft[] = {15, 345, 690, 1020, 1365, 1695, 2040};
    const long wdWidth[] = {330, 345, 330, 345, 330, 345, 345};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(off.weekDayBack[k], (CalendarRect{wdLeft[k], 255, wdWidth[k], 300})) << k;
        // The 195 high label is centred in its 300 high cell: 255 + (300 - 195) / 2 = 307.5, with
        // the half dropped.
        EXPECT_EQ(off.weekDay[k], (CalendarRect{wdLeft[k], 307, wdWidth[k] + 15, 195})) << k;
    }
    // Day columns are rounded separately from weekday columns, so the two can differ by a pixel:
    // the fourth weekday starts at 1020 but the fourth day column at 1035.
    const long top[] = {570, 870, 1170, 1485, 1785, 2085};
    const long left[] = {15, 345, 690, 1035, 1365, 1710, 2055};
    // With the grid on, each cell gives up 15 twips for the line after it, except in the last row
    // and column, where no line follows. Both modes therefore end at 2085 + 300 = 2385.
    const long heightOff[] = {300, 300, 315, 300, 300, 300}, heightOn[] = {285, 285, 300, 285, 285, 300};
    const long widthOff[] = {330, 345, 345, 330, 345, 345, 330}, widthOn[] = {315, 330, 330, 315, 330, 330, 330};
    in.dayGrid = true;
    const CalendarLayout on = LayOutCalendar(in);
    for (int c = 0; c < 42; ++c) {
        const int i = c / 7, f = c % 7;
        EXPECT_EQ(off.dayBack[c], (CalendarRect{left[f], top[i], widthOff[f], heightOff[i]})) << c;
        EXPECT_EQ(on.dayBack[c], (CalendarRect{left[f], top[i], widthOn[f], heightOn[i]})) << c;
        // The number's label starts 45 twips in and 15 down and shrinks by the same amounts, so
        // its right and bottom edges stay on the cell's.
        EXPECT_EQ(off.day[c], (CalendarRect{left[f] + 45, top[i] + 15, widthOff[f] - 45, heightOff[i] - 15})) << c;
    }
    // The grid of weekday cells: a pixel between them.
    in.weekDayGrid = true;
    const CalendarLayout weekGrid = LayOutCalendar(in);
    // The cell ends at 15 + 315 = 330, which leaves one pixel before the next one at 345.
    EXPECT_EQ(weekGrid.weekDayBack[0], (CalendarRect{15, 255, 315, 300}));
    EXPECT_EQ(weekGrid.weekDayBack[1], (CalendarRect{345, 255, 330, 300}));
}

// Sizes must stop at zero and never turn negative, even with a negative padding. At 100 twips, 70
// remain inside the margins, or 10 for each of seven columns: less than one pixel, so the cells
// have no width.
TEST(CalendarLayoutRules, AControlSmallerThanItsMarginsGetsEmptyCells)
{
    for (long size : {0L, 15L, 100L}) {
        CalendarLayoutInput in;
        in.width = in.height = size;
        in.dayPadY = -15;
        const CalendarLayout l = LayOutCalendar(in);
        auto nonNegative = [](const CalendarRect& r) { return r.width >= 0 && r.height >= 0; };
        EXPECT_TRUE(nonNegative(l.monthBack) && nonNegative(l.month)) << size;
        for (int k = 0; k < 7; ++k)
            EXPECT_TRUE(nonNegative(l.weekDayBack[k]) && nonNegative(l.weekDay[k])) << size;
        for (int c = 0; c < 42; ++c) {
            EXPECT_TRUE(nonNegative(l.dayBack[c]) && nonNegative(l.day[c])) << size << " " << c;
            EXPECT_EQ(l.dayBack[c].width, 0) << size << " " << c;
        }
    }
}

// Each line is 210 twips high and the block is centred on the cell: 570 + (300 - 210) / 2 = 615.
// Two lines are taller than the cell and start above it, at 570 + (300 - 420) / 2 = 510.
TEST(CalendarLayoutRules, CaptionsAreCentredOnTheirCell)
{
    const CalendarRect cell{15, 570, 330, 300};
    EXPECT_EQ(PlaceDayCaption(cell, "Lane").height, 210);
    EXPECT_DOUBLE_EQ(PlaceDayCaption(cell, "Lane").top, 615);
    EXPECT_EQ(PlaceDayCaption(cell, "Lane\r\n3").height, 420);
    EXPECT_DOUBLE_EQ(PlaceDayCaption(cell, "Lane\r\n3").top, 510);
    // Not rounded: an odd height leaves half a twip.
    EXPECT_DOUBLE_EQ(PlaceDayCaption({15, 570, 330, 285}, "Lane").top, 607.5);
}

// Each limit belongs to the shorter form: 1600 still gives one letter and 1601 gives two. A length
// of 20 is longer than any English weekday name, so nothing is cut.
TEST(CalendarLayoutRules, WeekdayNamesShortenWithTheWidth)
{
    const std::pair<long, int> cases[] = {{1600, 1}, {1601, 2}, {2500, 2}, {2501, 3}, {6000, 3}, {6001, 20}};
    for (auto [width, length] : cases)
        EXPECT_EQ(WeekDayNameLength(width), length) << width;
}

// Sets up the same measures as the worked layout, then checks that the real labels follow it once
// converted to pixels.
TEST_F(CalendarTest, TheLabelsLieWhereTheLayoutPutsThem)
{
    cal->SetHeaderHeight(225);
    cal->SetDayGrid(false);
    const CalendarLayout& l = cal->Layout();
    // Cell 9 is row 1, column 2 of the worked layout.
    EXPECT_EQ(l.dayBack[9], (CalendarRect{690, 870, 345, 300}));
    for (int c = 0; c < 42; ++c) {
        EXPECT_EQ(part("lblDayBack", c)->geometry(),
                  TwipsToPixels(int(l.dayBack[c].left), int(l.dayBack[c].top), int(l.dayBack[c].width),
                                int(l.dayBack[c].height)))
            << c;
    }
    // The worked rectangle 690, 255, 330, 300 divided by 15.
    EXPECT_EQ(part("lblWeekDayBack", 2)->geometry(), QRect(46, 17, 22, 20));
    EXPECT_EQ(cal->WeekDayText(0), "Su");
    EXPECT_EQ(cal->WeekDayText(6), "Sa");

    showMonth(2024, 3);
    cal->SetDayCaption(1, "Lane\r\nWong");
    cal->SetDayCaption(2, "Lane");
    const QRect back = part("lblDayBack", 5)->geometry();
    // Day 1 of March 2024 is cell 5. Two lines of 14 pixels are taller than the 20 pixel cell, so
    // the offset is (20 - 28) / 2 = -4 and the label starts above it.
    EXPECT_EQ(part("lblDayCaption", 5)->geometry(), QRect(back.left(), back.top() + (back.height() - 28) / 2, back.width(), 28));
    EXPECT_EQ(part("lblDayCaption", 6)->height(), 14);

    // Wider: three letters; narrow: one; a control of a few pixels still lays out.
    cal->Move(300, 300, 2505, 2400);
    EXPECT_EQ(cal->WeekDayText(1), "Mon");
    cal->Move(300, 300, 1500, 2400);
    EXPECT_EQ(cal->WeekDayText(1), "M");
    cal->Move(300, 300, 30, 30);
    EXPECT_EQ(part("lblDayBack", 20)->width(), 0);
}

// The two heights round differently below zero. The header rounds down, so -7 becomes -15 and -16
// becomes -30; the weekday row rounds towards zero, so they become 0 and -15. Sharing one rounding
// rule between them would break this.
TEST_F(CalendarTest, RunTimeHeightsRoundToWholePixelsOfTwips)
{
    struct Case { long set, header, weekDay; };
    const Case cases[] = {{229, 225, 225}, {-7, -15, 0}, {300, 300, 300}, {14, 0, 0}, {-16, -30, -15}};
    for (const Case& c : cases) {
        cal->SetHeaderHeight(c.set);
        cal->SetWeekDayHeight(c.set);
        EXPECT_EQ(cal->HeaderHeight(), c.header) << c.set;
        EXPECT_EQ(cal->WeekDayHeight(), c.weekDay) << c.set;
    }
    // A stored height stands as it was stored.
    cal->ReadProperties({{"HeaderHeight", 229}, {"WeekDayHeight", -7}});
    EXPECT_EQ(cal->HeaderHeight(), 229);
    EXPECT_EQ(cal->WeekDayHeight(), -7);
}

// Each setter reports its property once, under the name used in the stored form. ButtonsVisible is
// already true here and is still reported, so setting an equal value counts as a change.
TEST_F(CalendarTest, SettingAPropertyMarksItChanged)
{
    QStringList changed;
    QObject::connect(cal, &CoolCalendar::PropertyChanged, [&](const QString& name) { changed << name; });
    cal->SetMonth(5);
    cal->SetDayPadY(-15);
    cal->SetGridColor(RGB(0, 0, 0));
    cal->SetButtonsVisible(true);
    EXPECT_EQ(changed, (QStringList{"Month", "DayPadY", "GridColor", "ButtonsVisible"}));
}

// WriteProperties leaves out values equal to the stored defaults, so a calendar read from an empty
// form writes an empty one. Changing a default would alter how forms that omit the property are
// read.
TEST_F(CalendarTest, AnEmptyStoredFormGivesTheStoredDefaults)
{
    CoolCalendar restored(host.get());
    restored.ReadProperties({});
    EXPECT_TRUE(restored.ButtonsVisible());
    EXPECT_EQ(restored.Year(), 1999);
    EXPECT_EQ(restored.Month(), 1);
    EXPECT_EQ(restored.HeaderBackColor(), vbButtonShadow);
    EXPECT_EQ(restored.HeaderFont()->font(), host->font());
    EXPECT_EQ(restored.HeaderText(), "January 1999");
    EXPECT_TRUE(restored.WriteProperties().isEmpty());

    // Keys are matched without regard to case.
    restored.ReadProperties({{"buttonsvisible", false}, {"YEAR", 2030}});
    EXPECT_FALSE(restored.ButtonsVisible());
    EXPECT_EQ(restored.Year(), 2030);
}

// Moves 20 properties off their defaults, so that each one must appear in the stored form.
// WeekDayFont stays at its default and is not among them.
TEST_F(CalendarTest, TheStoredFormRoundTrips)
{
    QFont header = host->font();
    header.setBold(true);
    header.setPointSizeF(10);
    cal->SetHeaderFont(header);
    cal->SetHeaderBackColor(RGB(203, 160, 91));
    cal->SetHeaderForeColor(RGB(255, 255, 255));
    cal->SetWeekDayBackColor(RGB(250, 232, 191));
    cal->SetWeekDayForeColor(RGB(0, 0, 128));
    showMonth(2026, 12);
    cal->SetHeaderHeight(229);
    cal->SetWeekDayHeight(240);
    cal->SetDayPadX(15);
    cal->SetDayPadY(-15);
    cal->SetDayUnusedBackColor(RGB(1, 1, 1));
    cal->SetDayUnusedForeColor(RGB(2, 2, 2));
    cal->SetDayDefaultBackColor(RGB(3, 3, 3));
    cal->SetDayDefaultForeColor(RGB(4, 4, 4));
    cal->SetDayNumbers(false);
    cal->SetWeekDayGrid(true);
    cal->SetDayGrid(false);
    cal->SetGridColor(RGB(5, 5, 5));
    cal->SetButtonsVisible(false);
    const QVariantMap stored = cal->WriteProperties();
    EXPECT_EQ(stored.size(), 20);
    // The setter had already rounded 229 down to 225, and the rounded value is what gets stored.
    EXPECT_EQ(stored.value("HeaderHeight").toLongLong(), 225);

    CoolCalendar restored(host.get());
    restored.ReadProperties(stored);
    // The size is not part of the stored form, so the copy needs the same size before the two
    // layouts can be compared.
    restored.Move(300, 300, 2400, 2400);
    EXPECT_EQ(restored.WriteProperties(), stored);
    EXPECT_EQ(restored.HeaderText(), "December 2026");
    EXPECT_TRUE(restored.HeaderFont()->Bold());
    EXPECT_FALSE(restored.ButtonsVisible());
    for (int c = 0; c < 42; ++c) {
        EXPECT_EQ(restored.Layout().dayBack[c], cal->Layout().dayBack[c]) << c;
        EXPECT_EQ(restored.DayBackColor(c), cal->DayBackColor(c)) << c;
        EXPECT_EQ(restored.DayText(c), "") << c;
    }

    // Back at a default, a property is left out again.
    cal->SetDayGrid(true);
    EXPECT_FALSE(cal->WriteProperties().contains("DayGrid"));
}

// HeaderFont and WeekDayFont hand out live objects: changing one restyles its labels without a
// further call to the calendar. Both start from the same bold font here, yet changing the header
// must leave the weekdays bold.
TEST_F(CalendarTest, TheHandedOutFontsChangeTheirLabelsAtOnce)
{
    QFont bold = host->font();
    bold.setBold(true);
    cal->ReadProperties({{"HeaderFont", bold}, {"WeekDayFont", bold}});
    ASSERT_TRUE(part("lblMonth")->font().bold());
    cal->HeaderFont()->SetBold(false);
    EXPECT_FALSE(part("lblMonth")->font().bold());
    EXPECT_TRUE(part("lblWeekDay", 3)->font().bold());
    cal->WeekDayFont()->SetSize(12);
    for (int k = 0; k < 7; ++k)
        EXPECT_DOUBLE_EQ(part("lblWeekDay", k)->font().pointSizeF(), 12) << k;
    // Without bold the header font equals the host's font again, which is its default, so it is
    // not stored.
    EXPECT_FALSE(cal->WriteProperties().contains("HeaderFont"));
}

TEST_F(CalendarTest, DayNumbersReadOnTheAppointmentBooksFieldColour)
{
    // The book gives its calendars' days the field colour and keeps the
    // control's own day text colours, the system's button shadow.
    const QColor field = VbColorToQColor(RGB(250, 232, 191));
    // These values can be system colour numbers rather than plain RGB, so they are converted
    // before the contrast is measured.
    EXPECT_GE(WcagContrast(VbColorToQColor(cal->DayDefaultForeColor()), field), 3.0);
    EXPECT_GE(WcagContrast(VbColorToQColor(cal->DayUnusedForeColor()), field), 3.0);
}

TEST_F(CalendarTest, MarchWithCaptionsAndAColouredDayLooksRight)
{
    cal->Move(300, 300, 4800, 2400);
    cal->SetButtonsVisible(true);
    cal->SetHeaderHeight(225);
    cal->SetHeaderBackColor(RGB(203, 160, 91));
    cal->SetWeekDayBackColor(RGB(250, 232, 191));
    cal->HeaderFont()->SetBold(false);
    showMonth(2024, 3);
    cal->SetDayColor(15, RGB(255, 255, 0));
    cal->SetDayForeColor(15, RGB(255, 0, 0));
    cal->SetDayCaption(15, "Lane 4\r\nWong 2");
    cal->SetDayCaption(20, "A caption far too long for its day");
    cal->SetDayCaption(4, "Wong 1");
    // The grab comes after all changes. Label coordinates are used below as image pixels, which
    // holds at a device pixel ratio of 1.
    const QImage image = cal->grab().toImage();
    keepGrab(image, "calendar_march_2024");

    const QRect day15 = part("lblDayBack", int(cal->FirstCell()) + 14)->geometry();
    // One pixel in from the bottom left corner shows the plain day colour, away from the number at
    // the top and the centred caption. QRect's bottom and right are inclusive, so bottom() + 1
    // below is the first pixel outside.
    EXPECT_EQ(image.pixelColor(day15.left() + 1, day15.bottom() - 1), QColor(255, 255, 0));
    // Grid lines between the days.
    EXPECT_EQ(image.pixelColor(day15.left() - 1, day15.center().y()), VbColorToQColor(vbButtonShadow));
    EXPECT_EQ(image.pixelColor(day15.center().x(), day15.bottom() + 1), VbColorToQColor(vbButtonShadow));
    // The day's number in red.
    auto anyPixel = [&image](const QRect& area, auto test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    // The day's yellow background is also strong in red, so it is the low green value that tells
    // the number's pixels from it.
    EXPECT_TRUE(anyPixel(QRect(day15.topLeft(), QSize(14, 14)),
                         [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }));
    // The two-line caption reaches beyond its low cell but draws only inside it.
    const QRect caption = part("lblDayCaption", int(cal->FirstCell()) + 14)->geometry();
    // Without a caption taller than its cell, the loop below would pass without testing any
    // clipping.
    ASSERT_GT(caption.height(), day15.height());
    for (int x = day15.left(); x <= day15.right(); ++x) {
        // The rows just above and below the cell are grid lines, so caption text spilling out in
        // either direction would change their colour.
        EXPECT_EQ(image.pixelColor(x, day15.bottom() + 1), VbColorToQColor(vbButtonShadow)) << x;
        EXPECT_EQ(image.pixelColor(x, day15.top() - 1), VbColorToQColor(vbButtonShadow)) << x;
    }
    // A caption too long for its day shows its beginning and ends at the day's edge.
    const QRect day20 = part("lblDayBack", int(cal->FirstCell()) + 19)->geometry();
    const QRect line20 = part("lblDayCaption", int(cal->FirstCell()) + 19)->geometry();
    auto dark = [](const QColor& c) { return c.lightness() < 128; };
    // Dark pixels within the first four columns show that the text starts at the left edge.
    // Centring an overlong line would cut off its beginning instead.
    EXPECT_TRUE(anyPixel(QRect(day20.left(), line20.top(), 4, line20.height()), dark));
    for (int y = day20.top(); y <= day20.bottom(); ++y)
        EXPECT_EQ(image.pixelColor(day20.right() + 1, y), VbColorToQColor(vbButtonShadow)) << y;
}

}  // namespace
