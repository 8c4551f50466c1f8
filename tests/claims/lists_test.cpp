// The claim window's pending, outstanding and rejected lists over a small
// practice: which items each list holds, its columns, totals and failures, and
// what the tab change and the filter boxes do.
#include "claims/entry/ClaimListQueries.h"
#include "claims/history/frmClaimTypes.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "platform/db/DbInternal.h"
#include "shell/frmCMain.h"
#include "tests/claims/ClaimsFixture.h"

#include <QLocale>
#include <QTest>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Stores a small practice whose claims cover the batch words, item states and payers that the list
// queries tell apart, and opens the claim window on it. Locale and access level are process-wide,
// so they are saved and put back: the expected amounts need the Canadian dollar format, and the
// totals need level 0.
class ClaimListsTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        m_level = gAccessLevel;
        gAccessLevel = 0;
    }
    void TearDown() override
    {
        ClaimsTest::TearDown();
        gAccessLevel = m_level;
        QLocale::setDefault(m_locale);
    }

    // The account is the claim number padded to eight digits, the last name ends in it and the
    // patient is 100 more: claim 2 gives 00000002, Lee2 and 102. Texts go into the SQL as they
    // are, so a caller must double an apostrophe.
    static void addClaim(long id, const QString& doctor, const QString& batch, const QString& payProg,
                         long thirdParty = 0)
    {
        exec(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, BatchID, PayProg, ThirdPartyID, "
                            "PatientID, FName, LName) Values (%1, '%2', '%3', '%4', '%5', %6, %7, 'Ann', 'Lee%1')")
                 .arg(id)
                 .arg(id, 8, 10, QLatin1Char('0'))
                 .arg(doctor, batch, payProg)
                 .arg(thirdParty)
                 .arg(100 + id));
    }
    // The item number is also the day of service, so item 2 is dated 2 December 2026 and sorts
    // above item 1 in a newest-first list.
    static void addItem(long claim, long item, int status, const QString& fee, const QString& paid = "0",
                        const QString& errors = QString())
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status, Errors) Values (%1, %2, 'A007A', '401', 1, %3, %4, #2026/12/%5#, "
                            "%6, '%7')")
                 .arg(claim)
                 .arg(item)
                 .arg(fee, paid)
                 .arg(item)
                 .arg(status)
                 .arg(errors));
    }
    // Every kind of claim the lists sort out, with the lists each item belongs to.
    void addPractice()
    {
        addProvider("AB", "Ann", "Lee");
        addProvider("CD", "Cy", "Day");
        exec("Insert Into thirdparty (ThirdPartyID, Name) Values (1, 'Acme Insurance')");
        addClaim(1, "AB", "000000000000", "HCP - P");
        addItem(1, 1, 0, "30");                       // pending
        addItem(1, 2, 1, "5");                        // pending (the claim's batch decides)
        addClaim(2, "AB", "202612010001", "HCP - P");
        addItem(2, 1, 0, "20");                       // outstanding
        addItem(2, 2, 1, "15", "0", "V1,EH");         // rejected
        addItem(2, 3, 2, "12", "12");                 // paid: nowhere
        addItem(2, 4, 3, "11", "0");                  // closed: nowhere
        // The batch word is stored here with blanks around it and in claim 4 without, and the
        // lists must treat both alike.
        addClaim(3, "CD", " Direct     ", "Direct");
        addItem(3, 1, 0, "40", "10");                 // outstanding
        addClaim(4, "CD", "Direct", "Direct");
        addItem(4, 1, 0, "7");                        // outstanding
        addItem(4, 2, 1, "8");                        // rejected
        addClaim(5, "AB", " thirdparty ", "Third Party", 1);
        addItem(5, 1, 0, "50");                       // outstanding
        addClaim(6, "AB", "thirdparty", "Third Party", 99);  // a payer that is gone
        addItem(6, 1, 0, "60");                       // outstanding
        addClaim(7, "CD", "111111111111", "WCB");
        addItem(7, 1, 0, "70");                       // outstanding
    }
    // The practice is stored first, so the window finds the providers and claims when it opens.
    frmClaim& openPractice()
    {
        addPractice();
        return openClaim();
    }
    // The last column (ClaimID) of each row, sorted.
    static QStringList claimIds(const FlexGrid& grid)
    {
        QStringList ids;
        for (int r = 1; r < grid.Rows(); ++r)
            ids << grid.TextMatrix(r, grid.Cols() - 1);
        // Sorted as text so that the tests can compare which claims are listed whatever the list's
        // order. A claim with two items in a list appears twice.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static QStringList headers(const FlexGrid& grid)
    {
        QStringList texts;
        for (int c = 0; c < grid.Cols(); ++c)
            texts << grid.TextMatrix(0, c);
        return texts;
    }
    // Starts below the header and returns the claim's first row, or -1 if the list does not have
    // it.
    static int rowOfClaim(const FlexGrid& grid, const QString& claim)
    {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, grid.Cols() - 1) == claim)
                return r;
        return -1;
    }
    // As the picker writes a box.
    static void chooseTypes(CoolBox& box, const QStringList& types)
    {
        QStringList conditions;
        for (const QString& t : types)
            conditions << QStringLiteral("PayProg='%1'").arg(t);
        box.SetText(types.join(QLatin1Char(',')));
        // One type is written bare, such as PayProg='WCB', the form the shortcut keys leave.
        // Several are joined by Or inside brackets, so that a preceding And applies to the whole
        // group.
        box.SetTag(types.size() == 1 ? conditions[0] : QStringLiteral("(") + conditions.join(" Or ") + " )");
    }

    QLocale m_locale;
    long m_level = 0;
};

