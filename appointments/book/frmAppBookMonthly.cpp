// The appointment book's monthly page: appointment counts per day of one
// provider on one, four, six or twelve month calendars.
#include "appointments/book/frmAppBook.h"

#include "appointments/book/MonthlyCounts.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "reference/frmAppDoctors.h"

#include <algorithm>

namespace {

// Design places of the page's controls (twips, the page's coordinates).
constexpr int kOptionTop = 120;
constexpr int kOptionWidth = 1300;
constexpr int kDoctorLabelLeft = 5500;
constexpr int kDoctorBoxLeft = 6200;
constexpr int kCalendarLeft = 120;
constexpr int kCalendarTop = 600;

}  // namespace

// Builds the page with one calendar, element 0 of calMonthly; LoadMonthCalendars adds the other
// eleven when a larger view is first chosen. The handlers are connected after the controls have
// their starting state, so none of them runs during the build.
void frmAppBook::BuildMonthlyPage()
{
    pageMonthly = tabAppBook.AddTab(QStringLiteral("Monthly"));
    const QString captions[] = {QStringLiteral("One Month"), QStringLiteral("4 Months"), QStringLiteral("6 Months"),
                                QStringLiteral("One Year")};
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(captions[i], pageMonthly);
        option->setObjectName(QStringLiteral("optMonthly"));
        MoveTwips(option, kCalendarLeft + i * kOptionWidth, kOptionTop, kOptionWidth - 60, 285);
        // The lambda keeps its own copy of i, so each button passes its own view number to
        // optMonthly_Click.
        connect(option, &QRadioButton::clicked, this, [this, i](bool on) {
            if (on)
                optMonthly_Click(i);
        });
        optMonthly[size_t(i)] = option;
    }
    // Qt does not emit clicked for setChecked, so this marks the first view without starting a
    // count.
    optMonthly[0]->setChecked(true);
    lblMonthlyDoctor = new QLabel(QStringLiteral("Doctor:"), pageMonthly);
    lblMonthlyDoctor->setObjectName(QStringLiteral("lblMonthlyDoctor"));
    MoveTwips(lblMonthlyDoctor, kDoctorLabelLeft, kOptionTop + 30, 650, 255);
    cboMonthlyDoctors = new CoolBox(pageMonthly, QStringLiteral("cboMonthlyDoctors"));
    cboMonthlyDoctors->SetHasPullDown(true);
    MoveTwips(cboMonthlyDoctors, kDoctorBoxLeft, kOptionTop, 1200, 285);
    calMonthly.Add(0, new CoolCalendar(pageMonthly, QStringLiteral("calMonthly")));
    calMonthly[0].Move(kCalendarLeft, kCalendarTop, 2400, 2400);
    calMonthly.Connect(&CoolCalendar::ClickLeft, this, &frmAppBook::calMonthly_ClickLeft);
    calMonthly.Connect(&CoolCalendar::ClickRight, this, &frmAppBook::calMonthly_ClickRight);
    calMonthly.Connect(&CoolCalendar::DayClick, this, &frmAppBook::calMonthly_DayClick);
    connect(cboMonthlyDoctors, &CoolBox::Change, this, &frmAppBook::cboMonthlyDoctors_Change);
    connect(cboMonthlyDoctors, &CoolBox::PullDown, this, &frmAppBook::cboMonthlyDoctors_PullDown);
}

void frmAppBook::SetupMonthlyPage()
{
    CoolCalendar& first = calMonthly[0];
    const QFont tahoma = DesignFont(QStringLiteral("Tahoma"), 8.25);
    first.SetHeaderFont(tahoma);
    first.SetWeekDayFont(tahoma);
    first.SetHeaderBackColor(gHeaderColor);
    first.SetDayDefaultBackColor(gFieldColor);
    first.SetDayUnusedBackColor(gFieldColor);
    first.SetWeekDayBackColor(gFieldColor);
    first.SetButtonsVisible(true);
    cboMonthlyDoctors->SetBackColor(gFieldColor);
    cboMonthlyDoctors->SetBackColorFocus(gFocusColor);
}

// Lays out the calendars of the current view as a grid. Element 0 gives the left and top margins
// and the others are placed from it, so it must keep its position.
void frmAppBook::ArrangeMonthlyPage(long W, long H)
{
    const long boxLeft = LeftTwips(*cboMonthlyDoctors);
    // The doctor box takes the width left over, with 420 twips free at the right, but never less
    // than 1200. With boxLeft 6195 and W 7000 only 385 would remain, so 1200 is used.
    MoveTwips(cboMonthlyDoctors, int(boxLeft), TopTwips(*cboMonthlyDoctors),
              int(std::max(1200L, W - boxLeft - 420)), HeightTwips(*cboMonthlyDoctors));
    const MonthlyView view = MonthlyViewOf(iMonthlyMode);
    const long c = view.columns;
    const long r = view.rows;
    const long L = calMonthly[0].x() * TwipsPerPixelX();
    const long T = calMonthly[0].y() * TwipsPerPixelY();
    // The gaps of 120 twips between columns come off before the division. For W 12000, L 120 and
    // four columns this is (12000 - 120 - 420 - 360) / 4 = 2775. A page that is too small gives 0,
    // not a negative size.
    const long width = std::max(0L, (W - L - 420 - 120 * (c - 1)) / c);
    const long height = std::max(0L, (H - 2 * T - 120 * (r - 1)) / r);
    calMonthly[0].Move(L, T, width, height);
    // Calendars run left to right, then down: with three columns, calendar 4 lands in column 1 of
    // row 1. The Contains test ends the loop when the further calendars have not been created yet.
    for (long i = 1; i <= iLastMonthly && calMonthly.Contains(int(i)); ++i)
        calMonthly[int(i)].Move(L + (width + 120) * (i % c), T + (height + 120) * (i / c), width, height);
}

