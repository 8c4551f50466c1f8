// The save through the window: the steps in their order and what each stop
// leaves, the new patient, the claim rows from the boxes, the failure that
// keeps the screen, the appointment marked billed, and Save & Print.
#include "appointments/book/frmAppBook.h"
#include "core/Conversions.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/db/DbInternal.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/frmPatientNotes.h"
#include "printing/modPrint.h"
#include "tests/support/FailingPrinterDC.h"
#include "tests/support/LockWaits.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/support/RowsText.h"
#include "tests/claims/ClaimsFixture.h"

#include <QFile>
#include <utility>

namespace {

QString CellOf(const QString& sql)
{
    auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
    if (rs->EOF_())
        return QStringLiteral("<none>");
    return rs->Fields(0).isNull() ? QStringLiteral("<null>") : rs->Fields(0).toString();
}

}  // namespace

// Base of the tests that save through the claim window. SetUp stores one provider, two direct
// service codes and a diagnosis code, and typed() fills a page that saves without a question; a
// test then changes a box or two and looks at the dialogs, the tables and what stays on the
// screen. The tests rely on the save's order: header and line checks, then the patient's look-up
// and insert, then the duplicate items check, then the claim with its items in one unit. A stop
// therefore leaves behind what the earlier steps stored.
class ClaimSaveTest : public ClaimsTest {
protected:
    void SetUp() override
    {
        ClaimsTest::SetUp();
        gPrintInvoiceMode = 2;
        gPrintReceiptMode = 2;
        gTrackChanges.clear();
        gNextIDUnder = 0;
        // The fixed time shows up in results: DateCreated becomes 2026-12-10, the status line says
        // 09:41, and a service date of 2026/12/11 counts as a future one.
        clock().setNow(QDateTime(QDate(2026, 12, 10), QTime(9, 41)));
        addProvider(QStringLiteral("AB"), QStringLiteral("Ann"), QStringLiteral("Lee"));
        // 77 and 78 are the direct codes that the tests save with; 99 is left out of the table,
        // and tests type it to make the line check refuse.
        exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('77', 'Note', 10)");
        exec("Insert Into servicecodesdirect (ServiceCode, Description, Fee) Values ('78', 'Form', 20)");
        exec("Insert Into diagcodes (DiagCode, Description) Values ('250', 'Diabetes')");
    }
    void TearDown() override
    {
        gTrackChanges.clear();
        ClaimsTest::TearDown();
    }

