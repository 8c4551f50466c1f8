// The monthly page: the views' captions and calendars, the counts of a
// provider's month, the arrows, a day click and the provider box.
#include "appointments/book/MonthlyCounts.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modSettings.h"
#include "reference/frmAppDoctors.h"
#include "tests/appointments/AppBookFixture.h"
#include "tests/support/Contrast.h"
#include "tests/support/ErrorRecorder.h"

#include <QDateTime>
#include <functional>

// Checks the monthly page from its arithmetic up to its screen. The plain tests take the caption,
// view and calendar rules without a database; MonthCountsTest stores rows and reads the day counts
// back; BookMonthlyTest opens the book and looks at the captions, colours and months its calendars
// end up with. In that last layer a row has to be stored before the page opens, or a recount has
// to follow, because the calendars show the counts of their last reading. Today is 15 January 2024
// there.
TEST(MonthlyRulesTest, ADaysCaptionByView)
{
    // n is the day's appointments and t its whole number of bookings, so 5 of 7 leaves (+2). An n
    // of 0 drops its line, and the remainder then starts without a line break. Today replaces the
    // word after the number, or stands alone. Modes 2 and 3 leave the remainder out: 0 of 3 gives
    // an empty caption.
    const struct {
        long mode;
        long n;
        long t;
        bool today;
        const char* caption;
    } cases[] = {
        {0, 5, 7, false, "5 appt's\r\n(+2)"},
        {0, 0, 3, false, "(+3)"},
        {0, 5, 5, true, "5 Today"},
        {0, 5, 7, true, "5 Today\r\n(+2)"},
        {0, 0, 0, true, "Today"},
        {0, 0, 0, false, ""},
        {0, 1, 1, false, "1 appt's"},
        {1, 5, 7, false, "5 apps\r\n(+2)"},
        {1, 0, 2, false, "(+2)"},
        {2, 5, 7, false, "5 appt's"},
        {2, 0, 3, false, ""},
        {3, 5, 7, false, "5 appt's"},
        {3, 0, 4, true, "Today"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthDayCaption(c.n, c.t, c.today, MonthlyViewOf(c.mode)), QString::fromLatin1(c.caption))
            << "mode " << c.mode << " n " << c.n << " t " << c.t;
}

TEST(MonthlyRulesTest, TheFourViewsAndTheMonthsTheirCalendarsShow)
{
    // last is columns * rows - 1, the index of the last calendar on view: 3 * 2 - 1 = 5.
    const struct {
        long mode;
        long last;
        int columns, rows;
        bool numbers;
        long padX, padY;
    } cases[] = {
        {0, 0, 1, 1, true, 3, 1},
        {1, 3, 2, 2, true, 1, -1},
        {2, 5, 3, 2, false, 1, -1},
        {3, 11, 4, 3, false, 1, -1},
        {7, 0, 1, 1, true, 3, 1},  // out of range: one month
    };
    for (const auto& c : cases) {
        const MonthlyView v = MonthlyViewOf(c.mode);
        EXPECT_EQ(v.lastCalendar, c.last) << c.mode;
        EXPECT_EQ(v.columns, c.columns) << c.mode;
        EXPECT_EQ(v.rows, c.rows) << c.mode;
        EXPECT_EQ(v.dayNumbers, c.numbers) << c.mode;
        EXPECT_EQ(v.padXPixels, c.padX) << c.mode;
        EXPECT_EQ(v.padYPixels, c.padY) << c.mode;
    }
    // An offset may cross the year in both directions: 11 + 3 = 14 is February of the next year, 1
    // - 1 = 0 is December of the one before. 12 + 12 = 24 is the case where a plain remainder by
    // 12 would give month 0.
    EXPECT_EQ(CalendarMonth(2024, 11, 3), QDate(2025, 2, 1));
    EXPECT_EQ(CalendarMonth(2024, 1, -1), QDate(2023, 12, 1));
    EXPECT_EQ(CalendarMonth(2023, 12, 12), QDate(2024, 12, 1));
}

TEST(MonthlyCalendarTest, ARefillWhileAnAncestorHoldsUpdatesOffDrawsOnceItAllowsThem)
{
    // A tab page switching holds its children's updates off while the book refills the calendar.
    QWidget page;
    CoolCalendar cal(&page, QStringLiteral("calMonthly"));
    // While a parent has updates off, Qt reports them off for the child too. A refill that saved
    // that value and put it back would switch the child off on its own account, and it would stay
    // so after the page allows updates again.
    for (const auto& refill : std::vector<std::function<void()>>{[&] { cal.SetMonth(3); },
                                                                 [&] { cal.Move(0, 0, 3000, 2400); }}) {
        page.setUpdatesEnabled(false);
        refill();
        page.setUpdatesEnabled(true);
        EXPECT_TRUE(cal.updatesEnabled());
    }
    // The calendar's own choice still holds.
    cal.setUpdatesEnabled(false);
    // A refill that simply ended by switching updates on would pass the loop above; this is the
    // check it fails.
    cal.SetMonth(4);
    EXPECT_FALSE(cal.updatesEnabled());
}

// A slot type counts as an appointment by its Type of 0, not by its ID. The added type 3 makes
// that two kinds, 0 and 3, so a count that knew only ID 0 would come out short.
class MonthCountsTest : public AppBookTest {
protected:
    void SetUp() override
    {
        AppBookTest::SetUp();
        // Besides the template's Appointment (0), Empty (1) and Non-bookable (2).
        exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Type) Values (3, 'Recall', 0)"));
    }
    void add(long id, const QVariant& when, long slotType, const QString& doctor = QStringLiteral("A1"))
    {
        exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, AppDate, AppTime, AppLength, SlotType) "
                             "Values (?, ?, ?, 540, 15, ?)"),
             {qlonglong(id), doctor, when, qlonglong(slotType)});
    }
    static std::vector<DayCount> counts(const QDate& first, const QString& doctor = QStringLiteral("A1"))
    {
        return MonthDayCounts(*gMainDb, doctor, first, AppointmentSlotTypes(*gMainDb));
    }
};

