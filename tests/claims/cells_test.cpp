/*
 * Checks the cells of the claim page from the bottom up: first the functions that read numbers,
 * price fees and build code searches, then the month grid, then the calendar window, and last the
 * cells themselves with their keys, pick lists and focus moves. The window tests mostly call the
 * handlers directly and then look at text, focus and list entries. Rows of the code tables go in
 * before the lookup that needs them, and several tests set iCurrentLine first because it tells the
 * page which line to work on. The option flags, the clock and the modal form runner are shared
 * state that a test sets for itself.
 */
#include "claims/entry/CalendarMonth.h"
#include "claims/entry/LineCells.h"
#include "claims/entry/frmCalendar.h"
#include "core/Conversions.h"
#include "core/modSettings.h"
#include "core/controls/KeyMapping.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QLocale>
#include <QTest>

namespace {

// --- the pure rules ------------------------------------------------------------------------------

TEST(LineCells, LeadingNumberReading)
{
    // Reading stops at the first character that cannot belong to the number, so "12.50P" gives
    // 12.5 and "1,5" gives 1: a comma is no decimal point here. Text without a leading number
    // counts as 0 and is not an error.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12.50P", 12.5}, {"", 0}, {"  7x", 7}, {"P", 0}, {"1.5H", 1.5}, {"-3", -3}, {"1,5", 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // Money keeps four decimals; rounding to cents at this point would lose the 0.0033.
    EXPECT_EQ(LeadingMoney(QStringLiteral("33.3333")), Currency::parse("33.3333"));
}

TEST(LineCells, HoursToUnits)
{
    // The result is the base plus units for time. Short times give one unit a quarter hour: 1.5
    // hours are 6 quarters, so 5 + 6 = 11, while 0.2 hours is less than a quarter and adds
    // nothing. Longer times count for more: 3 hours are 12 quarters but add 16 units, and 9 hours
    // are 36 quarters but add 68. At 168 hours and above the base stands alone.
    struct Case {
        long base;
        double hours;
        long units;
    } cases[] = {
        {5, 1.5, 11}, {5, 3, 21}, {0, 9, 68}, {0, 1, 4}, {5, 0.2, 5}, {5, 200, 5}, {5, 168, 5}, {5, 0.25, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitsForHours(c.base, c.hours), c.units) << c.base << " " << c.hours;
}

TEST(LineCells, PercentOfTheUnitFee)
{
    // The arguments are the percentage, the unit fee and the count: 50% of 80 is 40, times 2 is
    // 80. The percentage must be a whole number from 1 to 500, with P in either case, and the
    // count must be whole too. Anything else gives no value, which is different from a fee of
    // zero.
    EXPECT_EQ(PercentFee(QStringLiteral("50P"), QStringLiteral("80"), QStringLiteral("2")), Currency::parse("80"));
    EXPECT_EQ(PercentFee(QStringLiteral("500p"), QStringLiteral("10"), QStringLiteral("1")), Currency::parse("50"));
    for (const char* refused : {"0P", "501P", "12.5P", "P", "x5P"})
        EXPECT_FALSE(PercentFee(QString::fromLatin1(refused), QStringLiteral("80"), QStringLiteral("2"))) << refused;
    EXPECT_FALSE(PercentFee(QStringLiteral("50P"), QStringLiteral("80"), QStringLiteral("1.5")));
}

TEST(LineCells, FeeTotal)
{
    // Both the grouping comma that is read and the dollar sign that is written depend on the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    // Empty and blank cells are skipped: 1234.50 + 10 = 1244.50.
    EXPECT_EQ(FeeTotalText({QStringLiteral("1,234.50"), QStringLiteral("10"), QString(), QStringLiteral("  ")}),
              FormatCurrency(Currency::parse("1244.50")));
    // One unreadable fee turns the whole total into a question mark, so a partial sum is never
    // shown as if it were complete.
    EXPECT_EQ(FeeTotalText({QStringLiteral("10.00"), QStringLiteral("abc")}), "?");
    // With no fees at all the total is blank, not zero.
    EXPECT_EQ(FeeTotalText({QString(), QString()}), "");
    // What the save stores is what is added: a sign counts, a fraction of a cent is no fee.
    EXPECT_EQ(FeeTotalText({QStringLiteral("$20.00"), QStringLiteral("10")}).toStdString(), "$30.00");
    EXPECT_EQ(FeeTotalText({QStringLiteral("20.009"), QStringLiteral("10")}).toStdString(), "?");
}

TEST(LineCells, DescriptionSearches)
{
    // A word becomes one Like pattern with stars on both sides, and the patterns are joined by
    // And, so the words may stand in any order in the description. The last word is empty, and its
    // "**" matches any text. The values must stay equal in number to the question marks in the
    // condition.
    const QVariantList both{QStringLiteral("*heart*"), QStringLiteral("*failure*"), QStringLiteral("**")};
    for (const char* typed : {"heart failure", "heart,failure", "heart*failure"}) {
        const CodeSearch s = DiagnosticSearch(QString::fromLatin1(typed));
        EXPECT_EQ(s.values, both) << typed;
        EXPECT_EQ(s.condition, "Description Like ? And Description Like ? And Description Like ? ") << typed;
    }
    // Blanks around and between the words make no empty words but the last.
    EXPECT_EQ(ServiceSearch(QStringLiteral("  heart    failure ")).values, both);
    // In a service search a typed star stays inside its word as a wildcard, so here "heart" has to
    // come before "failure". The diagnostic search above splits at the star instead.
    EXPECT_EQ(ServiceSearch(QStringLiteral("heart*failure")).values,
              (QVariantList{QStringLiteral("*heart*failure*"), QStringLiteral("**")}));
    // Text that looks like the start of a code, even a single letter, is searched in the code
    // column as a prefix, with its case left as typed.
    for (const char* prefix : {"a007", "A0", "a"}) {
        const CodeSearch s = ServiceSearch(QString::fromLatin1(prefix));
        EXPECT_EQ(s.condition, "ServiceCode Like ? ") << prefix;
        EXPECT_EQ(s.values, QVariantList{QString::fromLatin1(prefix) + "*"}) << prefix;
    }
}

TEST(CalendarMonth, MonthsInTheGrid)
{
    CalendarMonth m;
    m.SetMonth(2024, 2);
    EXPECT_EQ(m.DaysInMonth(), 29);
    m.SetMonth(2023, 2);
    EXPECT_EQ(m.DaysInMonth(), 28);
    // 1 September 2024 is a Sunday: the first column.
    m.SetMonth(2024, 9);
    // Weekdays count from 1 for Sunday, but columns and rows count from 0, so the 8th falls in row
    // 1.
    EXPECT_EQ(m.FirstWeekday(), 1);
    EXPECT_EQ(m.ColumnOf(1), 0);
    EXPECT_EQ(m.RowOf(8), 1);
    // February 2026 starts on a Sunday and fills exactly four rows.
    m.SetMonth(2026, 2);
    EXPECT_EQ(m.Rows(), 4);
    EXPECT_EQ(m.GridHeight(), 4 * 840 + 15);
    // Five empty cells before the 1st and 31 days make 36 cells, one more than five rows of seven
    // can hold.
    m.SetMonth(2024, 3);  // starts on a Friday
    EXPECT_EQ(m.Rows(), 6);
    m.SetMonth(2024, 1);
    // The mark is set to show that marks do not follow into another month: FirstDate is empty
    // after the step back. The step also has to carry from January into the December of the year
    // before, and NextMonth has to carry it back.
    m.Toggle(3);
    m.PreviousMonth();
    EXPECT_EQ(m.Year(), 2023);
    EXPECT_EQ(m.Month(), 12);
    EXPECT_EQ(m.FirstDate(), "");
    m.NextMonth();
    EXPECT_EQ(m.Year(), 2024);
    EXPECT_EQ(m.Month(), 1);
}

TEST(CalendarMonth, MarksReadBackInOrder)
{
    CalendarMonth m;
    m.SetMonth(2024, 3);
    // Marked out of order on purpose; 0 and 32 are not days of March and must be ignored.
    for (int d : {20, 5, 12, 0, 32})
        m.Toggle(d);
    // FirstDate starts the reading again and NextDate goes on from there in day order. Past the
    // last mark NextDate keeps returning an empty text, so a loop can stop on that. Month and day
    // are written without leading zeros.
    EXPECT_EQ(m.FirstDate(), "2024/3/5");
    EXPECT_EQ(m.NextDate(), "2024/3/12");
    EXPECT_EQ(m.NextDate(), "2024/3/20");
    EXPECT_EQ(m.NextDate(), "");
    EXPECT_EQ(m.NextDate(), "");
    EXPECT_EQ(m.FirstDate(), "2024/3/5");
}

TEST(CalendarMonth, PointsAndRectangles)
{
    CalendarMonth m;
    m.SetMonth(2024, 10);  // 1 October 2024 is a Tuesday
    // The line left of a cell counts for that cell; an empty cell before the 1st is no day.
    EXPECT_EQ(m.DayAtPoint(2 * 915 + 5, 840 + 5), 8);
    // Column 1 of the first row is the Monday before the 1st. Callers have to treat a result below
    // 1 as no day.
    EXPECT_LT(m.DayAtPoint(915 + 100, 100), 1);
    m.Toggle(8);
    // The two days are opposite corners. The columns Tuesday to Thursday over three weeks hold 1
    // to 3, 8 to 10 and 15 to 17; the 8th was already on, so it goes off.
    m.ToggleRectangle(1, 17);  // Tuesday of week 1 to Thursday of week 3
    QList<int> marked;
    for (int d = 1; d <= 31; ++d)
        if (m.IsMarked(d))
            marked << d;
    EXPECT_EQ(marked, (QList<int>{1, 2, 3, 9, 10, 15, 16, 17}));
    // Reaching outside the month: only the days inside toggle.
    m.SetMonth(2024, 10);
    // Setting the same month again has cleared the marks. The corners may come in either order:
    // Thursday to Saturday over five rows would also reach the two cells after the 31st, which are
    // left out.
    m.ToggleRectangle(31, 5);  // Thursday of week 5 to Saturday of week 1
    marked.clear();
    for (int d = 1; d <= 31; ++d)
        if (m.IsMarked(d))
            marked << d;
    EXPECT_EQ(marked, (QList<int>{3, 4, 5, 10, 11, 12, 17, 18, 19, 24, 25, 26, 31}));
}

// --- the calendar window -------------------------------------------------------------------------

class CalendarWindowTest : public ClaimsTest {
protected:
    void TearDown() override
    {
        // FormInstance hands out one shared window, so its month and marks would otherwise reach
        // the next test.
        UnloadForm<frmCalendar>();
        ClaimsTest::TearDown();
    }
};

TEST_F(CalendarWindowTest, MonthLayoutArrowsAndMarks)
{
    frmCalendar& c = FormInstance<frmCalendar>();
    // The year and month are plain fields; nothing on the window changes until DoMonth lays the
    // month out.
    c.TheYear = 2026;
    c.TheMonth = 2;
    c.Load();
    c.DoMonth();
    // The labels are indexed by day number. The window has not been shown yet, so isVisibleTo asks
    // whether the label would be visible once it is.
    EXPECT_TRUE(c.lblDays[28].isVisibleTo(&c));
    EXPECT_FALSE(c.lblDays[29].isVisibleTo(&c));
    EXPECT_EQ(HeightTwips(*c.lblGrid), 4 * 840 + 15);
    EXPECT_EQ(c.lblYear.text(), "2026");
    c.ToggleDay(3);
    // The picture on a day has to follow its mark, so both are checked after a change.
    EXPECT_TRUE(c.imgDays.Contains(3));
    c.DropDay(3, 10);  // one column, two rows: 3 off, 10 on
    EXPECT_FALSE(c.IsMarked(3));
    EXPECT_TRUE(c.IsMarked(10));
    EXPECT_TRUE(c.imgDays.Contains(10));
    EXPECT_FALSE(c.imgDays.Contains(3));
    // Activation keeps the marks: a message during a pick must not wipe them.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&c, &activate);
    EXPECT_TRUE(c.IsMarked(10));
    // By the pointer: a click on a day, then a drag over two weeks of two days.
    c.Show();
    // The marks must be gone before the drag below: the 10th was on, and toggling it again would
    // take it out of the expected list.
    c.DoMonth();
    const auto centre = [](QWidget& w) { return w.rect().center(); };
    QTest::mouseClick(&c.lblDays[4], Qt::LeftButton, {}, centre(c.lblDays[4]));
    EXPECT_TRUE(c.IsMarked(4));
    QTest::mousePress(&c.lblDays[9], Qt::LeftButton, {}, centre(c.lblDays[9]));
    // The release goes to the label that was pressed, as it does while Qt holds the mouse for that
    // widget. The end point is therefore the centre of day 17 translated into the coordinates of
    // day 9. From Monday the 9th to Tuesday the 17th the rectangle holds 9, 10, 16 and 17.
    QTest::mouseRelease(&c.lblDays[9], Qt::LeftButton, {},
                        c.lblDays[9].mapFrom(&c.fraMain, c.lblDays[17].geometry().center()));
    QList<int> marked;
    for (int d = 1; d <= 28; ++d)
        if (c.IsMarked(d))
            marked << d;
    EXPECT_EQ(marked, (QList<int>{4, 9, 10, 16, 17}));
    c.TheMonth = 1;
    c.DoMonth();
    // Arrow 0 goes back a month, here from January 2026 to December 2025. Arrow 1 goes forward a
    // month to January 2026, and arrow 3 adds a year, which gives January 2027.
    c.imgArrow_MouseDown(0);
    EXPECT_EQ(c.TheYear, 2025);
    EXPECT_EQ(c.TheMonth, 12);
    EXPECT_EQ(c.GetFirstDate(), "");
    c.imgArrow_MouseDown(1);
    c.imgArrow_MouseDown(3);
    EXPECT_EQ(c.TheYear, 2027);
    EXPECT_EQ(c.TheMonth, 1);
}

// --- the claim cells -----------------------------------------------------------------------------

class ClaimCellsTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        // This option changes where Enter goes from the diagnostic cell, so the tests start with
        // it off and turn it on themselves.
        gOptions[3] = false;
    }
    void TearDown() override
    {
        gOptions[3] = false;
        // A runner may refer to local variables of the test that set it and must not outlive that
        // test.
        SetModalFormRunner(nullptr);
        UnloadForm<frmCalendar>();
        ClaimsTest::TearDown();
    }
    // Gives an empty page with a known pay program. The program is set after ClearPage so that
    // clearing cannot undo it.
    frmClaim& claim()
    {
        frmClaim& f = openClaim();
        f.ClearPage();
        f.txtPayProg->SetText(QStringLiteral("HCP - P"));
        f.lDoctorSpecCode = 0;
        return f;
    }
    // The handlers take the key by reference and set it to 0 when they have used it up. The key is
    // returned as the handler left it, so a test can tell a swallowed key from one passed on to
    // the text box.
    static short press(frmClaim& f, void (frmClaim::*handler)(int, short&), int line, short key)
    {
        (f.*handler)(line, key);
        return key;
    }
    // Asks the window which child has its focus, not the application, so the answer does not
    // depend on the window being the active one.
    static bool focused(const frmClaim& f, const CoolBox& cell) { return f.focusWidget() == cell.textBox(); }
};