    // A Direct claim of a new patient with one line, ready to be saved.
    frmClaim& typed()
    {
        frmClaim& f = openClaim();
        f.ClearPage();
        // Forgets what was asked while the window was opened and cleared, so that asked()
        // afterwards holds just the dialogs of the test's own save. Answers are queued after
        // typed(), not before it.
        dialogs->clear();
        f.txtPayProg->SetText(QStringLiteral("Direct"));
        f.txtFName->SetText(QStringLiteral("Jo"));
        f.txtLName->SetText(QStringLiteral("Dunn"));
        f.txtProvCode->SetText(QStringLiteral("ON"));
        f.txtDoctor->SetText(QStringLiteral("AB"));
        // The trailing blank is there to be trimmed: the last used SLI is expected as HOP without
        // it.
        f.txtSLI->SetText(QStringLiteral("HOP "));
        setLine(f, 0, QStringLiteral("77"));
        return f;
    }
    static void setLine(frmClaim& f, int i, const QString& code, const QString& date = QStringLiteral("2026/12/01"))
    {
        while (f.iLineCount <= i)
            f.AddLine(true);
        f.txtServiceCode[i].SetText(code);
        f.txtDiagCode[i].SetText(QStringLiteral("250"));
        f.txtNumServ[i].SetText(QStringLiteral("1"));
        f.txtFee[i].SetText(QStringLiteral("10.00"));
        f.txtServiceDate[i].SetText(date);
    }
    // Reads whichever claim comes first, as there is no Where: use it while claims holds a single
    // row, or delete the older ones first.
    static QString claimCell(const QString& column) { return CellOf(QStringLiteral("Select ") + column + " From claims"); }
    static QStringList itemIds() { return column(QStringLiteral("Select ItemID From items Order By ClaimID, ItemID")); }
    // A log that cannot be opened, for one because nothing was written yet, reads as an empty
    // string.
    static QString syncLog()
    {
        QFile file(GetAppPath() + QStringLiteral("Sync-Send/LOG.TXT"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};

TEST_F(ClaimSaveTest, ASavedClaimIsStoredAndThePageLeftForTheNext)
{
    frmClaim& f = typed();
    setLine(f, 2, QStringLiteral("78"));
    // A code of blanks alone counts as no code, so this line is skipped and the stored items are 1
    // and 3.
    f.txtServiceCode[1].SetText(QStringLiteral("   "));
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();

    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(claimCell("PatientID"), "1");
    EXPECT_EQ(claimCell("AcctNum"), "00000001");
    // The padding blanks belong to the stored value and are compared too.
    EXPECT_EQ(claimCell("BatchID"), " Direct     ");
    EXPECT_EQ(claimCell("DateCreated"), "2026-12-10");
    EXPECT_EQ(itemIds(), (QStringList{"1", "3"})) << "a blank line keeps the positions of the lines after it";
    EXPECT_EQ(CellOf("Select Country From patients"), "Canada");

    // The status line and sLastAcctNum outlive the clearing of the page; after the save they are
    // what still names the claim in the window.
    EXPECT_EQ(f.lblClaimStatus.text(), "Last Saved: [09:41] -- PatientID: [1] - Account: [00000001]");
    EXPECT_EQ(f.sLastAcctNum, "00000001");
    EXPECT_TRUE(f.cmdBack.isEnabled());
    EXPECT_EQ(gLastDoctor, "AB");
    EXPECT_EQ(gLastSLI, "HOP");
    EXPECT_EQ(GetSetting(AppName(), "General", "LastSLI"), "HOP");
    EXPECT_EQ(f.sLastServiceDate, FormatShortDate(QDate(2026, 12, 1)));
    EXPECT_TRUE(f.txtPatientID->Text().isEmpty()) << "the page is emptied";
    EXPECT_TRUE(f.txtAcctNum->Text().isEmpty());
    EXPECT_TRUE(f.txtServiceCode[0].Text().isEmpty());
}

// Table of saves refused for a missing required box. The claim type box is emptied first, so that
// the default filled in before the refusal can be seen: the DefClaim option where it is set, HCP -
// P where it is empty.
TEST_F(ClaimSaveTest, StopsBeforeTheChecksLeaveTheDefaultClaimTypeAndWriteNothing)
{
    struct Case {
        const char* name;
        const char* defClaim;
        // Empties the one box under test on an otherwise complete page.
        std::function<void(frmClaim&)> change;
        const char* message;
        // What the claim type box is expected to show after the refused save.
        const char* payProg;
    };
    const std::vector<Case> cases = {
        {"no doctor, no default", "", [](frmClaim& f) { f.txtDoctor->SetText(""); }, "A Doctor must be selected.",
         "HCP - P"},
        {"no doctor, RMB default", "RMB", [](frmClaim& f) { f.txtDoctor->SetText(""); }, "A Doctor must be selected.",
         "RMB"},
        {"no province", "", [](frmClaim& f) { f.txtProvCode->SetText(""); }, "A province must be selected.",
         "HCP - P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOption(QStringLiteral("DefClaim"), QString::fromLatin1(c.defClaim));
        frmClaim& f = typed();
        f.txtPayProg->SetText(QString());
        c.change(f);
        EXPECT_FALSE(f.cmdSave_Click());
        EXPECT_EQ(dialogs->last().text, c.message);
        EXPECT_EQ(dialogs->last().flags, vbInformation);
        EXPECT_EQ(f.txtPayProg->Text(), c.payProg);
        // The new patient is inserted in a later step than these stops, so neither table has a
        // row.
        EXPECT_EQ(count("patients"), 0);
        EXPECT_EQ(count("claims"), 0);
        EXPECT_EQ(f.txtFName->Text(), "Jo");
    }
}

TEST_F(ClaimSaveTest, NoToAHeaderOrLineCheckStoresNothingNotEvenTheNewPatient)
{
    frmClaim& f = typed();
    // An x is no valid sex for the header check, which asks whether to save anyway; the No queued
    // next ends the save before the patient is inserted.
    f.txtSex->SetText(QStringLiteral("x"));
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.cmdSave_Click());
    EXPECT_TRUE(dialogs->last().text.startsWith("Cannot save this claim"));
    EXPECT_EQ(count("patients"), 0);

    f.txtSex->SetText(QString());
    // The code 99 has no row in the fee table. This box has an OK button alone, so no answer is
    // queued and the user cannot override it.
    f.txtServiceCode[0].SetText(QStringLiteral("99"));
    EXPECT_FALSE(f.cmdSave_Click());
    EXPECT_EQ(dialogs->last().flags, vbOKOnly | vbExclamation);
    EXPECT_EQ(count("patients"), 0);
    EXPECT_EQ(count("claims"), 0);

    // A future date warns; No stops too.
    setLine(f, 0, QStringLiteral("77"), QStringLiteral("2026/12/11"));
    // The date on the line is one day past the test clock. Unlike the unknown code this is a
    // question, and the No is what stops the save.
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.cmdSave_Click());
    EXPECT_EQ(dialogs->last().title, "Service Dates");
    EXPECT_EQ(count("patients"), 0);
    EXPECT_EQ(count("claims"), 0);
}

TEST_F(ClaimSaveTest, NoAtTheDuplicateCheckKeepsTheNewPatientButStoresNoClaim)
{
    // Claim 9 belongs to patient 1, who is not stored yet. The patients table is empty, so the
    // patient typed below is given number 1, and the line then matches this claim's item by
    // patient, code and date.
    exec("Insert Into claims (ClaimID, AcctNum, PatientID, DoctorID, PayProg) Values (9, '00000009', 1, 'AB', 'Direct')");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate) Values (9, 1, '77', '250', #2026/12/1#)");
    frmClaim& f = typed();
    f.txtHealthNum->SetText(QStringLiteral("5550001112"));
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.cmdSave_Click());
    EXPECT_EQ(dialogs->last().title, "Duplicate items");
    // The patient was inserted before the duplicate check ran and is not taken back when the claim
    // is given up. That is why the retry below has to find that patient instead of adding a second
    // one.
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(count("claims"), 1);
    EXPECT_EQ(f.txtPatientID->Text(), "1") << "the new patient's number stays on the screen";

    // Saved again: the patient just inserted is offered by its health number, not inserted twice.
    dialogs->answer(vbYes).answer(vbYes);
    EXPECT_TRUE(f.cmdSave_Click());
    // Last but one, because two questions came up: the first Yes takes the stored patient, and the
    // second accepts the duplicate line.
    EXPECT_EQ(dialogs->asked().at(dialogs->asked().size() - 2).title, "Duplicate Health Number");
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(count("claims"), 2);
}

TEST_F(ClaimSaveTest, DuplicateHealthNumberOffersTheStoredPatient)
{
    // Name, version code, birth date, province and referring doctor all differ from what typed()
    // and the test put on the page, so each value in the claim shows which side it came from.
    addPatient(40, "Joanne", "Dunne",
               "HealthNum='5550001112';VersionCode='ZZ';DOB=#1960/2/3#;Sex='F';Province='QC';RefDoc='111111'");
    frmClaim& f = typed();
    f.txtHealthNum->SetText(QStringLiteral("5550001112"));
    // The box holds a number followed by a name; the claim is expected to store the number part,
    // 222222, and not the stored patient's 111111.
    f.txtRefDoc->SetText(QStringLiteral("222222 - Dr Typed"));

    dialogs->answer(vbNo);
    EXPECT_FALSE(f.cmdSave_Click());
    const AskedDialog asked = dialogs->last();
    EXPECT_EQ(asked.title, "Duplicate Health Number");
    EXPECT_EQ(asked.flags, vbYesNo | vbQuestion);
    EXPECT_EQ(asked.text, "There is already a patient with health card number 5550001112.\r\n"
                          "(ID: 40 Name: Joanne Dunne)\r\n\r\n"
                          "Click Yes to save the claim for this patient,\r\n"
                          "or click No if you made a mistake and want to correct it.");
    EXPECT_EQ(f.txtFName->Text(), "Jo") << "No leaves the screen as typed";
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(count("claims"), 0);

    // The same page is saved again with the other answer. Yes replaces the typed identity with the
    // stored one before the claim row is built, so Jo Dunn of ON is written as Joanne of QC, with
    // version code ZZ and her birth date.
    dialogs->answer(vbYes);
    // The stored province asks for no health number rule on a Direct claim.
    EXPECT_TRUE(f.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(claimCell("PatientID"), "40");
    EXPECT_EQ(claimCell("FName"), "Joanne");
    EXPECT_EQ(claimCell("VersionCode"), "ZZ");
    EXPECT_EQ(claimCell("Province"), "QC");
    EXPECT_EQ(claimCell("DOB"), "1960-02-03");
    EXPECT_EQ(claimCell("RefDoc"), "222222") << "a referring doctor typed on the screen stays";
}

// Follows a number typed in the patient box through three cases: already used, free, and not a
// number. The cases build on each other's rows: patients 5, 6 and 300 exist by the time the last
// one runs.
TEST_F(ClaimSaveTest, TypedPatientNumbers)
{
    addPatient(5, "Old", "Timer");
    frmClaim& f = typed();
    // With bPatientShown not set, a number in the box means the number wanted for a new patient,
    // so 5 collides with the stored one. The number offered follows the stored 5: it is 6,
    // although 1 to 4 are free.
    f.txtPatientID->SetText(QStringLiteral("5"));
    dialogs->answer(vbNo);
    EXPECT_FALSE(f.cmdSave_Click());
    EXPECT_EQ(dialogs->last().title, "New Patient ID");
    EXPECT_EQ(dialogs->last().text, "The Patient ID you entered (5) is already used.\r\n\r\n"
                                    "Click Yes to use the next available ID (6)\r\n"
                                    "or click No to enter the ID of your choice.");
    EXPECT_EQ(f.txtPatientID->Text(), "5");
    EXPECT_EQ(count("patients"), 1);

    // The box still holds 5 from the refused save; this time Yes takes the offered number, and the
    // typed patient is stored as 6 beside patient 5.
    dialogs->answer(vbYes);
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_EQ(claimCell("PatientID"), "6");
    EXPECT_EQ(CellOf("Select LName From patients Where PatientID=6"), "Dunn");

    // A free number is used as typed.
    frmClaim& g = typed();
    g.txtPatientID->SetText(QStringLiteral("300"));
    EXPECT_TRUE(g.cmdSave_Click());
    EXPECT_EQ(CellOf("Select FName From patients Where PatientID=300"), "Jo");

    // Not a number: nothing runs, one report, the save stops with the screen kept.
    frmClaim& h = typed();
    h.txtPatientID->SetText(QStringLiteral("3 Or 1=1"));
    // Patient 300 is given the same health number in the next statement, so a look-up by it would
    // raise a second dialog. The single dialog counted below shows that the save stopped before
    // that look-up.
    h.txtHealthNum->SetText(QStringLiteral("5550001112"));
    exec("Update patients Set HealthNum='5550001112' Where PatientID=300");
    // The earlier cases left rows in both tables, so the check compares with the counts taken here
    // and not with zero.
    const long patients = count("patients"), claims = count("claims");
    dialogs->answer(vbYes);  // the header check's "Invalid Patient ID.", saved anyway
    EXPECT_FALSE(h.cmdSave_Click());
    ASSERT_EQ(dialogs->asked().size(), 1u) << "no statement ran, not even the health number look-up";
    EXPECT_TRUE(dialogs->last().text.contains("Invalid Patient ID."));
    // Yes at the header check gets the save past the warning, but the patient step refuses the
    // text on its own and reports it. The number is never put into a statement, whatever was
    // answered.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "Add Patient Failed\r\n");
    errors.clear();
    EXPECT_EQ(count("patients"), patients);
    EXPECT_EQ(count("claims"), claims);
    EXPECT_EQ(h.txtPatientID->Text(), "3 Or 1=1");
}

TEST_F(ClaimSaveTest, ANumberTakenBetweenTheCheckAndTheInsert)
{
    {
        // Another workstation stores two patients while this one waits for the lock.
        OtherWorkstationWrites other(gMainDb->Name(),
                                     {QStringLiteral("Insert Into patients (PatientID, LName) Values (1, 'One')"),
                                      QStringLiteral("Insert Into patients (PatientID, LName) Values (2, 'Two')")});
        frmClaim& f = typed();
        EXPECT_TRUE(f.cmdSave_Click());
        // Asked while the helper still exists. It shows that the two foreign rows really went in,
        // without which the number 3 expected below would not come about.
        EXPECT_TRUE(other.done());
    }
    EXPECT_TRUE(dialogs->asked().empty()) << "an allocated number silently takes the next free one";
    // The table was empty, so the number first in line was 1; with 1 and 2 taken during the wait,
    // the patient is stored as 3.
    EXPECT_EQ(claimCell("PatientID"), "3");
    EXPECT_EQ(CellOf("Select FName From patients Where PatientID=3"), "Jo");

    // A typed number stored by another workstation just before the insert gets the question again.
    auto takeOnce = [](bool& done) {
        // std::exchange returns the old value and sets the flag, so the first call inserts a
        // patient under the settled number and later calls do nothing. Without that, the number
        // picked after the question would be taken as well. The flag is captured by reference and
        // has to outlive the callback.
        return [&done](qint64 id) {
            if (!std::exchange(done, true))
                addPatient(long(id), "Other", "Station");
        };
    };
    // Removes the claim of the first half, as claimCell reads the first row it finds.
    exec("Delete From claims");
    bool done = false;
    frmClaim& g = typed();
    g.onPatientIdSettled = takeOnce(done);
    g.txtPatientID->SetText(QStringLiteral("300"));
    // 300 was free when it was checked and is taken just before the insert. Yes then accepts the
    // next number, 301.
    dialogs->answer(vbYes);
    EXPECT_TRUE(g.cmdSave_Click());
    EXPECT_EQ(dialogs->last().title, "New Patient ID");
    EXPECT_EQ(claimCell("PatientID"), "301");
    // The callback refers to the local flag, so it is removed before the flag goes out of scope.
    g.onPatientIdSettled = nullptr;
}

TEST_F(ClaimSaveTest, ANewPatientIsWrittenToTheSyncLogAfterItsInsert)
{
    // Turns the change log on; SetUp and TearDown clear it, so other tests write none.
    gTrackChanges = QStringLiteral("1");
    frmClaim& f = typed();
    f.txtLName->SetText(QStringLiteral("O'Dunn"));
    f.txtDOB->SetText(QStringLiteral("1970/5/6"));
    EXPECT_TRUE(f.cmdSave_Click());
    // The whole file is compared, so the patient's insert is the one statement logged and the
    // claim adds nothing. Columns left empty on the page are not listed, the quote in the name is
    // doubled, and the date 1970/5/6 is padded to 1970/05/06.
    EXPECT_EQ(syncLog(), "Insert Into patients (PatientID,FName,LName,DOB,Province,Country) Values "
                         "(1,'Jo','O''Dunn',#1970/05/06#,'ON','Canada');\r\n");
    EXPECT_EQ(CellOf("Select LName From patients"), "O'Dunn");
}

TEST_F(ClaimSaveTest, AFailedWriteKeepsTheScreenAndThePatient)
{
    // Refuses the third item and lets the first two in, so the save fails with the claim row and
    // two items already written. A temporary trigger belongs to this database connection alone and
    // does not become part of the file.
    ASSERT_EQ(sqlite3_exec(gMainDb->impl()->db,
                           "CREATE TEMP TRIGGER fail_third BEFORE INSERT ON items WHEN NEW.ItemID=3 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    frmClaim& f = typed();
    f.txtHealthNum->SetText(QStringLiteral("5550001112"));
    setLine(f, 1, QStringLiteral("77"));
    setLine(f, 2, QStringLiteral("78"));
    EXPECT_FALSE(f.cmdSave_Click());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().flags, vbExclamation);
    EXPECT_TRUE(dialogs->last().text.startsWith("Add Item Failed\r\n")) << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().text.contains("Insert Into items (ClaimID,ItemID,ServiceCode"));
    // The claim and its first two items are undone together with the refused third. The patient
    // was stored in an earlier step of its own and remains.
    EXPECT_EQ(count("claims"), 0);
    EXPECT_EQ(count("items"), 0);
    EXPECT_EQ(count("patients"), 1) << "the patient stays registered";
    EXPECT_EQ(f.txtPatientID->Text(), "1");
    // The account number had been worked out for the insert, but it reaches the box only with a
    // stored claim; left there, it would name a claim that does not exist.
    EXPECT_TRUE(f.txtAcctNum->Text().isEmpty());
    EXPECT_EQ(f.txtServiceCode[2].Text(), "78");
    EXPECT_FALSE(f.lblClaimStatus.text().startsWith("Last Saved"));

    // An edit whose re-insert fails keeps the stored claim.
    ASSERT_EQ(sqlite3_exec(gMainDb->impl()->db, "DROP TRIGGER fail_third", nullptr, nullptr, nullptr), SQLITE_OK);
    // An empty code drops the third line, so the claim of this second try has items 1 and 2, which
    // the failed edit below must leave in place.
    f.txtServiceCode[2].SetText(QString());
    dialogs->clear();
    dialogs->answer(vbYes);  // the patient stored by the first try is offered by its health number
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_EQ(dialogs->last().title, "Duplicate Health Number");
    EXPECT_EQ(count("patients"), 1);
    ASSERT_EQ(count("claims"), 1);
    ASSERT_EQ(sqlite3_exec(gMainDb->impl()->db,
                           "CREATE TEMP TRIGGER fail_any BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'x'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Imitates a stored claim opened for editing: its claim, account and patient numbers are in
    // the boxes.
    frmClaim& g = typed();
    g.txtPatientID->SetText(QStringLiteral("1"));
    g.txtClaimID->SetText(QStringLiteral("1"));
    g.txtAcctNum->SetText(QStringLiteral("00000001"));
    g.txtFName->SetText(QStringLiteral("Changed"));
    // Marks the patient number as that of a patient shown from the files. Without the flag, 1
    // would be taken for a number typed for a new patient and would raise the question that it is
    // already used.
    g.bPatientShown = true;
    EXPECT_FALSE(g.cmdSave_Click());
    // Saving an edit rewrites the claim and inserts its items anew. When an insert is refused, the
    // old name and both old items must come back, while the page keeps the changed name for
    // another try.
    EXPECT_EQ(claimCell("FName"), "Jo");
    EXPECT_EQ(itemIds(), (QStringList{"1", "2"}));
    EXPECT_EQ(g.txtFName->Text(), "Changed");
    EXPECT_EQ(g.txtAcctNum->Text(), "00000001");
}

TEST_F(ClaimSaveTest, PaidClaimsAndPlacersThroughTheBoxes)
{
    // The highest stored identifier sets the start: after LAB0007 the lines get 8, 9 and 10. The
    // prefix option is typed in small letters and comes out in capitals, and the new numbers have
    // no leading zeros.
    exec("Insert Into items (ClaimID, ItemID, PlacerID) Values (900, 1, 'LAB0007')");
    setOption(QStringLiteral("EnablePlacer"), QStringLiteral("1"));
    setOption(QStringLiteral("PrefixPlacer"), QStringLiteral("lab"));
    frmClaim& f = typed();
    setLine(f, 1, QStringLiteral("78"));
    setLine(f, 2, QStringLiteral("77"));
    // A thousands comma in the box must not cut the number short: the amount is stored as 1234.5.
    f.txtFee[1].SetText(QStringLiteral("1,234.50"));
    // Saving as paid sets each item's Status to 3 and its FeePaid to the fee submitted on that
    // line.
    f.chkSaveAsPaid.setChecked(true);
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_EQ(column("Select PlacerID From items Where ClaimID=1 Order By ItemID"),
              (QStringList{"LAB8", "LAB9", "LAB10"}));
    EXPECT_EQ(column("Select Status From items Where ClaimID=1 Order By ItemID"), (QStringList{"3", "3", "3"}));
    EXPECT_EQ(column("Select FeePaid From items Where ClaimID=1 Order By ItemID"),
              (QStringList{"10", "1234.5", "10"}));
    EXPECT_EQ(f.txtPlacer->Text(), "LAB10") << "the box shows the last identifier";

    // The placer box itself on every line.
    setOption(QStringLiteral("AccToPlacer"), QStringLiteral("1"));
    frmClaim& g = typed();
    setLine(g, 1, QStringLiteral("78"));
    // With AccToPlacer on, the text of the box goes unchanged to both lines, in place of numbers
    // counted up from the prefix.
    g.txtPlacer->SetText(QStringLiteral("REQ-5"));
    EXPECT_TRUE(g.cmdSave_Click());
    EXPECT_EQ(column("Select PlacerID From items Where ClaimID=2 Order By ItemID"), (QStringList{"REQ-5", "REQ-5"}));
    // The paid box was ticked for the first claim and not for this one, whose items start at
    // Status 0.
    EXPECT_EQ(column("Select Status From items Where ClaimID=2"), (QStringList{"0", "0"}));
}

TEST_F(ClaimSaveTest, EachLineOfAnEditKeepsWhatItsStoredItemHeldWhereverTheLineMoved)
{
    setOption(QStringLiteral("EnablePlacer"), QStringLiteral("1"));
    setOption(QStringLiteral("PrefixPlacer"), QStringLiteral("lab"));
    addPatient(12, "Jo", "Dunn");
    exec("Insert Into claims (ClaimID, AcctNum, PatientID, DoctorID, PayProg, BatchID, Province, FName, LName) "
         "Values (4, '00000004', 12, 'AB', 'Direct', ' Direct     ', 'ON', 'Jo', 'Dunn')");
    // Stores one item of claim 4 as it stands after billing and payment. Order number and facility
    // are made from the item's number, N2 and F2 for item 2, so that a mix-up between lines shows
    // in the result. The label goes to Description1, and a null QVariant leaves that column empty.
    const auto item = [](int id, const char* code, int fee, const char* placer, const char* order, const QVariant& label,
                         const char* paid) {
        gMainDb->Execute(
            QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, "
                           "PlacerID, OrderID, OrderNum, Orderstatus, facility, Description1, Description2, FeeBilled, "
                           "Status, FeePaid, Errors, ErrorList) Values (4, ?, ?, '250', 1, ?, ?, ?, ?, ?, 'CM', ?, ?, ?, "
                           "?, 2, ?, '55', '55,EH1')"),
            {id, QString::fromLatin1(code), fee, QDate(2026, 12, 1), QString::fromLatin1(placer),
             QString::fromLatin1(order), QStringLiteral("N") + QString::number(id),
             QStringLiteral("F") + QString::number(id), label, QStringLiteral("Test ") + QString::number(id), fee,
             QString::fromLatin1(paid)},
            dao::dbFailOnError);
    };
    item(1, "77", 10, "LAB0001", "ORD-1", QStringLiteral("waiting"), "10");
    item(2, "78", 20, "LAB0002", "ORD-2", QStringLiteral("waiting"), "20");
    item(3, "77", 10, "LAB0003", "ORD-3", QVariant(), "10");

    frmClaim& f = openClaim();
    // Loading through the window is what ties each line on the page to its stored item; boxes
    // filled by setLine alone have no such tie.
    f.LookupByClaimID(QStringLiteral("4"), QString());
    ASSERT_EQ(f.txtClaimID->Text(), "4");
    // The first line deleted, a line typed between the two left, the last one's fee changed.
    f.iCurrentLine = 0;
    f.DeleteLine();
    f.iCurrentLine = 1;
    f.InsertLine();
    setLine(f, 1, QStringLiteral("78"));
    // The stored fee was 10. The change is what empties FeeBilled for this line, while the
    // untouched line keeps its 20.
    f.txtFee[2].SetText(QStringLiteral("15.00"));
    dialogs->clear();
    ASSERT_TRUE(f.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();

    const QString columns = QStringLiteral("ServiceCode, FeeSubm, PlacerID, OrderID, OrderNum, Orderstatus, facility, "
                                           "Description1, Description2, FeeBilled, Status, FeePaid, Errors, ErrorList");
    // One text line for each item, with the values in the order of the column list above. The
    // status, payment and error columns are read too, because they must be reset although the
    // order columns are kept.
    const QString rows = RowsText(*gMainDb, QStringLiteral("Select ") + columns + QStringLiteral(" From items Order By ItemID"));
    EXPECT_EQ(rows,
              // The order's line, moved up: its order, placer, label, description and billed fee stay;
              // billed to the patient again, it waits to be paid.
              "78|20|LAB0002|ORD-2|N2|CM|F2|waiting|Test 2|20|0|<null>|<null>|<null>|\n"
              // Typed on the page: a placer of its own, nothing of any order.
              "78|10|LAB4|<null>|<null>|<null>|<null>|done|<null>|<null>|0|<null>|<null>|<null>|\n"
              // Its fee changed: what its file billed is no longer known.
              "77|15|LAB0003|ORD-3|N3|CM|F3|done|Test 3|<null>|0|<null>|<null>|<null>|\n")
        << rows.toStdString();
    // The highest placer in the table is LAB0003, so the typed line is given LAB4. The other two
    // lines keep theirs and use up no number.
    EXPECT_EQ(f.txtPlacer->Text(), "LAB4") << "the box shows the identifier given";
}

// The claim holds version code OL while the patient's own record has moved on to NW. The box is
// compared with the claim's code, not with the patient's, so merely saving an old claim again must
// not put the outdated code back on the patient.
TEST_F(ClaimSaveTest, VersionCodeOfAStoredPatientOnlyWhenTheBoxWasChanged)
{
    addPatient(12, "Jo", "Dunn", "VersionCode='NW'");
    exec("Insert Into claims (ClaimID, AcctNum, PatientID, DoctorID, PayProg, VersionCode) "
         "Values (3, '00000003', 12, 'AB', 'Direct', 'OL')");
    // A loaded old claim shows the code stored with it.
    auto loaded = [&](const QString& code) -> frmClaim& {
        frmClaim& f = typed();
        f.txtPatientID->SetText(QStringLiteral("12"));
        f.txtVerCode->SetText(code);
        f.txtClaimID->SetText(QStringLiteral("3"));
        f.txtAcctNum->SetText(QStringLiteral("00000003"));
        f.bPatientShown = true;
        return f;
    };
    // The box shows OL, the same as the claim, which counts as unchanged: the patient keeps NW.
    EXPECT_TRUE(loaded(QStringLiteral("OL")).cmdSave_Click());
    EXPECT_EQ(CellOf("Select VersionCode From patients Where PatientID=12"), "NW");
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(CellOf("Select AcctNum From claims"), "00000003");

    // CH differs from the code that the claim was stored with, so this time somebody typed it, and
    // it goes to the patient too.
    EXPECT_TRUE(loaded(QStringLiteral("CH")).cmdSave_Click());
    EXPECT_EQ(CellOf("Select VersionCode From patients Where PatientID=12"), "CH");

    // A new claim for a shown patient writes the box.
    frmClaim& f = typed();
    // No claim number is set here, so this is a new claim and there is no stored code to compare
    // with; the box is written to the patient as it stands.
    f.txtPatientID->SetText(QStringLiteral("12"));
    f.txtVerCode->SetText(QStringLiteral("XY"));
    f.bPatientShown = true;
    dialogs->answer(vbYes);  // the same line as the claim just saved
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_EQ(CellOf("Select VersionCode From patients Where PatientID=12"), "XY");
}

// An appointment is marked when exactly one fits the patient, the doctor and the date of the
// claim's first line. Two that fit leave it open which was billed, so neither is marked.
TEST_F(ClaimSaveTest, TheMatchingAppointmentIsMarkedBilled)
{
    addPatient(12, "Jo", "Dunn");
    struct Case {
        const char* name;
        std::vector<const char*> appointments;  // "doctor date", all of patient 12
        std::vector<int> billed;                // AppIDs marked 6
    };
    const std::vector<Case> cases = {
        {"one match", {"AB 2026/12/01", "AB 2026/12/02", "ZZ 2026/12/01"}, {1}},
        {"two matches mark none", {"AB 2026/12/01", "AB 2026/12/01"}, {}},
        {"a later line's date alone", {"AB 2026/12/05"}, {}},
    };
    exec("Insert Into doctors (DoctorID, FName, LName) Values ('ZZ', 'Zed', 'Zee')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three tables are emptied for each case. Appointment numbers start at 1 again, and no
        // claim of an earlier case brings up the duplicate items question.
        exec("Delete From appointments");
        exec("Delete From claims");
        exec("Delete From items");
        int id = 0;
        for (const char* a : c.appointments) {
            const QStringList parts = QString::fromLatin1(a).split(' ');
            // The part before the blank is the doctor and the part after it the date. AppID
            // follows the position in the list, so the 1 expected in the first case is its first
            // entry.
            exec(QStringLiteral("Insert Into appointments (AppID, PatientID, DoctorID, AppDate, Status) "
                                "Values (%1, 12, '%2', #%3#, 0)").arg(++id).arg(parts[0], parts[1]));
        }
        frmClaim& f = typed();
        f.txtPatientID->SetText(QStringLiteral("12"));
        f.bPatientShown = true;
        // The second line is dated 2026/12/05, the date of the appointment in the last case. That
        // one stays unmarked because the first line, dated 2026/12/01, decides.
        setLine(f, 1, QStringLiteral("78"), QStringLiteral("2026/12/05"));
        EXPECT_TRUE(f.cmdSave_Click());
        QStringList expected;
        for (int billed : c.billed)
            expected << QString::number(billed);
        EXPECT_EQ(column("Select AppID From appointments Where Status=6 Order By AppID"), expected);
    }

    // No service date on the first line marks none.
    exec("Delete From claims");
    // The appointment of the last case remains in the table: doctor AB, patient 12, 2026/12/05. It
    // is the row that the two direct calls below could mark.
    exec("Update appointments Set Status=0");
    frmClaim& f = typed();
    f.txtPatientID->SetText(QStringLiteral("12"));
    f.bPatientShown = true;
    f.txtServiceDate[0].SetText(QString());
    f.MarkAsBilled(QStringLiteral("12"), QStringLiteral("AB"), QString());
    // Doctor and date fit the remaining appointment, so the malformed patient number alone keeps
    // it from being marked; reading it as 12 would mark the row.
    f.MarkAsBilled(QStringLiteral("1 2"), QStringLiteral("AB"), QStringLiteral("2026/12/05"));
    EXPECT_EQ(column("Select Count(*) From appointments Where Status=6"), QStringList{"0"});
}

TEST_F(ClaimSaveTest, EnterOnAnEmptyCodeCellSavesAndASecondSaveDuringOneIsIgnored)
{
    frmClaim& f = typed();
    // Both start values are ones the checks below reject, so the test also fails if the callback
    // never runs.
    long nestedClaims = -1;
    bool nested = true;
    // Runs inside the first save, after it has read its claim numbers and before it has written
    // the claim. The nested save must return false at once, and the count taken then is still 0;
    // otherwise the two saves would go on with the same page.
    f.onClaimKeysRead = [&](qint64, qint64) {
        nested = f.cmdSave_Click();
        nestedClaims = count("claims");
    };
    short key = vbKeyReturn;
    f.txtServiceCode[1].SetText(QString());
    // Enter in a code cell left empty ends the entry of lines and starts the save, just as the
    // button does.
    f.txtServiceCode_KeyPress(1, key);
    f.onClaimKeysRead = nullptr;
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedClaims, 0);
    EXPECT_EQ(count("claims"), 1);
    EXPECT_EQ(count("items"), 1);
    // The mark that shuts out a second save is taken off at the end; left on, it would block the
    // next claim.
    EXPECT_FALSE(f.bSaving);
}

TEST_F(ClaimSaveTest, FromTheAppointmentBookThePageIsClearedAndCallerReset)
{
    frmClaim& f = typed();
    // Caller records where the claim was opened from. With this value the save ends differently:
    // the page is cleared with no Last Saved line, and the appointment book comes to the front.
    f.Caller = 3;
    EXPECT_TRUE(f.cmdSave_Click());
    EXPECT_EQ(f.Caller, 0);
    EXPECT_TRUE(f.txtFName->Text().isEmpty());
    EXPECT_FALSE(f.lblClaimStatus.text().startsWith("Last Saved"));
    // The account number is remembered on this path as well, although the status line does not
    // show it.
    EXPECT_EQ(f.sLastAcctNum, "00000001");
    // The book the claim came from is in front again.
    ASSERT_TRUE(IsLoaded<frmAppBook>());
    EXPECT_TRUE(FormInstance<frmAppBook>().isVisible());
}

// Adds a recording printer to the save tests, so that they can read which documents were printed
// and in what order. The printer is installed after the base SetUp and released before the base
// TearDown, and the shared recorder is let go first.
class ClaimSaveAndPrintTest : public ClaimSaveTest {
protected:
    void SetUp() override
    {
        ClaimSaveTest::SetUp();
        printer = std::make_unique<InstalledRecordingPrinter>(QStringLiteral("Office"));
        recorder = printer->recorder;
    }
    void TearDown() override
    {
        recorder.reset();
        printer.reset();
        ClaimSaveTest::TearDown();
    }
    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<InstalledRecordingPrinter> printer;
};

TEST_F(ClaimSaveAndPrintTest, OnlyAStoredClaimIsPrintedAndThenCleared)
{
    frmClaim& f = typed();
    // The missing doctor is caught by the print button before it starts the save.
    f.txtDoctor->SetText(QString());
    f.cmdPrintClaim_Click();
    EXPECT_EQ(dialogs->last().text, "A Doctor must be selected.");
    EXPECT_EQ(dialogs->last().flags, vbInformation);
    EXPECT_EQ(f.txtPayProg->Text(), "Direct") << "nothing of the save ran";
    EXPECT_TRUE(recorder->documents().empty());

    // A refused save prints nothing and keeps the screen.
    f.txtDoctor->SetText(QStringLiteral("AB"));
    // This refusal comes from the line check within the save, so the print button has already
    // asked for a print after saving. The request must be withdrawn, or it would still be standing
    // at the next save.
    f.txtServiceCode[0].SetText(QStringLiteral("99"));
    f.cmdPrintClaim_Click();
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_EQ(f.txtFName->Text(), "Jo");
    EXPECT_FALSE(f.bPrintAfterSave);
    EXPECT_EQ(count("claims"), 0);

    f.txtServiceCode[0].SetText(QStringLiteral("77"));
    // The sheet is drawn from the boxes, so a save started by this button leaves the page filled
    // until the sheet is printed, and it is cleared after that. Clearing first, as the plain save
    // does, would print an empty sheet.
    f.cmdPrintClaim_Click();
    EXPECT_EQ(count("claims"), 1);
    ASSERT_EQ(recorder->documents().size(), 1u);
    const QStringList texts = recorder->lastDocument().pages.at(0).texts();
    EXPECT_TRUE(texts.contains("Jo")) << "the sheet is printed from the page the save kept";
    EXPECT_TRUE(f.txtFName->Text().isEmpty()) << "and the page is emptied after it";
    EXPECT_FALSE(f.bPrintAfterSave);
}

TEST_F(ClaimSaveAndPrintTest, AClaimForManualReviewGetsItsNoteBeforeTheSheet)
{
    // The provider from SetUp has a name alone; the note's Tag needs the address fields as well,
    // in the order name, address, city, province, postal code and phone.
    exec(QStringLiteral("Update doctors Set FName='Ada', LName='Stone', Address='1 Main St', City='Ottawa', "
                        "Province='ON', PostalCode='K1A 0B1', Phone='613-555-0100' Where DoctorID='AB'"));
    frmClaim& f = typed();
    f.txtReview->SetText(QStringLiteral("Yes"));
    QString shownTag;
    // Takes the place of the user at the modal note: it is called with the form when that is
    // shown, keeps the Tag, types the text and clicks print. It is removed after the click because
    // it refers to a local variable.
    SetModalFormRunner([&](Form& form) {
        auto& note = dynamic_cast<frmPatientNotes&>(form);
        shownTag = note.Tag;
        note.Text1.setPlainText(QStringLiteral("Please review.\nSecond line."));
        note.Command1_Click();
    });
    f.cmdPrintClaim_Click();
    SetModalFormRunner(nullptr);
    EXPECT_EQ(shownTag, "Ada~Stone~1 Main St~Ottawa~ON~K1A 0B1~613-555-0100");
    ASSERT_EQ(recorder->documents().size(), 2u) << "the note, then the claim sheet";
    EXPECT_EQ(recorder->documents().front().title, QStringLiteral("Manual Review Note"))
        << "what a PDF file of it is named by";
    const QStringList note = recorder->documents().front().pages.at(0).texts();
    const QStringList expected = {QStringLiteral("Ada Stone"), QStringLiteral("1 Main St"),
                                  QStringLiteral("Ottawa ON, K1A 0B1"), QStringLiteral("613-555-0100"),
                                  QStringLiteral("Patient: Jo Dunn"), QStringLiteral("Please review."),
                                  QStringLiteral("Second line."),
                                  QStringLiteral("See attached claim printout.")};
    for (const QString& line : expected)
        EXPECT_TRUE(note.contains(line)) << line.toStdString();
    // The last digit of the account number is left open. The zeros before it are enough to show
    // that the number was given out before the note was printed, as the box was empty when the
    // claim was typed.
    EXPECT_TRUE(std::any_of(note.begin(), note.end(), [](const QString& t) {
        return t.startsWith(QString(29, QLatin1Char(' ')) + QStringLiteral("Manual Review Notes - PatientID: ")) &&
               t.contains(QLatin1String("(Acct #: 0000000"));
    })) << "the heading names the stored account";
    EXPECT_TRUE(recorder->documents().back().pages.at(0).texts().contains("Jo"));
}

TEST_F(ClaimSaveAndPrintTest, AReviewNoteWhoseProviderCannotBeReadIsReportedAndNotShown)
{
    frmClaim& f = typed();
    f.txtReview->SetText(QStringLiteral("Yes"));
    bool shown = false;
    // Does nothing but note that a form was shown. Either case must end before that point.
    SetModalFormRunner([&shown](Form&) { shown = true; });
    struct Case {
        const char* name;
        const char* doctor;
        const char* statement;  // run first, or nullptr
    } const cases[] = {
        {"no provider row", "ZZ", nullptr},
        {"the providers cannot be read", "AB", "Drop Table doctors"},
    };
    // The order matters: the second case drops the doctors table, which is not restored for a case
    // after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.statement)
            exec(QString::fromLatin1(c.statement));
        f.txtDoctor->SetText(QString::fromLatin1(c.doctor));
        // Called directly, without a save, so each pass tests the reading of the provider alone.
        // It returns false and files one report, and the next pass needs the list emptied to count
        // its own.
        EXPECT_FALSE(f.ShowManualReviewNote());
        EXPECT_FALSE(shown) << "no note with empty fields";
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].details, "Print Claim");
        errors.reports.clear();
        EXPECT_EQ(f.txtFName->Text(), "Jo") << "the page stays";
    }
    SetModalFormRunner(nullptr);
    EXPECT_TRUE(recorder->documents().empty());
}

