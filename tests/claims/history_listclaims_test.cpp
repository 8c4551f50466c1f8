// The claims report printer: its columns, sort, groups, totals and subtotals
// on the recording printer, the result grid of mode 2, and a failure half-way.
#include "claims/history/ClaimsReport.h"
#include "claims/history/ListClaims.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Twips.h"
#include "core/frmWorking.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "tests/claims/HistoryFixture.h"
#include "tests/support/FailingPrinterDC.h"

#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace {

// Seeds a database with claims and claim lines, runs ListClaims over them and reads back what the
// recording printer or the result grid received. Each test first calls claim() and line(), whose
// counters start at 1 in a new fixture, so the first claim is ACC1 and the first line carries
// error E1. ListClaims then queries those rows, and tokens(), page() and lineOf() look at the
// outcome. The option, access level and printer globals outlive a test, so TearDown has to put
// them back.
class ListClaimsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        // With this option off a patient prints as "Jane Roe", with it on as "Roe, Jane". The
        // expected rows depend on it.
        gOptions[2] = false;
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (5, 'Acme Insurance')");
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (6, 'Zeta Mutual')");
    }
    // Tests change the access level and the name option, and an assertion that ends a test early
    // can skip any later clean-up in its body, so the resets belong here. PrnDC may be empty after
    // a failed report, hence the test before it is used.
    void TearDown() override
    {
        gAccessLevel = 0;
        gOptions[2] = false;
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        HistoryTest::TearDown();
    }

    // A claim of the provider, type and patient; returns its ClaimID. Its
    // account number is "ACC" + the identifier.
    long claim(const QString& doctor, const QString& payProg, long patient = 1, const QString& last = "Roe",
               const QString& thirdParty = "Null")
    {
        const long id = ++m_claim;
        // The third party goes in without quotes, so "Null" becomes a real SQL Null and "6" a
        // number. The two-argument arg() calls fill both markers in one pass, so a percent sign in
        // the first value is not taken for a marker.
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, "
                            "ThirdPartyID, BatchID) Values (%1, 'ACC%1', '%2', '%3', %4, 'Jane', '%5', %6, 'B1')")
                 .arg(id)
                 .arg(doctor, payProg)
                 .arg(patient)
                 .arg(last, thirdParty));
        return id;
    }
    // A line of the claim; fee and paid as Jet literals ("Null" for none).
    void line(long claimId, const QString& fee, const QString& paid = "0", const QString& code = "A007A")
    {
        // ItemID runs on across claims instead of restarting, so "Order By I.ClaimID,I.ItemID"
        // gives the order of insertion as long as a claim's lines are added together. The same
        // number ends the error text: the third line of a test has E3.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate, FeeSubm, FeePaid, "
                            "Errors) Values (%1, %2, '%3', '401', #2024/03/01#, %4, %5, 'E%2')")
                 .arg(claimId)
                 .arg(++m_item)
                 .arg(code, fee, paid));
    }

    static ListPrintArguments report(const QString& where = "C.BatchID='B1'", const QString& orderBy = "Order By I.ClaimID,I.ItemID")
    {
        ListPrintArguments a;
        a.where = where;
        a.orderBy = orderBy;
        a.title = QStringLiteral("Claims Report");
        a.mode = 1;
        return a;
    }

    // at() throws for a page that was not printed, so a report that came out too short fails the
    // test instead of reading past the vector.
    const RecordedPage& page(size_t n = 0) const { return printed().pages.at(n); }
    // Every page's texts in drawing order, a rule as "RULE".
    QStringList tokens() const
    {
        QStringList out;
        for (const RecordedPage& p : printed().pages)
            for (const RecordedItem& item : p.items)
                out << (item.kind == RecordedItem::Rectangle ? QStringLiteral("RULE") : item.text);
        return out;
    }
    // Compares whole texts, so "Account" does not match a longer text containing it. Use
    // tokens().filter() to find a part of a text.
    int count(const QString& text) const { return int(tokens().count(text)); }

private:
    long m_claim = 0;
    long m_item = 0;
};

// --- the pure rules ---------------------------------------------------------------------------