TEST_F(ClaimCellsTest, ServiceCodeTextThatIsNoCodeOpensTheSearch)
{
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('A007', 'Intermediate visit', 33.7)");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('A001', 'Minor visit', 20)");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('B001', 'Mileage', 1)");
    frmClaim& f = claim();
    f.txtServiceCode[0].SetFocus();
    f.txtServiceCode[0].SetText(QStringLiteral("visit"));
    press(f, &frmClaim::txtServiceCode_KeyPress, 0, vbKeyReturn);
    EXPECT_TRUE(f.lstServiceCodesSub->isVisible());
    EXPECT_EQ(f.focusWidget(), f.lstServiceCodesSub);
    // The two descriptions with "visit" are listed in code order, not in the order they were
    // inserted; Mileage does not match.
    EXPECT_EQ(entries(*f.lstServiceCodesSub), (QStringList{"A001\tMinor visit", "A007\tIntermediate visit"}));
    EXPECT_EQ(f.lblServCode->text(), "Minor visit");
    // The cell kept the typed text, priced at nothing, until a pick.
    EXPECT_EQ(f.txtServiceCode[0].Text(), "visit");
    EXPECT_EQ(f.txtFee[0].Text(), "0.00");
    f.lstServiceCodesSub->setCurrentRow(1);
    short enter = vbKeyReturn;
    // The stored code A007 gets the suffix A on its way into the cell, the fee 33.7 is shown with
    // two decimals, and the focus goes on to the diagnostic cell.
    f.PickList_KeyPress(f.lstServiceCodesSub, enter);
    EXPECT_EQ(f.txtServiceCode[0].Text(), "A007A");
    EXPECT_EQ(f.txtFee[0].Text(), "33.70");
    EXPECT_FALSE(f.lstServiceCodesSub->isVisible());
    EXPECT_TRUE(focused(f, f.txtDiagCode[0]));
}