TEST_F(ClaimSaveAndPrintTest, ACancelledReviewNotePrintsOnlyTheSheet)
{
    frmClaim& f = typed();
    f.txtReview->SetText(QStringLiteral("Yes"));
    // Command2 closes the note without printing. That ends the note and not the claim, which is
    // stored already and still gets its sheet.
    SetModalFormRunner([](Form& form) { dynamic_cast<frmPatientNotes&>(form).Command2_Click(); });
    f.cmdPrintClaim_Click();
    SetModalFormRunner(nullptr);
    EXPECT_EQ(recorder->documents().size(), 1u);
    EXPECT_EQ(count("claims"), 1);
}

TEST_F(ClaimSaveAndPrintTest, APrinterFailureInTheReviewNoteIsQuotedWithItsStepAndTheSheetStillPrints)
{
    exec(QStringLiteral("Update doctors Set Address='1 Main St', Phone='613-555-0100' Where DoctorID='AB'"));
    // The recorder sits behind a printer that fails on the note's heading text. Whatever is
    // printed before the heading still reaches the recorder, and the claim sheet does not contain
    // that text, so it goes through.
    const auto inner = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office"));
    ScopedInstalledPrinters failing(std::vector<InstalledPrinter>{InstalledPrinter(
        QStringLiteral("Office"), std::make_shared<TextFailingPrinterDC>(inner, QStringLiteral("Manual Review Notes")))});
    PrinterSetupDC.reset();
    frmClaim& f = typed();
    f.txtReview->SetText(QStringLiteral("Yes"));
    SetModalFormRunner([](Form& form) {
        auto& note = dynamic_cast<frmPatientNotes&>(form);
        note.Text1.setPlainText(QStringLiteral("Please review."));
        note.Command1_Click();
    });
    f.cmdPrintClaim_Click();
    SetModalFormRunner(nullptr);
    // Searched for by its opening words, so the check does not depend on which other dialogs came
    // before or after it.
    const auto box = std::find_if(dialogs->asked().begin(), dialogs->asked().end(), [](const AskedDialog& d) {
        return d.text.startsWith(QLatin1String("There was an error."));
    });
    ASSERT_NE(box, dialogs->asked().end());
    // The number in brackets is the print step that failed. The steps are counted from 2 and the
    // heading is the sixth of them, which makes 7.
    EXPECT_EQ(box->text, "There was an error. Please contact technical support.\r\n\r\nPlease Quote: PatReview [7]");
    EXPECT_EQ(box->flags, vbCritical);
    ASSERT_EQ(inner->documents().size(), 2u);
    // The first document is the note: it was started and then aborted, never ended. The sheet is a
    // document of its own, so it is not touched by that.
    EXPECT_TRUE(inner->documents().front().aborted) << "no page of the note reaches paper";
    EXPECT_FALSE(inner->documents().front().ended);
    EXPECT_TRUE(inner->documents().back().ended);
    EXPECT_TRUE(inner->documents().back().pages.at(0).texts().contains("Jo")) << "the claim sheet follows";
    EXPECT_FALSE(IsLoaded<frmPatientNotes>());
}

