// The weekly page: the week a date shows, the headings, the day sheets made
// once, the weekly sheets' keys, a drag between days and the menu's delete
// acting on the weekly sheet.
#include "appointments/book/BookRules.h"
#include "appointments/controls/SheetMetrics.h"
#include "core/Conversions.h"
#include "core/controls/KeyMapping.h"
#include "tests/appointments/AppBookFixture.h"

// Checks how the weekly page picks its week and how its day sheets follow dates, keys, drags and
// menus. The date box decides the week through WeekMonday, and switching to the weekly tab or
// refreshing loads one sheet for each day, Monday being index 0. The tests therefore set the date
// before the tab, then call the window's handlers directly and read the sheets, the date box and
// the appointments table. iCurrentWeekday is the shared link between a day sheet and the commands
// that act on it.
TEST(WeekRulesTest, TheWeekADateShowsAndItsHeadings)
{
    const struct {
        QDate day;
        QDate monday;
    } cases[] = {
        {{2024, 3, 3}, {2024, 3, 4}},   // a Sunday: the week after it
        {{2024, 3, 4}, {2024, 3, 4}},   // Monday
        {{2024, 3, 6}, {2024, 3, 4}},   // Wednesday
        {{2024, 3, 9}, {2024, 3, 4}},   // Saturday: the Monday before
        {{2024, 1, 1}, {2024, 1, 1}},
        {{2023, 12, 31}, {2024, 1, 1}}, // a Sunday across the year's end
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekMonday(c.day), c.monday) << c.day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(WeekDayHeading(QDate(2024, 3, 4), QLocale(QLocale::English, QLocale::Canada), QLatin1Char('/')),
              QStringLiteral("Monday 3/4"));
    EXPECT_EQ(WeekDayHeading(QDate(2024, 11, 17), QLocale(QLocale::German, QLocale::Germany), QLatin1Char('.')),
              QStringLiteral("Sonntag 11.17"));
}

class BookWeeklyTest : public AppBookTest {
protected:
    // The book on its weekly page with the date box at day.
    frmAppBook& openWeek(const QDate& day)
    {
        // The date goes in before the tab changes, because the change is what loads the week. With
        // the two swapped, the sheets would show the week of the earlier date until a refresh.
        frmAppBook& book = open();
        book.txtDate->SetText(FormatShortDate(day));
        book.tabAppBook.SetTab(1);
        return book;
    }
    static QList<QDate> days(const frmAppBook& book)
    {
        QList<QDate> out;
        // A sheet without a readable date adds an invalid QDate, so the comparison fails at that
        // day instead of the list coming out shorter.
        for (CoolSheet* sheet : book.csWeekly)
            out << ParseDate(sheet->sDate()).value_or(QDate());
        return out;
    }
    static QList<QDate> week(const QDate& monday, int count)
    {
        QList<QDate> out;
        for (int i = 0; i < count; ++i)
            out << monday.addDays(i);
        return out;
    }
};

TEST_F(BookWeeklyTest, FiveOrSevenDaysOfTheWeekTheDateBoxShows)
{
    // The last case has to be a seven-day one: the part after the loop goes on with that window
    // and expects its 7 sheets.
    const struct {
        bool seven;
        QDate shown;
        QDate monday;
    } cases[] = {
        {false, {2024, 3, 3}, {2024, 3, 4}},
        {true, {2024, 3, 3}, {2024, 3, 4}},
        {false, {2024, 3, 9}, {2024, 3, 4}},
        {true, {2024, 3, 6}, {2024, 3, 4}},
    };
    for (const auto& c : cases) {
        // The number of sheets is fixed when a window is made, so each case needs a new one for
        // the setting to count.
        UnloadAllForms();
        gAppBookSettings.bSevenDayWeek = c.seven;
        frmAppBook& book = openWeek(c.shown);
        EXPECT_EQ(days(book), week(c.monday, c.seven ? 7 : 5)) << c.shown.toString().toStdString();
        EXPECT_EQ(book.lblWeekDays.Count(), c.seven ? 7 : 5);
        EXPECT_EQ(book.lblWeekDays[0].text(), WeekDayHeading(c.monday));
        for (CoolSheet* sheet : book.csWeekly)
            EXPECT_EQ(sheet->DoctorID(), QStringLiteral("A1"));
    }
    // The count stays while the window lives; no date shows this week.
    frmAppBook& book = FormInstance<frmAppBook>();
    gAppBookSettings.bSevenDayWeek = false;
    // Text that is no date falls back on today, which is Monday, January 15, 2024 in these tests,
    // so that day is also the first sheet.
    book.txtDate->SetText(QStringLiteral("no date"));
    book.cmdRefresh_Click();
    EXPECT_EQ(book.csWeekly.Count(), 7);
    EXPECT_EQ(days(book).first(), QDate(2024, 1, 15));
}