TEST_F(ClaimCellsTest, DiagnosticCodesTypedOrQuick)
{
    exec("Insert Into quickdiagcodes (QuickCode, DiagCode) Values ('AB', '4280')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('4280', 'Congestive heart failure')");
    frmClaim& f = claim();
    // Does what typing into the cell and pressing Enter would do. The current line has to be set
    // as well, since the handler is called directly.
    const auto enterIn = [&](int line, const QString& text) {
        f.iCurrentLine = short(line);
        f.txtDiagCode[line].SetFocus();
        f.txtDiagCode[line].SetText(text);
        press(f, &frmClaim::txtDiagCode_KeyPress, line, vbKeyReturn);
    };
    // The quick code is found although it was typed in lower case, and Enter then moves on to the
    // next line.
    enterIn(0, QStringLiteral("ab"));
    EXPECT_EQ(f.txtDiagCode[0].Text(), "4280");
    EXPECT_TRUE(focused(f, f.txtServiceCode[1]));
    // Leaving the cell another way takes a quick code of two characters too.
    f.txtDiagCode[1].SetFocus();
    f.txtDiagCode[1].SetText(QStringLiteral("AB"));
    f.txtServiceCode[2].SetFocus();
    EXPECT_EQ(f.txtDiagCode[1].Text(), "4280");
    // Three digits, or a C with two digits, pass as a code without a lookup: neither has a row in
    // diagcodes here. Another letter, as in "x12" below, starts a search instead.
    for (const char* moves : {"250", "C12", "c12"}) {
        enterIn(2, QString::fromLatin1(moves));
        EXPECT_TRUE(focused(f, f.txtServiceCode[3])) << moves;
    }
    EXPECT_EQ(f.txtDiagCode[2].Text(), "C12");
    enterIn(2, QStringLiteral("x12"));
    EXPECT_TRUE(f.lstDiagCodesSub->isVisible());
    EXPECT_EQ(entries(*f.lstDiagCodesSub), QStringList{"     \t(no matches found)"});
    // With the option on, Enter goes to the date of the same line instead of the code of the next
    // line.
    gOptions[3] = true;
    enterIn(2, QStringLiteral("250"));
    EXPECT_TRUE(focused(f, f.txtServiceDate[2]));
    EXPECT_EQ(press(f, &frmClaim::txtDiagCode_KeyPress, 2, '['), 0);
}

