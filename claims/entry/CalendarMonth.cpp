/*
 * Does the date arithmetic and the marking behind the multi-date picker. SetMonth derives the
 * month's length and the weekday of the 1st, and the cell conversions, the marks and the reading
 * of dates rest on those two values. The month and year steps go through SetMonth, so each of them
 * also drops the marks and restarts the reading.
 */
#include "claims/entry/CalendarMonth.h"

#include "core/Conversions.h"

#include <QDate>
#include <algorithm>

void CalendarMonth::SetMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    m_days = int(MonthLength(year, month));
    // Qt counts Monday 1 to Sunday 7; the remainder turns Sunday into 0, so Sunday becomes 1 and
    // Saturday 7.
    m_firstWeekday = QDate(year, month, 1).dayOfWeek() % 7 + 1;
    ClearMarks();
}

void CalendarMonth::PreviousMonth()
{
    m_month == 1 ? SetMonth(m_year - 1, 12) : SetMonth(m_year, m_month - 1);
}

void CalendarMonth::NextMonth()
{
    m_month == 12 ? SetMonth(m_year + 1, 1) : SetMonth(m_year, m_month + 1);
}

void CalendarMonth::PreviousYear()
{
    SetMonth(m_year - 1, m_month);
}

void CalendarMonth::NextYear()
{
    SetMonth(m_year + 1, m_month);
}

int CalendarMonth::Rows() const
{
    return RowOf(m_days) + 1;
}

int CalendarMonth::ColumnOf(int day) const
{
    // March 2024 starts on a Friday (6): day 1 gives 5, so column 5 of row 0, and day 31 gives 35,
    // so column 0 of row 5.
    return (m_firstWeekday + day - 2) % 7;
}

int CalendarMonth::RowOf(int day) const
{
    return (m_firstWeekday + day - 2) / 7;
}

int CalendarMonth::DayAt(int column, int row) const
{
    return column + 7 * row - m_firstWeekday + 2;
}

int CalendarMonth::DayAtPoint(int x, int y) const
{
    // Integer division rounds toward zero, so -1 would otherwise fall into column or row 0.
    if (x < 0 || y < 0)
        return 0;
    return DayAt(x / kColumnPitch, y / kRowPitch);
}

bool CalendarMonth::IsMarked(int day) const
{
    return day >= 1 && day <= m_days && m_marks[std::size_t(day)];
}

void CalendarMonth::Toggle(int day)
{
    if (day < 1 || day > m_days)
        return;
    m_marks[std::size_t(day)] = !m_marks[std::size_t(day)];
}

void CalendarMonth::ToggleRectangle(int fromDay, int toDay)
{
    if (fromDay < 1 || fromDay > m_days || toDay < 1 || toDay > m_days)
        return;
    // The two days may be opposite corners in either direction; empty cells inside the rectangle
    // are dropped by Toggle.
    const int c1 = std::min(ColumnOf(fromDay), ColumnOf(toDay)), c2 = std::max(ColumnOf(fromDay), ColumnOf(toDay));
    const int r1 = std::min(RowOf(fromDay), RowOf(toDay)), r2 = std::max(RowOf(fromDay), RowOf(toDay));
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r)
            Toggle(DayAt(c, r));
}

void CalendarMonth::ClearMarks()
{
    m_marks.fill(false);
    m_readPosition = 0;
}

QString CalendarMonth::FirstDate()
{
    m_readPosition = 0;
    return NextDate();
}

QString CalendarMonth::NextDate()
{
    // The position stops at 32, which IsMarked refuses for every month, so further calls keep
    // returning the empty text.
    while (m_readPosition <= 31) {
        ++m_readPosition;
        if (IsMarked(m_readPosition))
            return QStringLiteral("%1/%2/%3").arg(m_year).arg(m_month).arg(m_readPosition);
    }
    return QString();
}