TEST_F(BookWeeklyTest, PlusAndMinusStepAWeekForTheFirstSheetsProvider)
{
    frmAppBook& book = openWeek(QDate(2024, 3, 6));
    // The provider is changed on the sheets alone, not in the daily columns. Finding B2 on the
    // last sheet after a step shows that the reload took it from the sheets.
    for (CoolSheet* sheet : book.csWeekly)
        sheet->SetDoctorID(QStringLiteral("B2"));
    // The handler takes the key by reference, so it needs a variable and can't be given the
    // character itself. A step moves seven days: March 4 to 11, then twice back to February 26.
    short plus = '+';
    book.csWeekly_KeyPress(2, plus);
    EXPECT_EQ(days(book), week(QDate(2024, 3, 11), 5));
    EXPECT_EQ(book.csWeekly[4].DoctorID(), QStringLiteral("B2"));
    short minus = '-';
    book.csWeekly_KeyPress(2, minus);
    book.csWeekly_KeyPress(2, minus);
    EXPECT_EQ(days(book), week(QDate(2024, 2, 26), 5));
}

TEST_F(BookWeeklyTest, KeysBetweenDaysStopAtTheEndsAndCtrlEnterAloneBillsNothing)
{
    frmAppBook& book = openWeek(QDate(2024, 3, 6));
    // Focus moves between sheets need an active window; without it Qt would not hand the keyboard
    // focus over.
    QApplication::setActiveWindow(&book);
    book.csWeekly[0].SetFocus2(40, false);
    short left = vbKeyLeft, right = vbKeyRight, none = 0;
    // Left on Monday has nowhere to go and must not wrap round to Friday. Right then moves to
    // Tuesday and takes row 40 along.
    book.csWeekly_KeyDown(0, left, none);
    EXPECT_EQ(book.iCurrentWeekday, 0);
    book.csWeekly_KeyDown(0, right, none);
    EXPECT_EQ(book.iCurrentWeekday, 1);
    EXPECT_EQ(book.csWeekly[1].GetFocus(), 40);
    // The focused day becomes the book's date.
    EXPECT_EQ(book.txtDate->Text(), FormatShortDate(QDate(2024, 3, 5)));
    book.csWeekly[4].SetFocus2(40, false);
    book.csWeekly_KeyDown(4, right, none);
    EXPECT_EQ(book.iCurrentWeekday, 4);
    // A menu appointment id is set and its appointment has a patient, but it was added after the
    // week was loaded, so Friday's sheet doesn't show it. Ctrl+Enter there must not open a claim
    // on the strength of the id alone.
    book.lMenuAppID = 1;
    addAppointment({.id = 1, .date = QDate(2024, 3, 8), .patientID = 42});
    short enter = vbKeyReturn, ctrl = vbCtrlMask;
    book.csWeekly_KeyDown(4, enter, ctrl);
    EXPECT_FALSE(IsLoaded(QStringLiteral("frmClaim")));
}