// Brings the page in line with the book's date and current column. Only calendar 0 gets a month
// here, because LoadMonthCounts derives the months of the others from it. Text that is no date
// counts as today.
void frmAppBook::ReloadMonthlyPage()
{
    const QDate day = ParseDate(txtDate->Text()).value_or(Today());
    // The recount sets every day's caption and colour; a refill of the same
    // month would only lose them when the recount fails.
    if (calMonthly[0].Month() != day.month() || calMonthly[0].Year() != day.year()) {
        calMonthly[0].SetMonth(day.month());
        calMonthly[0].SetYear(day.year());
    }
    // A current column that has no frame falls back to column 0, and without that one the doctor
    // is empty.
    const int column = fraApp.Contains(int(iCurrentColumn)) ? int(iCurrentColumn) : 0;
    const QString doctor = fraApp.Contains(column) ? fraApp[column].DoctorID() : QString();
    // Setting a different text already counts through cboMonthlyDoctors_Change, so the direct call
    // is kept for an unchanged doctor. Doing both would run the queries twice.
    if (cboMonthlyDoctors->Text() != doctor)
        cboMonthlyDoctors->SetText(doctor);  // its Change counts
    else
        LoadMonthCounts();
}

// Switches to view 0 to 3; other numbers are clamped. The missing calendars must exist before the
// loop that shows them, and iLastMonthly must be set before the counting and arranging, which both
// read it.
void frmAppBook::optMonthly_Click(int Index)
{
    iMonthlyMode = std::clamp(Index, 0, 3);
    const MonthlyView view = MonthlyViewOf(iMonthlyMode);
    iLastMonthly = view.lastCalendar;
    if (iMonthlyMode > 0 && !bMonthliesCreated)
        LoadMonthCalendars();
    // Keeps the buttons right when the view is set by code instead of a click. It cannot call this
    // method again, as setChecked emits no clicked.
    if (!optMonthly[size_t(iMonthlyMode)]->isChecked())
        optMonthly[size_t(iMonthlyMode)]->setChecked(true);
    for (long j = 0; j <= iLastMonthly && calMonthly.Contains(int(j)); ++j) {
        CoolCalendar& cal = calMonthly[int(j)];
        cal.show();
        cal.SetDayNumbers(view.dayNumbers);
        cal.SetDayPadX(PixelsToTwips(int(view.padXPixels)));
        cal.SetDayPadY(long(view.padYPixels) * TwipsPerPixelY());
    }
    // Calendars left over from a larger view are hidden, not deleted, so going back to that view
    // needs no new controls.
    for (int j = int(iLastMonthly) + 1; j <= calMonthly.UBound(); ++j)
        if (calMonthly.Contains(j))
            calMonthly[j].hide();
    // The number of columns and rows may have changed, so the tab is arranged again after the
    // count.
    LoadMonthCounts();
    ArrangeTab(tabAppBook.Tab());
}

// Adds calendars 1 to 11, which makes twelve with the first. bMonthliesCreated is set at the end
// and keeps optMonthly_Click from adding them a second time.
void frmAppBook::LoadMonthCalendars()
{
    WaitCursor hourglass;
    const bool shown = tabAppBook.isVisible();
    // The tab control is hidden while the calendars are added, so they do not appear one by one,
    // and then gets its former state back.
    tabAppBook.setVisible(false);
    const CoolCalendar& first = calMonthly[0];
    const QFont tahoma = DesignFont(QStringLiteral("Tahoma"), 8.25);
    for (int i = 1; i <= 11; ++i) {
        auto* cal = calMonthly.Add(i, new CoolCalendar(pageMonthly, QStringLiteral("calMonthly")));
        // New calendars start hidden; optMonthly_Click shows those the chosen view needs.
        cal->hide();
        // A new element takes the look of the first, as a loaded control array element does.
        cal->SetHeaderFont(tahoma);
        cal->SetWeekDayFont(tahoma);
        cal->SetHeaderBackColor(first.HeaderBackColor());
        cal->SetDayDefaultBackColor(first.DayDefaultBackColor());
        cal->SetDayUnusedBackColor(first.DayUnusedBackColor());
        cal->SetWeekDayBackColor(first.WeekDayBackColor());
        cal->SetButtonsVisible(true);
    }
    tabAppBook.setVisible(shown);
    bMonthliesCreated = true;
}