TEST_F(ClaimListsTest, EachItemIsInTheListsOfItsClaimsBatchAndStatus)
{
    frmClaim& f = openPractice();
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    f.LoadRejectedClaims();
    // Claim 1 is there twice, once for each item. Its second item has status 1, but in a pending
    // claim the batch outweighs the status.
    EXPECT_EQ(claimIds(*f.gridPending), QStringList({"1", "1"}));
    // The sent lists are split by item, so claim 2 is both here, with item 1, and among the
    // rejected, with item 2. Its paid and closed items are in neither.
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"2", "4"}));
    // The rejected item of claim 2 carries its explanatory codes.
    EXPECT_EQ(f.gridRejected->TextMatrix(rowOfClaim(*f.gridRejected, "2"), 12), "V1,EH");
    // Newest service first, as the lists start.
    EXPECT_EQ(f.sPendingOrder, frmClaim::kListSortOrder);
    EXPECT_EQ(f.gridPending->TextMatrix(1, 9), FormatShortDate(QDate(2026, 12, 2)));
    EXPECT_EQ(f.gridPending->TextMatrix(1, 8), "$5.00");
    EXPECT_EQ(f.gridPending->TextMatrix(2, 8), "$30.00");
}

TEST_F(ClaimListsTest, ConditionsQuoteTheDoctorAndAppendThePickersCondition)
{
    using claimlists::Condition;
    using claimlists::List;
    EXPECT_EQ(Condition(List::Pending, "ABC       Ann Lee", "(PayProg='HCP - P' Or PayProg='Direct' )"),
              "C.BatchID='000000000000' And C.DoctorID='ABC' And (PayProg='HCP - P' Or PayProg='Direct' )");
    // The Null test is needed because a comparison with Null is never true in SQL, and a claim
    // without a batch would drop out of the list. "All doctors" adds no doctor condition.
    EXPECT_EQ(Condition(List::Outstanding, "All doctors", ""), "I.Status=0 And (C.BatchID<>'000000000000' Or C.BatchID Is Null)");
    EXPECT_EQ(Condition(List::Rejected, "All doctors", "PayProg='RMB'"),
              "I.Status=1 And (C.BatchID<>'000000000000' Or C.BatchID Is Null) And PayProg='RMB'");
    // The apostrophe is doubled inside the literal, so the ID O'H cannot end it early.
    EXPECT_EQ(Condition(List::Pending, "O'H       Owen Hara", ""),
              "C.BatchID='000000000000' And C.DoctorID='O''H'");

    // The window's builders read its boxes; an apostrophe stays a literal in the query.
    addProvider("O''H", "Owen", "Hara");
    addClaim(1, "O''H", "000000000000", "HCP - P");
    addItem(1, 1, 0, "30");
    frmClaim& f = openClaim();
    f.txtDoctor1->SetText("O'H       Owen Hara");
    EXPECT_EQ(f.PendingWhere(), "C.BatchID='000000000000' And C.DoctorID='O''H'");
    // No explicit load stands before this: setting the doctor box has already read the list again.
    EXPECT_EQ(claimIds(*f.gridPending), QStringList({"1"}));
    chooseTypes(*f.txtClaimType2, {"HCP - P", "Direct"});
    f.txtDoctor2->SetText("ABC       Ann Lee");
    EXPECT_EQ(f.OutstandingWhere(),
              "I.Status=0 And (C.BatchID<>'000000000000' Or C.BatchID Is Null) And C.DoctorID='ABC' And "
              "(PayProg='HCP - P' Or PayProg='Direct' )");
    // The boxes of the third list were not touched, so the choices made in the first two must not
    // show up in its condition.
    EXPECT_EQ(f.RejectedWhere(), "I.Status=1 And (C.BatchID<>'000000000000' Or C.BatchID Is Null)");
}