// The daily column's focused box, on the weekly page the first time: the
// week is read after the day's sheet took the focus, and the box, not the
// row cursor over its first line, is what shows focused.
TEST_F(BookWeeklyTest, TheFocusedAppointmentKeepsItsFocusOnTheWeeklyPage)
{
    // 1035 minutes is 17:15, and 1035 / 15 = 69, the row focused below. Focusing that row lands on
    // the box, and iFocusApp counts from 1.
    addAppointment({.id = 1, .date = QDate(2024, 3, 6), .time = 1035, .name = QStringLiteral("Ray")});
    frmAppBook& book = open();
    QApplication::setActiveWindow(&book);
    book.txtDate->SetText(FormatShortDate(QDate(2024, 3, 6)));
    book.LoadFullDay();
    book.fraApp[0].SetFocus2(69, false);
    ASSERT_EQ(book.fraApp[0].iFocusApp, 1);
    book.tabAppBook.SetTab(1);
    CoolSheet& wednesday = book.csWeekly[2];
    ASSERT_EQ(wednesday.lAppCount, 1);
    EXPECT_TRUE(wednesday.bHasFocus);
    EXPECT_EQ(wednesday.iFocusApp, 1);
    EXPECT_FALSE(wednesday.bRowCursor);
}

TEST_F(BookWeeklyTest, ADragFromTuesdayToThursdayMovesTheDayAndReloadsTuesday)
{
    addAppointment({.id = 1, .date = QDate(2024, 3, 5), .time = 570, .length = 30, .name = QStringLiteral("Ray")});
    frmAppBook& book = openWeek(QDate(2024, 3, 6));
    // Scrolls to 9 o'clock so that the box at 570 minutes, 9:30, lies in the visible part.
    book.vsWeekly->setValue(9);
    CoolSheet& tuesday = book.csWeekly[1];
    ASSERT_EQ(tuesday.lAppCount, 1);
    // A copy, because the drop reloads Tuesday and empties its list.
    const AppItem box = tuesday.Apps[1];
    tuesday.UserControl_MouseDown(vbLeftButton, 0, float(box.Left + 30), float(box.Top + 30));
    // The pointer moves 120 twips down with the button held, which is enough to turn the press
    // into a drag.
    tuesday.UserControl_MouseMove(vbLeftButton, 0, float(box.Left + 30), float(box.Top + 150));
    ASSERT_NE(SheetDrag::Current(), nullptr);
    EXPECT_EQ(gDragSourceIndex, 1);
    CoolSheet& thursday = book.csWeekly[3];
    // The drop point lies 30 twips into row 40 of Thursday's sheet. 40 rows of 15 minutes are 600
    // minutes, so the appointment moves from 9:30 to 10:00 as well as to the new day.
    SheetDrag::Current()->DropAt(thursday.mapToGlobal(QPoint(20, TwipsToPixels(40.0 * 255 + 30))));
    EXPECT_EQ(scalar(QStringLiteral("Select AppDate From appointments Where AppID=1")).toDate(), QDate(2024, 3, 7));
    EXPECT_EQ(scalar(QStringLiteral("Select AppTime From appointments Where AppID=1")).toInt(), 600);
    EXPECT_EQ(tuesday.lAppCount, 0);
    ASSERT_EQ(thursday.lAppCount, 1);
    EXPECT_EQ(thursday.Apps[size_t(thursday.iFocusApp)].AppID, 1);
}

TEST_F(BookWeeklyTest, DeleteOffTheDailyPageActsOnTheWeeklySheet)
{
    addAppointment({.id = 1, .date = QDate(2024, 3, 7), .name = QStringLiteral("Ray")});
    frmAppBook& book = openWeek(QDate(2024, 3, 6));
    // Index 3 is Thursday, March 7. The delete command takes its sheet from this field, so it has
    // to match the sheet that gets the click.
    book.iCurrentWeekday = 3;
    ASSERT_EQ(book.csWeekly[3].lAppCount, 1);
    long app = 1;
    short rightButton = vbRightButton, shift = 0;
    float x = 100, y = 100;
    // Two answers are queued in the order they are asked for: the menu's choice, then the yes to
    // the question that follows.
    dialogs->answer(frmAppBook::mnuAppDelete).answer(vbYes);
    book.csWeekly_MouseDownApp(3, app, rightButton, shift, x, y);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From appointments")).toInt(), 0);
    EXPECT_EQ(book.csWeekly[3].lAppCount, 0);
    // A day's heading goes back to the daily page.
    book.lblWeekDays_Click(2);
    EXPECT_EQ(book.tabAppBook.Tab(), 0);
}