TEST(ClaimsReportRules, GroupingPutsTheThirdPartiesFirstUnlessTheSortBeginsWithAName)
{
    // C.LName is not the bare column Name, so T.Name is still put in front of it. A sort that
    // starts with Name, in either case, already orders by payer and stays as it is. Blanks around
    // the sort are trimmed: "  Order By   ServiceDate Desc " becomes " Order By T.Name,ServiceDate
    // Desc".
    const struct {
        const char* orderBy;
        bool grouping;
        const char* clause;
    } cases[] = {
        {"", false, ""},
        {"", true, " Order By T.Name"},
        {"Order By C.LName,C.FName", false, " Order By C.LName,C.FName"},
        {"Order By C.LName,C.FName", true, " Order By T.Name,C.LName,C.FName"},
        {"  Order By   ServiceDate Desc ", true, " Order By T.Name,ServiceDate Desc"},
        {"Order By Name,AcctNum", true, " Order By Name,AcctNum"},
        {"Order By name Desc", true, " Order By name Desc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(claimsreport::OrderClause(QString::fromLatin1(c.orderBy), c.grouping), QString::fromLatin1(c.clause)) << c.orderBy;
}

// Walks the columns from left to right with a running edge, so a gap or an overlap between two
// neighbours shows up at the column where it starts. The label flag drops the Doc. column; showing
// errors or grouping drops Ch.To.
TEST(ClaimsReportRules, EveryCallersColumnsEndAtTheFullWidthAndTheNameAt430)
{
    // One row per caller: provider label, showErrors, grouping.
    const struct {
        const char* caller;
        bool label, errors, grouping;
        const char* headers;
    } cases[] = {
        {"one provider's list", true, false, false, "Account|Pat. ID|Patient|Ch.To|Service|Diag|Date|Fee|Paid"},
        {"several providers", false, false, false, "Doc.|Account|Pat. ID|Patient|Ch.To|Service|Diag|Date|Fee|Paid"},
        {"rejected list", false, true, false, "Doc.|Account|Pat. ID|Patient|Service|Diag|Date|Fee|Paid|Errors"},
        {"rejected, one provider", true, true, false, "Account|Pat. ID|Patient|Service|Diag|Date|Fee|Paid|Errors"},
        {"third parties", false, false, true, "Doc.|Account|Pat. ID|Patient|Service|Diag|Date|Fee|Paid"},
        {"third parties, one provider", true, false, true, "Account|Pat. ID|Patient|Service|Diag|Date|Fee|Paid"},
    };
    for (const auto& c : cases) {
        const std::vector<claimsreport::Column> columns = claimsreport::Columns(c.label, c.errors, c.grouping);
        QStringList headers;
        long edge = 0;
        for (const claimsreport::Column& col : columns) {
            headers << col.header;
            // A column without a left position of its own starts where the previous one ended.
            const long left = col.left.value_or(edge);
            if (col.header == "Patient") {
                // The name stands 10 units clear of the patient number and takes up whatever is
                // left before 430. With the Doc. column it starts at 260 and is 170 wide; without
                // it, it starts at 190 and is 240 wide.
                EXPECT_EQ(left, edge + 10) << c.caller;
                EXPECT_EQ(left + col.width, 430) << c.caller;
            } else {
                EXPECT_EQ(left, edge) << c.caller << " " << col.header.toStdString();
            }
            edge = left + col.width;
        }
        // A changed width must be made up for by another column in the same layout, or the last
        // edge misses 1000.
        EXPECT_EQ(edge, 1000) << c.caller;
        EXPECT_EQ(headers.join('|'), QString::fromLatin1(c.headers)) << c.caller;
    }
}

// --- the printed report -------------------------------------------------------------------

TEST_F(ListClaimsTest, OneProviderNamesItInTheTitleAndDropsTheDoctorColumn)
{
    line(claim("A", "HCP - P"), "30");
    line(claim("A", "HCP - P", 2, "Doe"), "20");
    ListClaims(report());
    ASSERT_EQ(printed().pages.size(), 1u);
    EXPECT_TRUE(printed().ended);
    // The page number is drawn before the title, so the title is the second text of a page.
    EXPECT_EQ(page().texts().value(1), "Claims Report - FirstA LastA (A)");
    EXPECT_EQ(page().texts().value(0), "Page 1");
    EXPECT_EQ(page().findText("Doc."), nullptr);
    ASSERT_NE(page().findText("Patient"), nullptr);
    EXPECT_EQ(page().findText("Patient")->x, DevX(190));
    EXPECT_EQ(lineOf("ACC1"), (QStringList{"ACC1", "1", "Jane Roe", "HCP-P", "A007A", "401", "2024-03-01", "$30.00",
                                          "$0.00"}));

    // A line of a second provider turns the layout over: the title loses the name, the Doc. column
    // comes back and every row gains a cell in front. That is why the name is looked up at index 3
    // below, not at index 2.
    line(claim("B", "HCP - P", 3), "10");
    ListClaims(report());
    EXPECT_EQ(page().texts().value(1), "Claims Report");
    ASSERT_NE(page().findText("Doc."), nullptr);
    EXPECT_EQ(page().findText("Patient")->x, DevX(260));
    EXPECT_EQ(lineOf("ACC3").value(0), "B");

    // The printouts' own name order.
    gOptions[2] = true;
    ListClaims(report());
    EXPECT_EQ(lineOf("ACC3").value(3), "Roe, Jane");
}

TEST_F(ListClaimsTest, ASearchOfAllDoctorsThatFindsOneProvidersLinesNamesNoProvider)
{
    line(claim("A", "HCP - P"), "30");
    ListPrintArguments a = report();
    // The flag outweighs the result: all lines found belong to provider A, yet the report keeps
    // the Doc. column and a title without a name.
    a.allProviders = true;
    ListClaims(a);
    EXPECT_EQ(page().texts().value(1), "Claims Report");
    ASSERT_NE(page().findText("Doc."), nullptr);
    EXPECT_EQ(page().findText("Patient")->x, DevX(260));
    EXPECT_EQ(lineOf("ACC1").value(0), "A");
}

TEST_F(ListClaimsTest, NothingFoundIsToldAndNothingPrinted)
{
    line(claim("A", "HCP - P"), "30");
    // The same claim exists in both passes and the condition alone excludes it. No document may
    // have been started, since an empty result must not cost a sheet of paper, and the progress
    // window must be gone in both modes.
    for (int mode : {0, 1}) {
        ListPrintArguments a = report("C.BatchID='none'");
        a.mode = mode;
        ListClaims(a);
        EXPECT_EQ(dialogs->last().text, "No claims were found.");
        EXPECT_EQ(dialogs->last().title, "Claims");
        EXPECT_TRUE(recorder->documents().empty());
        EXPECT_FALSE(IsLoaded<frmWorking>());
    }
}

TEST_F(ListClaimsTest, TwoThirdPartiesEachUnderTheirOwnHeadingAndOneTotal)
{
    // Sorted by patient alone the two payers would alternate.
    line(claim("A", "Third Party", 1, "Abbot", "6"), "10");
    line(claim("B", "Third Party", 2, "Baker", "5"), "20");
    line(claim("A", "Third Party", 3, "Cole", "6"), "30");
    line(claim("A", "Direct", 4, "Dunn"), "99");  // no payer: not in the grouped report
    ListPrintArguments a = report("C.BatchID='B1'", "Order By C.LName");
    a.thirdPartyGrouping = true;
    // Acme sorts before Zeta, so the expected order is ACC2 under Acme, then ACC1 and ACC3 under
    // Zeta, still by patient name within the group.
    ListClaims(a);
    ASSERT_EQ(printed().pages.size(), 1u);
    const QStringList t = tokens();
    const qsizetype acme = t.indexOf("Claims for Third Party: Acme Insurance");
    const qsizetype zeta = t.indexOf("Claims for Third Party: Zeta Mutual");
    ASSERT_GE(acme, 0);
    ASSERT_GT(zeta, acme);
    EXPECT_LT(acme, t.indexOf("ACC2"));
    EXPECT_LT(t.indexOf("ACC2"), zeta);
    EXPECT_LT(zeta, t.indexOf("ACC1"));
    EXPECT_LT(t.indexOf("ACC1"), t.indexOf("ACC3"));
    EXPECT_EQ(t.indexOf("ACC4"), -1);
    // The second group's heading in place, on the first page: rule, headers, rule.
    EXPECT_EQ(t.mid(zeta + 1, 3), (QStringList{"RULE", "Doc.", "Account"}));
    // The column headers are drawn once for each group, even when both groups share a page.
    EXPECT_EQ(count("Account"), 2);
    EXPECT_EQ(page().findText("Ch.To"), nullptr);
    // 10 + 20 + 30 = 60; the 99 of the claim without a payer is left out of the sum and of the
    // patient count.
    EXPECT_EQ(lineOf("Total: (3rd.P.)"), (QStringList{"3 unique patients found.", "Total: (3rd.P.)", "$60.00", "$0.00"}));
    EXPECT_EQ(count("Grand Total:"), 1);
    // "Grand Total:" has no bracket after the colon, so this counts the totals by claim type
    // alone.
    EXPECT_EQ(tokens().filter("Total: (").size(), 1);
    // The wide amounts end at 850 (two blanks before the paid column) and 1000.
    const RecordedItem* fee = page().findText("$20.00");
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(fee->x2, DevX(850) - CellGap(*fee));
}

TEST_F(ListClaimsTest, AGroupThatEndsAPageLeavesTheNextPageToTheNextGroup)
{
    ListPrintArguments a = report("C.BatchID='B1'", "Order By C.ClaimID");
    a.thirdPartyGrouping = true;
    // One transaction holds the 160 inserts, which spares a commit for each of them.
    gMainDb->BeginTrans();
    for (int i = 0; i < 80; ++i)
        line(claim("A", "Third Party", i, "Roe", "5"), "1");
    gMainDb->CommitTrans();
    // This first run measures how many rows fit under one group heading. The second run has the
    // same heading on its first page, so the measured number still holds. If 40 rows fit, claims
    // 41 and up move to the second payer and the group changes exactly at the page break.
    ListClaims(a);
    const int firstPageRows = int(page().texts().filter(QRegularExpression("^ACC[0-9]+$")).size());
    // The first payer's last row fills the first page.
    exec(QStringLiteral("Update claims Set ThirdPartyID = 6 Where ClaimID > %1").arg(firstPageRows));
    ListClaims(a);
    ASSERT_GE(printed().pages.size(), 2u);
    const QStringList first = page(0).texts(), second = page(1).texts();
    EXPECT_TRUE(first.contains("Claims for Third Party: Acme Insurance"));
    EXPECT_FALSE(first.contains("Claims for Third Party: Zeta Mutual"));
    EXPECT_TRUE(first.contains(QStringLiteral("ACC%1").arg(firstPageRows)));
    EXPECT_FALSE(second.contains("Claims for Third Party: Acme Insurance"));
    EXPECT_EQ(second.count("Claims for Third Party: Zeta Mutual"), 1);
    // The new page and the new group both call for column headers here, and they must be drawn
    // once, not twice.
    EXPECT_EQ(second.count("Account"), 1);
    const QStringList accounts = second.filter(QRegularExpression("^ACC[0-9]+$"));
    ASSERT_FALSE(accounts.isEmpty());
    EXPECT_EQ(accounts.first(), QStringLiteral("ACC%1").arg(firstPageRows + 1));
    EXPECT_LT(second.indexOf("Claims for Third Party: Zeta Mutual"), second.indexOf(accounts.first()));
}

// The stored type is compared exactly, so a misspelling or another letter case falls to the third
// parties. The fees are powers of two, so a sum tells which lines went into it: 14 is 2 + 4 + 8,
// and 31 is all five.
TEST_F(ListClaimsTest, ClaimTypesOutsideTheFiveKnownCountAsThirdParty)
{
    line(claim("A", "HCP - P"), "1");
    line(claim("A", "Third Party"), "2");
    line(claim("A", "Thrid Party"), "4");
    line(claim("A", "hcp - p"), "8");
    line(claim("A", "WCB"), "16", "16");
    ListClaims(report());
    for (const char* acct : {"ACC2", "ACC3", "ACC4"})
        EXPECT_EQ(lineOf(acct).value(3), "3rd.P.") << acct;
    EXPECT_EQ(lineOf("ACC1").value(3), "HCP-P");
    EXPECT_EQ(lineOf("Total: (HCP-P)"), (QStringList{"1 unique patients found.", "Total: (HCP-P)", "$1.00", "$0.00"}));
    // The two counts share the rows of the first two totals: patients beside the first, claim
    // records beside the second. From the third total on a row has no count, so its expected cells
    // start with the label.
    EXPECT_EQ(lineOf("Total: (WCB)"), (QStringList{"5 claim records found.", "Total: (WCB)", "$16.00", "$16.00"}));
    EXPECT_EQ(lineOf("Total: (3rd.P.)"), (QStringList{"Total: (3rd.P.)", "$14.00", "$0.00"}));
    EXPECT_EQ(lineOf("Grand Total:"), (QStringList{"Grand Total:", "$31.00", "$16.00"}));
    // Types without a line get no total: HCP-P, WCB and 3rd.P. are the three that occur.
    EXPECT_EQ(tokens().filter("Total: (").size(), 3);
}

TEST_F(ListClaimsTest, SumsAreExactCountEmptyFeesAsZeroAndOnlyAtFullAccess)
{
    const long c = claim("A", "HCP - P");
    for (int i = 0; i < 3; ++i)
        line(c, "0.1");
    line(c, "Null", "Null");
    ListClaims(report());
    // mid(1) skips the count that stands in front of the total. The Null fee adds nothing: 0.1
    // three times and an empty line make $0.30.
    EXPECT_EQ(lineOf("Total: (HCP-P)").mid(1), (QStringList{"Total: (HCP-P)", "$0.30", "$0.00"}));
    EXPECT_EQ(lineOf("ACC1").mid(7), (QStringList{"$0.10", "$0.00"}));
    // The paid cells of three lines, both cells of the empty line, the two paid totals.
    EXPECT_EQ(tokens().count("$0.00"), 7);

    // The level affects the sums but not the rows. Both totals are still printed, with zero
    // amounts, so the layout stays the same at each level.
    for (long level : {2L, 4L}) {
        gAccessLevel = level;
        ListClaims(report());
        EXPECT_EQ(lineOf("ACC1").mid(7), (QStringList{"$0.10", "$0.00"})) << level;
        EXPECT_EQ(lineOf("Total: (HCP-P)").mid(1), (QStringList{"Total: (HCP-P)", "$0.00", "$0.00"})) << level;
        EXPECT_EQ(lineOf("Grand Total:").mid(1), (QStringList{"Grand Total:", "$0.00", "$0.00"})) << level;
    }
}

TEST_F(ListClaimsTest, EachClaimEndsWithItsSubtotalAndARuleTheLastOnlyWithTheClosingRule)
{
    line(claim("A", "HCP - P"), "12.5", "2");
    const long two = claim("A", "HCP - P", 2);
    line(two, "1");
    line(two, "2.25");
    ListPrintArguments a = report();
    a.claimSubtotals = true;
    // The first claim has a single line and still gets a subtotal. The second adds up 1 + 2.25 =
    // 3.25, which also shows that the sums start again at each claim.
    ListClaims(a);
    const QStringList t = tokens();
    const qsizetype first = t.indexOf("Claim subtotal:");
    ASSERT_GE(first, 0);
    EXPECT_EQ(t.mid(first, 5), (QStringList{"Claim subtotal:", "$12.50", "$2.00", "RULE", "ACC2"}));
    const qsizetype last = t.lastIndexOf("Claim subtotal:");
    // One rule, not two, stands between the last subtotal and the counts: the closing rule of the
    // report serves as the rule of the last claim.
    EXPECT_EQ(t.mid(last, 5), (QStringList{"Claim subtotal:", "$3.25", "$0.00", "RULE", "2 unique patients found."}));
    EXPECT_EQ(t.count("Claim subtotal:"), 2);
    // The subtotal stands under the name, its amounts under Fee and Paid.
    EXPECT_EQ(page().findText("Claim subtotal:")->x, page().findText("Patient")->x);
    // Amounts are aligned to the right, so the right edges are compared; the left edge shifts with
    // the number of digits.
    EXPECT_EQ(page().findText("$12.50")->x2, page().findText("Fee")->x2);
}

TEST_F(ListClaimsTest, TheRejectedColumnsShowTheErrorsInsteadOfTheChargeTo)
{
    line(claim("A", "HCP - P"), "5");
    ListPrintArguments a = report();
    a.showErrors = true;
    ListClaims(a);
    EXPECT_EQ(page().findText("Ch.To"), nullptr);
    EXPECT_EQ(lineOf("ACC1"), (QStringList{"ACC1", "1", "Jane Roe", "A007A", "401", "2024-03-01", "$5.00", "$0.00", "E1"}));
}

TEST_F(ListClaimsTest, ALongReportRepeatsItsHeadingOnEveryPageAndClosesThePrintJob)
{
    gMainDb->BeginTrans();
    // Providers alternate, which keeps a name out of the title, and each claim has its own
    // patient, which gives the 120 in the count.
    for (int i = 0; i < 120; ++i)
        line(claim(i % 2 ? "A" : "B", "RMB", i), "1");
    gMainDb->CommitTrans();
    ListClaims(report());
    ASSERT_GT(printed().pages.size(), 1u);
    EXPECT_TRUE(printed().ended);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    const RecordedPage& second = page(1);
    EXPECT_EQ(second.texts().mid(0, 2), (QStringList{"Page 2", "Claims Report"}));
    EXPECT_NE(second.findText("Account"), nullptr);
    EXPECT_EQ(lineOf("Total: (RMB)").value(0), "120 unique patients found.");
}

TEST_F(ListClaimsTest, TheCountsAndTotalsStayTogetherAboveTheFooter)
{
    const char* types[] = {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"};
    gMainDb->BeginTrans();
    for (int i = 0; i < 80; ++i)
        line(claim("A", types[i % 6]), "1");
    gMainDb->CommitTrans();
    // Measures the rows of a full first page. Removing the lines of the claims from the last two
    // rows on then leaves room for two more lines. Six types and the grand total need seven lines
    // and a rule, so the whole block has to move to page two.
    ListClaims(report());
    ASSERT_GT(printed().pages.size(), 1u);
    const int firstPageRows = int(page().texts().filter(QRegularExpression("^ACC[0-9]+$")).size());
    // Two lines left below the last row: too few for the rule and seven total lines.
    exec(QStringLiteral("Delete From items Where ClaimID > %1").arg(firstPageRows - 2));
    ListClaims(report());
    ASSERT_EQ(printed().pages.size(), 2u);
    const RecordedPage& last = page(1);
    // Takes the first and last lines of the block and one between them; if the block were split,
    // the first of them would be back on page one.
    for (const char* text : {"1 unique patients found.", "Total: (HCP-P)", "Total: (3rd.P.)", "Grand Total:"})
        EXPECT_NE(last.findText(QString::fromLatin1(text)), nullptr) << text;
    const RecordedItem* footer = last.findText(PrintFooterText());
    ASSERT_NE(footer, nullptr);
    EXPECT_LT(last.findText("Grand Total:")->y, footer->y);
    // Nothing below the bottom margin (0.7 inch of the 6,600 pixels).
    for (const RecordedPage& p : printed().pages)
        for (const RecordedItem* t : p.itemsOfKind(RecordedItem::Text))
            EXPECT_LE(t->y2, 6600 - 420) << t->text.toStdString();
}

TEST_F(ListClaimsTest, APrinterFailureHalfWayThrowsTheJobAwayAndClosesTheProgressWindow)
{
    for (int i = 0; i < 8; ++i)
        line(claim("A", "HCP - P", i), "1");
    // Passes the calls on to the recorder until ACC5 is to be drawn. With eight claims the failure
    // comes after the document has begun and before its end.
    PrinterSetupDC = std::make_shared<TextFailingPrinterDC>(recorder, QStringLiteral("ACC5"));
    ListClaims(report());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 482);
    errors.clear();
    EXPECT_TRUE(printed().aborted);
    // AbortDoc must be the last call, so nothing more is sent to a job that has been thrown away.
    EXPECT_EQ(recorder->calls().last(), "AbortDoc");
    EXPECT_FALSE(IsLoaded<frmWorking>());
    EXPECT_FALSE(PrnDC);

    // The engine takes the next report.
    PrinterSetupDC = recorder;
    // A second run on the plain recorder shows that the failed job left nothing behind that blocks
    // a new one, and ACC5 now prints.
    ListClaims(report());
    EXPECT_TRUE(printed().ended);
    EXPECT_NE(page().findText("ACC5"), nullptr);
}

// --- mode 2 ------------------------------------------------------------------------------------

// The past-claims window's controls that mode 2 writes, on a plain window.
class GridTarget final : public ClaimResultTarget {
public:
    // The grid lies 15 twips inside the border on the left, top and right. The labels start at a
    // height that ListClaims has to change, so a test can tell that they were moved.
    GridTarget()
    {
        grid.SetCols(10);
        grid.SetRows(2);
        grid.SetFixedRows(1);
        grid.SetFixedCols(0);
        grid.SetTextMatrix(0, 0, QStringLiteral("Doc."));
        grid.Move(255, 2535, 8145, 3345);
        MoveTwips(border, 240, 2520, 8175, 3840);
        for (int k = 0; k < 4; ++k)
            MoveTwips(totals[k], 360 + 1200 * k, 6000, 1215, 615);
        // A marker text: if it is still there after a run, the percentage was never written.
        percent.setText(QStringLiteral("untouched"));
        hint.hide();
    }
    FlexGrid& ResultGrid() override { return grid; }
    QLabel& TotalsLabel(int index) override { return totals[index]; }
    QLabel& NoClaimsHint() override { return hint; }
    QLabel& PercentLabel() override { return percent; }
    QLabel& BorderLabel() override { return border; }
    // A fixed height keeps the expected label positions independent of the font on the machine.
    int TotalsLineHeight() override { return 195; }
    // Counts its calls so that a test can tell a cleared page from a filled one, and goes back to
    // the header and one row.
    void ClearPage() override
    {
        ++clears;
        grid.SetRows(2);
        grid.SetTextMatrix(1, 0, QString());
    }

    // Must stay the first widget member. Members are built in order, so the children find a
    // finished parent, and are destroyed in reverse, so the children are gone before the window
    // would delete them itself.
    QWidget window;
    FlexGrid grid{&window, QStringLiteral("gridClaims")};
    QLabel totals[4] = {QLabel(&window), QLabel(&window), QLabel(&window), QLabel(&window)};
    QLabel hint{&window}, percent{&window}, border{&window};
    int clears = 0;

    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << grid.TextMatrix(r, c);
        return cells;
    }
};

ListPrintArguments search(const QString& where = QStringLiteral("C.BatchID='B1'"))
{
    ListPrintArguments a;
    a.where = where;
    a.orderBy = QStringLiteral("Order By I.ClaimID,I.ItemID");
    a.mode = 2;
    return a;
}

TEST_F(ListClaimsTest, TheGridGetsEveryLineWithItsProviderAndTheTotalsStandOnTheFrame)
{
    const long one = claim("A", "HCP - P");
    line(one, "10", "10");
    line(one, "Null", "Null");
    line(claim("A", "Third Party", 2), "5.25");
    line(claim("A", "hcp - p", 2), "1");
    GridTarget t;
    ListClaims(search(), &t);
    // Four lines and the header row. The grid keeps its provider column even though all lines
    // belong to A, unlike the printed report.
    ASSERT_EQ(t.grid.Rows(), 5);
    EXPECT_EQ(t.grid.TextMatrix(0, 0), "Doc.");
    EXPECT_EQ(t.row(1), (QStringList{"A", "ACC1", "1", "Jane Roe", "HCP-P", "A007A", "401", "2024-03-01", "$10.00",
                                     "$10.00"}));
    EXPECT_EQ(t.row(2).mid(8), (QStringList{"$0.00", "$0.00"}));
    EXPECT_EQ(t.row(3).value(4), "3rd.P.");
    EXPECT_EQ(t.row(4).value(4), "3rd.P.");
    // Claim records are counted by line, not by claim: three claims with four lines give 4.
    // Patient 2 has two claims and counts once.
    EXPECT_EQ(t.totals[0].text(), "2 unique patients found.\r\n4 claim records found.");
    EXPECT_EQ(t.totals[1].text(), "Total: (HCP-P)\r\nTotal: (3rd.P.)\r\nGrand Total:");
    // Each label holds one column of the totals as lines of text, so the line breaks must match
    // across the labels. The sums are 10 + 0 and 5.25 + 1.
    EXPECT_EQ(t.totals[2].text(), "$10.00\r\n$6.25\r\n$16.25");
    EXPECT_EQ(t.totals[3].text(), "$10.00\r\n$0.00\r\n$10.00");
    // Three lines of 195 twips at the frame's bottom less 120; the grid ends 120 above.
    const int top = 2520 + 3840 - 3 * 195 - 120;
    // With these numbers the top is 2520 + 3840 - 585 - 120 = 5655 twips, and the grid is 5655 -
    // 2520 - 120 = 3015 twips high.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(t.totals[k].y(), TwipsToPixels(top)) << k;
        EXPECT_EQ(t.totals[k].height(), TwipsToPixels(3 * 195)) << k;
    }
    // Converts to pixels and back because the widget has a whole number of pixels, which rounds
    // the height.
    EXPECT_EQ(t.grid.Height(), PixelsToTwips(TwipsToPixels(top - 2520 - 120)));
    EXPECT_EQ(t.clears, 0);
    EXPECT_TRUE(dialogs->asked().empty());

    // At a lower level the rows keep their amounts, the totals are zero.
    gAccessLevel = 2;
    // Runs on the same target again, so the rows and totals of the first search must be replaced,
    // not added to.
    ListClaims(search(), &t);
    EXPECT_EQ(t.row(1).value(8), "$10.00");
    EXPECT_EQ(t.totals[2].text(), "$0.00\r\n$0.00\r\n$0.00");
}