TEST_F(ClaimListsTest, ColumnsFollowTheListTheDoctorAndTheClaimType)
{
    const QStringList pending{"Doc", "Account", "ID", "Patient", "ChargeTo", "Service",
                              "Diag", "NS", "Fee", "ServDate", "ClaimID"};
    const QStringList outstanding{"Doc", "BatchID", "Account", "ID", "Patient", "ChargeTo", "Service",
                                  "Diag", "NS", "Fee", "Paid", "ServDate", "ClaimID"};
    frmClaim& f = openPractice();

    f.LoadPendingClaims();
    EXPECT_EQ(headers(*f.gridPending), pending);
    EXPECT_EQ(f.gridPending->TextMatrix(1, 1), "00000001");
    EXPECT_EQ(f.gridPending->ColWidth(0), 450);
    EXPECT_EQ(f.gridPending->ColWidth(3), 1500);
    EXPECT_EQ(f.gridPending->ColAlignment(8), flexAlignRightCenter);
    EXPECT_EQ(f.gridPending->ColSel(), f.gridPending->Cols() - 1);
    f.txtDoctor1->SetText("AB        Ann Lee");
    // With one doctor chosen the Doc column is closed and its 450 twips go to the Patient column,
    // 1500 + 450 = 1950.
    EXPECT_EQ(f.gridPending->ColWidth(0), 0);
    EXPECT_EQ(f.gridPending->ColWidth(3), 1950);

    f.txtDoctor3->SetText("CD        Cy Day");
    EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"4"}));
    QStringList rejected = outstanding;
    // Errors goes in before ClaimID, which has to stay last because the rows are identified by the
    // last column.
    rejected.insert(12, "Errors");
    EXPECT_EQ(headers(*f.gridRejected), rejected);
    // Unlike the pending list, this one keeps its Doc column open when narrowed to one doctor.
    EXPECT_EQ(f.gridRejected->ColWidth(0), 450);
    EXPECT_EQ(f.gridRejected->TextMatrix(1, 1), "Direct");
    EXPECT_EQ(f.gridRejected->TextMatrix(1, 2), "00000004");
    EXPECT_EQ(f.gridRejected->ColAlignment(7), flexAlignCenterCenter);

    // A case gives the chosen types and what follows from them. With Third Party alone the sixth
    // column shows the payer's name; with one type alone the BatchID column is closed, and with
    // none or several it is 1200 wide.
    struct Case {
        QStringList types;
        QString sixth;
        int sixthWidth;
        int batchWidth;
        QStringList claims;
        QString items;
    };
    const Case cases[] = {
        {{}, "ChargeTo", frmClaim::kChargeToWidth, 1200, {"2", "3", "4", "5", "6", "7"}, "6 items."},
        // The claim whose payer is gone is left out of the rows but counted.
        {{"Third Party"}, "Third Party", 1800, 0, {"5"}, "2 items."},
        {{"Direct"}, "ChargeTo", frmClaim::kChargeToWidth, 0, {"3", "4"}, "2 items."},
        {{"Third Party", "Direct"}, "ChargeTo", frmClaim::kChargeToWidth, 1200, {"3", "4", "5", "6"}, "4 items."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.join(",").toStdString());
        if (c.types.isEmpty()) {
            f.txtClaimType2->SetText(QString());
            f.txtClaimType2->SetTag(QString());
        } else {
            chooseTypes(*f.txtClaimType2, c.types);
        }
        // Read again once text and tag are both in place, since the condition is taken from the
        // tag.
        f.LoadOutstandingClaims();
        QStringList expected = outstanding;
        expected[5] = c.sixth;
        EXPECT_EQ(headers(*f.gridOutstanding), expected);
        EXPECT_EQ(f.gridOutstanding->ColWidth(5), c.sixthWidth);
        EXPECT_EQ(f.gridOutstanding->ColWidth(1), c.batchWidth);
        EXPECT_EQ(f.gridOutstanding->ColAlignment(5), flexAlignLeftCenter);
        EXPECT_EQ(f.gridOutstanding->ColAlignment(3), flexAlignRightCenter);
        EXPECT_EQ(claimIds(*f.gridOutstanding), c.claims);
        EXPECT_EQ(f.lblTotalItemsOutstanding->text(), c.items);
    }
    chooseTypes(*f.txtClaimType2, {"Third Party"});
    f.LoadOutstandingClaims();
    EXPECT_EQ(f.gridOutstanding->TextMatrix(1, 5), "Acme Insurance");

    // A sort by the payer's name is dropped as soon as the list has no such column.
    f.sOutstandingOrder = "name Desc";
    f.LoadOutstandingClaims();
    EXPECT_EQ(f.sOutstandingOrder, "name Desc");
    chooseTypes(*f.txtClaimType2, {"WCB"});
    f.LoadOutstandingClaims();
    // Without the payer's name in the query, an order by it would fail, so the list returns to its
    // starting order. The name was recognised although it was written in small letters.
    EXPECT_EQ(f.sOutstandingOrder, "ServiceDate Desc");
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"7"}));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ClaimListsTest, ThePatientColumnFollowsTheNameOrder)
{
    frmClaim& f = openPractice();
    f.LoadPendingClaims();
    f.LoadRejectedClaims();
    EXPECT_EQ(f.gridPending->TextMatrix(1, 3), "Ann Lee1");
    EXPECT_EQ(f.gridRejected->TextMatrix(1, 4), "Ann Lee2");
    // The option is read at load time, so lists already shown change when they are next loaded.
    gOptions[7] = true;
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    EXPECT_EQ(f.gridPending->TextMatrix(1, 3), "Lee1, Ann");
    EXPECT_EQ(f.gridOutstanding->TextMatrix(1, 4), "Lee6, Ann");
}

