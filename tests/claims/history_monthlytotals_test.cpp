/*
 * Checks the monthly totals window against a few stored claims: sums per month, date and filter
 * entry, the hand-over to the past-claims window, export, print and access. SetUp stores items
 * dated from 2004/02 to 2006/02; the tests then fill the window's boxes, load, and compare the
 * grids as text joined by bars. The tests work on one window instance, so a reference taken
 * earlier shows what a later load put in the grids. Answers to message boxes are queued on the
 * fixture's dialogs before the click that asks for them.
 */
#include "claims/history/frmClaimTypes.h"
#include "claims/history/frmMonthlyTotals.h"
#include "reference/frmAppDoctors.h"
#include "shell/MenuActions.h"
#include "shell/frmCMain.h"
#include "tests/claims/HistoryFixture.h"
#include "tests/support/PrintedLayout.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

class MonthlyTotalsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // From 2005/11 to 2006/02 the months of one claim hold no items of another: A has November
        // and December, C January, B February. A provider or claim type filter that lets the wrong
        // claim through therefore shows as a filled month that should be empty.
        const long a = addClaim("A", "HCP - P");
        addItem(a, "2005/11/05", "10", "8");
        addItem(a, "2005/12/31", "20", "20");
        const long b = addClaim("B", "RMB");
        // With no paid amount given, this item counts as wholly unpaid. February 2006 is then
        // 1,234.50 + 0.25 = 1,234.75 submitted, 0.25 paid and 1,234.50 unpaid.
        addItem(b, "2006/02/01", "1234.5");
        addItem(b, "2006/02/28", "0.25", "0.25");
        const long c = addClaim("C", "WCB");
        // 0.1 has no exact binary form, and three of them added as doubles give slightly more than
        // 0.3. These items are there to check that the sums are kept in exact money amounts.
        for (int i = 0; i < 3; ++i)
            addItem(c, "2006/01/10", "0.1");
        const long d = addClaim("A", "Direct");
        addItem(d, "2005/02/15", "5", "5");
        // The last day of a leap February, which a month taken to end on the 28th would miss.
        addItem(d, "2004/02/29", "7", "7");
        // The hook is static and outlives the window and the test, so its value is kept here
        // before a test may replace it.
        m_showPastClaims = frmMonthlyTotals::onShowPastClaims;
    }
    void TearDown() override
    {
        // The past-claims window's hook stays for the tests after these.
        frmMonthlyTotals::onShowPastClaims = m_showPastClaims;
        HistoryTest::TearDown();
    }

    frmMonthlyTotals& window() { return FormInstance<frmMonthlyTotals>(); }
    // Calls LoadTotals() directly, without the key handling that enter() goes through, so the
    // dates reach it just as given, invalid ones included.
    frmMonthlyTotals& loadMonths(const QString& start, const QString& end)
    {
        frmMonthlyTotals& f = window();
        f.txtDate[0].SetText(start);
        f.txtDate[1].SetText(end);
        f.LoadTotals();
        return f;
    }
    static void enter(CoolBox& box)
    {
        // The key goes to the edit control inside the box, so the box's own handling of Return
        // runs, as it would for a user.
        QTest::keyClick(box.textBox(), Qt::Key_Return);
    }
    // The month rows as "month|items|submitted|paid|unpaid".
    static QStringList rows(const frmMonthlyTotals& f)
    {
        QStringList out;
        // Row 0 holds the headings, so the months start at row 1.
        for (int r = 1; r < f.gridItems.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << f.gridItems.TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QString totals(const frmMonthlyTotals& f)
    {
        QStringList cells;
        // The totals grid has no heading row; its row 0 is the totals line itself.
        for (int c = 0; c < 5; ++c)
            cells << f.gridTotal.TextMatrix(0, c);
        return cells.join(QLatin1Char('|'));
    }

private:
    std::function<void(const QString&, const QString&)> m_showPastClaims;
};

TEST_F(MonthlyTotalsTest, OneRowPerMonthWithExactSumsAndATotalsRow)
{
    frmMonthlyTotals& f = loadMonths("2005/11", "2006/02");
    EXPECT_EQ(rows(f), (QStringList{"2005/11|1|$10.00|$8.00|$2.00", "2005/12|1|$20.00|$20.00|$0.00",
                                    "2006/01|3|$0.30|$0.00|$0.30", "2006/02|2|$1,234.75|$0.25|$1,234.50"}));
    // Submitted is 10.00 + 20.00 + 0.30 + 1,234.75 = 1,265.05 and paid is 8.00 + 20.00 + 0.25 =
    // 28.25, which leaves 1,236.80 unpaid. The items column has no total.
    EXPECT_EQ(totals(f), QStringLiteral("Total:||$1,265.05|$28.25|$1,236.80"));
    EXPECT_EQ(f.gridItems.TextMatrix(0, 2), QStringLiteral("Submitted"));
    EXPECT_FALSE(f.gridItems.isHidden());
    EXPECT_FALSE(f.gridTotal.isHidden());
    EXPECT_FALSE(f.lblBorder2.isHidden());
    // A load leaves the first month selected across its whole width, from row 1 to the last
    // column, 4.
    EXPECT_EQ(f.gridItems.Row(), 1);
    EXPECT_EQ(f.gridItems.ColSel(), 4);

    loadMonths("2006/01", "2006/01");
    EXPECT_EQ(rows(f), QStringList{"2006/01|3|$0.30|$0.00|$0.30"}) << "three items of 0.10 are exactly 0.30";
    EXPECT_EQ(totals(f), QStringLiteral("Total:||$0.30|$0.00|$0.30"));

    // The last day of a leap February counts; an empty month is its name alone.
    loadMonths("2004/02", "2004/03");
    EXPECT_EQ(rows(f), (QStringList{"2004/02|1|$7.00|$7.00|$0.00", "2004/03||||"}));
    EXPECT_EQ(totals(f), QStringLiteral("Total:||$7.00|$7.00|$0.00"));

    // Clear hides the grids without emptying them, so code that reads the grids has to go by their
    // visibility and not by their content.
    f.cmdClear.click();
    EXPECT_TRUE(f.gridItems.isHidden());
    EXPECT_TRUE(f.gridTotal.isHidden());
    EXPECT_EQ(f.txtDate[0].Text(), QStringLiteral("2004/02")) << "the boxes keep their text";
    EXPECT_EQ(rows(f).size(), 2) << "and the results their content";
}

TEST_F(MonthlyTotalsTest, AYearTypedIntoEitherDateBoxIsTheWholeYear)
{
    struct Case {
        int box;
        const char* typed;
        const char* start;
        const char* end;
    };
    // Each case fills one box only and expects both to be completed. Two-digit years turn between
    // 30 and 31: 30 becomes 2030, while 31 becomes 1931.
    for (const Case c : {Case{0, "2006", "2006/01", "2006/12"}, Case{1, "2005", "2005/01", "2005/12"},
                         Case{0, "06", "2006/01", "2006/12"}, Case{0, "30", "2030/01", "2030/12"},
                         Case{1, "31", "1931/01", "1931/12"}}) {
        frmMonthlyTotals& f = window();
        f.txtDate[0].SetText(QString());
        f.txtDate[1].SetText(QString());
        f.txtDate[c.box].SetText(QLatin1String(c.typed));
        enter(f.txtDate[c.box]);
        EXPECT_EQ(f.txtDate[0].Text(), QLatin1String(c.start)) << c.typed;
        EXPECT_EQ(f.txtDate[1].Text(), QLatin1String(c.end)) << c.typed;
        // Twelve months and the heading row. Return has loaded the totals by itself, since
        // LoadTotals() is not called here.
        EXPECT_EQ(f.gridItems.Rows(), 13) << c.typed;
        EXPECT_EQ(f.gridItems.TextMatrix(12, 0), QLatin1String(c.end)) << c.typed;
    }
    // The last case left 1931 loaded, a year without items, so February's count is blank and not
    // zero.
    EXPECT_EQ(window().gridItems.TextMatrix(2, 1), QString());
}

TEST_F(MonthlyTotalsTest, DatesThatCannotBeUsedAreNamedAndNothingLoads)
{
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    };
    // The problems of both dates are gathered into one message, start date first. A wrong month
    // does not stop the order check: 2006/13 to 2006/00 is reported for both months and for the
    // order, while 2005/00 to 2005/14 is in order and gets the two month lines only.
    const Case cases[] = {
        {"2005/13", "2006/01", "Invalid month in start date.\r\n"},
        {"2005/3", "2006/01", "Invalid date. Please enter date as YYYY/MM.\r\n"},
        {"2005/01", "", "Invalid date. Please enter date as YYYY/MM.\r\n"},
        {"2006/01", "2005/12", "End date is earlier than start date.\r\n"},
        {"2005/00", "2005/14", "Invalid month in start date.\r\nInvalid month in end date.\r\n"},
        {"2006/13", "2006/00", "Invalid month in start date.\r\nInvalid month in end date.\r\n"
                               "End date is earlier than start date.\r\n"},
    };
    for (const Case& c : cases) {
        // The window is the same in each pass, so the earlier messages are dropped to let the
        // count of one stand for this load alone.
        dialogs->clear();
        frmMonthlyTotals& f = loadMonths(c.start, c.end);
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.start;
        EXPECT_EQ(dialogs->last().text, QLatin1String(c.message));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_TRUE(f.gridItems.isHidden()) << c.start;
    }
}