TEST_F(ClaimCellsTest, DescriptionSearchOfDiagnosticCodes)
{
    exec("Insert Into diagcodes (DiagCode, Description) Values ('4280', 'Congestive heart failure')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('4270', 'Heart failure & arrest')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('4100', 'Heart attack')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('5850', 'Kidney failure')");
    frmClaim& f = claim();
    for (const char* typed : {"heart failure", "heart,failure", "heart*failure"}) {
        f.iCurrentLine = 0;
        f.txtDiagCode[0].SetText(QString::fromLatin1(typed));
        f.SearchDiagCodes();
        // Both words must occur, so Heart attack and Kidney failure drop out. The rest is listed
        // by code.
        EXPECT_EQ(entries(*f.lstDiagCodesSub),
                  (QStringList{"4270\tHeart failure & arrest", "4280\tCongestive heart failure"}))
            << typed;
        EXPECT_EQ(f.lstDiagCodesSub->currentRow(), 0);
    }
    // A single ampersand in a label marks a shortcut key in Qt, so it is doubled to be shown as
    // text. The list entry above keeps one.
    EXPECT_EQ(f.lblServCode->text(), "Heart failure && arrest");
    EXPECT_TRUE(f.fraServCode->isVisible());
    f.lstDiagCodesSub->setCurrentRow(1);
    f.PickList_DblClick(f.lstDiagCodesSub);
    EXPECT_EQ(f.txtDiagCode[0].Text(), "4280");
    EXPECT_EQ(f.txtDiagCode[0].ToolTipText(), "Congestive heart failure");

    f.HidePickLists();
    f.txtDiagCode[0].SetText(QStringLiteral("sprain"));
    f.SearchDiagCodes();
    EXPECT_EQ(entries(*f.lstDiagCodesSub), QStringList{"     \t(no matches found)"});
    EXPECT_FALSE(f.fraServCode->isVisible());
    // The row that says nothing was found can be picked like any other; it must empty the cell and
    // its tooltip, not put its own text there.
    f.PickList_DblClick(f.lstDiagCodesSub);
    EXPECT_EQ(f.txtDiagCode[0].Text(), "");
    EXPECT_EQ(f.txtDiagCode[0].ToolTipText(), "");
}