TEST_F(ClaimListsTest, AClaimWithoutBatchOrFirstNameShowsInTheListsOfSentClaimsByItsName)
{
    // A placeholder of a lost claim: no batch, no first name, no type.
    exec("Insert Into claims (ClaimID, AcctNum, LName) Values (8, '00000008', '(lost in repair)')");
    // The three items have status 0, 1 and 2: one for the outstanding list, one for the rejected
    // list and a paid one that belongs to neither.
    addItem(8, 1, 0, "9");
    addItem(8, 2, 1, "4");
    addItem(8, 3, 2, "3", "3");
    // A pending claim whose patient has a last name only.
    exec("Insert Into claims (ClaimID, AcctNum, BatchID, LName) Values (9, '00000009', '000000000000', 'Lee')");
    addItem(9, 1, 0, "6");
    frmClaim& f = openPractice();
    const struct {
        bool lastNameFirst;
        int pendingCol, listCol;
    } orders[] = {{false, 3, 4}, {true, 3, 4}};
    // Both name orders are run because a missing first name can go wrong in either: it could leave
    // a stray blank or comma, or blank out the whole name.
    for (const auto& o : orders) {
        SCOPED_TRACE(o.lastNameFirst);
        gOptions[7] = o.lastNameFirst;
        f.LoadPendingClaims();
        f.LoadOutstandingClaims();
        f.LoadRejectedClaims();
        EXPECT_EQ(claimIds(*f.gridPending), QStringList({"1", "1", "9"}));
        EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"2", "3", "4", "5", "6", "7", "8"}));
        EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"2", "4", "8"}));
        EXPECT_EQ(f.gridPending->TextMatrix(rowOfClaim(*f.gridPending, "9"), o.pendingCol), "Lee");
        EXPECT_EQ(f.gridOutstanding->TextMatrix(rowOfClaim(*f.gridOutstanding, "8"), o.listCol), "(lost in repair)");
        EXPECT_EQ(f.gridRejected->TextMatrix(rowOfClaim(*f.gridRejected, "8"), o.listCol), "(lost in repair)");
    }
    EXPECT_EQ(f.gridPending->TextMatrix(rowOfClaim(*f.gridPending, "1"), 3), "Lee1, Ann");
    // The totals count what the lists show.
    EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "Total Outstanding $246.00");
    // The claim without a batch adds its rejected 4 to the 23 of the practice; its open 9 likewise
    // takes the outstanding total from 237 to 246.
    EXPECT_EQ(f.lblTotalFeeRejected->text(), "Total Outstanding $27.00");
}

TEST_F(ClaimListsTest, TotalsAtTheFullLevelOnly)
{
    frmClaim& f = openPractice();
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    f.LoadRejectedClaims();
    // The two items of claim 1, 30 + 5.
    EXPECT_EQ(f.lblTotalFeePending->text(), "Total Pending $35.00");
    EXPECT_EQ(f.lblTotalItemsPending->text(), "2 items.");
    // Submitted less paid.
    EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "Total Outstanding $237.00");
    // Item 2 of claim 2 and item 2 of claim 4, 15 + 8. The outstanding sum above is 20 + (40 - 10)
    // + 7 + 50 + 60 + 70.
    EXPECT_EQ(f.lblTotalFeeRejected->text(), "Total Outstanding $23.00");
    EXPECT_EQ(f.lblTotalItemsRejected->text(), "2 items.");

    gAccessLevel = 2;
    // A marker text: below the full level the fee label is emptied while the item label is not
    // written at all, so the marker must survive.
    f.lblTotalItemsPending->setText("kept");
    f.LoadPendingClaims();
    EXPECT_EQ(f.lblTotalFeePending->text(), "");
    EXPECT_EQ(f.lblTotalItemsPending->text(), "kept");
    // The access level hides the sums, not the rows.
    EXPECT_EQ(claimIds(*f.gridPending).size(), 2);
}