TEST_F(MonthlyTotalsTest, ProvidersAreTrimmedPiecesOfTheBox)
{
    frmMonthlyTotals& f = window();
    // The condition is compared character for character. It begins with And because it is appended
    // to a statement that already has a condition.
    const QString expected = QStringLiteral(" And (DoctorID='A'Or DoctorID='B')");
    for (const char* typed : {"A,B", "A, B", " A ,B "}) {
        f.txtDoctor.SetText(QLatin1String(typed));
        EXPECT_EQ(f.ProviderCondition(), expected) << typed;
        loadMonths("2005/11", "2006/02");
        EXPECT_EQ(rows(f), (QStringList{"2005/11|1|$10.00|$8.00|$2.00", "2005/12|1|$20.00|$20.00|$0.00",
                                        "2006/01||||", "2006/02|2|$1,234.75|$0.25|$1,234.50"}))
            << typed;
    }
    f.txtDoctor.SetText(QStringLiteral("O'Hara"));
    // The apostrophe is doubled so that the name stays one SQL text value; a single one would end
    // the value after the O.
    EXPECT_EQ(f.ProviderCondition(), QStringLiteral(" And (DoctorID='O''Hara')"));
    f.txtDoctor.SetText(QStringLiteral("Z"));
    loadMonths("2005/11", "2005/12");
    EXPECT_EQ(rows(f), (QStringList{"2005/11||||", "2005/12||||"})) << "no such provider: empty months";
    f.txtDoctor.SetText(QStringLiteral("  "));
    // Blanks alone name no provider, so there is no condition and the totals take in all of them.
    EXPECT_EQ(f.ProviderCondition(), QString());

    // Letters typed into the box are upper case.
    f.txtDoctor.SetText(QString());
    QTest::keyClicks(f.txtDoctor.textBox(), QStringLiteral("c"));
    EXPECT_EQ(f.txtDoctor.Text(), QStringLiteral("C"));
}