TEST_F(ClaimCellsTest, PicksFromTheCodeLists)
{
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('A007', 'Intermediate visit', 33.7)");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values ('E079', 'Premium', 10)");
    // One quick code fills several lines. The codes and the counts are matched by position, so
    // A007A gets 1 and E079A gets 2, which makes its fee 10 x 2 = 20.00.
    exec("Insert Into quickservcodes (QuickCode, Code, DiagCode, FeePercent, NumServString) "
         "Values ('X1', 'A007A,E079A', '250', 100, '1,2')");
    exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('00012', 'Note', 45)");
    frmClaim& f = claim();
    // The pull-down on an empty cell opens the quick codes and leaves the focus in the cell.
    f.txtServiceCode[0].SetFocus();
    f.txtServiceCode_PullDown(0);
    EXPECT_TRUE(f.lstQuickCodes->isVisible());
    EXPECT_EQ(f.lstQuickCodes->count(), 1);
    EXPECT_TRUE(focused(f, f.txtServiceCode[0]));
    // The cell measures its top within the grid, so the top of the grid is added to place the list
    // directly under the cell.
    EXPECT_EQ(TopTwips(*f.lstQuickCodes),
              TopTwips(*f.fraGrid) + f.txtServiceCode[0].Top() + f.txtServiceCode[0].Height());
    f.lstQuickCodes->setCurrentRow(0);
    f.PickList_DblClick(f.lstQuickCodes);
    EXPECT_EQ(f.txtServiceCode[0].Text(), "A007A");
    EXPECT_EQ(f.txtServiceCode[1].Text(), "E079A");
    EXPECT_EQ(f.txtFee[1].Text(), "20.00");
    EXPECT_TRUE(focused(f, f.txtDiagCode[0]));

    // A typed prefix: the pull-down searches the codes and the search list takes the focus.
    f.iCurrentLine = 2;
    // The stored code has no suffix, so the last letter typed must not prevent the match with
    // A007.
    f.txtServiceCode[2].SetText(QStringLiteral("a007a"));
    f.txtServiceCode_PullDown(2);
    EXPECT_EQ(entries(*f.lstServiceCodesSub), QStringList{"A007\tIntermediate visit"});
    EXPECT_TRUE(f.fraServCode->isVisible());

    // On a Direct claim the pull-down lists the office's codes.
    f.HidePickLists();
    f.ClearPage();
    // Set after ClearPage and before the pull-down, because the pay program decides which list
    // opens.
    f.txtPayProg->SetText(QStringLiteral("Direct"));
    f.txtServiceCode[0].SetFocus();
    f.txtServiceCode_PullDown(0);
    ASSERT_TRUE(f.lstServiceCodeDirect->isVisible());
    EXPECT_EQ(f.focusWidget(), f.lstServiceCodeDirect);
    f.lstServiceCodeDirect->setCurrentRow(0);
    short enter = vbKeyReturn;
    f.PickList_KeyPress(f.lstServiceCodeDirect, enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(f.txtServiceCode[0].Text(), "00012");
    EXPECT_EQ(f.txtFee[0].Text(), "45.00");
    // The tag holds the plain unit fee for later pricing, while the text is the formatted amount.
    EXPECT_EQ(f.txtFee[0].Tag(), "45");
    EXPECT_FALSE(f.lstServiceCodeDirect->isVisible());
    EXPECT_TRUE(focused(f, f.txtNumServ[0]));
}

