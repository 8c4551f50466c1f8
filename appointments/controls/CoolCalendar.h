#pragma once
// CoolCalendar: one month as 42 day cells (six weeks, Sunday first) under a
// header with the month and year, two optional arrows and a row of weekday
// names. The host colours and captions single days and answers the arrows;
// the calendar never changes its month by itself.
//
//     CoolCalendar calDaily{this, "calDaily"};
//     calDaily.ReadProperties(storedSettings);        // as the window definition gives them
//     calDaily.SetMonth(3); calDaily.SetYear(2024);     // each refills the grid
//     calDaily.SetDayColor(15, RGB(255, 255, 0));
//     calDaily.HeaderFont()->SetBold(false);            // the header shows it at once
//     connect(&calDaily, &CoolCalendar::DayClick, this, &frmX::calDaily_DayClick);   // (long& iDay)
//
// A cell c (0 to 41) is row c / 7, column c % 7; the cells FirstCell() to
// FirstCell() + DayCount() - 1 show days 1, 2, ... Lengths are twips,
// colours colour numbers (VbColor.h).
#include "appointments/controls/CalendarLayout.h"

#include <QVariantMap>
#include <QWidget>
#include <array>

class CalendarLabel;
class SharedFont;

class CoolCalendar : public QWidget {
    Q_OBJECT
public:
    // A calendar as it is created: today's month, the creation values of
    // every property, the month filled.
    explicit CoolCalendar(QWidget* parent = nullptr, const QString& name = QString());
    ~CoolCalendar() override;

    // Restores the settings stored with the host window (keys matched without
    // regard to case); an absent key takes its stored default. Fills and lays
    // out the calendar.
    void ReadProperties(const QVariantMap& settings);
    // The settings that differ from their stored defaults.
    QVariantMap WriteProperties() const;

    // --- properties --------------------------------------------------------
    // The font objects the header text and the weekday names show.
    SharedFont* HeaderFont() const { return m_headerFont; }
    void SetHeaderFont(const QFont& font);
    long HeaderBackColor() const { return m_headerBackColor; }
    void SetHeaderBackColor(long color);
    long HeaderForeColor() const { return m_headerForeColor; }
    void SetHeaderForeColor(long color);
    SharedFont* WeekDayFont() const { return m_weekDayFont; }
    void SetWeekDayFont(const QFont& font);
    long WeekDayBackColor() const { return m_weekDayBackColor; }
    void SetWeekDayBackColor(long color);
    long WeekDayForeColor() const { return m_weekDayForeColor; }
    void SetWeekDayForeColor(long color);
    long BackColor() const { return m_gridColor; }   // read only: the grid's colour
    long Month() const { return m_month; }
    void SetMonth(long month);
    long Year() const { return m_year; }
    void SetYear(long year);
    long HeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(long twips);
    long WeekDayHeight() const { return m_weekDayHeight; }
    void SetWeekDayHeight(long twips);
    // Distance of the day numbers from their cell's corner.
    long DayPadX() const { return m_dayPadX; }
    void SetDayPadX(long twips);
    long DayPadY() const { return m_dayPadY; }
    void SetDayPadY(long twips);
    long DayUnusedBackColor() const { return m_dayUnusedBackColor; }
    void SetDayUnusedBackColor(long color);
    long DayUnusedForeColor() const { return m_dayUnusedForeColor; }
    void SetDayUnusedForeColor(long color);
    long DayDefaultBackColor() const { return m_dayDefaultBackColor; }
    void SetDayDefaultBackColor(long color);
    long DayDefaultForeColor() const { return m_dayDefaultForeColor; }
    void SetDayDefaultForeColor(long color);
    bool DayNumbers() const { return m_dayNumbers; }
    void SetDayNumbers(bool on);
    bool WeekDayGrid() const { return m_weekDayGrid; }
    void SetWeekDayGrid(bool on);
    bool DayGrid() const { return m_dayGrid; }
    void SetDayGrid(bool on);
    // The cell (0 to 41) of the last drop on a day, 0 before any.
    long DayDropped() const { return m_dayDropped; }
    long GridColor() const { return m_gridColor; }
    void SetGridColor(long color);
    bool ButtonsVisible() const { return m_buttonsVisible; }
    void SetButtonsVisible(bool on);

