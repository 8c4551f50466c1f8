/*
 * Drives the History page of the patients window, and checks the helpers that word a claim's type
 * and an item's status. The window tests insert patients, claims and items straight into the
 * database, then let showHistory look the patient up and choose the page, and read the grid back
 * as text. Rows go in before that call, because the grid is compared as soon as it returns. The
 * access level is a global shared with the windows, so the fixture sets it back around each test.
 */
#include "claims/entry/frmClaim.h"
#include "claims/history/ClaimCategories.h"
#include "core/Conversions.h"
#include "core/modLogin.h"
#include "patients/ServiceHistory.h"
#include "tests/patients/PatientsFixture.h"

#include <QDate>
#include <algorithm>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

class PatientHistoryTest : public PatientsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the access level is reset
        // while the base's set-up is in place.
        PatientsTest::SetUp();
        gAccessLevel = 0;
    }
    void TearDown() override
    {
        gAccessLevel = 0;
        PatientsTest::TearDown();
    }
    // The texts are pasted into the SQL as they are, so a quote in one must already be doubled by
    // the caller. The three go through a single arg call, which replaces them in one pass: a "%4"
    // inside acct would stay as typed.
    static void addClaim(long claimID, long patientID, const QString& acct, const QString& payProg,
                         const QString& batch)
    {
        exec(QStringLiteral("Insert Into claims (ClaimID, PatientID, AcctNum, PayProg, BatchID) "
                            "Values (%1, %2, '%3', '%4', '%5')")
                 .arg(claimID)
                 .arg(patientID)
                 .arg(acct, payProg, batch));
    }
    // The fee is text because it is placed in the statement as an unquoted number, such as 33.70.
    // Successive arg calls fill the lowest markers left, so their order must follow the column
    // list: ids, the three texts, then status.
    static void addItem(long claimID, long itemID, const QString& code, const QString& date, const QString& fee,
                        int status)
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status) "
                            "Values (%1, %2, '%3', DateValue('%4'), %5, %6)")
                 .arg(claimID)
                 .arg(itemID)
                 .arg(code, date, fee)
                 .arg(status));
    }
    // The patient shown on the General page, then the History tab chosen.
    frmPatients& showHistory(long patientID)
    {
        // Clearing first keeps boxes of an earlier patient out of the lookup, which OK then runs
        // on the patient ID alone. The window is shared, so a caller may drop the returned
        // reference and go on with one it already holds.
        frmPatients& f = open();
        f.ClearPage();
        f.txtFields[Box::boxPatientID].SetText(QString::number(patientID));
        f.cmdOK_Click();
        f.tabPatient.SetTab(Page::pageHistory);
        return f;
    }
    static std::vector<QStringList> lines(const frmPatients& f) { return gridTexts(*f.gridHistory); }
    static QStringList column(const frmPatients& f, int col)
    {
        QStringList texts;
        for (const QStringList& row : lines(f))
            texts << row[col];
        return texts;
    }
    // The double-click event carries no position, so the mouse press before it has to supply one.
    // The point lies 30 units inside the column's left edge and 30 below the top, within the
    // header row.
    static void doubleClickHeader(frmPatients& f, int col)
    {
        short button = 1, shift = 0;
        float x = float(f.gridHistory->ColPos(col) + 30), y = 30;
        f.gridHistory_MouseDown(button, shift, x, y);
        f.gridHistory_DblClick();
    }
};