TEST_F(ClaimListsTest, AnEmptyDatabaseGivesHeadersAndZeroTotals)
{
    frmClaim& f = openClaim();
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    f.LoadRejectedClaims();
    for (FlexGrid* grid : {f.gridPending, f.gridOutstanding, f.gridRejected}) {
        EXPECT_EQ(grid->Rows(), 1);
        EXPECT_EQ(grid->TextMatrix(0, 0), "Doc");
    }
    // A sum over no rows is Null in SQL and still has to come out as a plain zero amount.
    EXPECT_EQ(f.lblTotalFeePending->text(), "Total Pending $0.00");
    EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "Total Outstanding $0.00");
    EXPECT_EQ(f.lblTotalFeeRejected->text(), "Total Outstanding $0.00");
    for (QLabel* items : {f.lblTotalItemsPending, f.lblTotalItemsOutstanding, f.lblTotalItemsRejected})
        EXPECT_EQ(items->text(), "0 items.");
}

TEST_F(ClaimListsTest, AFailedLoadIsReportedAndLeavesTheHeaderOnly)
{
    frmClaim& f = openPractice();
    f.LoadPendingClaims();
    f.LoadOutstandingClaims();
    f.LoadRejectedClaims();
    // The lists were loaded properly first, so there are rows and totals that the failed loads
    // have to remove.
    f.sPendingOrder = f.sOutstandingOrder = f.sRejectedOrder = "NoSuchColumn";
    EXPECT_NO_THROW(f.LoadPendingClaims());
    EXPECT_NO_THROW(f.LoadOutstandingClaims());
    EXPECT_NO_THROW(f.LoadRejectedClaims());
    // The reports stand in the order of the three loads, and the checks below rely on that.
    ASSERT_EQ(errors.reports.size(), 3u);
    EXPECT_EQ(errors.reports[0].details, "LoadPendingClaims");
    EXPECT_EQ(errors.reports[1].details,
              claimlists::OutstandingQuery(f.OutstandingWhere(), "NoSuchColumn", false, false));
    EXPECT_TRUE(errors.reports[1].details.startsWith("Select DoctorID As [Doc],BatchID,"));
    EXPECT_EQ(errors.reports[2].details, "Load Rejected Claims");
    for (FlexGrid* grid : {f.gridPending, f.gridOutstanding, f.gridRejected}) {
        EXPECT_EQ(grid->Rows(), 1);
        // After a failure the grid must not be left hidden; the user sees the header of an empty
        // list.
        EXPECT_FALSE(grid->isHidden());
    }
    // Totals of the earlier load would be wrong beside an empty list, so the labels are emptied
    // with it.
    for (QLabel* l : {f.lblTotalFeePending, f.lblTotalItemsPending, f.lblTotalFeeOutstanding,
                      f.lblTotalItemsOutstanding, f.lblTotalFeeRejected, f.lblTotalItemsRejected})
        EXPECT_EQ(l->text(), "");
    errors.clear();
}

TEST_F(ClaimListsTest, AnAmountThatIsNoMoneyFailsTheTotalsStatementAsReported)
{
    frmClaim& f = openPractice();
    // What another program may have left in a money column of an outstanding item.
    ASSERT_EQ(sqlite3_exec(gMainDb->impl()->db, "Update items Set FeePaid='abc' Where ClaimID=2 And ItemID=1", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    f.LoadOutstandingClaims();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].number, dao::errTypeMismatch);
    // The message names the totals statement that failed, while the details name the query of the
    // list being loaded, so a report shows both.
    EXPECT_TRUE(errors.reports[0].message.contains(claimlists::TotalsQuery(f.OutstandingWhere())))
        << errors.reports[0].message.toStdString();
    EXPECT_EQ(errors.reports[0].details, claimlists::OutstandingQuery(f.OutstandingWhere(), f.sOutstandingOrder, false, false));
    // No rows stay on show without their totals.
    EXPECT_EQ(f.gridOutstanding->Rows(), 1);
    EXPECT_EQ(f.lblTotalFeeOutstanding->text(), "");
    EXPECT_EQ(f.lblTotalItemsOutstanding->text(), "");
    errors.clear();
}

