#pragma once
// The multi-date picker: one month as a grid of day cells in which any days
// are marked by click or by dragging over a rectangle of cells. Close only
// hides it; the caller then reads the marks with GetFirstDate and
// GetNextDate. The marks are cleared when a pick starts (DoMonth) or the
// month changes, never by a mere activation.
#include "claims/entry/CalendarMonth.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

class frmCalendar : public Form {
    Q_OBJECT
public:
    explicit frmCalendar(QWidget* parent = nullptr);
    ~frmCalendar() override;

    int TheYear = 2000;
    int TheMonth = 1;

    // Lays the grid out for TheYear/TheMonth and clears the marks.
    void DoMonth();
    QString GetFirstDate();
    QString GetNextDate();

    const CalendarMonth& Month() const { return m_month; }
    bool IsMarked(int day) const { return m_month.IsMarked(day); }
    void ToggleDay(int day);
    // A drag from one day's cell dropped on another's.
    void DropDay(int fromDay, int toDay);
    // Arrow i pressed: 0 previous month, 1 next month, 2 previous year, 3 next year.
    void imgArrow_MouseDown(int Index);
    void cmdClose_Click();

    QLabel lblMonth{this};
    QLabel lblYear{this};
    ControlArray<QLabel> imgArrow;
    QFrame fraDays{this};
    ControlArray<QLabel> lblDayNames;
    QFrame fraMain{this};
    QLabel* lblGrid = nullptr;
    ControlArray<QLabel> lblDays;  // 1 to 31
    ControlArray<QLabel> imgDays;  // 1 to 31 while marked
    QPushButton cmdClose{QStringLiteral("&Close"), this};

protected:
    void Form_Load() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int DayOfWidget(QObject* w) const;
    int DayAtGlobal(const QPoint& global, bool cellsOnly) const;
    void ShowMarker(int day, bool shown);
    void HighlightDay(int day);
    void HighlightArrow(int arrow);
    CalendarMonth m_month;
    int m_pressedDay = 0;
    int m_highlightedDay = 0;
    int m_highlightedArrow = -1;
    QPixmap m_arrows[4];
    QPixmap m_marker;
    bool m_destroying = false;
};