TEST_F(MonthCountsTest, CountsAppointmentKindsApartFromOtherBookingsDayByDay)
{
    add(1, QDate(2024, 2, 1), 0);
    add(2, QDate(2024, 2, 1), 3);
    add(3, QDate(2024, 2, 1), 1);
    add(4, QDate(2024, 2, 10), 2);
    add(5, QDate(2024, 2, 10), 2);
    add(6, QDate(2024, 2, 29), 0);                                // leap day
    add(7, QDateTime(QDate(2024, 2, 14), QTime(10, 30)), 0);      // a stored time of day
    add(8, QDate(2024, 2, 14), 0);
    add(9, QDateTime(QDate(2024, 2, 29), QTime(23, 59)), 1);      // late on the month's last day
    add(10, QDate(2024, 2, 1), 0, QStringLiteral("B2"));          // another provider
    add(11, QDate(2024, 3, 1), 0);                                // the next month
    add(12, QDate(2024, 1, 31), 0);                               // the month before
    const std::vector<DayCount> days = counts(QDate(2024, 2, 1));
    // Index 0 is unused so that days[d] is day d: 29 days make 30 entries, and the 28 of February
    // 2023 make 29.
    ASSERT_EQ(days.size(), 30u) << "29 days of a leap February";
    EXPECT_EQ(days[1], (DayCount{2, 3}));
    EXPECT_EQ(days[10], (DayCount{0, 2}));
    EXPECT_EQ(days[14], (DayCount{2, 2})) << "the time of day does not split the date";
    // Row 9 lies after midnight of the 29th, so the month has to be read up to the start of March;
    // a limit of the 29th at 00:00 would lose it and give 1 of 1.
    EXPECT_EQ(days[29], (DayCount{1, 2}));
    long others = 0;
    for (size_t d = 1; d < days.size(); ++d)
        if (d != 1 && d != 10 && d != 14 && d != 29)
            others += days[d].total;
    EXPECT_EQ(others, 0);
    EXPECT_EQ(counts(QDate(2023, 2, 1)).size(), 29u);
}