// Entry controls and the list filters are hidden on the other tabs, while grids and action buttons
// are merely disabled. Two options come on top: SplitOpt shows its button on the pending tab
// alone, and OptBandC shows its three controls on each tab.
TEST_F(ClaimListsTest, EachTabOffersItsOwnControlsUnderTheSwitches)
{
    frmClaim& f = openPractice();
    for (const char* split : {"0", "1"}) {
        for (const char* bandC : {"0", "1"}) {
            setOption("SplitOpt", split);
            setOption("OptBandC", bandC);
            // This order makes each tab follow one other than its left neighbour at least once,
            // and the old status text set below must be gone after each change.
            for (int t : {0, 3, 1, 2}) {
                SCOPED_TRACE(QStringLiteral("tab %1 split %2 BandC %3").arg(t).arg(split, bandC).toStdString());
                f.lblClaimStatus.setText("old");
                f.tabClaims.SetTab(t);
                f.tabClaims_Click();
                EXPECT_EQ(f.lblClaimStatus.text(), "");
                EXPECT_EQ(!f.cmdSplitAndStart->isHidden(), t == 1 && split[0] == '1');
                EXPECT_TRUE(f.cmdReverse->isHidden());
                for (QWidget* w : std::initializer_list<QWidget*>{f.cmdInspect, f.cmdInspectB, f.lblInspectCount})
                    EXPECT_EQ(!w->isHidden(), bandC[0] == '1');
                for (QWidget* w : std::initializer_list<QWidget*>{&f.cmdSave, &f.cmdClear, &f.cmdPrintClaim,
                                                                  f.lblFName, f.lblPayProg})
                    EXPECT_EQ(!w->isHidden(), t == 0);
                // Entry n - 1 belongs to tab n. Checked with isHidden, which tells the control's
                // own state; isVisible would also be false when just a parent is not shown.
                const std::initializer_list<QWidget*> shown[] = {
                    {f.lblFind1, f.txtFind1, f.lblClaimType1, f.txtClaimType1, f.txtDoctor1},
                    {f.lblFind2, f.txtFind2, f.lblClaimType2, f.txtClaimType2, f.txtDoctor2},
                    {f.lblFind3, f.txtFind3, f.lblClaimType3, f.txtClaimType3, f.txtDoctor3}};
                const std::initializer_list<QWidget*> enabled[] = {
                    {f.gridPending, f.cmdSubmit, f.cmdPrintPending, f.cmdEdit, f.cmdDelete},
                    {f.gridOutstanding, f.cmdPrintOutstanding, f.cmdRegPay2, f.cmdResubmit2, f.cmdCloseAcct2},
                    {f.gridRejected, f.cmdPrintRejected, f.cmdRegPay3, f.cmdResubmit3, f.cmdCloseAcct3}};
                for (int n = 1; n <= 3; ++n) {
                    for (QWidget* w : shown[n - 1])
                        EXPECT_EQ(!w->isHidden(), t == n) << w->objectName().toStdString();
                    for (QWidget* w : enabled[n - 1])
                        EXPECT_EQ(w->isEnabled(), t == n) << w->objectName().toStdString();
                }
            }
        }
    }
    // A tab change re-reads its list; the focus goes to its Find box.
    addItem(1, 3, 0, "1");
    // Away and back, because the list is read on the change of tab; the new item makes three rows
    // of claim 1.
    f.tabClaims.SetTab(frmClaim::tabEntry);
    f.tabClaims.SetTab(frmClaim::tabPending);
    EXPECT_EQ(claimIds(*f.gridPending).size(), 3);
    EXPECT_TRUE(f.bFindFromTop);
    // The box is a compound control, so the focus sits on the text field inside it.
    EXPECT_EQ(f.focusWidget(), f.txtFind1->textBox());
}

// The box depends on the tab and the payment type together: it is hidden on the pending tab
// whatever the type, and on the entry tab for HCP - P.
TEST_F(ClaimListsTest, SaveAsPaidShowsOnTheEntryTabForPatientAndThirdPartyClaims)
{
    frmClaim& f = openPractice();
    for (const auto& [payProg, shown] : {std::pair<const char*, bool>{"Direct", true}, {"Third Party", true},
                                         {"HCP - P", false}}) {
        f.txtPayProg->SetText(payProg);
        f.tabClaims.SetTab(frmClaim::tabPending);
        EXPECT_TRUE(f.chkSaveAsPaid.isHidden());
        f.tabClaims.SetTab(frmClaim::tabEntry);
        EXPECT_EQ(!f.chkSaveAsPaid.isHidden(), shown) << payProg;
    }
}

TEST_F(ClaimListsTest, TypingInADoctorBoxReloadsOnEveryKey)
{
    frmClaim& f = openPractice();
    f.tabClaims.SetTab(frmClaim::tabPending);
    ASSERT_EQ(f.txtDoctor1->Text(), "All doctors");
    f.txtDoctor1->SetText(QString());
    f.txtDoctor1->SetFocus();
    QTest::keyClicks(f.txtDoctor1->textBox(), "A");
    EXPECT_EQ(f.gridPending->Rows(), 1);  // no provider "A"
    // The half-typed ID "A" already counts as a filter and matches no provider, so the list is
    // empty until the second key completes "AB".
    EXPECT_EQ(f.lblTotalItemsPending->text(), "0 items.");
    QTest::keyClicks(f.txtDoctor1->textBox(), "B");
    EXPECT_EQ(claimIds(*f.gridPending), QStringList({"1", "1"}));
    // Picking "All doctors" again lifts the filter.
    f.txtDoctor1->SetListIndex(0);
    EXPECT_EQ(f.gridPending->ColWidth(0), 450);
}

