/*
 * Drives the claim details dialog through its button handlers and real key events, then compares
 * the grid, the questions asked, the printed pages and the stored rows with expected values. A
 * typical test seeds one claim and its items, opens the dialog modeless, changes cells, presses a
 * button and reads the items back as text. Answers to questions are queued before the button that
 * asks them. Tables, the recorded dialogs and errors, and several globals are shared between the
 * rounds of a table-driven test, so each round clears what it depends on and unloads the dialog.
 * The later tests enter through the claim and patient forms, or call the invoice printing
 * directly.
 */
#include "claims/details/frmClaimDetails.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/modLookups.h"
#include "core/frmWorking.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/claims/ClaimsFixture.h"
#include "tests/support/SettingsMirrors.h"

#include <QLocale>
#include <QStyle>
#include <QTest>
#include <sqlite3.h>

namespace {

// Claims of patient 77 over the template, the recording printer as the
// print setup's choice, short dates as "2026-12-01".
class ClaimDetailsTest : public ClaimsTest {
protected:
    // The rows inserted here are the ones the helpers point at: provider AB and patient 77 are
    // written into each claim by addClaim. The base set-up runs before anything else here, and
    // TearDown undoes these steps with the base's own tear-down last.
    void SetUp() override
    {
        ClaimsTest::SetUp();
        ResetSettingsMirrors();
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it; taken later, TearDown would put back the test's locale instead
        // of the one found.
        m_locale = QLocale();
        // Expected texts such as "$33.70" and "($10.00)" are spelled out in the tests, so the
        // locale is pinned instead of being left to the machine that runs them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
        // AB has no specialty code here; the premium test sets SpecCode on this row because the
        // provider's specialty selects the percentage.
        exec("Insert Into doctors (DoctorID, FName, LName, Address, City, Province, PostalCode) "
             "Values ('AB', 'Ann', 'Lee', '1 Main St', 'Ottawa', 'ON', 'K1A 0B1')");
        addPatient(77, QStringLiteral("Jane"), QStringLiteral("Roe"),
                   QStringLiteral("HealthNum='1234567890';VersionCode='AB';Address='9 Elm Rd';City='Nepean';"
                                  "Province='ON';PostalCode='K2G 1A1'"));
    }
    void TearDown() override
    {
        // A test that stops in the middle of printing can leave a document open, so it is aborted
        // while the recording printer is still installed. PrnDC is tested first because it may be
        // null.
        if (PrnDC && PrnDC->inDocument())
            AbortPrint();
        // The recorder is a second owner of the printer's recording object, so it is given up
        // along with the printer and no recording outlives the test.
        recorder.reset();
        printer.reset();
        QLocale::setDefault(m_locale);
        ResetSettingsMirrors();
        ClaimsTest::TearDown();
    }