TEST_F(ClaimCellsTest, DiagnosticPullDownAndEscape)
{
    exec("Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes')");
    exec("Insert Into diagcodes (DiagCode, Description) Values ('4280', 'Heart failure')");
    frmClaim& f = claim();
    f.iCurrentLine = 0;
    f.txtDiagCode[0].SetText(QStringLiteral("42"));
    f.txtDiagCode_PullDown(0);
    EXPECT_TRUE(f.lstDiagCodes->isVisible());
    // The list opens at the first code that starts with the typed text: 42 leads to 4280 in row 1.
    EXPECT_EQ(f.lstDiagCodes->currentRow(), 1);
    EXPECT_EQ(f.lblServCode->text(), "Heart failure");
    f.txtDiagCode[0].SetText(QStringLiteral("9"));
    // The open list follows the cell while it is typed in, and no code starts with 9.
    EXPECT_EQ(f.lstDiagCodes->currentRow(), -1);
    short escape = vbKeyEscape;
    f.PickList_KeyPress(f.lstDiagCodes, escape);
    // Escape closes the list and is used up, so it does not act on the window as well.
    EXPECT_EQ(escape, 0);
    EXPECT_FALSE(f.lstDiagCodes->isVisible());
    f.txtDiagCode_PullDown(0);
    f.lstDiagCodes->setCurrentRow(0);
    f.PickList_DblClick(f.lstDiagCodes);
    EXPECT_EQ(f.txtDiagCode[0].Text(), "250");
    EXPECT_EQ(f.txtDiagCode[0].ToolTipText(), "Diabetes");
    EXPECT_TRUE(focused(f, f.txtNumServ[0]));
}

TEST_F(ClaimCellsTest, NumberOfServicesKeys)
{
    exec("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeAna, UnitsAna) Values ('A007', 33.70, 75.05, 5)");
    frmClaim& f = claim();
    f.txtServiceCode[0].SetText(QStringLiteral("A007A"));
    f.LookupLineFees(0, 100);
    press(f, &frmClaim::txtNumServ_KeyPress, 0, '+');
    // Two presses take the count from 1 to 3, and the fee follows: 33.70 x 3 = 101.10.
    EXPECT_EQ(press(f, &frmClaim::txtNumServ_KeyPress, 0, '+'), 0);
    EXPECT_EQ(f.txtNumServ[0].Text(), "3");
    EXPECT_EQ(f.txtFee[0].Text(), "101.10");
    // The count does not go below 1 or above 99, and a count with decimals is not stepped. The key
    // is still used up, so the sign does not end up in the cell.
    const struct {
        const char* before;
        char key;
    } still[] = {{"1", '-'}, {"99", '+'}, {"2.5", '+'}};
    for (const auto& c : still) {
        f.txtNumServ[0].SetText(QString::fromLatin1(c.before));
        EXPECT_EQ(press(f, &frmClaim::txtNumServ_KeyPress, 0, short(c.key)), 0);
        EXPECT_EQ(f.txtNumServ[0].Text(), c.before);
    }
    // A count that is not digits leaves the fee; a fee typed by hand stays until the count changes.
    f.txtNumServ_LostFocus(0);
    EXPECT_EQ(f.txtFee[0].Text(), "101.10");
    f.txtFee[0].SetText(QStringLiteral("50.00"));
    f.txtNumServ_LostFocus(0);
    EXPECT_EQ(f.txtFee[0].Text(), "50.00");
    // The new count replaces the fee typed by hand: 33.70 x 2 = 67.40.
    f.txtNumServ[0].SetText(QStringLiteral("2"));
    f.txtNumServ_LostFocus(0);
    EXPECT_EQ(f.txtFee[0].Text(), "67.40");

    // Time in hours on an anaesthesia code of 5 base units.
    f.txtServiceCode[0].SetText(QStringLiteral("A007C"));
    f.txtNumServ[0].SetText(QString());
    f.LookupLineFees(0, 100);
    // Six quarter hours and the base of 5 make 11 units. The fee of 75.05 covers the 5 base units,
    // so a unit is 15.01 and 11 of them are 165.11.
    f.txtNumServ[0].SetText(QStringLiteral("1.5h"));
    press(f, &frmClaim::txtNumServ_KeyPress, 0, vbKeyReturn);
    EXPECT_EQ(f.txtNumServ[0].Text(), "11");
    EXPECT_EQ(f.txtFee[0].Text(), "165.11");
    f.txtNumServ[0].SetText(QStringLiteral("200M"));
    press(f, &frmClaim::txtNumServ_KeyPress, 0, vbKeyReturn);
    EXPECT_EQ(f.txtNumServ[0].Text(), "5");
}