TEST_F(ClaimListsTest, ReloadingTheProvidersResetsANarrowedList)
{
    frmClaim& f = openPractice();
    f.txtDoctor2->SetText("CD        Cy Day");
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"3", "4", "7"}));
    f.LoadDoctors();
    EXPECT_EQ(f.txtDoctor2->Text(), "All doctors");
    // Setting the box back is not enough by itself: the list has to be read again, or it would
    // still show the three claims of CD under "All doctors".
    EXPECT_EQ(claimIds(*f.gridOutstanding).size(), 6);
    EXPECT_EQ(f.txtDoctor1->ListCount(), 3);
}

TEST_F(ClaimListsTest, ClaimTypeKeysChooseATypeAndAreNeverTyped)
{
    frmClaim& f = openPractice();
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    f.txtClaimType2->SetFocus();
    QTest::keyClicks(f.txtClaimType2->textBox(), "t");
    EXPECT_EQ(f.txtClaimType2->Text(), "Third Party");
    EXPECT_EQ(f.txtClaimType2->Tag(), "PayProg='Third Party'");
    // Claim 6 is of this type too, but its payer has no record and the list with the payer's name
    // leaves it out.
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"5"}));
    // No shortcut: nothing changes, nothing reloads.
    exec("Update items Set Status=3 Where ClaimID=5");
    // Claim 5 was closed in the database just before, so a reload would drop its row. That the row
    // stays shows that these keys did not trigger one.
    QTest::keyClicks(f.txtClaimType2->textBox(), "x7");
    EXPECT_EQ(f.txtClaimType2->Text(), "Third Party");
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"5"}));
    QTest::keyClicks(f.txtClaimType2->textBox(), "A");
    EXPECT_EQ(f.txtClaimType2->Text(), "All Claims");
    EXPECT_EQ(f.txtClaimType2->Tag(), "");
    // This choice does reload: claim 5 is gone, and claim 6 is back because the payer's name is no
    // longer needed.
    EXPECT_EQ(claimIds(*f.gridOutstanding), QStringList({"2", "3", "4", "6", "7"}));

    f.txtClaimType3->SetFocus();
    QTest::keyClicks(f.txtClaimType3->textBox(), "d");
    EXPECT_EQ(f.txtClaimType3->Text(), "Direct");
    EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"4"}));
    f.txtClaimType1->SetFocus();
    QTest::keyClicks(f.txtClaimType1->textBox(), "w");
    EXPECT_EQ(f.gridPending->Rows(), 1);
}

TEST_F(ClaimListsTest, TheClaimTypePickerWritesTheBoxUnlessCancelled)
{
    frmClaim& f = openPractice();
    f.tabClaims.SetTab(frmClaim::tabRejected);
    int step = 0;
    // Stands in for the modal loop: it gets the picker when it would be shown and acts as the
    // user, choosing a line and OK the first time, Cancel the second.
    SetModalFormRunner([&step](Form& form) {
        auto& picker = static_cast<frmClaimTypes&>(form);
        if (step++ == 0) {
            picker.ToggleItemLine(5);  // Direct
            picker.cmdOK_Click();
        } else {
            picker.ToggleItemLine(1);
            picker.cmdCancel_Click();
        }
    });
    f.txtClaimType_PullDown(*f.txtClaimType3);
    EXPECT_EQ(f.txtClaimType3->Text(), "Direct");
    EXPECT_EQ(f.txtClaimType3->Tag(), "(PayProg='Direct' )");
    EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"4"}));
    // With its items closed, claim 4 would vanish on a reload, so the unchanged row shows that
    // Cancel left the list alone.
    exec("Update items Set Status=3 Where ClaimID=4");
    f.txtClaimType_PullDown(*f.txtClaimType3);
    EXPECT_EQ(f.txtClaimType3->Text(), "Direct");
    EXPECT_EQ(claimIds(*f.gridRejected), QStringList({"4"}));
    // Just under the box.
    const QPoint below = f.txtClaimType3->mapToGlobal(QPoint(0, f.txtClaimType3->height()));
    // The tolerance of 15 twips allows for rounding between pixels and twips.
    EXPECT_NEAR(FormInstance<frmClaimTypes>().Left(), PixelsToTwips(below.x()) + TwipsPerPixelX(), 15);
    EXPECT_NEAR(FormInstance<frmClaimTypes>().Top(), PixelsToTwips(below.y()), 15);
    // The runner holds a reference to a local variable, so it has to be removed before the test
    // ends.
    SetModalFormRunner(nullptr);
}

