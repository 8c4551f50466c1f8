/*
 * Works out what a month calendar shows and where its parts lie, from plain numbers and without a
 * window. FillCalendarMonth decides the header and the used cells, LayOutCalendar turns a control
 * size into rectangles, and PlaceDayCaption then centres a caption in one of the day cells. No
 * state is kept between calls. The grid edges are floored to whole steps and sizes are held at 0
 * or more, so small controls still get a valid layout.
 */
#include "appointments/controls/CalendarLayout.h"

#include <QDate>
#include <algorithm>

namespace {

// Integer division rounded towards minus infinity, so the layout's floors
// stay exact where a product of reals would land a hair below a whole number.
long floorDiv(long a, long b)
{
    // C++ cuts towards zero, so -7 / 2 gives -3 with a remainder; the signs differ and the result
    // is lowered to -4.
    long quotient = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --quotient;
    return quotient;
}

long atLeastZero(long v) { return std::max(0L, v); }

bool inCalendarYears(long year) { return year >= kFirstCalendarYear && year <= kLastCalendarYear; }

}  // namespace

long DaysInMonth(long year, long month)
{
    // The range test comes first, so the cast to int sees only years 1 to 9999.
    if (month == 2)
        return inCalendarYears(year) && QDate::isLeapYear(int(year)) ? 29 : 28;
    // Odd months have 31 days up to July; from August on the even ones do. July gives 30 + 1 and
    // August 31 - 0.
    const long a = month % 2;
    return month <= 7 ? 30 + a : 31 - a;
}

QString CalendarYearText(long year)
{
    // The year is widened before its sign is dropped, so the lowest 32-bit value cannot overflow.
    // The sign goes in front of the padding: -44 becomes "-0044".
    const QString digits = QString::number(year < 0 ? -qlonglong(year) : qlonglong(year)).rightJustified(4, u'0');
    return year < 0 ? QLatin1Char('-') + digits : digits;
}

CalendarMonthFill FillCalendarMonth(long year, long month, const QLocale& locale)
{
    CalendarMonthFill fill;
    // The month is tested before the year, so the year view also appears for years outside the
    // calendar's range.
    if (month < 1 || month > 12) {
        fill.header = CalendarYearText(year);
        fill.firstCell = 4;
        fill.dayCount = 30;
        return fill;
    }
    if (!inCalendarYears(year)) {
        fill.header = CalendarYearText(year);
        return fill;
    }
    fill.header = locale.standaloneMonthName(int(month), QLocale::LongFormat) + QLatin1Char(' ') +
                  CalendarYearText(year);
    fill.dayCount = DaysInMonth(year, month);
    // Qt numbers Monday 1 to Sunday 7, and the remainder puts Sunday in column 0. 1 March 2024 is
    // a Friday, so day 1 takes cell 5. At most 6 + 31 = 37 of the 42 cells are needed.
    fill.firstCell = QDate(int(year), int(month), 1).dayOfWeek() % 7;
    return fill;
}

// Differs from RoundWeekDayHeight below zero: -10 becomes -15 here and 0 there.
long RoundHeaderHeight(long twips) { return floorDiv(twips, 15) * 15; }

long RoundWeekDayHeight(long twips) { return twips / 15 * 15; }

int WeekDayNameLength(long width)
{
    // The limits belong to the shorter form: a width of exactly 2500 still gives two letters.
    if (width > 6000)
        return 20;
    if (width > 2500)
        return 3;
    if (width > 1600)
        return 2;
    return 1;
}

CalendarLayout LayOutCalendar(const CalendarLayoutInput& in)
{
    CalendarLayout out;
    const long W = in.width, H = in.height, p = in.p, q = in.q;

    const long bandHeight = atLeastZero(in.headerHeight);
    out.monthBack = {p, q, atLeastZero(W - 30), bandHeight};
    out.month = {p, (bandHeight - kCalendarTextHeight) / 2, atLeastZero(W - 30), kCalendarTextHeight};
    const long arrowWidth = 16 * p;
    out.cmdLeft = {p, out.month.top, arrowWidth, bandHeight};
    out.cmdRight = {W - arrowWidth - p, out.month.top, arrowWidth, bandHeight};

    const long T1 = q + in.headerHeight + q;
    out.nameLength = WeekDayNameLength(W);
    const long gW = in.weekDayGrid ? 0 : p;
    const long rowHeight = atLeastZero(in.weekDayHeight);
    // B(k) = floor(U k / p) p with U = (W - gW - p) / 7.
    auto B = [&](long k) { return floorDiv((W - gW - p) * k, 7 * p) * p; };
    for (int k = 0; k < 7; ++k) {
        const long L = B(k) + p;
        const long width = atLeastZero(B(k + 1) - L + gW);
        out.weekDayBack[k] = {L, T1, width, rowHeight};
        out.weekDay[k] = {L, T1 + (rowHeight - kCalendarTextHeight) / 2, atLeastZero(width + gW),
                          kCalendarTextHeight};
    }

    const long T2 = q + in.weekDayHeight + T1;
    // Without a grid each cell grows by 15 twips over the line to its neighbour. The last row and
    // column do not, as they have no neighbour there.
    const long gD = in.dayGrid ? 0 : 15;
    // floor(R i / 15) 15 + T2 with R = (H - T2) / 6, and floor(V f / 15) 15 with V = (W - 15) / 7.
    auto rowTop = [&](long i) { return floorDiv((H - T2) * i, 90) * 15 + T2; };
    auto columnEdge = [&](long f) { return floorDiv((W - 15) * f, 105) * 15; };
    for (int c = 0; c < 42; ++c) {
        const int i = c / 7, f = c % 7;
        const long Y = rowTop(i);
        const long height = atLeastZero(rowTop(i + 1) - Y - 15 + gD - (i == 5 ? gD : 0));
        const long X = columnEdge(f) + 15;
        const long width = atLeastZero(columnEdge(f + 1) - X + gD - (f == 6 ? gD : 0));
        out.dayBack[c] = {X, Y, width, height};
        // The number's area is inset at the left and top, while its right and bottom edges stay
        // those of the cell unless the padding is larger than the cell.
        out.day[c] = {X + in.dayPadX, Y + in.dayPadY, atLeastZero(width - in.dayPadX),
                      atLeastZero(height - in.dayPadY)};
    }
    return out;
}

CalendarCaptionBox PlaceDayCaption(const CalendarRect& dayBack, const QString& caption)
{
    CalendarCaptionBox box;
    box.height = caption.contains(QLatin1String("\r\n")) ? 420 : 210;
    box.top = dayBack.top + (dayBack.height - box.height) / 2.0;
    return box;
}