    // Claim id, account id + 500, provider AB, patient 77, sent (outstanding).
    static void addClaim(long id, const QString& payProg, const QString& more = QString())
    {
        // The column list and the value list grow side by side: each pair in more appends one
        // entry to both, so the two always match in number and order.
        QString columns = QStringLiteral("ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, LName, BatchID");
        // The account number differs from the claim id on purpose: claim 7 has account 507, so a
        // lookup that mixed up the two keys would not find the claim. The batch number is what
        // makes the claim count as sent; a test that needs an unsent claim overwrites it.
        QString values =
            QStringLiteral("%1, '%2', 'AB', '%3', 77, 'Jane', 'Roe', '000000000123'").arg(id).arg(id + 500).arg(payProg);
        // The pairs are column=value with the value already written as an SQL literal:
        // "RefDoc='123456';Sex='F'" adds the columns RefDoc and Sex with the values '123456' and
        // 'F'. An empty string adds nothing. A value must not contain a semicolon, since the text
        // is cut there first.
        for (const QString& pair : more.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            columns += QStringLiteral(", ") + pair.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first equals sign, so a value may contain further ones.
            values += QStringLiteral(", ") + pair.section(QLatin1Char('='), 1);
        }
        // Both texts go in through one arg call, which substitutes them in a single pass; a
        // percent sign with a digit inside a value is therefore not taken for a place marker.
        exec(QStringLiteral("Insert Into claims (%1) Values (%2)").arg(columns, values));
    }
    // The fee and the amount paid are pasted in as SQL text rather than numbers, which lets a
    // caller pass "Null" for an amount that was never recorded. Status 0 is the default; the tests
    // that follow an item from open to closed pass 1.
    static void addItem(long claim, long item, const QString& fee, const QString& paid, int status = 0)
    {
        // The marker %2 stands twice, as the item id and inside the service code, so item 1 gets
        // the code A001A and item 2 gets A002A.
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status) Values (%1, %2, 'A00%2A', '401', 1, %3, %4, #2026-12-01#, %5)")
                 .arg(claim)
                 .arg(item)
                 .arg(fee, paid)
                 .arg(status));
    }
    static void addLine(long claim, long item, const QString& code, const QString& fee)
    {
        exec(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, FeePaid, "
                            "ServiceDate, Status) Values (%1, %2, '%3', '401', 1, %4, 0, #2026-12-01#, 1)")
                 .arg(claim)
                 .arg(item)
                 .arg(code, fee));
    }
    // Types text over the Fee or Paid cell of the row and leaves it by Enter.
    static void typeOver(frmClaimDetails& d, int row, int col, const QString& text)
    {
        editCell(d, row, col);
        // Emptied first, so that the result is the typed text alone, whatever text, caret or
        // selection the editor opened with.
        d.txtEdit.SetText(QString());
        type(d, text);
        key(d, Qt::Key_Return);
    }
    // A004 39.40, A007 37.95 and E080, a premium of 30 % (20 % for a specialist).
    static void addPremiumCodes()
    {
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A004', 'A', 39.40, 0)");
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A007', 'B', 37.95, 0)");
        // A negative fee is a percentage of the lines the premium is taken over. On a base of
        // 39.40 the general -30 gives 11.82 and the specialist -20 gives 7.88. The table holds
        // codes of four characters while claim lines carry a fifth, as in E080A.
        exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('E080', 'P', -30, -20)");
    }
    // Claim 1 alone, every update let through: A004A 39.40, A007A 37.95, the premium E080A over them
    // (the rule: 23.21) at the fee given, A004A 39.40.
    void addPremiumClaim(const QString& premiumFee) const
    {
        // The refusing trigger lives in the database and outlasts the dialog, so a round that
        // installed it would spoil the next one; it is dropped before the claim is built again.
        allowUpdates();
        exec("Delete From items");
        exec("Delete From claims");
        addClaim(1, QStringLiteral("Direct"));
        addLine(1, 1, QStringLiteral("A004A"), QStringLiteral("39.40"));
        addLine(1, 2, QStringLiteral("A007A"), QStringLiteral("37.95"));
        // The rule sums the two lines above: 39.40 + 37.95 = 77.35, and 30 % of that is 23.205,
        // rounded to 23.21. Passing another fee makes the line look typed by hand, and the dialog
        // then leaves it alone.
        addLine(1, 3, QStringLiteral("E080A"), premiumFee);
        // Stands below the premium and so is no part of its base. Deleting it must leave the 23.21
        // as it is, and being last it is also the line whose renumbering can be made to fail.
        addLine(1, 4, QStringLiteral("A004A"), QStringLiteral("39.40"));
    }
    // "ItemID:FeeSubm:FeePaid:Status" of each item of the claim.
    static QStringList stored(long claim)
    {
        // The & operator turns Null into an empty text, so an amount never recorded shows as
        // "1:50::0" and stays distinct from a stored zero, "1:50:0:0". Amounts come without
        // trailing zeros: 39.40 reads 39.4. The order by item id makes the list comparable as a
        // whole.
        return column(QStringLiteral("Select ItemID & ':' & FeeSubm & ':' & FeePaid & ':' & Status From items "
                                     "Where ClaimID = %1 Order By ItemID")
                          .arg(claim));
    }
    // The dialog loaded for claim id and shown modeless, so the test can work it.
    frmClaimDetails& openDetails(long id)
    {
        // Loading comes before showing, so the activation below finds the grid already filled. The
        // reference is to the form's shared instance and must not be used after UnloadForm.
        frmClaimDetails& d = FormInstance<frmClaimDetails>();
        d.LoadClaimByClaim(QString::number(id));
        d.Show();
        QApplication::setActiveWindow(&d);
        // Activation is what puts the focus on the Paid cell. It is delivered by hand, and
        // sendEvent returns only once it has been handled, so the dialog is ready when this
        // returns even if the platform sends no activation of its own.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&d, &activate);
        return d;
    }
    // Starts editing the cell by Enter on the grid.
    static void editCell(frmClaimDetails& d, int row, int col)
    {
        // Row and column are set before the key because Enter edits whatever cell is current.
        d.gridItems.SetRow(row);
        d.gridItems.SetCol(col);
        d.gridItems.setFocus();
        QTest::keyClick(&d.gridItems, Qt::Key_Return);
        // A failed ASSERT leaves only this helper, not the test that called it, so a test may run
        // on and report later mismatches as well. The macro also requires the helper to return
        // void.
        ASSERT_TRUE(d.txtEdit.isVisible());
    }
    static void type(frmClaimDetails& d, const QString& text)
    {
        // Sends real key events to the text box inside the edit control, so the dialog's own key
        // handling runs; setting the text directly would bypass it.
        QTest::keyClicks(d.txtEdit.textBox(), text);
    }
    static void key(frmClaimDetails& d, Qt::Key k)
    {
        QTest::keyClick(d.txtEdit.textBox(), k);
    }
    // Makes the engine refuse an update of the one item, through a second connection.
    void refuseUpdateOfItem(int item) const
    {
        // A trigger is part of the database's schema, so one created over this connection also
        // binds the connection the dialog uses. RAISE(ABORT) undoes the refused statement alone
        // and leaves an open transaction open, so whether earlier updates vanish too depends on
        // the dialog's rollback. That is what the failure tests look at.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(gMainDb->Name().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // The condition looks at the item's number before the update. During a renumbering, item 3
        // on its way to 2 is therefore still matched as 3. It applies to that item number in any
        // claim. Creating the trigger a second time without allowUpdates in between fails, as the
        // name is then taken.
        const QString sql = QStringLiteral("CREATE TRIGGER refuse_item BEFORE UPDATE ON items WHEN OLD.ItemID = %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                .arg(item);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Lets the engine update every item again.
    void allowUpdates() const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(gMainDb->Name().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // IF EXISTS makes this callable when nothing was refused, which is how addPremiumClaim
        // uses it at the start of each round.
        EXPECT_EQ(sqlite3_exec(db, "DROP TRIGGER IF EXISTS refuse_item", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Counts documents over the whole test, so a test that prints several times compares with the
    // count it took before.
    int documents() const { return int(recorder->documents().size()); }

    // Shared with the installed printer: what the code under test prints through it can be read
    // here page by page.
    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
    // The default locale found at set-up, put back by TearDown because the default belongs to the
    // whole process.
    QLocale m_locale;
};

// ---- loading ---------------------------------------------------------------------------------

TEST_F(ClaimDetailsTest, LoadsTheClaimByIdentifierOrByAccountIntoItsBoxes)
{
    // The referring doctor has to be on file for box 14 to show more than the bare number.
    addDoctor(QStringLiteral("123456"), QStringLiteral("Dr."), QStringLiteral("Mary"), QStringLiteral("Stone"),
              QStringLiteral("1 King St"));
    addClaim(7, QStringLiteral("Direct"),
             QStringLiteral("RefDoc='123456';DOB=#1980-05-04#;ManualReview=True;Sex='F';MOHClaim='M1'"));
    addItem(7, 1, QStringLiteral("33.70"), QStringLiteral("0"));
    // Both ways of loading must end in the same boxes: account 507 and identifier 7 name the same
    // claim.
    for (bool byAccount : {false, true}) {
        SCOPED_TRACE(byAccount ? "by account" : "by identifier");
        frmClaimDetails& d = FormInstance<frmClaimDetails>();
        if (byAccount)
            d.LoadClaim(QStringLiteral("507"));
        else
            d.LoadClaimByClaim(QStringLiteral("7"));
        EXPECT_EQ(d.lClaimID, 7);
        EXPECT_EQ(d.sPayProg, "Direct");
        EXPECT_EQ(d.txtFields[0].Text(), "7");
        EXPECT_EQ(d.txtFields[2].Text(), "507");
        EXPECT_EQ(d.txtFields[4].Text(), "Direct");
        EXPECT_EQ(d.txtFields[9].Text(), FormatShortDate(QDate(1980, 5, 4)));
        EXPECT_EQ(d.txtFields[12].Text(), "F");
        EXPECT_EQ(d.txtFields[14].Text(), RefDocText(QStringLiteral("123456")));
        // Guards the line above: if the lookup text were the number itself, comparing the box with
        // it would prove nothing about the doctor having been found.
        EXPECT_NE(d.txtFields[14].Text(), "123456");
        EXPECT_EQ(d.txtFields[18].Text(), "True");
        EXPECT_EQ(d.txtFields[25].Text(), "M1");
        // Null columns show empty.
        EXPECT_EQ(d.txtFields[17].Text(), "");
        EXPECT_EQ(d.txtFields[15].Text(), "");
        EXPECT_TRUE(d.lblAge->text().startsWith("Age:"));
        EXPECT_TRUE(d.txtFields[3].Locked());
        EXPECT_EQ(d.ItemCount(), 1);
        EXPECT_EQ(d.gridItems.TextMatrix(1, frmClaimDetails::colFee), "$33.70");
        // A claim that is found loads without any message.
        EXPECT_TRUE(dialogs->asked().empty());
        // The second round needs a fresh form; otherwise boxes filled by the first way of loading
        // could hide that the second one fills nothing.
        UnloadForm<frmClaimDetails>();
    }
}

// Claim 7 is on file while none of the keys names it. Two of them begin with 7, so a key read only
// as far as its digits go, or pasted into the statement as it stands, would find the claim and
// fail the case. The 23 nines do not fit a 64-bit number and are answered as not found, not as an
// error.
TEST_F(ClaimDetailsTest, AClaimNotFoundIsSaidAndLeavesTheDialogEmpty)
{
    addClaim(7, QStringLiteral("Direct"));
    // The two messages differ: a lookup by account repeats the account asked for, a lookup by
    // identifier ends after the line break.
    struct Case {
        bool byAccount;
        const char* key;
        const char* message;
    } const cases[] = {
        {true, "999", "Claim not found.\r\nAcctNum=999"},
        {false, "8", "Claim not found.\r\n"},
        // Only digits name a claim: nothing else reaches the statement.
        {false, "7 Or 1=1", "Claim not found.\r\n"},
        {false, "7a", "Claim not found.\r\n"},
        {false, "", "Claim not found.\r\n"},
        {false, "99999999999999999999999", "Claim not found.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dialogs->clear();
        frmClaimDetails& d = FormInstance<frmClaimDetails>();
        if (c.byAccount)
            d.LoadClaim(QLatin1String(c.key));
        else
            d.LoadClaimByClaim(QLatin1String(c.key));
        // An ASSERT, because last() below needs a recorded dialog to return.
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QLatin1String(c.message));
        EXPECT_EQ(dialogs->last().title, DefaultDialogTitle());
        EXPECT_EQ(dialogs->last().flags, vbOKOnly);
        // Identifier 0 and an empty program are the state of a dialog without a claim.
        EXPECT_EQ(d.lClaimID, 0);
        EXPECT_EQ(d.sPayProg, "");
        EXPECT_EQ(d.txtFields[2].Text(), "");
        EXPECT_EQ(d.ItemCount(), 0);
        UnloadForm<frmClaimDetails>();
        // No event loop runs between the rounds, so objects that Qt was asked to delete later
        // would linger. Delivering those deletions now keeps the old dialog out of the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ClaimDetailsTest, AnOlderClaimsTableWithoutTheLaterColumnsKeepsThoseBoxes)
{
    // The table is built again without the columns shown in boxes 21 to 25, as in a database from
    // before they were added.
    exec("Drop Table claims");
    exec("CREATE TABLE claims (ClaimID Long, BatchID Text(12), AcctNum Text(8), DoctorID Text(3), PayProg Text(11), "
         "ThirdPartyID Long, PatientID Long, HealthNum Text(12), VersionCode Text(2), DOB DateTime, FName Text(50), "
         "LName Text(50), Sex Text(1), Province Text(2), RefDoc Text(6), FacilityNum Text(4), AdmitDate DateTime, "
         "RefLab Text(4), ManualReview Bit, RegNum Text(30), DateCreated DateTime)");
    exec("Insert Into claims (ClaimID, AcctNum, PayProg, RegNum) Values (3, '503', 'Third Party', 'P-1')");
    frmClaimDetails& d = FormInstance<frmClaimDetails>();
    // The boxes are given a known text first, because an empty box afterwards could not tell
    // whether the load skipped it or cleared it. "before" must survive: a column that is not there
    // is passed over and the rest of the claim still loads.
    for (int box = 21; box <= 25; ++box)
        d.txtFields[box].SetText(QStringLiteral("before"));
    d.LoadClaimByClaim(QStringLiteral("3"));
    EXPECT_EQ(d.txtFields[19].Text(), "P-1");
    // A Yes/No column is never Null.
    EXPECT_EQ(d.txtFields[18].Text(), "False");
    for (int box = 21; box <= 25; ++box)
        EXPECT_EQ(d.txtFields[box].Text(), "before") << box;
}

// ---- the grid and its totals -------------------------------------------------------------------

TEST_F(ClaimDetailsTest, AClaimWithoutItemsShowsFiveBlankRowsAndIsFullyPaid)
{
    addClaim(1, QStringLiteral("Direct"));
    frmClaimDetails& d = openDetails(1);
    EXPECT_EQ(d.ItemCount(), 0);
    // One header row and five fillers; the grid is padded to five lines when the claim has fewer.
    EXPECT_EQ(d.gridItems.Rows(), 6);
    for (int r = 1; r < 6; ++r)
        EXPECT_EQ(d.gridItems.TextMatrix(r, frmClaimDetails::colItemID), "");
    EXPECT_EQ(d.lblTotalFee.text(), "$0.00");
    EXPECT_EQ(d.lblTotalPaid.text(), "$0.00");
    // Fee and paid are both zero, so nothing is due: the amount gives way to these words and the
    // label beside it is hidden.
    EXPECT_EQ(d.lblTotalDue.text(), "Fully Paid");
    EXPECT_TRUE(d.lblDue.isHidden());

    // The current row is a filler without an item id, so the dialog asks for a selection instead
    // of a confirmation.
    d.cmdDeleteItem_Click();
    EXPECT_EQ(dialogs->last().text, "Please select an item first.");
    EXPECT_EQ(dialogs->last().title, "No item selected.");
    EXPECT_EQ(dialogs->last().icon(), vbInformation);
    d.cmdSave_Click();
    // The Tag tells the caller how the dialog ended. In these tests "6" means closed with nothing
    // left due, "1" that something was written, and "2" that it was cancelled with no change. It
    // stays empty while the dialog is open.
    EXPECT_EQ(d.Tag(), "6");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ClaimDetailsTest, SixItemsGetTheScrollBarAndNarrowerColumns)
{
    // Taken from the running style, since the bar's width differs between styles, and converted to
    // twips because the grid measures in them.
    const int scrollBar = PixelsToTwips(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    struct Case {
        int items;
        // The width left for the columns, in twips. Five items fit without scrolling and keep all
        // 6615; the sixth brings the scroll bar, whose width is taken off.
        int usable;
    } const cases[] = {{5, 6615}, {6, 6615 - scrollBar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        exec("Delete From items");
        exec("Delete From claims");
        addClaim(1, QStringLiteral("Direct"));
        for (int i = 1; i <= c.items; ++i)
            addItem(1, i, QStringLiteral("10"), QStringLiteral("2.5"));
        frmClaimDetails& d = openDetails(1);
        // The integer divisions round a seventh of the width down to a multiple of 15 twips. 6615
        // / 7 = 945 is already one; with a bar of 240 twips, 6375 / 7 = 910 goes down to 900.
        const int w = c.usable / 7 / 15 * 15;
        EXPECT_EQ(d.gridItems.Rows(), 1 + c.items);
        for (int col : {2, 3, 4, 5, 6, 7})
            EXPECT_EQ(d.gridItems.ColWidth(col), w) << col;
        for (int col : {0, 1, 8})
            EXPECT_EQ(d.gridItems.ColWidth(col), 0) << col;
        // The last column takes what the rounding left over. At the full width that is 6615 - 6 *
        // 945 + 15 = 960, and with a bar of 240 twips 6375 - 6 * 900 + 15 = 990.
        EXPECT_EQ(d.gridItems.ColWidth(9), c.usable - 6 * w + 15);
        EXPECT_EQ(d.lblTotalFee.text(), FormatCurrency(Currency(10 * c.items)));
        // Counted in cents to keep the expectation exact: six items at 2.50 make 1500 cents, shown
        // as $15.00, against fees of $60.00 and a balance of $45.00.
        EXPECT_EQ(d.lblTotalPaid.text(), FormatCurrency(Currency::fromCents(250 * c.items)));
        EXPECT_EQ(d.lblTotalDue.text(), FormatCurrency(Currency::fromCents(750 * c.items)));
        EXPECT_FALSE(d.lblDue.isHidden());
        // The Fee total stands under the Fee column.
        EXPECT_EQ(LeftTwips(d.lblTotalFee), d.gridItems.Left() + 3 * w);
        // Columns 0, 1 and 8 have no width, so a position is a count of the equal columns in
        // front: three before the fee, five before the amount paid.
        EXPECT_EQ(LeftTwips(d.lblTotalPaid), d.gridItems.Left() + 5 * w);
        EXPECT_EQ(LeftTwips(d.lblTotalDue), d.gridItems.Left() + 3 * w);
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ClaimDetailsTest, AnOverpaidClaimShowsItsBalanceInRed)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("60"));
    frmClaimDetails& d = openDetails(1);
    // 50 - 60 is -10, and a negative balance is written in parentheses.
    EXPECT_EQ(d.lblTotalDue.text(), "($10.00)");
    EXPECT_EQ(d.lblTotalDue.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The row is changed behind the dialog and loaded again into the same instance, to show that
    // the red of the first load does not stick once the balance is positive.
    exec("Update items Set FeePaid = 20");
    d.LoadClaimByClaim(QStringLiteral("1"));
    EXPECT_EQ(d.lblTotalDue.text(), "$30.00");
    EXPECT_EQ(d.lblTotalDue.palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

TEST_F(ClaimDetailsTest, TheCurrentRowIsHighlightedAndItsCellFocused)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("10"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("10"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    FlexGrid& g = d.gridItems;
    // The grid gives a colour only for its current cell, so the probe has to move there and back.
    // Signals are blocked for the whole trip, return included: each move would otherwise repaint
    // the highlight and change what is being measured.
    const auto colorOf = [&g](int row, int col) {
        const int r = g.Row(), c = g.Col();
        g.blockSignals(true);
        g.SetRow(row);
        g.SetCol(col);
        const long color = g.CellBackColor();
        g.SetRow(r);
        g.SetCol(c);
        g.blockSignals(false);
        return color;
    };
    // Activation puts the focus on the Paid cell of the current row.
    EXPECT_EQ(g.Col(), frmClaimDetails::colPaid);
    // Two colours share the current row: the focus colour on the current cell and the selection
    // colour on the others.
    EXPECT_EQ(colorOf(1, frmClaimDetails::colPaid), gFocusColor);
    EXPECT_EQ(colorOf(1, frmClaimDetails::colFee), gSelectColor);
    // Changing the row must also undo the highlight of the row left behind. The column stays on
    // Paid, so the focus colour moves straight down.
    g.SetRow(2);
    EXPECT_EQ(colorOf(1, frmClaimDetails::colFee), gFieldColor);
    EXPECT_EQ(colorOf(2, frmClaimDetails::colFee), gSelectColor);
    EXPECT_EQ(colorOf(2, frmClaimDetails::colPaid), gFocusColor);
    g.SetCol(frmClaimDetails::colFee);
    EXPECT_EQ(colorOf(2, frmClaimDetails::colPaid), gSelectColor);
    EXPECT_EQ(colorOf(2, frmClaimDetails::colFee), gFocusColor);
}

// ---- editing in place ------------------------------------------------------------------------

TEST_F(ClaimDetailsTest, ADigitStartsEditingAndEnterWritesTheAmount)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    d.gridItems.SetRow(1);
    d.gridItems.SetCol(frmClaimDetails::colPaid);
    d.gridItems.setFocus();
    QTest::keyClick(&d.gridItems, Qt::Key_1);
    ASSERT_TRUE(d.txtEdit.isVisible());
    EXPECT_EQ(d.txtEdit.Text(), "1");
    // The digit that opened the editor is its first character and the caret stands behind it; that
    // is why typing 2 next gives 12 and not 21.
    EXPECT_EQ(d.txtEdit.SelStart(), 1);
    type(d, QStringLiteral("2"));
    key(d, Qt::Key_Return);
    EXPECT_FALSE(d.txtEdit.isVisible());
    EXPECT_EQ(d.gridItems.TextMatrix(1, frmClaimDetails::colPaid), "$12.00");
    // The totals follow the grid as soon as a cell is committed: 50.00 less 12.00 leaves $38.00
    // due.
    EXPECT_EQ(d.lblTotalPaid.text(), "$12.00");
    EXPECT_EQ(d.lblTotalDue.text(), "$38.00");
    // Nothing reaches the database before Save.
    EXPECT_EQ(stored(1), QStringList{"1:50:0:0"});

    // Other keys on the grid start nothing; a cell that is not Fee or Paid is not edited.
    QTest::keyClick(&d.gridItems, Qt::Key_A);
    // Unlike a digit, a letter does not open the editor, even though the Paid cell is current.
    EXPECT_FALSE(d.txtEdit.isVisible());
    d.gridItems.SetCol(frmClaimDetails::colService);
    QTest::keyClick(&d.gridItems, Qt::Key_Return);
    EXPECT_FALSE(d.txtEdit.isVisible());
    // Nor a blank filler row.
    d.gridItems.SetRow(3);
    // Fee is an editable column, so it is the row, without an item, that has to stop the editing
    // here.
    d.gridItems.SetCol(frmClaimDetails::colFee);
    QTest::keyClick(&d.gridItems, Qt::Key_5);
    EXPECT_FALSE(d.txtEdit.isVisible());
}

TEST_F(ClaimDetailsTest, ATextThatIsNoAmountLeavesTheCell)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("5"));
    frmClaimDetails& d = openDetails(1);
    // Each text ends either in the old $5.00 or in a formatted amount. A minus on either side,
    // letters and an empty box all leave $5.00, while a thousands comma and a dollar sign are
    // accepted: "1,234.5" becomes $1,234.50.
    struct Case {
        const char* typed;
        const char* cell;
    } const cases[] = {
        {"-5", "$5.00"}, {"5-", "$5.00"}, {"abc", "$5.00"}, {"", "$5.00"}, {"1,234.5", "$1,234.50"}, {"$7", "$7.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted amount replaces the cell, so $5.00 is put back before each text; without it
        // a case would start from its predecessor's result.
        d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QStringLiteral("$5.00"));
        editCell(d, 1, frmClaimDetails::colPaid);
        d.txtEdit.SetText(QString());
        type(d, QLatin1String(c.typed));
        key(d, Qt::Key_Return);
        EXPECT_EQ(d.gridItems.TextMatrix(1, frmClaimDetails::colPaid), QLatin1String(c.cell));
        // The editor is emptied on leaving even when its text was refused, so nothing of it
        // carries over to the next cell edited.
        EXPECT_EQ(d.txtEdit.Text(), "");
    }
}

TEST_F(ClaimDetailsTest, ArrowsMoveTheEditorBetweenCellsAndRows)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("5"));
    addItem(1, 2, QStringLiteral("30"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    FlexGrid& g = d.gridItems;

    // Left at the caret's start on Paid goes to Fee, all of it selected.
    editCell(d, 1, frmClaimDetails::colPaid);
    // The arrow leaves the cell only from the edge of the text, so the caret is set explicitly
    // before each key.
    d.txtEdit.SetSelStart(0);
    key(d, Qt::Key_Left);
    EXPECT_EQ(g.Col(), frmClaimDetails::colFee);
    EXPECT_EQ(d.txtEdit.Text(), "$50.00");
    // Six characters make up "$50.00", so the whole text is selected and the next key typed
    // replaces it.
    EXPECT_EQ(d.txtEdit.SelLength(), 6);
    // Left on Fee stays in the box.
    d.txtEdit.SetSelStart(0);
    key(d, Qt::Key_Left);
    EXPECT_EQ(g.Col(), frmClaimDetails::colFee);
    // Right in the middle of the text moves the caret only; at the end it goes to Paid.
    d.txtEdit.SetSelStart(2);
    key(d, Qt::Key_Right);
    EXPECT_EQ(g.Col(), frmClaimDetails::colFee);
    d.txtEdit.SetSelStart(int(d.txtEdit.Text().size()));
    key(d, Qt::Key_Right);
    EXPECT_EQ(g.Col(), frmClaimDetails::colPaid);
    EXPECT_EQ(d.txtEdit.Text(), "$5.00");

    // Down commits and edits the row below; Up comes back.
    d.txtEdit.SetText(QStringLiteral("8"));
    // Leaving by an arrow commits just as Enter does: the 8 typed becomes $8.00 in row 1 before
    // the editor opens on row 2.
    key(d, Qt::Key_Down);
    EXPECT_EQ(g.TextMatrix(1, frmClaimDetails::colPaid), "$8.00");
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(d.txtEdit.Text(), "$0.00");
    key(d, Qt::Key_Up);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(d.txtEdit.isVisible());
    // Up on the first row keeps the editor open, emptied.
    key(d, Qt::Key_Up);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(d.txtEdit.isVisible());
    EXPECT_EQ(d.txtEdit.Text(), "");
    // The editor was emptied but the cell keeps its amount: an empty text is no amount and is not
    // written back.
    EXPECT_EQ(g.TextMatrix(1, frmClaimDetails::colPaid), "$8.00");
    // Down onto a blank filler row closes the editor.
    key(d, Qt::Key_Down);
    // The first Down went from row 1 to row 2, which holds an item; this one reaches row 3, the
    // first filler behind the two items.
    key(d, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_FALSE(d.txtEdit.isVisible());
    EXPECT_EQ(d.lblTotalPaid.text(), "$8.00");
}

TEST_F(ClaimDetailsTest, EscapeWhileEditingCancelsTheDialog)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    editCell(d, 1, frmClaimDetails::colPaid);
    type(d, QStringLiteral("50"));
    // Escape in the editor closes the whole dialog and not just the cell. The amount typed is
    // dropped, and the Tag "2" tells the caller that nothing changed.
    key(d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Tag(), "2");
    EXPECT_EQ(stored(1), QStringList{"1:50:0:0"});
}

TEST_F(ClaimDetailsTest, UpAndDownInTheHeaderMoveBetweenShownBoxes)
{
    addClaim(1, QStringLiteral("Direct"));
    frmClaimDetails& d = openDetails(1);
    d.txtFields[6].SetFocus();
    short up = vbKeyUp, down = vbKeyDown, shift = 0;
    // The handler is called with the box's index instead of through a key event; where the focus
    // ends up shows which neighbour it chose.
    d.txtFields_KeyDown(6, down, shift);
    EXPECT_TRUE(d.txtFields[7].textBox()->hasFocus());
    // Box 0 is hidden: Up from box 1 stays.
    d.txtFields[1].SetFocus();
    d.txtFields_KeyDown(1, up, shift);
    EXPECT_TRUE(d.txtFields[1].textBox()->hasFocus());
    // There is no box 26.
    d.txtFields[25].SetFocus();
    d.txtFields_KeyDown(25, down, shift);
    EXPECT_TRUE(d.txtFields[25].textBox()->hasFocus());
}

// ---- what the buttons write ----------------------------------------------------------------

TEST_F(ClaimDetailsTest, SaveWritesTheAmountsAndClosesPaidItems)
{
    // Each row gives the two cells, the answer to the overpayment question and the resulting Tag
    // and item. Paid below the fee keeps status 1 and Tag "1"; paid equal to it closes the item
    // with status 3 and Tag "6". Paid above it asks first, and No leaves both the stored item and
    // the dialog as they were. On the premium line the empty amount counts as 0, which is more
    // than -5, hence the question.
    struct Case {
        const char* fee;
        const char* paid;
        int answer;            // 0: no question expected
        const char* tag;       // "" stays open
        const char* stored;
    } const cases[] = {
        {"$50.00", "$40.00", 0, "1", "1:50:40:1"},
        {"$50.00", "$50.00", 0, "6", "1:50:50:3"},
        {"$50.00", "$60.00", vbYes, "6", "1:50:60:3"},
        {"$50.00", "$60.00", vbNo, "", "1:50:0:1"},
        // A percentage premium line with nothing paid counts as overpaid, and is closed.
        {"($5.00)", "", vbYes, "6", "1:-5:0:3"},
        {"$1,234.56", "$1,000.01", 0, "1", "1:1234.56:1000.01:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fee) + " " + c.paid);
        // Items and claims are emptied in each round because the same identifiers are used again.
        exec("Delete From items");
        exec("Delete From claims");
        addClaim(1, QStringLiteral("Direct"));
        addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"), 1);
        frmClaimDetails& d = openDetails(1);
        // The cells are set directly, which skips the editor: the subject here is how Save reads
        // the grid, not how the text got there.
        d.gridItems.SetTextMatrix(1, frmClaimDetails::colFee, QLatin1String(c.fee));
        d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QLatin1String(c.paid));
        // Messages recorded earlier are dropped before the answer is queued, so the count below
        // covers this Save alone.
        dialogs->clear();
        if (c.answer)
            dialogs->answer(c.answer);
        d.cmdSave_Click();
        if (c.answer) {
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, "Warning");
            EXPECT_EQ(dialogs->last().text, "Some items on this claim have\r\nhigher amounts paid than submitted."
                                            "\r\n\r\nAre you sure you want to save this?");
            EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);
        } else {
            EXPECT_TRUE(dialogs->asked().empty());
        }
        EXPECT_EQ(d.Tag(), QLatin1String(c.tag));
        // An empty Tag in the table stands for a dialog that stays open, so visibility follows
        // from the same column.
        EXPECT_EQ(d.isVisible(), *c.tag == '\0');
        EXPECT_EQ(stored(1), QStringList{QLatin1String(c.stored)});
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A fee typed with a fraction of a cent is a slip: shown as typed and refused at Save, naming the line, as
// claim entry refuses it; never rounded into a fee.
TEST_F(ClaimDetailsTest, AFeeWithAFractionOfACentIsRefusedAtSaveNamingItsLine)
{
    // The test is on the value, not on the number of digits: 20.000 has three decimals but is a
    // whole number of cents and becomes $20.00, while 20.009 stays in the cell exactly as typed.
    // That difference also shows the user which line is still to be corrected.
    struct Case {
        const char* typed;
        const char* cell;
        const char* stored;  // nullptr: refused
    } const cases[] = {
        {"20.009", "20.009", nullptr},
        {"37.9525", "37.9525", nullptr},
        {"0.004", "0.004", nullptr},
        {"20.000", "$20.00", "2:20:0:1"},
        {"$20.10", "$20.10", "2:20.1:0:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        exec("Delete From items");
        exec("Delete From claims");
        addClaim(1, QStringLiteral("Direct"));
        addLine(1, 1, QStringLiteral("A004A"), QStringLiteral("39.40"));
        addLine(1, 2, QStringLiteral("A007A"), QStringLiteral("37.95"));
        frmClaimDetails& d = openDetails(1);
        typeOver(d, 2, frmClaimDetails::colFee, QLatin1String(c.typed));
        EXPECT_EQ(d.gridItems.TextMatrix(2, frmClaimDetails::colFee), QLatin1String(c.cell));
        dialogs->clear();
        d.cmdSave_Click();
        if (c.stored) {
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
            EXPECT_EQ(stored(1), (QStringList{"1:39.4:0:1", QLatin1String(c.stored)}));
            EXPECT_FALSE(d.isVisible());
        } else {
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().text, QStringLiteral("Line 2, A007A: the fee '") + QLatin1String(c.typed) +
                                                QStringLiteral("' has a fraction of a cent; type the fee in dollars and cents."));
            EXPECT_EQ(dialogs->last().flags, vbOKOnly | vbExclamation);
            // Neither line is written: the refusal comes as a whole, with both items at their old
            // fees.
            EXPECT_EQ(stored(1), (QStringList{"1:39.4:0:1", "2:37.95:0:1"}));
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.Tag(), "");
            // The grid is moved to the fee complained of, so the user can type it again at once.
            EXPECT_EQ(d.gridItems.Row(), 2);
            EXPECT_EQ(d.gridItems.Col(), int(frmClaimDetails::colFee));
        }
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A fee changed in the dialog prices the percentage premiums that take their base from it again, by the rule of
// claim entry; a premium whose amount is not the rule's (typed, here or before) keeps it.
TEST_F(ClaimDetailsTest, AChangedFeePricesThePremiumsBelowItAgainUnlessTyped)
{
    // The premiums are recognised through these codes, so they must be on file before the dialog
    // loads the claim.
    addPremiumCodes();
    struct Case {
        const char* name;
        const char* specialty;  // of the claim's provider
        const char* premium2;  // stored fee of line 2, the premium over line 1
        int typedRow;          // a Fee cell typed over first (0: none)
        const char* typedFee;
        int row;               // then this Fee cell
        const char* fee;
        QStringList cells;     // the Fee column afterwards
        QStringList saved;
    };
    const std::vector<Case> cases = {
        {"line 1 changed", "00", "11.82", 0, "", 1, "50", {"$50.00", "$15.00", "$37.95", "$11.39"},
         {"1:50:0:1", "2:15:0:1", "3:37.95:0:1", "4:11.39:0:1"}},
        {"line 3 changed", "00", "11.82", 0, "", 3, "40", {"$39.40", "$11.82", "$40.00", "$12.00"},
         {"1:39.4:0:1", "2:11.82:0:1", "3:40:0:1", "4:12:0:1"}},
        {"stored off the rule", "00", "5", 0, "", 1, "50", {"$50.00", "$5.00", "$37.95", "$11.39"},
         {"1:50:0:1", "2:5:0:1", "3:37.95:0:1", "4:11.39:0:1"}},
        {"typed in the dialog", "00", "11.82", 2, "7", 1, "50", {"$50.00", "$7.00", "$37.95", "$11.39"},
         {"1:50:0:1", "2:7:0:1", "3:37.95:0:1", "4:11.39:0:1"}},
        {"same amount again", "00", "11.82", 0, "", 1, "39.40", {"$39.40", "$11.82", "$37.95", "$11.39"},
         {"1:39.4:0:1", "2:11.82:0:1", "3:37.95:0:1", "4:11.39:0:1"}},
        // The provider's specialty picks the premium's percentage, as in claim entry.
        {"a specialist's", "08", "7.88", 0, "", 1, "50", {"$50.00", "$10.00", "$37.95", "$11.39"},
         {"1:50:0:1", "2:10:0:1", "3:37.95:0:1", "4:11.39:0:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("Delete From items");
        exec("Delete From claims");
        // Set before the dialog opens, so that it sees the specialty from the start. It is written
        // in each round because the doctor's row is not rebuilt with the claim.
        exec(QStringLiteral("Update doctors Set SpecCode='%1' Where DoctorID='AB'").arg(QLatin1String(c.specialty)));
        addClaim(1, QStringLiteral("Direct"));
        addLine(1, 1, QStringLiteral("A004A"), QStringLiteral("39.40"));
        addLine(1, 2, QStringLiteral("E080A"), QLatin1String(c.premium2));
        addLine(1, 3, QStringLiteral("A007A"), QStringLiteral("37.95"));
        addLine(1, 4, QStringLiteral("E080A"), QStringLiteral("11.39"));
        frmClaimDetails& d = openDetails(1);
        // The premium is typed over before its base changes; the other way round it would already
        // have been priced again when the typing took place.
        if (c.typedRow)
            typeOver(d, c.typedRow, frmClaimDetails::colFee, QLatin1String(c.typedFee));
        typeOver(d, c.row, frmClaimDetails::colFee, QLatin1String(c.fee));
        QStringList cells;
        for (int r = 1; r <= 4; ++r)
            cells << d.gridItems.TextMatrix(r, frmClaimDetails::colFee);
        EXPECT_EQ(cells, c.cells);
        dialogs->clear();
        d.cmdSave_Click();
        // A premium that was typed or priced again is saved without any question.
        EXPECT_TRUE(dialogs->asked().empty());
        EXPECT_EQ(stored(1), c.saved);
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ClaimDetailsTest, SaveUnderADecimalCommaLocaleStillWritesExactAmounts)
{
    // Replaces the locale chosen at set-up; TearDown still restores the one saved there.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QStringLiteral("$12.34"));
    d.cmdSave_Click();
    // The cell's decimal point must be read as one, and the number must reach the statement with a
    // point as well: the result is 12.34, not 1234 and no syntax error. Partly paid, the item
    // keeps its status 0.
    EXPECT_EQ(stored(1), QStringList{"1:50:12.34:0"});
}

TEST_F(ClaimDetailsTest, AFailureHalfWayThroughSaveChangesNothing)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("30"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QStringLiteral("$50.00"));
    d.gridItems.SetTextMatrix(2, frmClaimDetails::colPaid, QStringLiteral("$30.00"));
    // Installed after loading and before Save. Item 1 is acceptable to the engine and item 2 is
    // not, so an update of item 1 that went through has to be taken back.
    refuseUpdateOfItem(2);
    d.cmdSave_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.messages().join("\n").contains("Update items")) << errors.messages().join("\n").toStdString();
    // The report was expected and has been looked at, so it is taken off the list.
    errors.reports.clear();
    EXPECT_EQ(stored(1), (QStringList{"1:50:0:0", "2:30:0:0"}));
    EXPECT_TRUE(d.isVisible());
    // An empty Tag on a dialog still open: the amounts remain on the screen and Save can be
    // pressed again.
    EXPECT_EQ(d.Tag(), "");
}

TEST_F(ClaimDetailsTest, MarkAsPaidClosesEveryItemAtTheFeeShown)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("30"), QStringLiteral("10"), 1);
    frmClaimDetails& d = openDetails(1);
    // A paid amount typed gives way to the fee; a fee typed is stored and paid.
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QStringLiteral("$5.00"));
    d.gridItems.SetTextMatrix(2, frmClaimDetails::colFee, QStringLiteral("$99.00"));
    // First the answer No, which has to leave both the dialog and the stored items untouched, then
    // Yes on the same unsaved cells.
    dialogs->answer(vbNo);
    d.cmdMarkAsPaid_Click();
    EXPECT_EQ(dialogs->last().title, "Mark As Paid");
    EXPECT_EQ(dialogs->last().text,
              "All items on this claim will be marked fully paid,\r\nand the account will be closed.\r\n\r\nAre you sure?");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(stored(1), (QStringList{"1:50:0:0", "2:30:10:1"}));
    dialogs->answer(vbYes);
    d.cmdMarkAsPaid_Click();
    EXPECT_EQ(d.Tag(), "6");
    EXPECT_FALSE(d.isVisible());
    // Item 1 is paid at its fee of 50 and not at the 5.00 typed. Item 2 takes the typed 99 both as
    // fee and as payment, replacing the 10 paid before. Both are closed with status 3.
    EXPECT_EQ(stored(1), (QStringList{"1:50:50:3", "2:99:99:3"}));
}

// A claim the next preparation sends to the ministry takes no payment here:
// closed, it would be billed and paid a second time.
TEST_F(ClaimDetailsTest, AClaimNotYetSubmittedTakesItsFeesButNoPayment)
{
    const QString refusal = QStringLiteral("This claim has not been submitted yet, so no payment can be recorded for it."
                                           "\r\n\r\nIts payment is recorded from the ministry's remittance advice once "
                                           "it is sent.");
    addClaim(1, QStringLiteral("HCP"));
    // Overwrites the batch number addClaim gives to a sent claim, so this one counts as still
    // waiting.
    exec("Update claims Set BatchID = '000000000000'");
    // Null rather than 0, so the last check can show that a save of fees alone does not turn an
    // amount never recorded into a zero.
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("Null"));
    addItem(1, 2, QStringLiteral("-5"), QStringLiteral("Null"));
    frmClaimDetails& d = openDetails(1);
    d.cmdMarkAsPaid_Click();
    // One message and no more: the refusal comes instead of the usual confirmation, not after it.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, refusal);
    EXPECT_EQ(dialogs->last().flags, vbOKOnly | vbExclamation);
    EXPECT_TRUE(d.isVisible());

    // The same rule has to hold on the other way in, a payment typed into the grid and then saved.
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QStringLiteral("$50.00"));
    dialogs->clear();
    d.cmdSave_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, refusal);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(stored(1), (QStringList{"1:50::0", "2:-5::0"}));

    // Fees alone are saved; the premium line with nothing paid stays open.
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colPaid, QString());
    d.gridItems.SetTextMatrix(1, frmClaimDetails::colFee, QStringLiteral("$45.00"));
    dialogs->clear();
    d.cmdSave_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(d.Tag(), "1");
    // On a sent claim the line of -5 with nothing paid would count as overpaid and be closed. Here
    // it raises no question, keeps its status 0, and both payments are still Null.
    EXPECT_EQ(stored(1), (QStringList{"1:45::0", "2:-5::0"}));
}

TEST_F(ClaimDetailsTest, DeletingAnItemRenumbersTheRestAndCancelThenSaysChanged)
{
    addClaim(1, QStringLiteral("Direct"));
    for (int i = 1; i <= 4; ++i)
        addItem(1, i, QString::number(10 * i), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    // Item 2, the one of 20, is the one to go. Those behind it move up, so 30 becomes item 2 and
    // 40 item 3, leaving no gap in the numbers.
    d.gridItems.SetRow(2);
    dialogs->answer(vbNo);
    d.cmdDeleteItem_Click();
    EXPECT_EQ(dialogs->last().text, "This item will be deleted.\r\nAre you sure?");
    EXPECT_EQ(dialogs->last().title, "Delete Claim");
    EXPECT_EQ(count(QStringLiteral("items")), 4);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    EXPECT_EQ(stored(1), (QStringList{"1:10:0:0", "2:30:0:0", "3:40:0:0"}));
    EXPECT_EQ(d.ItemCount(), 3);
    EXPECT_EQ(d.gridItems.TextMatrix(2, frmClaimDetails::colFee), "$30.00");
    EXPECT_TRUE(d.isVisible());
    d.cmdCancel_Click();
    // Cancel after a deletion reports "1" and not "2": the deletion is already stored, and the
    // caller has to read its list again.
    EXPECT_EQ(d.Tag(), "1");
}

TEST_F(ClaimDetailsTest, AFailedRenumberingKeepsTheDeletedItem)
{
    addClaim(1, QStringLiteral("Direct"));
    for (int i = 1; i <= 3; ++i)
        addItem(1, i, QString::number(10 * i), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    d.gridItems.SetRow(1);
    // With item 1 gone, 2 would become 1 and 3 would become 2; the last of these updates is
    // refused. The delete and the renumbering must stand or fall together, so all three items are
    // there again afterwards.
    refuseUpdateOfItem(3);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.reports.clear();
    EXPECT_EQ(stored(1), (QStringList{"1:10:0:0", "2:20:0:0", "3:30:0:0"}));
    d.cmdCancel_Click();
    // Nothing was changed in the end, so Cancel reports "2", unlike after a deletion that
    // succeeded.
    EXPECT_EQ(d.Tag(), "2");
}

// Deleting a line prices the percentage premiums below it again by the rule, in the delete's own transaction,
// unless a premium's stored amount is not the rule's.
TEST_F(ClaimDetailsTest, DeletingALinePricesThePremiumsBelowItAgainUnlessTyped)
{
    addPremiumCodes();
    struct Case {
        const char* name;
        const char* premium3;  // stored fee of line 3, the premium over lines 1 and 2 (the rule: 23.21)
        int row;               // the line deleted
        int refusedItem;       // an item whose update the engine refuses (0: none)
        QStringList cells;     // the Fee column afterwards
        QStringList saved;
    };
    const std::vector<Case> cases = {
        {"a base line above", "23.21", 1, 0, {"$37.95", "$11.39", "$39.40"}, {"1:37.95:0:1", "2:11.39:0:1", "3:39.4:0:1"}},
        {"the other base line", "23.21", 2, 0, {"$39.40", "$11.82", "$39.40"}, {"1:39.4:0:1", "2:11.82:0:1", "3:39.4:0:1"}},
        {"above a typed premium", "5", 1, 0, {"$37.95", "$5.00", "$39.40"}, {"1:37.95:0:1", "2:5:0:1", "3:39.4:0:1"}},
        {"a line below", "23.21", 4, 0, {"$39.40", "$37.95", "$23.21"}, {"1:39.4:0:1", "2:37.95:0:1", "3:23.21:0:1"}},
        {"the premium itself", "23.21", 3, 0, {"$39.40", "$37.95", "$39.40"}, {"1:39.4:0:1", "2:37.95:0:1", "3:39.4:0:1"}},
        // The renumbering of the last line fails after the premium's new amount was written: neither stays.
        {"a failed renumbering", "23.21", 1, 4, {"$39.40", "$37.95", "$23.21", "$39.40"},
         {"1:39.4:0:1", "2:37.95:0:1", "3:23.21:0:1", "4:39.4:0:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPremiumClaim(QLatin1String(c.premium3));
        frmClaimDetails& d = openDetails(1);
        // Installed once the claim exists, and dropped again by addPremiumClaim at the start of
        // the next round.
        if (c.refusedItem)
            refuseUpdateOfItem(c.refusedItem);
        d.gridItems.SetRow(c.row);
        dialogs->answer(vbYes);
        d.cmdDeleteItem_Click();
        EXPECT_EQ(errors.reports.size(), c.refusedItem ? 1u : 0u);
        errors.reports.clear();
        QStringList cells;
        // Bounded by the dialog's own count of items, so a line too many or too few shows up as a
        // list of the wrong length.
        for (int r = 1; r <= d.ItemCount(); ++r)
            cells << d.gridItems.TextMatrix(r, frmClaimDetails::colFee);
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(stored(1), c.saved);
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A premium priced from one line alone would be billed at 0.00 without it: that line is not deleted until the
// premium is, and what the office typed stays on the screen.
TEST_F(ClaimDetailsTest, ALineAPremiumIsPricedFromAloneIsNotDeletedBeforeThePremium)
{
    addPremiumCodes();
    allowUpdates();
    addClaim(1, QStringLiteral("Direct"));
    addLine(1, 1, QStringLiteral("A004A"), QStringLiteral("39.40"));
    addLine(1, 2, QStringLiteral("E080A"), QStringLiteral("11.82"));
    addLine(1, 3, QStringLiteral("A007A"), QStringLiteral("37.95"));
    const QStringList before = stored(1);
    frmClaimDetails& d = openDetails(1);
    // Typed but not saved, so that a refused deletion which simply loaded the claim again would
    // show 37.95 and be noticed.
    typeOver(d, 3, frmClaimDetails::colFee, QStringLiteral("50"));
    const auto cells = [&d] {
        QStringList fees;
        for (int r = 1; r <= d.ItemCount(); ++r)
            fees << d.gridItems.TextMatrix(r, frmClaimDetails::colFee);
        return fees;
    };
    d.gridItems.SetRow(1);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Delete Claim"));
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("premium E080A (item 2)"))) << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("Nothing was deleted")));
    EXPECT_EQ(stored(1), before);
    EXPECT_EQ(cells(), (QStringList{"$39.40", "$11.82", "$50.00"}));
    EXPECT_TRUE(errors.reports.empty());

    // The premium first, then its line.
    d.gridItems.SetRow(2);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    // The second press is on row 1 again; with the premium gone no other line is priced from it,
    // and it may be deleted.
    d.gridItems.SetRow(1);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    // The screen and the table differ on purpose: the remaining line is stored at 37.95, while the
    // 50 typed earlier still waits in its cell for Save.
    EXPECT_EQ(stored(1), (QStringList{"1:37.95:0:1"}));
    EXPECT_EQ(cells(), (QStringList{"$50.00"}));
}

// What a line billed before the fee modifier is no longer known once its fee is changed here.
TEST_F(ClaimDetailsTest, AFeeChangedByHandForgetsWhatItsLineBilled)
{
    // Nz turns Null into the word Null, since joining a Null with & would give an empty text that
    // is easy to overlook.
    const auto billed = [] {
        return column(QStringLiteral("Select ItemID & ':' & Nz(FeeBilled, 'Null') From items Where ClaimID = 1 Order By ItemID"));
    };
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("37.5"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("37.5"), QStringLiteral("0"));
    exec("Update items Set FeeBilled = 50");
    {
        frmClaimDetails& d = openDetails(1);
        d.gridItems.SetTextMatrix(1, frmClaimDetails::colFee, QStringLiteral("$40.00"));
        d.cmdSave_Click();
        EXPECT_EQ(stored(1), (QStringList{"1:40:0:0", "2:37.5:0:0"}));
        EXPECT_EQ(billed(), (QStringList{"1:Null", "2:50"}));
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A premium priced again when a line above it goes.
    exec("Delete From items");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A004', 'A', 39.40, 0)");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('A007', 'B', 37.95, 0)");
    exec("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, FeeSpecialist) Values ('E080', 'P', -30, -20)");
    addLine(1, 1, QStringLiteral("A004A"), QStringLiteral("39.40"));
    addLine(1, 2, QStringLiteral("A007A"), QStringLiteral("37.95"));
    addLine(1, 3, QStringLiteral("E080A"), QStringLiteral("23.21"));
    // Gives each line a billed amount first, so that a Null afterwards can only come from the
    // deletion.
    exec("Update items Set FeeBilled = FeeSubm");
    frmClaimDetails& d = openDetails(1);
    d.gridItems.SetRow(1);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    EXPECT_EQ(stored(1), (QStringList{"1:37.95:0:1", "2:11.39:0:1"}));
    // The premium falls from 23.21 to 11.39 and forgets its billed amount. The line of 37.95
    // merely got a new number and keeps its own.
    EXPECT_EQ(billed(), (QStringList{"1:37.95", "2:Null"}));
}

// Line 2's fee typed 70.00 and line 1's paid 10.00, not saved: a button that writes at once keeps them
// on the screen for Save (the premium below following the typed fee) or stores them with what it writes.
TEST_F(ClaimDetailsTest, WhatWasTypedAndNotSavedOutlivesTheButtonsThatWriteAtOnce)
{
    addPremiumCodes();
    struct Case {
        const char* name;
        int refusedItem;  // an item whose update the engine refuses (0: none)
        // The button under test as a callable, so that one loop can prepare the same unsaved edits
        // for each of them.
        std::function<void(frmClaimDetails&)> press;
        QStringList cells;  // "fee/paid" of each line afterwards; empty: the dialog closed
        const char* due;
        QStringList stored;  // after the button
        QStringList saved;   // after Save, when the dialog stayed
    };
    // The row is captured by value, because the returned function is called long after this one
    // has ended.
    const auto deleteRow = [](int row) {
        return [row](frmClaimDetails& d) {
            d.gridItems.SetRow(row);
            d.cmdDeleteItem_Click();
        };
    };
    const std::vector<Case> cases = {
        // The premium (line 3) followed the typed fee: 30 % of 109.40, then of 70.00 alone.
        {"Delete Item of line 1", 0, deleteRow(1), {"$70.00/$0.00", "$21.00/$0.00", "$39.40/$0.00"}, "$130.40",
         {"1:37.95:0:1", "2:11.39:0:1", "3:39.4:0:1"}, {"1:70:0:1", "2:21:0:1", "3:39.4:0:1"}},
        {"Delete Item of line 4", 0, deleteRow(4), {"$39.40/$10.00", "$70.00/$0.00", "$32.82/$0.00"}, "$132.22",
         {"1:39.4:0:1", "2:37.95:0:1", "3:23.21:0:1"}, {"1:39.4:10:1", "2:70:0:1", "3:32.82:0:1"}},
        // Nothing is written; nothing typed is lost.
        {"Delete Item that fails", 4, deleteRow(1),
         {"$39.40/$10.00", "$70.00/$0.00", "$32.82/$0.00", "$39.40/$0.00"}, "$171.62",
         {"1:39.4:0:1", "2:37.95:0:1", "3:23.21:0:1", "4:39.4:0:1"},
         {"1:39.4:10:1", "2:70:0:1", "3:32.82:0:1", "4:39.4:0:1"}},
        // Paid in full at the fees shown.
        {"Mark As Paid", 0, [](frmClaimDetails& d) { d.cmdMarkAsPaid_Click(); }, {}, "",
         {"1:39.4:39.4:3", "2:70:70:3", "3:32.82:32.82:3", "4:39.4:39.4:3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPremiumClaim(QStringLiteral("23.21"));
        frmClaimDetails& d = openDetails(1);
        typeOver(d, 1, frmClaimDetails::colPaid, QStringLiteral("10"));
        // Left open in the cell: the button's press commits it.
        editCell(d, 2, frmClaimDetails::colFee);
        d.txtEdit.SetText(QString());
        // No Enter follows, unlike in typeOver: the text is still in the editor when the button is
        // pressed.
        type(d, QStringLiteral("70.00"));
        if (c.refusedItem)
            refuseUpdateOfItem(c.refusedItem);
        dialogs->answer(vbYes);
        c.press(d);
        EXPECT_EQ(errors.reports.size(), c.refusedItem ? 1u : 0u);
        errors.reports.clear();
        EXPECT_EQ(stored(1).join(' ').toStdString(), c.stored.join(' ').toStdString());
        // An empty list of cells marks the button that closes the dialog, after which there is no
        // grid to compare and nothing left to save.
        if (c.cells.isEmpty()) {
            EXPECT_FALSE(d.isVisible());
        } else {
            QStringList cells;
            for (int r = 1; r <= d.ItemCount(); ++r)
                cells << d.gridItems.TextMatrix(r, frmClaimDetails::colFee) + QLatin1Char('/') +
                             d.gridItems.TextMatrix(r, frmClaimDetails::colPaid);
            EXPECT_EQ(cells.join(' ').toStdString(), c.cells.join(' ').toStdString());
            EXPECT_EQ(d.lblTotalDue.text().toStdString(), c.due);
            // The refusal has to go before Save, which is expected to succeed and store the
            // amounts kept on the screen.
            allowUpdates();
            dialogs->clear();
            d.cmdSave_Click();
            EXPECT_TRUE(dialogs->asked().empty());
            EXPECT_EQ(stored(1).join(' ').toStdString(), c.saved.join(' ').toStdString());
        }
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ClaimDetailsTest, DeletingTheOnlyItemDeletesTheWholeClaim)
{
    addClaim(1, QStringLiteral("Direct"));
    // A second claim with its own item shows that the deletion is limited to the claim on the
    // screen.
    addClaim(2, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addItem(2, 1, QStringLiteral("20"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    dialogs->answer(vbYes);
    d.cmdDeleteItem_Click();
    // With one item left, the button for an item asks the question for the whole claim, since
    // removing the item would leave the claim empty.
    EXPECT_EQ(dialogs->last().text, "This entire claim will be deleted.\r\nAre you sure?");
    EXPECT_EQ(dialogs->last().title, "Delete Claim");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);
    EXPECT_EQ(column("Select ClaimID From claims"), QStringList{"2"});
    EXPECT_EQ(column("Select ClaimID From items"), QStringList{"2"});
    // A deleted claim reports "1", the same as any other change, so the caller reloads its list.
    EXPECT_EQ(d.Tag(), "1");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ClaimDetailsTest, AFailedClaimDeletionKeepsItsItems)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("20"), QStringLiteral("0"));
    frmClaimDetails& d = openDetails(1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(gMainDb->Name().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Here the claim's own row is protected, not the items, so the items' deletion could go
    // through on its own. Both must still be there afterwards. The trigger has no condition and
    // refuses the deletion of any claim.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_claim BEFORE DELETE ON claims BEGIN "
                           "SELECT RAISE(ABORT, 'refused by the test'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    dialogs->answer(vbYes);
    d.cmdDeleteClaim_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    // The report carries the text of the statement that failed, which shows that the refusal came
    // from the claims table.
    EXPECT_TRUE(errors.messages().join("\n").contains("Delete From claims"));
    errors.reports.clear();
    EXPECT_EQ(count(QStringLiteral("items")), 2);
    EXPECT_EQ(count(QStringLiteral("claims")), 1);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ClaimDetailsTest, OnlyTheMasterLevelDeletesWhenLoginsAreInUse)
{
    // Level 0 is the master level, and the level matters only when logins are in use: level 2 may
    // delete when they are off.
    struct Case {
        bool logins;
        long level;
        bool allowed;
    } const cases[] = {{true, 2, false}, {true, 3, false}, {true, 0, true}, {false, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        exec("Delete From items");
        exec("Delete From claims");
        addClaim(1, QStringLiteral("Direct"));
        addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
        addItem(1, 2, QStringLiteral("20"), QStringLiteral("0"));
        gLoginRequired = c.logins;
        gAccessLevel = c.level;
        frmClaimDetails& d = openDetails(1);
        dialogs->clear();
        // One No for each of the two buttons: being asked already proves the permission, and
        // declining leaves both items there for the count below.
        if (c.allowed)
            dialogs->answer(vbNo).answer(vbNo);
        d.cmdDeleteItem_Click();
        d.cmdDeleteClaim_Click();
        ASSERT_EQ(dialogs->asked().size(), 2u);
        if (c.allowed) {
            EXPECT_EQ(dialogs->asked()[0].text, "This item will be deleted.\r\nAre you sure?");
            EXPECT_EQ(dialogs->asked()[1].text, "This entire claim will be deleted.\r\nAre you sure?");
        } else {
            EXPECT_EQ(dialogs->asked()[0].text, "You may not delete claims or items unless you have [Master] access.");
            EXPECT_EQ(dialogs->asked()[1].text, "You may not delete claims unless you have [Master] access.");
            for (const AskedDialog& a : dialogs->asked()) {
                EXPECT_EQ(a.title, "Error: Can't Delete");
                EXPECT_EQ(a.icon(), vbCritical);
            }
        }
        EXPECT_EQ(count(QStringLiteral("items")), 2);
        UnloadForm<frmClaimDetails>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // These are globals, so they are set back by hand; a level left over would take the right to
    // delete away from later tests.
    gLoginRequired = false;
    gAccessLevel = 0;
}

// ---- the callers ------------------------------------------------------------------------------

TEST_F(ClaimDetailsTest, TheOutstandingListOffersAReceiptByItsSetting)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    frmClaim& f = openClaim(false);
    for (const char* payProg : {"Direct", "Third Party", "HCP - P"}) {
        // The results are the values the dialog leaves in its Tag: 1 for changed, 2 for cancelled,
        // 6 for fully paid.
        for (int result : {1, 2, 6}) {
            for (long mode = 0; mode <= 3; ++mode) {
                SCOPED_TRACE(QStringLiteral("%1 result %2 mode %3").arg(QLatin1String(payProg)).arg(result).arg(mode)
                                 .toStdString());
                // A receipt is considered only for claims outside the "HCP - P" program and only
                // when the dialog was not cancelled. Mode 0 then prints at once, mode 1 asks
                // first, and modes 2 and 3 do neither.
                const bool offered = QLatin1String(payProg) != QLatin1String("HCP - P") && result != 2;
                const bool asks = offered && mode == 1;
                const bool prints = offered && (mode == 0 || mode == 1);
                gPrintReceiptMode = mode;
                dialogs->clear();
                if (asks)
                    dialogs->answer(vbYes);
                // A stale row shows whether the list was read again.
                f.gridOutstanding->AddItem(QStringLiteral("stale"));
                // The recorder keeps the documents of earlier rounds, so the difference is what
                // counts.
                const int before = documents();
                f.AfterOutstandingDetails(1, QLatin1String(payProg), result);
                if (asks) {
                    ASSERT_EQ(dialogs->asked().size(), 1u);
                    EXPECT_EQ(dialogs->last().text, "Would you like a receipt to be printed?");
                    EXPECT_EQ(dialogs->last().title, "Print Receipt");
                    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton1);
                } else {
                    EXPECT_TRUE(dialogs->asked().empty());
                }
                EXPECT_EQ(documents(), before + (prints ? 1 : 0));
                if (prints) {
                    EXPECT_TRUE(recorder->lastDocument().pages.at(0).texts().contains("Receipt"));
                }
                bool stale = false;
                for (int r = 1; r < f.gridOutstanding->Rows(); ++r)
                    stale = stale || f.gridOutstanding->TextMatrix(r, 0) == QLatin1String("stale");
                // Reading the list again drops the foreign row. It survives only result 2, where
                // nothing changed and no reload is needed.
                EXPECT_EQ(stale, result == 2);
                // Clears the leftover row, so that the next round starts from a list as it is read
                // from the database.
                if (stale)
                    f.LoadOutstandingClaims();
            }
        }
    }
    // No on the question prints nothing but still reloads.
    gPrintReceiptMode = 1;
    // Declining the receipt must not be mixed up with cancelling the dialog, whose result here is
    // still 6.
    dialogs->answer(vbNo);
    const int before = documents();
    f.AfterOutstandingDetails(1, QStringLiteral("Direct"), 6);
    EXPECT_EQ(documents(), before);
    gPrintReceiptMode = 0;
}

TEST_F(ClaimDetailsTest, ClaimDetailsOfTheOutstandingListMarkedPaidPrintTheReceipt)
{
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addClaim(2, QStringLiteral("Direct"));
    addItem(2, 1, QStringLiteral("20"), QStringLiteral("0"));
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabOutstanding);
    ASSERT_TRUE(f.cmdRegPay2->isEnabled());
    FlexGrid& grid = *f.gridOutstanding;
    // The claim is looked up by its id in the last column instead of by position, so the test does
    // not depend on the order of the list.
    int row = -1;
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, grid.Cols() - 1) == QLatin1String("1"))
            row = r;
    ASSERT_GT(row, 0);
    grid.SetRow(row);
    gPrintReceiptMode = 0;
    bool claimFormHidden = false;
    // The runner is called in place of the modal wait while click() is still busy, so it sees the
    // forms as a user would with the dialog open. That is the moment to note that the claim form
    // is hidden, as it is shown again by the time click() returns. Captures by reference are sound
    // here because the click happens inside this test.
    SetModalFormRunner([&](Form& form) {
        auto* d = qobject_cast<frmClaimDetails*>(&form);
        ASSERT_NE(d, nullptr);
        claimFormHidden = !f.isVisible();
        EXPECT_EQ(d->lClaimID, 1);
        dialogs->answer(vbYes);
        d->cmdMarkAsPaid_Click();
    });
    f.cmdRegPay2->click();
    EXPECT_TRUE(claimFormHidden);
    EXPECT_TRUE(f.isVisible());
    // The caller unloads the dialog when it is finished with it, so the next call starts with a
    // new one.
    EXPECT_FALSE(IsLoaded<frmClaimDetails>());
    EXPECT_EQ(stored(1), QStringList{"1:50:50:3"});
    ASSERT_EQ(documents(), 1);
    EXPECT_TRUE(recorder->lastDocument().pages.at(0).texts().contains("Receipt"));
    // The paid claim left the list.
    QStringList claims;
    for (int r = 1; r < grid.Rows(); ++r)
        claims << grid.TextMatrix(r, grid.Cols() - 1);
    // The list was read again after the payment: claim 1 is closed and gone, claim 2 is still
    // open.
    EXPECT_EQ(claims, QStringList{"2"});
}

TEST_F(ClaimDetailsTest, TheRejectedListReloadsOnlyAfterAChange)
{
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"), 1);
    frmClaim& f = openClaim(false);
    f.tabClaims.SetTab(frmClaim::tabRejected);
    ASSERT_TRUE(f.cmdRegPay3->isEnabled());
    FlexGrid& grid = *f.gridRejected;
    ASSERT_EQ(grid.TextMatrix(1, grid.Cols() - 1), "1");
    struct Case {
        bool pay;
        // Cancel has to come first, since paying closes the item the second round would otherwise
        // need. The marker row added in the first round is still there in the second, and the
        // reload clears it together with the new one.
        bool reloaded;
    } const cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pay);
        grid.SetRow(1);
        grid.AddItem(QStringLiteral("stale"));
        SetModalFormRunner([&](Form& form) {
            auto& d = static_cast<frmClaimDetails&>(form);
            // In contrast to the outstanding list, the claim form stays visible behind the dialog
            // here.
            EXPECT_TRUE(f.isVisible());
            if (c.pay) {
                dialogs->answer(vbYes);
                d.cmdMarkAsPaid_Click();
            } else {
                d.cmdCancel_Click();
            }
        });
        f.cmdRegPay3->click();
        bool stale = false;
        for (int r = 1; r < grid.Rows(); ++r)
            stale = stale || grid.TextMatrix(r, 0) == QLatin1String("stale");
        EXPECT_EQ(stale, !c.reloaded);
        EXPECT_FALSE(IsLoaded<frmClaimDetails>());
        // Marking a claim paid from this list prints no receipt.
        EXPECT_EQ(documents(), 0);
    }
}

TEST_F(ClaimDetailsTest, ThePatientHistoryOpensTheDialogByAccountAndReloadsAfterAChange)
{
    addClaim(1, QStringLiteral("HCP - P"));
    addItem(1, 1, QStringLiteral("50"), QStringLiteral("0"));
    addItem(1, 2, QStringLiteral("20"), QStringLiteral("0"));
    frmPatients& p = open();
    p.ClearPage();
    p.txtFields[frmPatients::boxPatientID].SetText(QStringLiteral("77"));
    p.cmdOK_Click();
    p.tabPatient.SetTab(frmPatients::pageHistory);
    FlexGrid& grid = *p.gridHistory;
    // One header row and one row for each of the two items: the history lists items, not claims.
    ASSERT_EQ(grid.Rows(), 3);
    grid.SetRow(1);
    QString account;
    SetModalFormRunner([&](Form& form) {
        auto& d = static_cast<frmClaimDetails&>(form);
        // Read while the dialog is open, because it is unloaded before click() returns. The value
        // 501 is the account of claim 1.
        account = d.txtFields[2].Text();
        d.gridItems.SetRow(1);
        dialogs->answer(vbYes);
        d.cmdDeleteItem_Click();
        // Closed by Cancel although an item was deleted; the dialog then reports a change, and
        // that is what makes the history reload and shrink to two rows.
        d.cmdCancel_Click();
    });
    p.cmdClaimDetails.click();
    EXPECT_EQ(account, "501");
    EXPECT_EQ(p.iOpeningPage, -1);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_FALSE(IsLoaded<frmClaimDetails>());
}

// ---- the invoice and receipt -----------------------------------------------------------------

TEST_F(ClaimDetailsTest, TheDialogsInvoiceHasNoProgressWindowAndNoIdentifierAfterTheName)
{
    // The payer's address is needed for the block after "Bill To:", which for this program names
    // the insurer and not the patient.
    exec("Insert Into thirdparty (ThirdPartyID, Name, Contact, Address, City, Province, PostalCode) "
         "Values (5, 'Acme Insurance', 'Claims Dept', '5 King St', 'Toronto', 'ON', 'M5H 1A1')");
    addClaim(1, QStringLiteral("Third Party"), QStringLiteral("ThirdPartyID=5;RegNum='P-42'"));
    addItem(1, 1, QStringLiteral("33.70"), QStringLiteral("0"));
    // Makes sure no progress window is left from elsewhere; otherwise the same check after
    // printing would say nothing about the print.
    ASSERT_FALSE(IsLoaded<frmWorking>());
    frmClaimDetails::PrintInvoice(1, 0);
    EXPECT_FALSE(IsLoaded<frmWorking>());
    ASSERT_EQ(documents(), 1);
    const QStringList t = recorder->lastDocument().pages.at(0).texts();
    EXPECT_TRUE(t.contains("Invoice"));
    const qsizetype billTo = t.indexOf("Bill To:");
    // Stops the test if the heading is missing, since the position is used to cut out the block
    // below.
    ASSERT_GE(billTo, 0);
    // Seven texts in a row, so the order is checked along with the content: the insurer's lines
    // come first, then the patient's.
    EXPECT_EQ(t.mid(billTo, 7), (QStringList{"Bill To:", "Acme Insurance", "Claims Dept", "5 King St",
                                             "Toronto, ON M5H 1A1", "Patient:", "Jane Roe"}));
    EXPECT_TRUE(t.contains("Private Insurance Number: P-42"));
    EXPECT_FALSE(t.contains("Jane Roe (77)"));

    // The second argument chooses the form: 0 printed an invoice above, 1 prints a receipt, which
    // carries a balance.
    frmClaimDetails::PrintInvoice(1, 1);
    EXPECT_TRUE(recorder->lastDocument().pages.at(0).texts().contains("Receipt"));
    EXPECT_TRUE(recorder->lastDocument().pages.at(0).texts().contains("Balance:"));
}

TEST_F(ClaimDetailsTest, AOneLinePatientBlockLeavesRoomForTheAccountAndDate)
{
    // A patient no longer on file: the block is the claim's name alone.
    exec("Delete From patients");
    addClaim(1, QStringLiteral("Direct"));
    addItem(1, 1, QStringLiteral("33.70"), QStringLiteral("0"));
    frmClaimDetails::PrintInvoice(1, 0);
    const RecordedPage& page = recorder->lastDocument().pages.at(0);
    const RecordedItem* name = page.findText(QStringLiteral("Jane Roe"));
    const RecordedItem* account = page.findText(QStringLiteral("Account #:"));
    const RecordedItem* date = page.findText(QStringLiteral("Date:"));
    const RecordedItem* header = page.findText(QStringLiteral("Description"));
    // All four texts must have been found before their positions are read.
    ASSERT_TRUE(name && account && date && header);
    // The account number shares the line of the patient's name and the date stands below it, so
    // the right-hand side is taller than the one-line block. The table's position has to allow for
    // the taller of the two.
    EXPECT_EQ(account->y, name->y);
    EXPECT_GT(date->y, account->y);
    // The table (its first rule) starts below the date line.
    int firstRule = header->y;
    // Starts from the column heading and moves up to the highest rectangle that begins below the
    // date. Rectangles further up the page do not belong to the table and are passed over.
    for (const RecordedItem* r : page.itemsOfKind(RecordedItem::Rectangle))
        if (r->y > date->y)
            firstRule = std::min(firstRule, r->y);
    // Measured against the bottom edge of the date's text, so that a rule running through the line
    // would be noticed too.
    EXPECT_GE(firstRule, date->y2);
}

}  // namespace