TEST_F(ClaimListsTest, ABillingSecretaryCannotActOnPatientOrThirdPartyAccounts)
{
    frmClaim& f = openPractice();
    // A failed ASSERT leaves just this lambda, not the test; the row then stays where it was.
    const auto selectClaim = [&f](const char* claim) {
        const int row = rowOfClaim(*f.gridOutstanding, claim);
        ASSERT_GT(row, 0) << claim;
        f.gridOutstanding->SetRow(row);
    };
    const auto accountButtonsOn = [&f] {
        return f.cmdResubmit2->isEnabled() && f.cmdCloseAcct2->isEnabled() && f.cmdRegPay2->isEnabled();
    };
    // Not simply the opposite of the check above: if some of the three buttons were on and others
    // off, both would be false and the test would fail either way.
    const auto accountButtonsOff = [&f] {
        return !f.cmdResubmit2->isEnabled() && !f.cmdCloseAcct2->isEnabled() && !f.cmdRegPay2->isEnabled();
    };
    setOption("bsedit", "1");  // the key whatever its case
    gAccessLevel = 2;
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    for (const char* claim : {"3", "4", "5", "6"}) {  // padded and bare batch words
        // Going back to claim 2 first turns the buttons on, so the next check shows that the move
        // to the other row switched them off.
        selectClaim("2");
        EXPECT_TRUE(accountButtonsOn());
        selectClaim(claim);
        EXPECT_TRUE(accountButtonsOff()) << claim;
    }
    selectClaim("7");  // set aside, not billed outside
    EXPECT_TRUE(accountButtonsOn());

    gAccessLevel = 0;
    selectClaim("3");
    EXPECT_TRUE(accountButtonsOn());
    // Applying the rule by hand must give the same result as the row change did.
    f.ApplyOutstandingRowRule();
    EXPECT_TRUE(accountButtonsOn());

    gAccessLevel = 2;
    // With the option off, the same level may act on a Direct account.
    setOption("BSEdit", "0");
    selectClaim("4");
    EXPECT_TRUE(accountButtonsOn());
}

TEST_F(ClaimListsTest, TheMainWindowIconsShowEachList)
{
    addPractice();
    frmCMain& main = load();
    main.LocalFocus = true;
    frmClaim* f = nullptr;
    const std::pair<int, int> icons[] = {{2, frmClaim::tabPending}, {3, frmClaim::tabOutstanding},
                                         {4, frmClaim::tabRejected}};
    for (const auto& [icon, tab] : icons) {
        main.Gif_MouseDown(icon, vbLeftButton, 0, 0, 0);
        // Fetched after the click as the shared instance, so each icon has to bring up the same
        // window with a different tab.
        f = &FormInstance<frmClaim>();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->tabClaims.Tab(), tab);
    }
    EXPECT_EQ(claimIds(*f->gridRejected), QStringList({"2", "4"}));
    EXPECT_EQ(f->Timer1.interval(), 1000);
    EXPECT_FALSE(f->Timer1.isEnabled());
    EXPECT_FALSE(f->InspectLoadBar);
}

TEST_F(ClaimListsTest, ListControlsSitAtTheirPlaces)
{
    frmClaim& f = openClaim();
    // The expected tops are counted from the top of the tab control, while a control's own
    // position starts at its page, below the row of tabs; hence the subtraction.
    const int top = frmClaim::kTabRowHeight;
    EXPECT_EQ(f.lblFind2->text(), "&Find");
    EXPECT_EQ(LeftTwips(*f.lblFind2), 240);
    EXPECT_EQ(TopTwips(*f.lblFind2), 510 - top);
    EXPECT_EQ(f.txtClaimType3->Left(), 3480);
    EXPECT_EQ(f.txtDoctor1->Left(), 6000);
    EXPECT_EQ(f.txtDoctor1->Width(), 1815);
    EXPECT_EQ(f.gridPending->Left(), 120);
    EXPECT_EQ(f.gridPending->Top(), 840 - top);
    EXPECT_EQ(f.gridPending->Width(), 7815);
    EXPECT_EQ(LeftTwips(*f.cmdDelete), 6720);
    EXPECT_EQ(TopTwips(*f.cmdDelete), 5040 - top);
    EXPECT_EQ(f.cmdCloseAcct3->text(), "C&lose Account");
    EXPECT_EQ(LeftTwips(*f.cmdCloseAcct3), 6360);
    EXPECT_EQ(f.txtDoctor1->ListCount(), 2);
    EXPECT_EQ(f.txtDoctor1->Text(), "All doctors");
    // Every control of a list page lies inside the page.
    for (int n = 1; n <= 3; ++n) {
        f.tabClaims.SetTab(n);
        const QWidget* page = f.tabClaims.Page(n);
        // Direct children only: the geometry of a deeper widget is relative to its own parent and
        // cannot be compared with the page.
        for (const QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(page->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
}

}  // namespace