TEST_F(ClaimCellsTest, FeeCellPercentagesAndTotal)
{
    frmClaim& f = claim();
    // A percentage is taken of the unit fee in the tag, because the text of the cell is the
    // percentage itself.
    f.txtFee[0].SetTag(QStringLiteral("80"));
    f.txtNumServ[0].SetText(QStringLiteral("2"));
    for (const char* stays : {"0P", "501P", "12.5P"}) {
        f.txtFee[0].SetText(QString::fromLatin1(stays));
        press(f, &frmClaim::txtFee_KeyPress, 0, vbKeyReturn);
        EXPECT_EQ(f.txtFee[0].Text(), stays);
    }
    f.txtFee[0].SetFocus();
    f.txtFee[0].SetText(QStringLiteral("50P"));
    press(f, &frmClaim::txtFee_KeyPress, 0, vbKeyReturn);
    EXPECT_EQ(f.txtFee[0].Text(), "80.00");
    // The first Enter turns the percentage into 50% of 80 x 2 = 80.00 and stays in the cell with
    // the amount selected. A second Enter, at the end of the test, finds a plain amount and goes
    // on to the date.
    EXPECT_EQ(f.txtFee[0].SelLength(), 5);
    EXPECT_TRUE(focused(f, f.txtFee[0]));
    f.txtFee[1].SetText(QStringLiteral("1,234.50"));
    // The total follows the text of the cells without a key press: 80.00 + 1234.50 = 1314.50.
    EXPECT_EQ(f.lblFeeTotal->text(), FormatCurrency(Currency::parse("1314.50")));
    f.txtFee[2].SetText(QStringLiteral("abc"));
    EXPECT_EQ(f.lblFeeTotal->text(), "?");
    press(f, &frmClaim::txtFee_KeyPress, 0, vbKeyReturn);
    EXPECT_TRUE(focused(f, f.txtServiceDate[0]));
}

TEST_F(ClaimCellsTest, ServiceDateKeys)
{
    clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    frmClaim& f = claim();
    // In an empty cell the key enters today's date from the test clock and is used up. With a date
    // already there, the same key is passed on unchanged.
    EXPECT_EQ(press(f, &frmClaim::txtServiceDate_KeyPress, 0, 't'), 0);
    EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(QDate(2024, 3, 5)));
    EXPECT_EQ(press(f, &frmClaim::txtServiceDate_KeyPress, 0, 't'), short('t'));
    press(f, &frmClaim::txtServiceDate_KeyPress, 0, '+');
    EXPECT_EQ(f.txtServiceDate[0].Text(), FormatShortDate(QDate(2024, 3, 6)));
    // Eight digits are accepted as year, month and day, and get their slashes when the cell is
    // left.
    f.txtServiceDate[0].SetText(QStringLiteral("20240307"));
    f.txtServiceDate_LostFocus(0);
    EXPECT_EQ(f.txtServiceDate[0].Text(), "2024/03/07");
    // Enter on the last line adds one and moves to its code.
    f.iCurrentLine = short(f.iLineCount - 1);
    const int lines = f.iLineCount;
    press(f, &frmClaim::txtServiceDate_KeyPress, lines - 1, vbKeyReturn);
    EXPECT_EQ(f.iLineCount, lines + 1);
    EXPECT_TRUE(focused(f, f.txtServiceCode[lines]));
}

TEST_F(ClaimCellsTest, MoveToNextLineKeepsTheNextLineInView)
{
    frmClaim& f = claim();
    // A cleared page has six lines, as many as the grid shows. Three more leave room to scroll.
    for (int i = 0; i < 3; ++i)
        f.AddLine(true);
    f.ScrollGrid(0);
    ASSERT_EQ(f.iLineCount, 9);
    ASSERT_EQ(f.lVisibleRows, 6);
    f.iCurrentLine = 1;
    f.MoveToNextLine();
    EXPECT_EQ(f.lFirstLine, 0);
    EXPECT_TRUE(focused(f, f.txtServiceCode[2]));
    // From the bottom row the next line becomes the bottom row.
    f.iCurrentLine = 5;
    f.MoveToNextLine();
    EXPECT_EQ(f.lFirstLine, 1);
    EXPECT_TRUE(focused(f, f.txtServiceCode[6]));
}

