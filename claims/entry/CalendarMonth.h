#pragma once
// The month of the multi-date picker, free of the window: its days in a
// Sunday-first grid of week rows, the marked days, and reading them back as
// "2024/3/5" texts in ascending order.
#include <QString>
#include <array>

class CalendarMonth {
public:
    static constexpr int kCellWidth = 900, kCellHeight = 825, kLine = 15;
    static constexpr int kColumnPitch = kCellWidth + kLine, kRowPitch = kCellHeight + kLine;
    static constexpr int kGridWidth = 7 * kCellWidth + 8 * kLine;

    // Shows that month and clears the marks.
    void SetMonth(int year, int month);
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    void PreviousMonth();
    void NextMonth();
    void PreviousYear();
    void NextYear();

    int DaysInMonth() const { return m_days; }
    // Weekday of the 1st, Sunday 1 to Saturday 7.
    int FirstWeekday() const { return m_firstWeekday; }
    // Week rows holding at least one day.
    int Rows() const;
    int GridHeight() const { return Rows() * kRowPitch + kLine; }
    int ColumnOf(int day) const;
    int RowOf(int day) const;
    // The day number at a column and row; outside 1 to DaysInMonth for the empty cells.
    int DayAt(int column, int row) const;
    // The day of a point inside the grid (twips): a line counts for the cell right of or below it.
    int DayAtPoint(int x, int y) const;

    bool IsMarked(int day) const;
    // Days outside the month are ignored.
    void Toggle(int day);
    // Toggles every day of the rectangle whose corners are the two days' cells.
    void ToggleRectangle(int fromDay, int toDay);
    void ClearMarks();

    QString FirstDate();
    // The next marked day after the last one returned; "" past the month's end, and from then on.
    QString NextDate();

private:
    int m_year = 2000, m_month = 1, m_days = 31, m_firstWeekday = 1;
    std::array<bool, 32> m_marks{};
    int m_readPosition = 0;
};