TEST_F(MonthCountsTest, WithoutAnAppointmentSlotTypeNothingCountsAndNothingFails)
{
    add(1, QDate(2024, 2, 1), 0);
    add(2, QDate(2024, 2, 1), 1);
    exec(QStringLiteral("Update apptimeslots Set Type=5 Where Type=0"));
    ASSERT_TRUE(AppointmentSlotTypes(*gMainDb).isEmpty());
    QString statement;
    // An empty IN () list is a syntax error in many databases, so the count has to be written
    // without one. Both rows then land in the total only, 0 of 2.
    const std::vector<DayCount> days = MonthDayCounts(*gMainDb, QStringLiteral("A1"), QDate(2024, 2, 1), {}, &statement);
    EXPECT_EQ(days[1], (DayCount{0, 2}));
    EXPECT_FALSE(statement.contains(QStringLiteral("SlotType"))) << "the counted list is not read";
}

// --- the page --------------------------------------------------------------------------------

class BookMonthlyTest : public MonthCountsTest {
protected:
    // A case may choose the office's colours; a failed check must not leave them to the next.
    void TearDown() override
    {
        ResetColorScheme();
        MonthCountsTest::TearDown();
    }
    // The date goes in before the page switch, so that the page opens on its month. The view is
    // clicked afterwards; mode 0 needs no click, being the one the page starts with.
    frmAppBook& openMonth(const QDate& day, int mode = 0)
    {
        frmAppBook& book = open();
        book.txtDate->SetText(FormatShortDate(day));
        book.tabAppBook.SetTab(2);
        if (mode != 0)
            book.optMonthly[size_t(mode)]->click();
        return book;
    }
    static QDate monthOf(const frmAppBook& book, int j)
    {
        return QDate(int(book.calMonthly[j].Year()), int(book.calMonthly[j].Month()), 1);
    }
    // FirstCell() is the cell of day 1, hence the - 1: day 3 sits two cells further on.
    static QString caption(const frmAppBook& book, int j, int day)
    {
        const CoolCalendar& cal = book.calMonthly[j];
        return cal.DayCaption(int(cal.FirstCell()) + day - 1);
    }
    static std::vector<QDate> months(const frmAppBook& book)
    {
        std::vector<QDate> out;
        for (int j = 0; j <= book.iLastMonthly; ++j)
            out.push_back(monthOf(book, j));
        return out;
    }
};