TEST_F(ClaimSaveAndPrintTest, AClaimWhoseSheetFailedIsSavedAgainAsItselfNotAsANewOne)
{
    const auto inner = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Office"));
    // This time the failing text is one on the claim sheet, so the claim is stored before its
    // printing breaks off.
    ScopedInstalledPrinters failing(std::vector<InstalledPrinter>{InstalledPrinter(
        QStringLiteral("Office"), std::make_shared<TextFailingPrinterDC>(inner, QStringLiteral("Health Card Number")))});
    PrinterSetupDC.reset();
    // A new patient found again at the second save by its typed number, or by its health number.
    for (const char* health : {"", "1234567890"}) {
        SCOPED_TRACE(*health ? "with a health number" : "without one");
        // Each pass starts with empty tables; a patient left from the pass before would bring up
        // questions that this test expects not to see.
        exec("Delete From items");
        exec("Delete From claims");
        exec("Delete From patients");
        frmClaim& f = typed();
        f.txtHealthNum->SetText(QString::fromLatin1(health));
        f.cmdPrintClaim_Click();
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].details, "Print Claim");
        errors.clear();
        ASSERT_EQ(count("claims"), 1);
        const QString claimId = CellOf("Select ClaimID From claims");
        EXPECT_EQ(f.txtFName->Text(), "Jo") << "the page stays for the office";
        // The failed print skips the clearing of the page, so the boxes have to take on the
        // numbers of the stored claim. If they stayed empty, the next save would add a second
        // claim.
        EXPECT_EQ(f.txtClaimID->Text(), claimId) << "and shows the claim stored";
        EXPECT_EQ(f.txtAcctNum->Text(), CellOf("Select AcctNum From claims"));
        // The save itself fills this record, which otherwise comes from loading a claim.
        ASSERT_TRUE(f.claimAsLoaded) << "a second save is held against what this one wrote";
        EXPECT_EQ(QString::number(f.claimAsLoaded->claimId), claimId);

        // Corrected and saved again: the claim stored is changed, nothing is added.
        f.txtFee[0].SetText(QStringLiteral("12.00"));
        dialogs->clear();
        // No dialog may appear: the page now stands for a stored claim and patient, so neither its
        // patient number, its health number nor its line counts as a duplicate of itself. The
        // plain save does not print, so the failing printer plays no part.
        EXPECT_TRUE(f.cmdSave_Click());
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(count("claims"), 1);
        EXPECT_EQ(count("patients"), 1);
        EXPECT_EQ(CellOf("Select ClaimID From claims"), claimId);
        // One value and not two: the item was replaced by the one with the corrected fee.
        EXPECT_EQ(column("Select FeeSubm From items"), QStringList{"12"});
        EXPECT_TRUE(f.lblClaimStatus.text().endsWith("Account: [" + CellOf("Select AcctNum From claims") + "]"));
        EXPECT_TRUE(f.txtClaimID->Text().isEmpty()) << "the page is emptied for the next claim";
    }
}

