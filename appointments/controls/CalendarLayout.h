#pragma once
// The month calendar's rules without its window: the days of a month, which
// cells a month fills, and where every part of the calendar lies for a size.
// Lengths are twips; p and q are the twips of a screen pixel across and down.
#include <QLocale>
#include <QString>
#include <array>

// Days of the month. February follows the Gregorian rule for the years 1 to
// 9999 (28 outside them); any other month number keeps the alternating rule
// (30 or 31), so 0 and 13 give 30.
long DaysInMonth(long year, long month);

// Years the calendar can show as days.
constexpr long kFirstCalendarYear = 1;
constexpr long kLastCalendarYear = 9999;

struct CalendarMonthFill {
    QString header;       // "March 2024", or the year alone
    long firstCell = 0;   // the cell of day 1
    long dayCount = 0;    // cells firstCell .. firstCell + dayCount - 1 are used
};
// A month 1 to 12 of a year 1 to 9999: its name and year, day 1 under its
// weekday. A month outside 1 to 12 is the year view: the year alone and cells
// 4 to 33 numbered 1 to 30. A year outside 1 to 9999 shows the year alone and
// uses no cell.
CalendarMonthFill FillCalendarMonth(long year, long month, const QLocale& locale = QLocale());

// The year as the header shows it: at least four digits.
QString CalendarYearText(long year);

// Set at run time, the header height is floored to a multiple of 15 and the
// weekday row's height cut towards zero to one.
long RoundHeaderHeight(long twips);
long RoundWeekDayHeight(long twips);

// Characters of the weekday names at a control width: 1, 2, 3 or the whole name.
int WeekDayNameLength(long width);

struct CalendarRect {
    long left = 0, top = 0, width = 0, height = 0;
    bool operator==(const CalendarRect&) const = default;
};

struct CalendarLayoutInput {
    long width = 0, height = 0;   // the control's inner size
    long p = 15, q = 15;
    long headerHeight = 300, weekDayHeight = 300;
    long dayPadX = 45, dayPadY = 15;
    bool weekDayGrid = false, dayGrid = true;
};

// Height of the one-line header text and of the weekday names.
constexpr long kCalendarTextHeight = 195;

struct CalendarLayout {
    CalendarRect monthBack, month, cmdLeft, cmdRight;
    int nameLength = 1;
    std::array<CalendarRect, 7> weekDayBack, weekDay;
    std::array<CalendarRect, 42> dayBack, day;
};
// Every width and height comes out at least 0, so a control smaller than its
// margins lays out with empty cells. A caption takes its cell's left and width;
// its top and height come from PlaceDayCaption.
CalendarLayout LayOutCalendar(const CalendarLayoutInput& in);

struct CalendarCaptionBox {
    double top = 0;   // not rounded: a low cell's caption reaches beyond it
    long height = 0;
};
// 420 twips for a caption of two lines (CR LF), else 210, centred on the cell.
CalendarCaptionBox PlaceDayCaption(const CalendarRect& dayBack, const QString& caption);