TEST_F(BookMonthlyTest, ThePageShowsTheBooksMonthAndProviderWithItsCounts)
{
    // B2 comes first in this list, so the page starts with B2. On the 3rd B2 has one appointment
    // among two bookings, which leaves (+1); A1's row on the 4th must not show until A1 is typed.
    gLastDoctorApp = QStringLiteral("B2,A1");
    add(1, QDate(2024, 1, 3), 0, QStringLiteral("B2"));
    add(2, QDate(2024, 1, 3), 1, QStringLiteral("B2"));
    add(3, QDate(2024, 1, 15), 0, QStringLiteral("B2"));
    add(4, QDate(2024, 1, 4), 0);
    frmAppBook& book = openMonth(QDate(2024, 1, 3));
    EXPECT_EQ(book.cboMonthlyDoctors->Text(), QStringLiteral("B2"));
    EXPECT_TRUE(book.calMonthly[0].updatesEnabled()) << "refilled during the page switch, drawn after it";
    EXPECT_EQ(monthOf(book, 0), QDate(2024, 1, 1));
    EXPECT_EQ(caption(book, 0, 3), QStringLiteral("1 appt's\r\n(+1)"));
    EXPECT_EQ(caption(book, 0, 15), QStringLiteral("1 Today"));
    EXPECT_EQ(caption(book, 0, 4), QString()) << "another provider's";
    const CoolCalendar& cal = book.calMonthly[0];
    EXPECT_EQ(cal.DayBackColor(int(cal.FirstCell()) + 2), gHeaderColor) << "the book's date";
    EXPECT_EQ(cal.DayBackColor(int(cal.FirstCell()) + 3), gFieldColor);
    // Typing another provider recounts at once.
    book.cboMonthlyDoctors->SetText(QStringLiteral("A1"));
    EXPECT_EQ(caption(book, 0, 4), QStringLiteral("1 appt's"));
    EXPECT_EQ(caption(book, 0, 3), QString());
    // An empty box counts nothing: only today is named.
    book.cboMonthlyDoctors->SetText(QString());
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(caption(book, 0, d), d == 15 ? QStringLiteral("Today") : QString()) << d;
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(BookMonthlyTest, TheViewsCalendarsTheirMonthsAndTheirCountsAcrossTheYearsEnd)
{
    // The same day in February of two years: a count matched by month and day alone would give 2
    // apps on the calendar of 2025.
    add(1, QDate(2025, 2, 10), 0);
    add(2, QDate(2024, 2, 10), 0);
    frmAppBook& book = openMonth(QDate(2024, 11, 5), 1);
    EXPECT_EQ(months(book),
              (std::vector<QDate>{{2024, 11, 1}, {2024, 12, 1}, {2025, 1, 1}, {2025, 2, 1}}));
    EXPECT_EQ(caption(book, 3, 10), QStringLiteral("1 apps")) << "February of the next year";
    // isVisibleTo answers for the page even if the window itself is hidden. The loop can run over
    // twelve calendars although four are on view, since the others exist but are hidden.
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(book.calMonthly[j].isVisibleTo(book.pageMonthly), j <= 3) << j;
    EXPECT_TRUE(book.calMonthly[0].DayNumbers());
    book.optMonthly[3]->click();
    ASSERT_EQ(book.iLastMonthly, 11);
    EXPECT_EQ(monthOf(book, 11), QDate(2025, 10, 1));
    EXPECT_FALSE(book.calMonthly[5].DayNumbers());
    // 12 calendars in 4 columns and 3 rows, 120 twips apart.
    const CoolCalendar& a = book.calMonthly[0];
    const CoolCalendar& b = book.calMonthly[1];
    const CoolCalendar& e = book.calMonthly[4];
    EXPECT_EQ(PixelsToTwips(b.x() - a.x()), PixelsToTwips(a.width()) + 120);
    EXPECT_EQ(e.x(), a.x());
    EXPECT_GT(e.y(), a.y());
}

TEST_F(BookMonthlyTest, TheArrowsMoveTheWholeViewFromAnyCalendar)
{
    frmAppBook& book = openMonth(QDate(2024, 1, 20), 1);
    Q_EMIT book.calMonthly[0].ClickLeft();
    EXPECT_EQ(months(book), (std::vector<QDate>{{2023, 12, 1}, {2024, 1, 1}, {2024, 2, 1}, {2024, 3, 1}}));
    // The arrow of the third calendar moves the view by one month, not to that calendar's own
    // month: two clicks take the first one from December 2023 to February 2024.
    Q_EMIT book.calMonthly[2].ClickRight();
    Q_EMIT book.calMonthly[2].ClickRight();
    EXPECT_EQ(monthOf(book, 0), QDate(2024, 2, 1));
    book.optMonthly[3]->click();
    // Changing the view kept February 2024 as the first month, which is why one step left gives
    // January and, eleven months on, December.
    Q_EMIT book.calMonthly[11].ClickLeft();
    EXPECT_EQ(monthOf(book, 0), QDate(2024, 1, 1));
    EXPECT_EQ(monthOf(book, 11), QDate(2024, 12, 1)) << "the last calendar moved with the view";
    Q_EMIT book.calMonthly[11].ClickRight();
    EXPECT_EQ(monthOf(book, 0), QDate(2024, 2, 1));
    EXPECT_EQ(monthOf(book, 11), QDate(2025, 1, 1));
}

TEST_F(BookMonthlyTest, ADayOnAnyCalendarOpensThatDayOnTheDailyPage)
{
    add(1, QDate(2024, 3, 8), 0);
    frmAppBook& book = openMonth(QDate(2024, 1, 20), 2);
    long day = 8;
    // Index 2 in a view that starts with January is March. The signal carries only the day number,
    // so the month has to come from the calendar that sent it.
    Q_EMIT book.calMonthly[2].DayClick(day);
    EXPECT_EQ(book.tabAppBook.Tab(), 0);
    EXPECT_EQ(ParseDate(book.txtDate->Text()), QDate(2024, 3, 8)) << "the third calendar's month";
    EXPECT_EQ(book.fraApp[0].lAppCount, 1) << "the daily page loaded the day";
}

TEST_F(BookMonthlyTest, CalendarsAreMadeOnceAndOnlyShownOrHiddenAfterwards)
{
    frmAppBook& book = openMonth(QDate(2024, 1, 20));
    EXPECT_EQ(book.calMonthly.Count(), 1);
    book.optMonthly[3]->click();
    ASSERT_EQ(book.calMonthly.Count(), 12);
    EXPECT_TRUE(book.bMonthliesCreated);
    // The addresses are compared after two more view changes, which shows that the same objects
    // come back and not new ones in their places.
    std::vector<CoolCalendar*> made;
    for (CoolCalendar* cal : book.calMonthly)
        made.push_back(cal);
    book.optMonthly[0]->click();
    EXPECT_EQ(book.iLastMonthly, 0);
    for (int j = 1; j < 12; ++j)
        EXPECT_FALSE(book.calMonthly[j].isVisibleTo(book.pageMonthly)) << j;
    book.optMonthly[1]->click();
    EXPECT_EQ(book.calMonthly.Count(), 12);
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(&book.calMonthly[j], made[size_t(j)]) << j;
        EXPECT_EQ(book.calMonthly[j].isVisibleTo(book.pageMonthly), j <= 3) << j;
    }
}