TEST_F(ClaimSaveTest, TwoClashesInARowAreReportedOnceAndWriteNothing)
{
    frmClaim& f = typed();
    // Takes the claim number just read and the one after it. On an empty table these are 1 and 2,
    // so the first insert and the retry both clash, and the report quotes the statement of the
    // retry, with claim 2.
    f.onClaimKeysRead = [](qint64 claimId, qint64) {
        exec(QStringLiteral("Insert Into claims (ClaimID) Values (%1)").arg(claimId));
        exec(QStringLiteral("Insert Into claims (ClaimID) Values (%1)").arg(claimId + 1));
    };
    EXPECT_FALSE(f.cmdSave_Click());
    f.onClaimKeysRead = nullptr;
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.startsWith("Add Claim Failed\r\nInsert Into claims (ClaimID,AcctNum,"
                                                 "BatchID,DoctorID,FName,LName,Province,SLI,PatientID,PayProg,"
                                                 "ManualReview,DateCreated,ACFlag) Values (2,'00000002',"))
        << errors.last().details.toStdString();
    errors.clear();
    // The rows put in by the callback are gone as well, undone together with the save's own
    // writes. The patient, stored before the claim step, remains.
    EXPECT_EQ(count("claims"), 0);
    EXPECT_EQ(count("items"), 0);
    EXPECT_EQ(count("patients"), 1);
    EXPECT_TRUE(f.txtAcctNum->Text().isEmpty());
    EXPECT_EQ(f.txtFName->Text(), "Jo");
}