TEST(ClaimCategories, TypesAndShortNames)
{
    // The match is exact, case included: "direct" misses "Direct" and falls to third party. Empty
    // or blank text gets the index for no type instead.
    const std::pair<const char*, const char*> cases[] = {
        {"HCP - P", "HCP-P"}, {"HCP - S", "HCP-S"}, {"RMB", "RMB"},         {"WCB", "WCB"},
        {"Direct", "Direct"}, {"Third Party", "3rd.P."}, {"direct", "3rd.P."},
        // No type at all (a repair's placeholder) is no payer's.
        {"", ""}, {"  ", ""},
    };
    for (const auto& [type, shortName] : cases)
        EXPECT_EQ(PayProgShortName(PayProgIndex(QString::fromLatin1(type))), QString::fromLatin1(shortName)) << type;
    EXPECT_EQ(PayProgIndex(QString()), kNoPayProgIndex);
    // The missing type has a name among the totals, although its short name is empty.
    EXPECT_EQ(PayProgTotalName(kNoPayProgIndex), "no type");
    EXPECT_EQ(PayProgTotalName(5), "3rd.P.");
    // An index outside the types, above or below, gives empty text.
    EXPECT_EQ(PayProgShortName(7), QString());
    EXPECT_EQ(PayProgShortName(-1), QString());
}