TEST_F(MonthlyTotalsTest, TheProviderPickerFillsTheBoxAndTheTotalsReloadEvenAfterCancel)
{
    frmMonthlyTotals& f = window();
    f.txtDate[0].SetText(QStringLiteral("2006/01"));
    f.txtDate[1].SetText(QStringLiteral("2006/02"));
    f.txtDoctor.SetText(QStringLiteral("B"));
    bool cancel = true;
    // The runner stands in for the user while the modal picker is open. It holds cancel by
    // reference, so changing the variable below switches the same runner from Cancel to OK.
    SetModalFormRunner([&cancel](Form& shown) {
        auto* picker = qobject_cast<frmAppDoctors*>(&shown);
        ASSERT_NE(picker, nullptr);
        EXPECT_FALSE(picker->bSingleSelect);
        // The picker starts from the box's text. That is B on both runs, because the cancelled
        // first run leaves the box as it was.
        EXPECT_EQ(picker->sDoctors, QStringLiteral("B"));
        if (cancel) {
            picker->cmdCancel.click();
        } else {
            picker->ToggleLine(2);  // C
            picker->cmdOK.click();
        }
    });
    // Nothing has been loaded yet in this test, so the rows checked below can only come from the
    // pull-down itself, although the picker was cancelled.
    f.txtDoctor_PullDown();
    EXPECT_EQ(f.txtDoctor.Text(), QStringLiteral("B"));
    EXPECT_EQ(rows(f), (QStringList{"2006/01||||", "2006/02|2|$1,234.75|$0.25|$1,234.50"}));
    EXPECT_FALSE(IsLoaded<frmAppDoctors>());
    cancel = false;
    f.txtDoctor_PullDown();
    // Only C was toggled; B was already chosen through sDoctors and stays. January's three items
    // belong to C, so they appear now.
    EXPECT_EQ(f.txtDoctor.Text(), QStringLiteral("B,C"));
    EXPECT_EQ(f.gridItems.TextMatrix(1, 1), QStringLiteral("3"));
}