TEST_F(ListClaimsTest, ThePercentageMovesEvery32ndRow)
{
    for (int rows : {31, 32}) {
        // Empties the tables between the passes, or the second search would find 63 rows. The
        // claim numbers run on, so the passes do not share any.
        exec("Delete From items");
        exec("Delete From claims");
        gMainDb->BeginTrans();
        for (int i = 0; i < rows; ++i)
            line(claim(i % 2 ? "A" : "B", "RMB", i), "1");
        gMainDb->CommitTrans();
        GridTarget t;
        ListClaims(search(), &t);
        EXPECT_EQ(t.grid.Rows(), rows + 1);
        // With 31 rows the step is never reached and the marker text stays; with 32 the first
        // update falls on the last row and shows 100%.
        EXPECT_EQ(t.percent.text(), rows == 31 ? "untouched" : "100%") << rows;
        // The last claim has i = rows - 1: 30 is even and gives B, 31 is odd and gives A.
        EXPECT_EQ(t.row(rows).value(0), rows % 2 ? "B" : "A");
    }
}

TEST_F(ListClaimsTest, AnEmptySearchShowsTheHintAndClearsThePage)
{
    line(claim("A", "HCP - P"), "10");
    GridTarget t;
    t.grid.SetTextMatrix(1, 1, QStringLiteral("old"));
    ListClaims(search("C.BatchID='none'"), &t);
    EXPECT_EQ(dialogs->last().text, "No claims were found.");
    // isHidden() looks at the label's own state. isVisible() would be false here in any case,
    // because the window is never shown.
    EXPECT_FALSE(t.hint.isHidden());
    EXPECT_EQ(t.clears, 1);
    EXPECT_EQ(t.grid.Rows(), 2);
    EXPECT_EQ(t.grid.TextMatrix(1, 1), "");
}

TEST_F(ListClaimsTest, AFailingSearchIsReportedOnce)
{
    GridTarget t;
    ListClaims(search("NoSuchColumn=1"), &t);
    // The search fails inside ListClaims, which reports it and returns normally. The list is
    // cleared so that the printed run below is counted from zero.
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.clear();
    ListClaims(report("NoSuchColumn=1"));
    EXPECT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(recorder->documents().empty());
}

}  // namespace