TEST(ServiceHistoryStatus, Words)
{
    // The batch matters for status 0: twelve zeros mean pending, while a number, an empty batch or
    // a space in place of the first zero means outstanding. Statuses 2 and 4 share a word, 7 has
    // none and shows as its number, and null shows as nothing.
    const struct {
        QVariant status;
        const char* batch;
        const char* word;
    } cases[] = {
        {0, "000000000000", "Pend."}, {0, "202401150001", "Outst."}, {0, " 00000000000", "Outst."},
        {0, "", "Outst."},            {1, "202401150001", "Reject"}, {2, "x", "Paid"},
        {4, "x", "Paid"},             {3, "x", "Closed"},            {7, "000000000000", "7"},
        {QVariant(), "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryStatusWord(c.status, QString::fromLatin1(c.batch)), QString::fromLatin1(c.word))
            << c.status.toString().toStdString() << " " << c.batch;
}

TEST_F(PatientHistoryTest, ListsEveryItemNewestFirstThenByItem)
{
    addPatient(5, "Ann", "Lee", "HealthNum='1234567890';VersionCode='AB';DOB=DateValue('1970/2/3')");
    addPatient(6, "Bob", "Ray");
    addClaim(1, 5, "A1", "HCP - P", "000000000000");
    // Item 2 goes in before item 1 on the same date, so the expected A001A ahead of A007A proves a
    // sort by item number, not by insertion.
    addItem(1, 2, "A007A", "2024/3/1", "33.70", 0);
    addItem(1, 1, "A001A", "2024/3/1", "21.10", 0);
    addItem(1, 3, "G001A", "2024/3/9", "5", 0);
    addClaim(2, 5, "B7", "Third Party", "202403100001");
    addItem(2, 1, "K005A", "2024/2/1", "1234.5", 4);
    addClaim(3, 6, "C9", "RMB", "000000000000");
    // This is the newest item of all but belongs to patient 6, so it would head the list if the
    // patient were not filtered.
    addItem(3, 1, "A001A", "2024/4/1", "10", 0);

    frmPatients& f = showHistory(5);
    const QString fee = FormatCurrency(Currency::fromDouble(33.70));
    ASSERT_EQ(lines(f).size(), 4u);
    EXPECT_EQ(column(f, 3), (QStringList{"G001A", "A001A", "A007A", "K005A"}));
    EXPECT_EQ(column(f, 1), (QStringList{"A1", "A1", "A1", "B7"}));
    EXPECT_EQ(column(f, 2), (QStringList{"HCP-P", "HCP-P", "HCP-P", "3rd.P."}));
    EXPECT_EQ(column(f, 8), (QStringList{"Pend.", "Pend.", "Pend.", "Paid"}));
    EXPECT_EQ(lines(f)[2][5], FormatShortDate(QDate(2024, 3, 1)));
    EXPECT_EQ(lines(f)[2][6], fee);
    // No amount was inserted for this column, and it shows a formatted zero instead of a blank.
    EXPECT_EQ(lines(f)[2][7], FormatCurrency(Currency()));
    EXPECT_TRUE(f.gridHistory->isVisible());
    EXPECT_FALSE(f.lblNoHistory->isVisible());
    EXPECT_EQ(f.txtHistID->text(), "5");
    EXPECT_EQ(f.txtHistName->text(), "Ann Lee");
    EXPECT_EQ(f.txtHistHCN->text(), "1234567890 AB");
    EXPECT_EQ(f.txtHistDOB->text(), f.txtFields[Box::boxDOB].Text());
}

TEST_F(PatientHistoryTest, MessagesInPlaceOfTheGrid)
{
    addPatient(5, "Ann", "Lee");
    addClaim(1, 5, "A1", "HCP - P", "000000000000");
    addItem(1, 1, "A001A", "2024/3/1", "21.10", 0);
    addPatient(6, "Bob", "Ray");

    frmPatients& f = open();
    f.ClearPage();
    f.tabPatient.SetTab(Page::pageHistory);
    EXPECT_FALSE(f.gridHistory->isVisible());
    EXPECT_EQ(f.lblNoHistory->text(), "Please select a patient first on the 'General' page.");

    showHistory(6);
    EXPECT_EQ(f.lblNoHistory->text(), "This patient has no previous service history.");
    EXPECT_TRUE(f.lblNoHistory->isVisible());

    // Patient 5 does have an item, so the refusal can come from the access level alone. The level
    // is set before the page is chosen again.
    gAccessLevel = 4;
    showHistory(5);
    EXPECT_FALSE(f.gridHistory->isVisible());
    EXPECT_TRUE(f.lblNoHistory->text().startsWith("You cannot access this feature.\r\n\r\n"));
}

TEST_F(PatientHistoryTest, HeaderDoubleClickSortsAsTextAndFlips)
{
    addPatient(5, "Ann", "Lee");
    addClaim(1, 5, "A1", "HCP - P", "000000000000");
    addItem(1, 1, "A001A", "2024/3/1", "9", 0);
    addItem(1, 2, "A002A", "2024/3/2", "10", 0);
    addItem(1, 3, "A003A", "2024/3/3", "100", 0);
    frmPatients& f = showHistory(5);
    const QString f9 = FormatCurrency(Currency::fromDouble(9)), f10 = FormatCurrency(Currency::fromDouble(10)),
                  f100 = FormatCurrency(Currency::fromDouble(100));
    // The expected order comes from the formatted texts, so it holds for whatever currency format
    // is in use. With "$9.00" as the format, ascending order is $10.00, $100.00, $9.00.
    QStringList asText{f9, f10, f100};
    std::sort(asText.begin(), asText.end());
    doubleClickHeader(f, 6);
    EXPECT_EQ(column(f, 6), asText);
    doubleClickHeader(f, 6);
    std::reverse(asText.begin(), asText.end());
    EXPECT_EQ(column(f, 6), asText);
    // A different column starts ascending again, although the last sort was descending.
    doubleClickHeader(f, 3);
    EXPECT_EQ(column(f, 3), (QStringList{"A001A", "A002A", "A003A"}));

    // A double-click on a line sorts nothing.
    short button = 1, shift = 0;
    // Adding the header's height puts the point on the first line.
    float x = 30, y = float(f.gridHistory->RowHeight(0) + 30);
    f.gridHistory_MouseDown(button, shift, x, y);
    f.gridHistory_DblClick();
    EXPECT_EQ(column(f, 3), (QStringList{"A001A", "A002A", "A003A"}));
}

TEST_F(PatientHistoryTest, BillingSecretaryRestrictedOnDirectAndThirdPartyLines)
{
    addPatient(5, "Ann", "Lee");
    // The dates fall from claim 1 to claim 3, so with the newest first the HCP claim is row 1,
    // Direct row 2 and Third Party row 3.
    addClaim(1, 5, "A1", "HCP - P", "000000000000");
    addItem(1, 1, "A001A", "2024/3/3", "9", 0);
    addClaim(2, 5, "D1", "Direct", " 00000000000");
    addItem(2, 1, "A001A", "2024/3/2", "9", 0);
    addClaim(3, 5, "T1", "Third Party", " 00000000000");
    addItem(3, 1, "A001A", "2024/3/1", "9", 0);
    setOption("BSEdit", "1");
    const auto buttonsEnabled = [](frmPatients& f) {
        return f.cmdResubmit.isEnabled() && f.cmdDeleteClaim.isEnabled() && f.cmdClaimDetails.isEnabled();
    };
    const auto greyed = [](frmPatients& f) {
        return !f.cmdResubmit.isEnabled() && !f.cmdDeleteClaim.isEnabled() && !f.cmdClaimDetails.isEnabled();
    };

    gAccessLevel = 2;
    frmPatients& f = showHistory(5);
    for (int row : {2, 3}) {
        // SetRow only moves the selection; the click handler then sets the buttons for that row.
        f.gridHistory->SetRow(row);
        f.gridHistory_Click();
        EXPECT_TRUE(greyed(f)) << row;
    }
    f.gridHistory->SetRow(1);
    f.gridHistory_Click();
    EXPECT_TRUE(buttonsEnabled(f));

    // The level changes without reloading the page, so the click itself must read it.
    gAccessLevel = 0;
    f.gridHistory->SetRow(2);
    f.gridHistory_Click();
    EXPECT_TRUE(buttonsEnabled(f));
}

TEST_F(PatientHistoryTest, DeleteClaimRemovesClaimAndItemsOnYesOnly)
{
    addPatient(5, "Ann", "Lee");
    addClaim(1, 5, "A1", "HCP - P", "000000000000");
    addItem(1, 1, "A001A", "2024/3/1", "9", 0);
    addItem(1, 2, "A002A", "2024/3/1", "9", 0);
    addClaim(2, 5, "B2", "HCP - P", "000000000000");
    addItem(2, 1, "A001A", "2024/2/1", "9", 0);
    frmPatients& f = showHistory(5);
    const auto count = [](const char* sql) {
        auto rs = gMainDb->OpenRecordset(QString::fromLatin1(sql), dao::dbOpenForwardOnly);
        return rs->Fields(0).toInt();
    };

    f.gridHistory->SetRow(1);
    // The answer is queued before the click, since the question is asked and answered inside the
    // handler.
    dialogs->answer(vbNo);
    f.cmdDeleteClaim_Click();
    EXPECT_EQ(dialogs->last().title, "Delete Account");
    EXPECT_EQ(dialogs->last().text, "This will permanently delete account A1.\r\nAre you sure?");
    EXPECT_EQ(count("Select Count(*) From items"), 3);

    frmClaim& claims = FormInstance<frmClaim>();
    claims.LoadPendingClaims();
    // Four rows are the header and three pending items. Deleting claim 1 takes two items away,
    // which leaves the header and the item of claim 2.
    ASSERT_EQ(claims.gridPending->Rows(), 4);
    dialogs->answer(vbYes);
    f.cmdDeleteClaim_Click();
    EXPECT_EQ(claims.gridPending->Rows(), 2) << "the claim window's pending list follows";
    EXPECT_EQ(count("Select Count(*) From items Where ClaimID=1"), 0);
    EXPECT_EQ(count("Select Count(*) From claims Where ClaimID=1"), 0);
    EXPECT_EQ(count("Select Count(*) From items Where ClaimID=2"), 1);
    EXPECT_EQ(column(f, 1), (QStringList{"B2"}));

    // The last claim gone leaves the message, and a claim deleted elsewhere deletes nothing.
    f.gridHistory->SetRow(1);
    // The row is still on display when its claim disappears. The item stays in the table, yet the
    // reloaded page shows no history, so an item without its claim is not listed.
    exec("Delete From claims Where ClaimID=2");
    dialogs->answer(vbYes);
    f.cmdDeleteClaim_Click();
    EXPECT_EQ(count("Select Count(*) From items Where ClaimID=2"), 1);
    EXPECT_EQ(f.lblNoHistory->text(), "This patient has no previous service history.");
}

}  // namespace