TEST_F(BookMonthlyTest, WithoutAnAppointmentSlotTypeTheViewShowsZerosWithoutAnError)
{
    add(1, QDate(2024, 1, 3), 0);
    add(2, QDate(2024, 1, 3), 1);
    exec(QStringLiteral("Update apptimeslots Set Type=4 Where Type=0"));
    frmAppBook& book = openMonth(QDate(2024, 1, 20));
    EXPECT_EQ(caption(book, 0, 3), QStringLiteral("(+2)"));
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(BookMonthlyTest, TheProviderChooserOffersOneChoiceAndItsPickRecounts)
{
    add(1, QDate(2024, 1, 3), 0, QStringLiteral("C3"));
    frmAppBook& book = openMonth(QDate(2024, 1, 20));
    ASSERT_EQ(book.cboMonthlyDoctors->Text(), QStringLiteral("A1"));
    const struct {
        const char* name;
        QString picked;  // empty: Cancel
        QString shown;
    } cases[] = {
        {"picked", QStringLiteral("C3"), QStringLiteral("C3")},
        {"cancelled", QString(), QStringLiteral("C3")},
    };
    for (const auto& c : cases) {
        QString offered;
        SetModalFormRunner([&](Form& form) {
            auto& picker = dynamic_cast<frmAppDoctors&>(form);
            // sDoctors carries the choice both ways: on entry it holds the provider from the box,
            // so it is read before the pick overwrites it. An iDoctors of 0 means cancelled, and
            // the box must then keep its text.
            offered = picker.sDoctors;
            EXPECT_TRUE(picker.bSingleSelect) << c.name;
            picker.iDoctors = c.picked.isEmpty() ? 0 : 1;
            if (!c.picked.isEmpty())
                picker.sDoctors = c.picked;
            picker.Hide();
        });
        const QString before = book.cboMonthlyDoctors->Text();
        Q_EMIT book.cboMonthlyDoctors->PullDown();
        EXPECT_EQ(offered, before) << c.name;
        EXPECT_EQ(book.cboMonthlyDoctors->Text(), c.shown) << c.name;
        EXPECT_EQ(caption(book, 0, 3), QStringLiteral("1 appt's")) << c.name;
        EXPECT_FALSE(IsLoaded<frmAppDoctors>()) << c.name;
    }
    // The runner refers to variables of a loop pass that is over, so it must not remain installed.
    SetModalFormRunner(nullptr);
}

TEST_F(BookMonthlyTest, RefreshRecountsAndAFailureIsReportedOnce)
{
    frmAppBook& book = openMonth(QDate(2024, 1, 20));
    add(1, QDate(2024, 1, 9), 0);
    EXPECT_EQ(caption(book, 0, 9), QString()) << "changes elsewhere wait for a recount";
    book.cmdRefresh_Click();
    EXPECT_EQ(caption(book, 0, 9), QStringLiteral("1 appt's"));
    exec(QStringLiteral("Drop Table apptimeslots"));
    // Recording starts after the successful refresh, so the one report belongs to the failing one.
    // That the caption survives shows that a failed reading stops before the calendar's captions
    // are replaced.
    ErrorRecorder errors;
    book.cmdRefresh_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.contains(QStringLiteral("apptimeslots"))) << "the statement";
    EXPECT_EQ(caption(book, 0, 9), QStringLiteral("1 appt's")) << "the calendar keeps what it showed";
}