// Fills all calendars of the view for the doctor in the box. Calendar 0 holds the starting month,
// and calendar j shows the month j months later.
void frmAppBook::LoadMonthCounts()
{
    QString statement;
    try {
        const QString doctor = cboMonthlyDoctors->Text();
        const QDate first = CalendarMonth(calMonthly[0].Year(), calMonthly[0].Month(), 0);
        const MonthlyView view = MonthlyViewOf(iMonthlyMode);
        // This text serves the error report: if reading the slot types throws, ReportError gets
        // it. MonthDayCounts later receives the address of the same variable.
        statement = QStringLiteral("Select ID From apptimeslots Where Type=0 Order By ID");
        const QVariantList slotTypes = AppointmentSlotTypes(*gMainDb);
        const QDate today = Today();
        const std::optional<QDate> marked = ParseDate(txtDate->Text());
        for (long j = 0; j <= iLastMonthly && calMonthly.Contains(int(j)); ++j) {
            // addMonths carries into the next year: from November, calendar 2 shows January.
            const QDate month = first.addMonths(int(j));
            CoolCalendar& cal = calMonthly[int(j)];
            if (j > 0) {
                cal.SetYear(month.year());
                cal.SetMonth(month.month());
            }
            const std::vector<DayCount> counts = MonthDayCounts(*gMainDb, doctor, month, slotTypes, &statement);
            // Entry d belongs to day d, so the loop starts at 1 and skips entry 0.
            for (int d = 1; d < int(counts.size()); ++d) {
                const QDate date(month.year(), month.month(), d);
                cal.SetDayCaption(d, MonthDayCaption(counts[size_t(d)].counted, counts[size_t(d)].total,
                                                     date == today, view));
                // The day typed in txtDate gets the header colour. When the text is no date,
                // marked is empty and no day stands out.
                const bool isMarked = marked && *marked == date;
                cal.SetDayColor(d, isMarked ? gHeaderColor : gFieldColor);
                // The control's grey number does not read on the header colour.
                cal.SetDayForeColor(d, isMarked ? ReadableTextColor(gHeaderColor, cal.DayDefaultForeColor())
                                                : cal.DayDefaultForeColor());
            }
        }
    } catch (const std::exception& e) {
        // An exception ends the whole loop, so the calendars after the failing one keep what they
        // showed before.
        ReportError(e, statement);
    }
}

// The index is ignored: an arrow on any calendar moves calendar 0 back a month, and the others
// follow in LoadMonthCounts. txtDate stays as it is, so the next ReloadMonthlyPage returns to that
// date's month.
void frmAppBook::calMonthly_ClickLeft(int)
{
    const QDate month = CalendarMonth(calMonthly[0].Year(), calMonthly[0].Month(), -1);
    calMonthly[0].SetMonth(month.month());
    calMonthly[0].SetYear(month.year());
    LoadMonthCounts();
}

// The same as calMonthly_ClickLeft, one month forward. The year is set as well, since the step may
// cross the end of December.
void frmAppBook::calMonthly_ClickRight(int)
{
    const QDate month = CalendarMonth(calMonthly[0].Year(), calMonthly[0].Month(), 1);
    calMonthly[0].SetMonth(month.month());
    calMonthly[0].SetYear(month.year());
    LoadMonthCounts();
}

// Opens the clicked day in the book's first tab. Month and year come from the calendar that was
// clicked, not from calendar 0.
void frmAppBook::calMonthly_DayClick(int Index, long& iDay)
{
    if (!calMonthly.Contains(Index))
        return;
    const CoolCalendar& cal = calMonthly[Index];
    const QDate day(int(cal.Year()), int(cal.Month()), int(iDay));
    if (!day.isValid())
        return;
    // The date is set before the tab changes, so whatever the switch runs already reads the new
    // day.
    txtDate->SetText(FormatShortDate(day));
    tabAppBook.SetTab(0);
}

void frmAppBook::cboMonthlyDoctors_Change()
{
    LoadMonthCounts();
}

// Lets the user pick one doctor in a modal window placed just under the box. The box is mapped to
// screen pixels first, then converted to twips with an offset of 30.
void frmAppBook::cboMonthlyDoctors_PullDown()
{
    frmAppDoctors& picker = FormInstance<frmAppDoctors>();
    const QPoint box = cboMonthlyDoctors->mapToGlobal(QPoint(0, 0));
    picker.Move(PixelsToTwips(box.x()) + 30, PixelsToTwips(box.y() + cboMonthlyDoctors->height()) + 30);
    picker.bSingleSelect = true;
    picker.sDoctors = cboMonthlyDoctors->Text();
    picker.Show(vbModal);
    // Without a chosen doctor the box keeps its text. Otherwise the new text triggers the recount
    // through Change.
    if (picker.iDoctors > 0)
        cboMonthlyDoctors->SetText(picker.sDoctors);
    // The picker is unloaded last, because sDoctors is still read from it above; the reference
    // must not be used after this.
    UnloadForm<frmAppDoctors>();
}