TEST_F(MonthlyTotalsTest, TheClaimTypeBoxNarrowsTheTotalsByPickerAndByLetter)
{
    frmMonthlyTotals& f = window();
    f.txtDate[0].SetText(QStringLiteral("2005/11"));
    f.txtDate[1].SetText(QStringLiteral("2006/02"));
    // One letter picks the whole claim type and loads at once, without Return.
    QTest::keyClicks(f.txtClaimType.textBox(), QStringLiteral("r"));
    EXPECT_EQ(f.txtClaimType.Text(), QStringLiteral("RMB"));
    EXPECT_EQ(f.ClaimTypeCondition(), QStringLiteral(" And PayProg='RMB'"));
    EXPECT_EQ(rows(f), (QStringList{"2005/11||||", "2005/12||||", "2006/01||||",
                                    "2006/02|2|$1,234.75|$0.25|$1,234.50"}));
    // A key that chooses nothing is discarded and loads nothing.
    f.HideTotals();
    QTest::keyClicks(f.txtClaimType.textBox(), QStringLiteral("x"));
    EXPECT_EQ(f.txtClaimType.Text(), QStringLiteral("RMB"));
    EXPECT_TRUE(f.gridItems.isHidden());

    SetModalFormRunner([](Form& shown) {
        auto& picker = static_cast<frmClaimTypes&>(shown);
        picker.ToggleItemLine(0);
        picker.ToggleItemLine(1);
        picker.ToggleItemLine(3);
        picker.cmdOK.click();
    });
    f.txtClaimType_PullDown();
    EXPECT_EQ(f.txtClaimType.Text(), QStringLiteral("HCP - P,RMB"));
    EXPECT_EQ(f.ClaimTypeCondition(), QStringLiteral(" And (PayProg='HCP - P' Or PayProg='RMB' )"));
    // January stays empty because its items are on C's WCB claim, which is neither of the two
    // chosen types.
    EXPECT_EQ(rows(f), (QStringList{"2005/11|1|$10.00|$8.00|$2.00", "2005/12|1|$20.00|$20.00|$0.00", "2006/01||||",
                                    "2006/02|2|$1,234.75|$0.25|$1,234.50"}));
    // The letter a goes back to all claims: the condition is empty again and January, row 3, has
    // its three items.
    QTest::keyClicks(f.txtClaimType.textBox(), QStringLiteral("a"));
    EXPECT_EQ(f.ClaimTypeCondition(), QString());
    EXPECT_EQ(f.gridItems.TextMatrix(3, 1), QStringLiteral("3"));
}