TEST_F(BookMonthlyTest, TheMainWindowsMonthlyIconShowsTheCountedPage)
{
    add(1, QDate(2024, 1, 9), 0);
    // No date is typed here: the book comes up on today's month, January 2024, which is where the
    // row was put. FormInstance creates the book on first use.
    FormInstance<frmAppBook>().ShowPage(2);  // icon 9
    frmAppBook& book = FormInstance<frmAppBook>();
    ASSERT_TRUE(book.isVisible());
    EXPECT_EQ(book.tabAppBook.Tab(), 2);
    EXPECT_EQ(book.cboMonthlyDoctors->Text(), QStringLiteral("A1"));
    EXPECT_EQ(caption(book, 0, 9), QStringLiteral("1 appt's"));
    EXPECT_TRUE(book.bTabArranged[2]);
    EXPECT_GT(book.calMonthly[0].width(), 300) << "laid out over the page";
}

TEST_F(BookMonthlyTest, TheMarkedDaysNumberReadsOnItsHeaderColour)
{
    // The header colour is the office's to choose (Clr1): light, mid or dark.
    const long headers[] = {RGB(203, 160, 91), RGB(128, 128, 128), RGB(0, 0, 128), RGB(255, 255, 204)};
    // One fixed text colour could not reach the 4.5 to 1 that WCAG AA asks of normal text on all
    // four: on the mid grey white stays under 4 and black gives about 5.3, while on the dark blue
    // black falls to about 1.3.
    for (const long header : headers) {
        gHeaderColor = header;
        frmAppBook& book = openMonth(QDate(2024, 1, 3));
        const CoolCalendar& cal = book.calMonthly[0];
        const int marked = int(cal.FirstCell()) + 2;
        ASSERT_EQ(cal.DayBackColor(marked), header);
        EXPECT_GE(WcagContrast(VbColorToQColor(cal.DayForeColor(marked)), VbColorToQColor(cal.DayBackColor(marked))),
                  4.5)
            << std::hex << header;
        // Another day marked: the first takes the calendar's own colours again.
        book.txtDate->SetText(FormatShortDate(QDate(2024, 1, 20)));
        // This call moves the mark as well as counting. Both colours of the old day must go back,
        // since a text colour picked for the header may not be readable on the field colour.
        book.LoadMonthCounts();
        EXPECT_EQ(cal.DayBackColor(marked), gFieldColor);
        EXPECT_EQ(cal.DayForeColor(marked), cal.DayDefaultForeColor());
        const int next = int(cal.FirstCell()) + 19;
        EXPECT_GE(WcagContrast(VbColorToQColor(cal.DayForeColor(next)), VbColorToQColor(cal.DayBackColor(next))), 4.5);
        book.Unload();
    }
}