    // --- methods -----------------------------------------------------------
    // Refills the grid from Month and Year: numbers, captions and colours of
    // every cell back to the defaults.
    void MonthChanged();
    // Colour, number colour and caption of day iDay's cell (FirstCell + iDay
    // - 1), used or not; a day outside the 42 cells is error 340 and changes
    // nothing. A caption has at most two lines, joined by CR LF.
    void SetDayColor(long iDay, long color);
    void SetDayForeColor(long iDay, long color);
    void SetDayCaption(long iDay, const QString& caption);
    static long DaysInMonth(long year, long month) { return ::DaysInMonth(year, month); }

    // --- state -------------------------------------------------------------
    long FirstCell() const { return m_firstCell; }
    long DayCount() const { return m_dayCount; }
    // What a cell shows, for the host's checks and the tests.
    QString HeaderText() const;
    QString DayText(int cell) const;
    QString DayCaption(int cell) const;
    long DayBackColor(int cell) const;
    long DayForeColor(int cell) const;
    QString WeekDayText(int k) const;
    // The layout last applied, in twips.
    const CalendarLayout& Layout() const { return m_layout; }

    void Move(long left, long top, long width = -1, long height = -1);

Q_SIGNALS:
    void DayClick(long& iDay);
    void DayDblClick(long& iDay);
    void KeyPress(short& KeyAscii);
    void ClickLeft();
    void ClickRight();
    // A property was set: the host's stored settings have changed.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class CalendarLabel;
    enum class Part { Other, DayBack, Day, Caption, Left, Right };
    void partClicked(Part part, int index, bool doubleClick);
    void partDropped(int index);

    void applyHeaderColors();
    void applyWeekDayColors();
    void applyFonts();
    void layOut();
    void placeCaption(int cell);
    void clipCell(int cell);
    int cellOf(long iDay) const;
    void changed(const char* name);

    QWidget* m_fraMain = nullptr;
    CalendarLabel* m_lblMonthBack = nullptr;
    CalendarLabel* m_lblMonth = nullptr;
    CalendarLabel* m_lblCmdLeft = nullptr;
    CalendarLabel* m_lblCmdRight = nullptr;
    std::array<CalendarLabel*, 7> m_lblWeekDayBack{};
    std::array<CalendarLabel*, 7> m_lblWeekDay{};
    std::array<CalendarLabel*, 42> m_lblDayBack{};
    std::array<CalendarLabel*, 42> m_lblDay{};
    std::array<CalendarLabel*, 42> m_lblDayCaption{};
    SharedFont* m_headerFont = nullptr;
    SharedFont* m_weekDayFont = nullptr;
    CalendarLayout m_layout;

    long m_headerBackColor = 0;
    long m_headerForeColor = 0;
    long m_weekDayBackColor = 0;
    long m_weekDayForeColor = 0;
    long m_month = 1;
    long m_year = 1999;
    long m_headerHeight = 300;
    long m_weekDayHeight = 300;
    long m_dayPadX = 45;
    long m_dayPadY = 15;
    long m_dayUnusedBackColor = 0;
    long m_dayUnusedForeColor = 0;
    long m_dayDefaultBackColor = 0;
    long m_dayDefaultForeColor = 0;
    bool m_dayNumbers = true;
    bool m_weekDayGrid = false;
    bool m_dayGrid = true;
    long m_dayDropped = 0;
    long m_gridColor = 0;
    bool m_buttonsVisible = false;
    long m_firstCell = 0;
    long m_dayCount = 0;
};