TEST_F(MonthlyTotalsTest, ShowDetailsHandsTheSelectedMonthsWithClaimsOn)
{
    QStringList handed;
    // The replacement writes into a local list, so it must not outlive this test; TearDown() puts
    // the saved hook back.
    frmMonthlyTotals::onShowPastClaims = [&handed](const QString& start, const QString& end) {
        handed << start << end;
    };
    frmMonthlyTotals& f = window();
    // Nothing is loaded yet, so the button asks for dates and hands nothing on.
    f.cmdDetails.click();
    EXPECT_EQ(dialogs->messages(), QStringList{"Please select enter a Start and End date first"});
    EXPECT_EQ(dialogs->last().icon(), vbInformation);

    f.Show();
    loadMonths("2005/01", "2005/03");
    // Row 3 is 2005/03, a month without items; selected alone it gives the message and the window
    // stays open.
    f.gridItems.SetRow(3);
    f.gridItems.SetRowSel(3);
    f.cmdDetails.click();
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("The selected period of time does not contain any claims."));
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(f.isVisible());

    // The selection runs upwards, from March to January, and is put in date order. Empty months at
    // its start are skipped, so January goes and the range begins on 2005/02/01, but it still ends
    // with the empty March.
    f.gridItems.SetRow(3);
    f.gridItems.SetRowSel(1);
    f.cmdDetails.click();
    EXPECT_EQ(handed, (QStringList{"2005/02/01", "2005/03/31"}));
    EXPECT_FALSE(f.isVisible()) << "the past-claims window takes over";

    handed.clear();
    loadMonths("2004/01", "2004/02");
    f.gridItems.SetRow(1);
    f.gridItems.SetRowSel(2);
    f.cmdDetails.click();
    // The end is the true last day of the month, the 29th in 2004.
    EXPECT_EQ(handed, (QStringList{"2004/02/01", "2004/02/29"}));
}

TEST_F(MonthlyTotalsTest, ExportWritesTheMonthRowsWithAmountsQuoted)
{
    frmMonthlyTotals& f = loadMonths("2006/01", "2006/02");
    const QString file = path(QStringLiteral("totals.txt"));
    // The two answers are used in the order of the questions: yes to the export, then the file
    // name.
    dialogs->answer(vbYes).answerText(file);
    f.cmdExport.click();
    ASSERT_GE(dialogs->asked().size(), 3u);
    EXPECT_EQ(dialogs->asked()[0].text, QStringLiteral("Export Data?"));
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(dialogs->asked()[1].text, QStringLiteral("Export Data"));
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Successfully saved to text file.\r\n") + file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Fields are split by commas, so an amount with a thousands comma is put in quotes while $0.25
    // is not. The totals line is not written.
    EXPECT_EQ(written.readAll(), QByteArray("Month,Items,Submitted,Paid,Unpaid\r\n"
                                            "2006/01,3,$0.30,$0.00,$0.30\r\n"
                                            "2006/02,2,\"$1,234.75\",$0.25,\"$1,234.50\"\r\n"));
}