TEST_F(ClaimCellsTest, PickedDatesBecomeLines)
{
    clock().setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
    frmClaim& f = claim();
    fillLine(f, 0, QStringLiteral("A001A"));
    fillLine(f, 1, QStringLiteral("A007A"));
    // The tag differs from the fee shown, 10.00, so the test can tell whether a copied line brings
    // its unit fee along.
    f.txtFee[1].SetTag(QStringLiteral("33.7"));
    int shown = 0;
    // Stands in for the user while the calendar is open as a modal window. The calendar must open
    // without marks on the month of the clock.
    SetModalFormRunner([&](Form& window) {
        auto& calendar = dynamic_cast<frmCalendar&>(window);
        ++shown;
        EXPECT_EQ(calendar.TheMonth, 3);
        EXPECT_EQ(calendar.GetFirstDate(), "");
        for (int d : {9, 3, 5})
            calendar.ToggleDay(d);
        calendar.cmdClose.click();
    });
    f.iCurrentLine = 1;
    f.txtServiceDate_PullDown(1);
    EXPECT_EQ(shown, 1);
    // The earliest date goes to the current line, and the later ones to copies of that line in the
    // lines below, in date order although the days were marked as 9, 3, 5.
    EXPECT_EQ(f.txtServiceDate[1].Text(), FormatShortDate(QDate(2024, 3, 3)));
    EXPECT_EQ(line(f, 2), "A007A|DA007A|1|10.00|" + FormatShortDate(QDate(2024, 3, 5)));
    EXPECT_EQ(line(f, 3), "A007A|DA007A|1|10.00|" + FormatShortDate(QDate(2024, 3, 9)));
    EXPECT_EQ(f.txtDiagCode[3].ToolTipText(), "about A007A");
    EXPECT_TRUE(focused(f, f.txtServiceCode[4]));
    // A copy keeps its unit fee: a new count reprices it.
    f.txtNumServ[3].SetText(QStringLiteral("2"));
    f.txtNumServ_LostFocus(3);
    EXPECT_EQ(f.txtFee[3].Text(), "67.40");

    // Closing with no day marked empties the current line's date.
    SetModalFormRunner([](Form& window) { dynamic_cast<frmCalendar&>(window).cmdClose.click(); });
    f.iCurrentLine = 0;
    f.txtServiceDate_PullDown(0);
    EXPECT_EQ(f.txtServiceDate[0].Text(), "");
}

TEST_F(ClaimCellsTest, PickedDatesScrollToTheFirstEmptyLineBelowTheView)
{
    clock().setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
    frmClaim& f = claim();
    f.AddLine(true);
    f.ScrollGrid(0);
    for (int i = 0; i < 6; ++i)
        fillLine(f, i, QStringLiteral("A00%1A").arg(i));
    SetModalFormRunner([](Form& window) {
        auto& calendar = dynamic_cast<frmCalendar&>(window);
        calendar.ToggleDay(1);
        calendar.cmdClose.click();
    });
    f.iCurrentLine = 5;
    f.txtServiceDate_PullDown(5);
    // Line 6 is the first without a code, just below the six rows shown.
    EXPECT_EQ(f.iCurrentLine, 6);
    EXPECT_EQ(f.lFirstLine, 1);
    EXPECT_TRUE(focused(f, f.txtServiceCode[6]));
}

// Tab and Shift+Tab go along the columns as shown, the fee cell to the date as
// Enter does, and the date on to the next line's code.
TEST_F(ClaimCellsTest, TabFollowsTheColumnsOfTheLine)
{
    frmClaim& f = claim();
    // A line added below the view, scrolled into it.
    f.AddLine(true);
    const int last = f.iLineCount - 1;
    f.ScrollGrid(last - f.lVisibleRows + 1);
    // The added line is tested beside an older one because Qt's default tab order follows the
    // order in which widgets were created, not where they stand.
    for (int line : {int(f.lFirstLine), last}) {
        SCOPED_TRACE(line);
        CoolBox* columns[] = {&f.txtServiceCode[line], &f.txtDiagCode[line], &f.txtNumServ[line], &f.txtFee[line],
                              &f.txtServiceDate[line]};
        columns[0]->SetFocus();
        for (int k = 1; k < 5; ++k) {
            QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(focused(f, *columns[k])) << k;
        }
        for (int k = 3; k >= 0; --k) {
            // Qt reports Shift+Tab as a key of its own, Backtab, so that is what has to be sent.
            QTest::keyClick(f.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_TRUE(focused(f, *columns[k])) << k;
        }
    }
    // Goes from a line made with the page to the one added later, where the tab order has to be
    // joined.
    f.txtServiceDate[last - 1].SetFocus();
    QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(focused(f, f.txtServiceCode[last]));
}

}  // namespace