TEST_F(MonthlyTotalsTest, ExportIsAskedByAltEAndReportsACancelOrAFailedWrite)
{
    frmMonthlyTotals& f = loadMonths("2006/01", "2006/01");
    f.Show();
    QApplication::setActiveWindow(&f);
    f.txtDate[0].SetFocus();
    dialogs->clear();
    dialogs->answer(vbNo);
    // The key is sent to the control that has the focus, as a real key press would be, with the
    // window itself as fallback when nothing has it.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &f, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(dialogs->messages(), QStringList{"Export Data?"});

    dialogs->clear();
    // Yes to the export, then a cancel at the file name, which is reported as an error and not
    // passed over in silence.
    dialogs->answer(vbYes).answerCancel();
    f.cmdExport.click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Error: 32755"));
    EXPECT_EQ(dialogs->last().icon(), vbCritical);

    // The folder in this path does not exist, so the file cannot be opened for writing.
    const QString file = path(QStringLiteral("missing/totals.txt"));
    dialogs->answer(vbYes).answerText(file);
    f.cmdExport.click();
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Could not write "))) << dialogs->last().text.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(MonthlyTotalsTest, PrintHasTheProvidersTheMonthsARuleAndTheTotals)
{
    frmMonthlyTotals& f = loadMonths("2006/01", "2006/02");
    f.cmdPrint.click();
    ASSERT_EQ(printed().pages.size(), 1u);
    const RecordedPage& page = printed().pages[0];
    const QStringList texts = page.texts();
    for (const char* t : {"Monthly Totals", "All Providers", "Month", "Unpaid", "2006/01", "$1,234.75", "Total:",
                          "$1,234.80"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t << "\n" << texts.join(u'|').toStdString();
    const int lastMonth = page.findText(QStringLiteral("2006/02"))->y;
    const int total = page.findText(QStringLiteral("Total:"))->y;
    int rulesBetween = 0;
    // Counts the rules drawn below the last month and above the totals line, so other rectangles
    // on the page do not matter.
    for (const RecordedItem* rule : page.itemsOfKind(RecordedItem::Rectangle))
        rulesBetween += rule->y > lastMonth && rule->y < total;
    EXPECT_EQ(rulesBetween, 1);
    EXPECT_FALSE(PrnDC) << "the job ended";

    // The heading takes the providers from the box at the time of printing; the totals are not
    // loaded again here.
    f.txtDoctor.SetText(QStringLiteral("A,B"));
    f.cmdPrint.click();
    EXPECT_TRUE(printed().pages[0].texts().contains(QStringLiteral("for Provider(s): A,B")));
}

TEST_F(MonthlyTotalsTest, PrintKeepsSixFigureTotalsAndManyProvidersApartAndWhole)
{
    recorder->setMeasuresWithFonts(true);
    const long big = addClaim("A", "HCP - P");
    // Forty items of 9,999.99 come to 399,999.60. With January's 0.30 and February's 1,234.75 the
    // submitted total is 401,234.65, the figure asserted below to make sure that the layout is
    // checked with wide amounts.
    for (int i = 0; i < 40; ++i)
        addItem(big, "2006/01/15", "9999.99", i % 2 ? "9999.99" : "0");
    frmMonthlyTotals& f = loadMonths("2006/01", "2006/02");
    // The providers are filled in after the load, so they lengthen the printed heading without
    // narrowing the totals.
    f.txtDoctor.SetText(QStringLiteral("AB1,AB2,AB3,AB4,AB5,AB6,AB7,AB8,AB9,AC1,AC2,AC3,AC4,AC5,AC6,AC7,AC8,AC9"));
    f.cmdPrint.click();
    QStringList whole = {"Month", "Unpaid", "2006/01", "2006/02", "Total:"};
    for (int c = 2; c < 5; ++c)
        whole << f.gridItems.TextMatrix(1, c) << f.gridTotal.TextMatrix(0, c);
    ASSERT_TRUE(whole.contains(QStringLiteral("$401,234.65"))) << whole.join(u'|').toStdString();
    EXPECT_EQ(LayoutProblems(printed(), recorder->metrics(), whole, QStringLiteral("monthly totals")), "");
}

TEST_F(MonthlyTotalsTest, OpensFromTheMainWindowForTheMasterLevelOnly)
{
    frmCMain& w = load();
    w.LocalFocus = true;
    w.Gif_MouseDown(14, vbLeftButton, 0, 0, 0);
    ASSERT_TRUE(IsLoaded<frmMonthlyTotals>());
    frmMonthlyTotals& f = window();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isModal());
    f.cmdClose.click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(IsLoaded<frmMonthlyTotals>()) << "Close only hides it";

    RunMenuAction(7, 0);
    EXPECT_TRUE(f.isVisible());
    f.Hide();

    // The window is only hidden at this point, so the refused menu action must also leave the
    // existing instance hidden.
    gAccessLevel = 2;
    RunMenuAction(7, 0);
    QApplication::setActiveWindow(&f);
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().startsWith(QStringLiteral("You cannot access this feature.")));
    EXPECT_TRUE(dialogs->messages().last().contains(QStringLiteral("[Master]")));
}

}  // namespace
