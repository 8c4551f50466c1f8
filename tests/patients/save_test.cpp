/*
 * Exercises saving a patient, from the form's OK button or the picker's New Patient row, down to
 * the rows that reach the database. Each form test fills the boxes or displays a stored patient,
 * queues answers in the scripted dialogs, clicks, and then compares the database, the form's state
 * and the collected error reports. Answers must be queued before the click, because the question
 * is asked inside it. Contention is produced with a second connection to the same database file.
 * Options, change tracking and the main database are globals shared with the code under test, so
 * the order of setup and cleanup matters.
 */
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/WriteTransaction.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "patients/PatientSave.h"
#include "patients/frmPatientList.h"
#include "core/modFiles.h"
#include "tests/patients/PatientsFixture.h"
#include "shell/frmCMain.h"
#include "tests/support/LockWaits.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace {

using Box = frmPatients::Box;

// The helpers read the database and the log file directly, so a check never depends on what the
// form says it stored.
class SaveTest : public PatientsTest {
protected:
    // These globals outlive a test. Change tracking left on by one test would make the saves of
    // later tests append to the log.
    void TearDown() override
    {
        gTrackChanges.clear();
        gNextIDUnder = 0;
        PatientsTest::TearDown();
    }
    // The columns of a patients row that hold a value.
    static QStringList filledColumns(long id)
    {
        QStringList names;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                         QVariantList{qlonglong(id)}, dao::dbOpenSnapshot);
        EXPECT_FALSE(rs->EOF_());
        // EXPECT_FALSE does not stop the function, so the loop tests for the end again. A missing
        // row gives a failed check and an empty list instead of a read past the end.
        for (int i = 0; !rs->EOF_() && i < rs->FieldCount(); ++i)
            if (!rs->Fields(i).isNull())
                names << rs->FieldInfo(i).Name;
        return names;
    }
    // With no matching row the list is empty and value(0) gives an empty string. A comparison with
    // non-empty text therefore also proves that the row exists.
    static QString value(const QString& sql) { return column(sql).value(0); }
    // A log that does not exist reads as no lines, which is how a test sees that nothing was
    // logged. Skipping empty parts drops the piece after the final line end.
    static QStringList logLines()
    {
        QFile file(GetAppPath() + QStringLiteral("Sync-Send/LOG.TXT"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // A second workstation on the same file.
    static std::shared_ptr<dao::Database> otherWorkstation() { return dao::Database::Open(gMainDb->Name()); }
};

// --- another workstation writing -----------------------------------------------------------------

// Another workstation holds the write lock (a long import holds it for
// seconds): the save waits as long as the open of a busy file would, with
// the hourglass and the status line saying why, and fails only after that,
// writing nothing.
TEST_F(SaveTest, ASaveWaitsForAnotherWorkstationsWriteAndSaysWhyOnTheStatusLine)
{
    frmCMain& main = load();
    WaitForOtherWorkstations(*gMainDb);
    // Taken before any lock is held, this is the text that must stay during a short wait and come
    // back after a long one.
    const QString resting = main.lblStatus->text();
    struct Case {
        int heldMs;  // of waiting; -1: longer than anybody waits
        bool saved;
    };
    // The cases lie on both sides of the 250 ms after which the wait becomes visible, and run up
    // to just below the limit. The last case never releases the lock and so has to run into that
    // limit.
    for (const Case c : {Case{100, true}, Case{3500, true}, Case{11000, true}, Case{29500, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.heldMs);
        // The patient count checked below is 0 or 1, so every round has to start with an empty
        // table.
        exec("Delete From patients");
        errors.clear();
        auto other = otherWorkstation();
        // The rival takes its transaction and writes before the form saves, so the save is certain
        // to meet the lock. Its doctors row is rolled back in every case and leaves nothing for
        // the next round.
        dao::BeginTransImmediate(*other);
        other->Execute(QStringLiteral("Insert Into doctors (DoctorID, LName) Values ('IMP', 'Import')"), dao::dbFailOnError);
        bool held = true, shownEarly = false;
        QString said;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        std::unique_ptr<ScriptedLockWaits> waits;
        // The pointer is declared first and filled afterwards because the callback reads waitedMs
        // through it. Time is counted by the script, so the 29500 ms case does not depend on a
        // real clock.
        waits = std::make_unique<ScriptedLockWaits>([&](int) {
            // Up to 250 ms, neither the status text nor the cursor may change. The |= keeps a
            // single early change from being overwritten by later calls.
            if (waits->waitedMs < 250) {
                shownEarly |= main.lblStatus->text() != resting || QGuiApplication::overrideCursor();
            } else if (said.isEmpty()) {
                // Only the first text seen after the threshold is kept, together with the cursor
                // shape at that moment. The cursor is checked for null since there may be no
                // override.
                said = main.lblStatus->text();
                if (const QCursor* shown = QGuiApplication::overrideCursor())
                    cursor = shown->shape();
            }
            // The release happens inside the wait itself, as it would when another workstation
            // finishes. Clearing held makes sure the rollback runs once, although the callback can
            // be called again.
            if (held && c.heldMs >= 0 && waits->waitedMs >= c.heldMs) {
                other->Rollback();
                held = false;
            }
        });
        frmPatients& f = typeNew({{Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}});
        f.cmdOK_Click();
        // The total is copied before the reset destroys the object that holds it.
        const int waited = waits->waitedMs;
        waits.reset();
        // In the case of -1 nobody has released the lock yet, so the transaction is ended here
        // before its connection is closed.
        if (held)
            other->Rollback();
        other->Close();
        EXPECT_FALSE(shownEarly) << "a short wait passes unseen";
        // Only the 100 ms case comes here: it ends before the threshold, so no text was ever
        // recorded.
        if (c.heldMs >= 0 && c.heldMs < 250) {
            EXPECT_TRUE(said.isEmpty());
        } else {
            EXPECT_EQ(said, kOtherWorkstationWriting);
            EXPECT_EQ(cursor, Qt::WaitCursor);
        }
        EXPECT_EQ(f.bLastSaveOk, c.saved);
        EXPECT_EQ(count("patients"), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_TRUE(errors.reports.empty()) << errors.messages().join('\n').toStdString();
            // A save that succeeded sooner than the lock was released would mean that it had not
            // waited for the lock at all.
            EXPECT_GE(waited, c.heldMs);
        } else {
            // The failing save must use up the whole limit, the same kBusyOpenSeconds that applies
            // to opening a busy file, and must then report exactly one error.
            EXPECT_EQ(waited, kBusyOpenSeconds * 1000);
            ASSERT_EQ(errors.reports.size(), 1u);
            EXPECT_TRUE(errors.last().message.contains(QLatin1String("currently locked"))) << errors.last().message.toStdString();
            EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Ng");  // the page is kept
        }
        // Once events run again, the wait is over.
        QCoreApplication::processEvents();
        // The status text and cursor are checked after events have run, because that is when they
        // are put back, not at the return of the click.
        EXPECT_EQ(main.lblStatus->text(), resting);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // The last case leaves its expected report behind.
    errors.clear();
}

// --- inserting ---------------------------------------------------------------------------------------

TEST_F(SaveTest, NewPatientWithOnlyNamesWritesThoseAndFlag)
{
    // With 7 as the highest number in use, the new patient is given 8.
    addPatient(7, "Ann", "Lee");
    frmPatients& f = typeNew({{Box::boxFName, "John"}, {Box::boxLName, "<Smith"}});
    f.cmdOK_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(f.bLastSaveOk);
    // Boxes left empty stay Null in the row and are not stored as empty strings. Flag is the
    // exception: it is written even though nobody ticked it.
    EXPECT_EQ(filledColumns(8), (QStringList{"PatientID", "FName", "LName", "Flag"}));
    EXPECT_EQ(value("Select LName From patients Where PatientID=8"), "<Smith");  // stored as typed
    EXPECT_EQ(f.lLastPatID, 8);
    EXPECT_EQ(f.lblPatID->text(), "Patient saved with following ID: 8");
    EXPECT_TRUE(f.cmdBack.isEnabled());
    EXPECT_FALSE(f.Editing);
    // After a successful insert the page is emptied and the button returns to looking up, ready
    // for the next patient. The number just given survives in lLastPatID and the label.
    EXPECT_TRUE(f.txtFields[Box::boxLName].Text().isEmpty());
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kLookUpCaption);
}

// A typed number always raises one question, but the answers mean different things. For a free
// number, Yes uses it and No allocates the next one, 8 after patient 7. For a number in use, No
// also allocates 8, while Yes saves nothing and returns to the page.
TEST_F(SaveTest, TypedNumberQuestions)
{
    struct Case {
        const char* name;
        QString typed;
        int answer;
        long savedAs;  // 0: nothing written
        const char* question;
    };
    const Case cases[] = {
        {"free, Yes", "500", vbYes, 500, "Click Yes to use this number (500) for this patient,"},
        {"free, No", "500", vbNo, 8, "Click Yes to use this number (500) for this patient,"},
        {"taken, Yes", "7", vbYes, 0, "You entered a Patient ID which is already reserved."},
        {"taken, No", "7", vbNo, 8, "You entered a Patient ID which is already reserved."},
    };
    for (const Case& c : cases) {
        // A new office each time: no number given before.
        exec("Delete From patients");
        // The table need not exist yet, and deleting from a missing table would be an error.
        if (gMainDb->TableExists(QStringLiteral("numbermarks")))
            exec("Delete From numbermarks");
        addPatient(7, "Ann", "Lee");
        frmPatients& f = typeNew({{Box::boxPatientID, c.typed}, {Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}});
        dialogs->answer(c.answer);
        f.cmdOK_Click();
        // This is an ASSERT because the next lines look at the last question, which exists only if
        // one was asked.
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.name;
        EXPECT_EQ(dialogs->last().title, "New Patient ID") << c.name;
        EXPECT_TRUE(dialogs->last().text.contains(QLatin1String(c.question))) << c.name;
        // Patient 7 is in the table in each case, so a successful save makes two rows and a
        // refused one leaves one.
        EXPECT_EQ(count("patients"), c.savedAs ? 2 : 1) << c.name;
        EXPECT_EQ(f.bLastSaveOk, c.savedAs != 0) << c.name;
        if (c.savedAs)
            EXPECT_EQ(value(QStringLiteral("Select LName From patients Where PatientID=%1").arg(c.savedAs)), "Ng")
                << c.name;
        else
            EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Ng") << c.name;  // the page is kept
    }
}

// Before the lock is obtained the highest number is 7, and afterwards it is 9. A number chosen
// before waiting would be 8 and collide with the other workstation's row; chosen under the lock it
// is 10.
TEST_F(SaveTest, AnAllocatedNumberIsReadUnderTheLockAfterOtherWorkstationsSaves)
{
    addPatient(7, "Ann", "Lee");
    frmPatients& f = typeNew({{Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}});
    {
        // Two patients of another workstation are stored while this one waits for the lock.
        OtherWorkstationWrites other(gMainDb->Name(),
                                     {QStringLiteral("Insert Into patients (PatientID, LName) Values (8, 'One')"),
                                      QStringLiteral("Insert Into patients (PatientID, LName) Values (9, 'Two')")});
        f.cmdOK_Click();
        // Proves that the rival's rows really went in during the click; otherwise the test could
        // pass without any contention.
        EXPECT_TRUE(other.done());
    }
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(f.bLastSaveOk);
    EXPECT_EQ(value("Select LName From patients Where PatientID=9"), "Two");
    EXPECT_EQ(value("Select LName From patients Where PatientID=10"), "Ng");
    EXPECT_EQ(f.lLastPatID, 10);
}

// Here 500 is free when the question is answered and taken when the insert runs. The database has
// to refuse the duplicate, and the form must then keep everything typed so that the user can
// choose another number.
TEST_F(SaveTest, TypedNumberTakenMeanwhileIsReportedAndThePageKept)
{
    auto other = otherWorkstation();
    frmPatients& f = typeNew({{Box::boxPatientID, "500"}, {Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}});
    f.txtNotes->setPlainText("Allergic");
    // The box may signal Change more than once. A second insert of 500 by the rival would itself
    // fail, so the flag lets only the first one through.
    bool taken = false;
    // The notes are copied into their box just before the insert.
    QObject::connect(&f.txtFields[Box::boxNotes], &CoolBox::Change, &f, [&] {
        if (!taken) {
            taken = true;
            other->Execute("Insert Into patients (PatientID, LName) Values (500, 'Other')", dao::dbFailOnError);
        }
    });
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    // If the notes box had never changed, the collision would not have happened and the checks
    // below would prove nothing.
    ASSERT_TRUE(taken);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.last().details.startsWith("Save Patient\r\nInsert Into patients ("));
    errors.clear();
    EXPECT_FALSE(f.bLastSaveOk);
    // The single row is the other workstation's; the failed save added none.
    EXPECT_EQ(count("patients"), 1);
    EXPECT_EQ(f.txtFields[Box::boxPatientID].Text(), "500");
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Ng");
    // The button still offers to save, so the page remains an unsaved new patient and has not
    // turned into a lookup.
    EXPECT_EQ(f.cmdOK.text(), frmPatients::kSaveCaption);
}

// Both ways of saving must trim the blanks: the insert of a new patient, and the update, which
// also copies the number into the patient's claims.
TEST_F(SaveTest, HealthNumberTrimmedInThePatientAndItsClaims)
{
    addPatient(7, "Ann", "Lee");
    exec("Insert Into claims (ClaimID, PatientID, HealthNum) Values (1, 7, 'old')");
    frmPatients& f = typeNew({{Box::boxHealthNum, " 3141592653 "}, {Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}});
    f.cmdOK_Click();
    EXPECT_EQ(value("Select HealthNum From patients Where PatientID=8"), "3141592653");
    // Removed so that patient 7 is the only one holding this number when the same text is saved
    // again.
    exec("Delete From patients Where PatientID=8");

    display(f, 7);
    f.txtFields[Box::boxHealthNum].SetText(" 3141592653 ");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    EXPECT_EQ(value("Select HealthNum From patients Where PatientID=7"), "3141592653");
    EXPECT_EQ(value("Select HealthNum From claims Where ClaimID=1"), "3141592653");
}

// --- updating ----------------------------------------------------------------------------------------

class UpdateTest : public SaveTest {
protected:
    // Patient 20 is the one edited; patient 21 and his appointment are there to show that other
    // rows stay untouched. The appointment phone 'x' differs on purpose from the patient's own
    // phone, so any copy of the phone would show. The two claims differ in their batch, one all
    // zeros and one numbered.
    void SetUp() override
    {
        SaveTest::SetUp();
        addPatient(20, "Ann", "Lee", "City='Ottawa';Address='1 Main St';HPhone='555-1234';DOB=DateValue('1950/03/05')");
        addPatient(21, "Bob", "Ray");
        exec("Insert Into appointments (AppID, PatientID, PatientName, PatientPhone) Values (1, 20, 'Ann Lee', 'x')");
        exec("Insert Into appointments (AppID, PatientID, PatientName, PatientPhone) Values (2, 21, 'Bob Ray', 'y')");
        exec("Insert Into claims (ClaimID, PatientID, BatchID, FName, LName) Values (1, 20, '000000000000', 'Ann', 'Lee')");
        exec("Insert Into claims (ClaimID, PatientID, BatchID, FName, LName) Values (2, 20, '202401010001', 'Ann', 'Lee')");
    }
    // Displaying may ask something, so the dialogs are cleared last. A test that counts questions
    // then counts only those of its own clicks.
    frmPatients& shown()
    {
        frmPatients& f = open();
        f.ClearPage();
        display(f, 20);
        dialogs->clear();
        return f;
    }
};

// Only boxes marked as edited go into the Update. The page still shows '1 Main St', yet the
// address stored elsewhere in the meantime survives because that box was not touched. Writing the
// whole page would silently undo the other workstation's change.
TEST_F(UpdateTest, WritesOnlyTheMarkedColumnsAndTheCopies)
{
    frmPatients& f = shown();
    exec("Update patients Set Address='2 Elm St' Where PatientID=20");  // changed elsewhere meanwhile
    f.txtFields[Box::boxLName].SetText("Stone");
    f.txtFields[Box::boxCity].SetText("");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Are you sure you want to save the changes?");
    EXPECT_EQ(dialogs->last().title, "Save Changes");
    EXPECT_TRUE(f.bLastSaveOk);
    EXPECT_EQ(value("Select LName From patients Where PatientID=20"), "Stone");
    // An emptied box is stored as Null; the condition in the query would find no row if it had
    // become an empty string.
    EXPECT_TRUE(column("Select City From patients Where PatientID=20 And City Is Null").size() == 1);
    EXPECT_EQ(value("Select Address From patients Where PatientID=20"), "2 Elm St");
    EXPECT_EQ(column("Select PatientName From appointments Order By AppID"), (QStringList{"Ann Stone", "Bob Ray"}));
    // The name changed but the phone did not, so the appointment's 'x' must not be replaced by the
    // patient's 555-1234.
    EXPECT_EQ(column("Select PatientPhone From appointments Order By AppID"), (QStringList{"x", "y"}));
    EXPECT_EQ(column("Select LName From claims Order By ClaimID"), (QStringList{"Stone", "Stone"}));
    EXPECT_EQ(f.lblPatID->text(), "Patient Updated with the following ID: 20");
    EXPECT_EQ(f.lLastPatID, 20);
    EXPECT_FALSE(f.Editing);
    // A mark left behind would make the next save treat the box as edited again.
    for (int box = 0; box < frmPatients::kBoxCount; ++box)
        EXPECT_TRUE(f.txtFields[box].Tag().isEmpty()) << box;
}

// Renaming a patient normally reaches all of their claims, but the claim lost in a repair must
// keep its marked name. Neither sign is enough alone: the fixture's claim 2 has a batch number and
// is renamed, and claim 5 carries the marked name and is renamed too. Claim 3 has both, and no
// PayProg.
TEST_F(UpdateTest, APlaceholderPatientReEnteredFromTheChartLeavesTheLostClaimsMarked)
{
    // What a repair left: the patient's number with the traced name, a lost
    // claim of theirs that keeps its batch, and a claim entered since.
    exec("Insert Into patients (PatientID, LName, FName, HealthNum) Values (22, '(lost in repair)', 'Oak, Ida', "
         "'3141592653')");
    exec("Insert Into claims (ClaimID, PatientID, BatchID, LName) Values (3, 22, '202401010001', '(lost in repair)')");
    exec("Insert Into claims (ClaimID, PatientID, BatchID, PayProg, FName, LName) Values (4, 22, '000000000000', "
         "'HCP - P', 'Ida', 'Okk')");
    // Billed for the placeholder patient before the chart was at hand: the claim window copied its names.
    exec("Insert Into claims (ClaimID, PatientID, BatchID, PayProg, FName, LName) Values (5, 22, '000000000000', "
         "'HCP - P', 'Oak, Ida', '(lost in repair)')");
    frmPatients& f = open();
    f.ClearPage();
    display(f, 22);
    dialogs->clear();
    f.txtFields[Box::boxLName].SetText("Oak");
    f.txtFields[Box::boxFName].SetText("Ida");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    EXPECT_TRUE(f.bLastSaveOk) << dialogs->messages().join(" | ").toStdString();
    EXPECT_EQ(value("Select LName From patients Where PatientID=22"), "Oak");
    EXPECT_EQ(column("Select LName From claims Where ClaimID>2 Order By ClaimID"),
              (QStringList{"(lost in repair)", "Oak", "Oak"}));
}

// With option 7 on, the copied name reads "Lee, Anne" although only the first name was edited, so
// it is built from both names and not just the changed box. The apostrophe in the phone has to
// survive being written to two tables.
TEST_F(UpdateTest, LastNameFirstAndPhoneReachTheAppointments)
{
    gOptions[7] = true;
    frmPatients& f = shown();
    f.txtFields[Box::boxFName].SetText("Anne");
    f.txtFields[Box::boxHPhone].SetText("O'Hara 1");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    EXPECT_EQ(value("Select PatientName From appointments Where AppID=1"), "Lee, Anne");
    EXPECT_EQ(value("Select PatientPhone From appointments Where AppID=1"), "O'Hara 1");
    EXPECT_EQ(value("Select HPhone From patients Where PatientID=20"), "O'Hara 1");
}

TEST_F(UpdateTest, FailedUpdateChangesNothingAndKeepsThePage)
{
    frmPatients& f = shown();
    f.txtFields[Box::boxLName].SetText("Stone");
    auto other = otherWorkstation();
    // Without a timeout of zero the save would wait for the lock, which this same thread releases
    // only after the click returns.
    gMainDb->SetBusyTimeout(0);
    {
        // The lock ends with this block, before the checks below read the tables.
        WriteTransaction lock(*other);  // another workstation is writing
        dialogs->answer(vbYes);
        f.cmdOK_Click();
    }
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_FALSE(f.bLastSaveOk);
    EXPECT_EQ(value("Select LName From patients Where PatientID=20"), "Lee");
    EXPECT_EQ(value("Select PatientName From appointments Where AppID=1"), "Ann Lee");
    // Patient, appointments and claims are checked together: a failed save may not leave the
    // copies changed while the patient is not, or the reverse.
    EXPECT_EQ(column("Select LName From claims Order By ClaimID"), (QStringList{"Lee", "Lee"}));
    EXPECT_TRUE(f.Editing);
    EXPECT_EQ(f.txtFields[Box::boxLName].Text(), "Stone");
    // The "!" is the mark of an edited box. It has to outlive the failure, or a second click would
    // find nothing to save.
    EXPECT_EQ(f.txtFields[Box::boxLName].Tag(), "!");
}

TEST_F(UpdateTest, NothingChangedOrNoSavesNothing)
{
    frmPatients& f = shown();
    f.cmdOK_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "This patient is already saved,\r\nand you made no changes to it.");
    EXPECT_EQ(dialogs->last().title, "Saved");
    // False does not only mean an error. It is also the result when there was nothing to save or
    // the user answered No.
    EXPECT_FALSE(f.bLastSaveOk);
    EXPECT_TRUE(f.Editing);

    f.txtFields[Box::boxLName].SetText("Stone");
    dialogs->answer(vbNo);
    f.cmdOK_Click();
    EXPECT_FALSE(f.bLastSaveOk);
    EXPECT_EQ(value("Select LName From patients Where PatientID=20"), "Lee");
    EXPECT_TRUE(f.Editing);
}

TEST_F(UpdateTest, SteppingAfterSavingMovesOn)
{
    frmPatients& f = shown();
    CoolBox& id = f.txtFields[Box::boxPatientID];
    f.txtFields[Box::boxCity].SetText("Kanata");
    id.SetFocus();
    // Stepping away from an edited page can lead to its own question and then to the one of the
    // save, so two answers are queued.
    dialogs->answer(vbYes).answer(vbYes);
    // The "+" typed into the number box steps to the next patient. The edit to 20 must be stored
    // first, and only then may the page show 21.
    QTest::keyClicks(id.textBox(), "+");
    EXPECT_EQ(value("Select City From patients Where PatientID=20"), "Kanata");
    EXPECT_EQ(id.Text(), "21");
    EXPECT_TRUE(f.Editing);
}

TEST_F(UpdateTest, FocusingTheFlagCountsAsAnEditSoAFlagAloneIsSaved)
{
    setOption(QStringLiteral("Option25"), QStringLiteral("1"));
    // Reads the stored value afresh each time, since the check box on the form would not show
    // whether it was written.
    const auto flag = [] {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Flag From patients Where PatientID=20"),
                                         dao::dbOpenSnapshot);
        return rs->Fields(0).toBool();
    };
    // Focused and left as it was, then ticked with the keyboard: both are asked about and written.
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "ticked" : "focused only");
        frmPatients& f = shown();
        // Qt gives a widget the keyboard focus only in an active window, so without this the focus
        // checks below would fail.
        activate(f);
        ASSERT_TRUE(f.chkFlag->isVisible());
        f.chkFlag->setFocus();
        ASSERT_TRUE(f.chkFlag->hasFocus());
        if (tick)
            QTest::keyClick(f.chkFlag, Qt::Key_Space);
        // The focus leaves the check box before the save, as it does when a user goes on to
        // another box.
        f.txtFields[Box::boxCity].SetFocus();
        dialogs->answer(vbYes);
        f.cmdOK_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, "Are you sure you want to save the changes?");
        EXPECT_TRUE(f.bLastSaveOk);
        // The first round stores an unticked flag, so the second starts from false and proves that
        // the space key changed it.
        EXPECT_EQ(flag(), tick);
    }
}

TEST_F(UpdateTest, TheClaimBeingTypedForThePatientTakesTheSavedHeader)
{
    frmClaim& claim = FormInstance<frmClaim>();
    claim.txtPatientID->SetText(QStringLiteral("20"));
    claim.LookupPatientByIDNumber();
    ASSERT_EQ(claim.txtFName->Text(), "Ann");
    // Patient 20 has no health number yet. This pins the starting point, so a number found later
    // can only have come from the save.
    ASSERT_TRUE(claim.txtHealthNum->Text().isEmpty());
    const auto header = [&claim] {
        return QStringList{claim.txtHealthNum->Text(), claim.txtVerCode->Text(), claim.txtFName->Text(),
                           claim.txtLName->Text(),     claim.txtDOB->Text(),    claim.txtProvCode->Text(),
                           claim.txtSex->Text()};
    };
    // Corrected on another workstation after the claim was begun; here only the address changes.
    exec("Update patients Set HealthNum='3141592653', VersionCode='AB', Province='ON', Sex='F' Where PatientID=20");
    frmPatients& f = shown();
    // Only the address is edited, and it is not part of the claim's header. The header must be
    // handed over whole, including values whose boxes carry no mark.
    f.txtFields[Box::boxAddress].SetText("9 Oak St");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    ASSERT_TRUE(f.bLastSaveOk);
    // The birth date is stored as 1950/03/05 but shown in the claim in the short date format, so
    // the expected text is built with the same function.
    const QStringList saved{"3141592653", "AB", "Ann", "Lee", FormatShortDate(QDate(1950, 3, 5)), "ON", "F"};
    EXPECT_EQ(header(), saved);

    // A failed save leaves the claim's header as it was.
    display(f, 20);
    f.txtFields[Box::boxFName].SetText("Anne");
    auto other = otherWorkstation();
    gMainDb->SetBusyTimeout(0);
    {
        WriteTransaction lock(*other);
        dialogs->clear();
        dialogs->answer(vbYes);
        f.cmdOK_Click();
    }
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_EQ(header(), saved);

    // A claim for another patient keeps its header.
    f.ClearPage();
    display(f, 21);
    f.txtFields[Box::boxFName].SetText("Robert");
    dialogs->clear();
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    ASSERT_TRUE(f.bLastSaveOk);
    // The claim belongs to patient 20, so a successful save of 21 must not put Robert into it.
    EXPECT_EQ(header(), saved);
}

// --- the change log ----------------------------------------------------------------------------------

TEST_F(UpdateTest, ChangeLogHasOneLiteralLinePerSaveWhileTracking)
{
    frmPatients& f = shown();
    f.txtFields[Box::boxLName].SetText("Stone");
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    // The first save ran with tracking off and succeeded, yet left no line.
    EXPECT_TRUE(logLines().isEmpty());

    gTrackChanges = QStringLiteral("1");
    display(f, 20);
    f.txtFields[Box::boxLName].SetText("O'Neil|[x]");
    f.txtNotes->setPlainText("<3 visits");
    dialogs->clear();
    dialogs->answer(vbYes);
    f.cmdOK_Click();
    // A new patient without a typed number raises no question, so no answer is queued. Patient 21
    // is the highest, which makes this one 22.
    typeNew({{Box::boxFName, "Bo"}, {Box::boxLName, "Ng"}, {Box::boxDOB, "1990/2/3"}}).cmdOK_Click();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // The apostrophe is doubled, and the bar and brackets are spelled with chr and joined by &.
    // For O'Neil|[x] the pieces are 'O''Neil', '', 'x' and '', where the empty ones stand between
    // the bar and the bracket and after the last bracket.
    EXPECT_EQ(lines[0], "Update patients Set LName='O''Neil'&chr(124)&''&chr(91)&'x'&chr(93)&'', "
                        "Notes='<3 visits', Flag=0 Where PatientID=20");
    EXPECT_EQ(lines[1], "Insert Into patients (PatientID,FName,LName,DOB,Flag) Values "
                        "(22,'Bo','Ng','1990/02/03',0)");
    EXPECT_EQ(value("Select Notes From patients Where PatientID=20"), "<3 visits");
    // The chr spelling belongs to the log alone; the table holds the characters as typed.
    EXPECT_EQ(value("Select LName From patients Where PatientID=20"), "O'Neil|[x]");
}

// --- the HL7 fields -----------------------------------------------------------------------------------

TEST(PatientHL7Fields, SixteenFieldsInOrderWithTheFirstNameTwice)
{
    // Each box holds its own index, so the expected text shows directly which box feeds which
    // field. Box 4 appears twice, and box 12 comes after 13 and 14.
    QStringList boxes;
    for (int i = 0; i < 20; ++i)
        boxes << QStringLiteral("b%1").arg(i);
    boxes[3] = "2027/1/31";   // expiry
    boxes[6] = "1950/3/5";    // birth
    EXPECT_EQ(PatientHL7Fields(boxes), "b1!b4!b4!b5!19500305000000.0000-0000!b7!b8!b9!b10!b11!b13!b14!b12!"
                                       "20270131000000.0000-0000!b2!b15!");
    // An empty or unreadable date gives an empty field, but its separator stays, so the fields
    // after it keep their positions.
    boxes[3] = "";
    boxes[6] = "soon";
    EXPECT_TRUE(PatientHL7Fields(boxes).startsWith("b1!b4!b4!b5!!b7!"));
    EXPECT_TRUE(PatientHL7Fields(boxes).contains("!b12!!b2!b15!"));
    // The time goes after the dash while the digits following the date remain zeros.
    EXPECT_EQ(HL7TimeStamp(QDateTime(QDate(2026, 12, 5), QTime(14, 7, 9))), "20261205000000.0000-14:07:09");
}

// --- the picker -----------------------------------------------------------------------------------------

class PickerTest : public SaveTest {
protected:
    // FormInstance hands out one shared form, so the settings of an earlier use must all be
    // replaced here. The two names are those given to a new patient, not part of the search.
    frmPatientList& picker(const QString& where)
    {
        frmPatientList& p = FormInstance<frmPatientList>();
        p.sWhere = where;
        p.sOrder = "Order By LName,FName";
        p.sFName = "Shannon";
        p.sLName = "O'Neil";
        return p;
    }
    // The list is filled on activation. Sending the event by hand starts that without depending on
    // the window system.
    static void activate(Form& f)
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
    }
    // One transaction around all inserts avoids a separate commit for each row.
    static void addPatients(int n)
    {
        WriteTransaction trans(*gMainDb);
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, City) Values (%1, 'F%1', 'Doe', 'Hull')")
                     .arg(i));
        trans.Commit();
    }
};

TEST_F(PickerTest, ProgressiveCountsAndTheNewPatientRow)
{
    addPatients(70);
    frmPatientList& p = picker("LName='Doe'");
    QStringList seen;
    QTimer watch;
    // A timer of 0 ms fires whenever events are processed, so it sees the label only if the
    // filling lets events run. Equal texts in a row are recorded once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.back() != p.lblPatients.text())
            seen << p.lblPatients.text();
    });
    watch.start(0);
    SetModalFormRunner([&](Form& dialog) { activate(dialog); });
    p.Show(vbModal);
    watch.stop();
    seen.removeAll(QString());
    EXPECT_EQ(seen, (QStringList{"32 patients found so far.", "64 patients found so far."}));
    EXPECT_EQ(p.lblPatients.text(), "70 patients found.");
    // 72 rows are the heading, 70 patients and the New Patient row at the end, which has no number
    // in column 0.
    ASSERT_EQ(p.gridPatients.Rows(), 72);
    EXPECT_EQ(p.gridPatients.TextMatrix(1, 1), "F1 Doe");
    EXPECT_EQ(p.gridPatients.TextMatrix(1, 4), "Hull");
    EXPECT_EQ(p.gridPatients.TextMatrix(71, 0), "");
    EXPECT_EQ(p.gridPatients.TextMatrix(71, 1), "New Patient");

    p.gridPatients.SetRow(2);
    short enter = vbKeyReturn;
    p.gridPatients_KeyPress(enter);
    // The key is passed by reference, and setting it to 0 marks it as used up.
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(p.PatientID, 10);  // F10 sorts after F1
    EXPECT_EQ(p.PatientName, "F10 Doe");
    EXPECT_FALSE(p.bNewPat);
}

TEST_F(PickerTest, CancelWhileFillingChoosesNothing)
{
    addPatients(70);
    frmPatientList& p = picker("LName='Doe'");
    QTimer watch;
    // Cancels from within the filling, at the first pause after 32 rows. The fill must notice this
    // and stop, and the final text then counts only the rows already read.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (p.lblPatients.text().startsWith("32 "))
            p.cmdCancel_Click();
    });
    watch.start(0);
    SetModalFormRunner([&](Form& dialog) { activate(dialog); });
    p.Show(vbModal);
    watch.stop();
    EXPECT_EQ(p.PatientID, 0);
    EXPECT_EQ(p.lblPatients.text(), "32 patients found.");
    // Cancelling must not add a patient through the New Patient row.
    EXPECT_EQ(count("patients"), 70);
}

TEST_F(PickerTest, NewPatientInsertsOneRow)
{
    for (bool lastFirst : {true, false}) {
        gOptions[7] = lastFirst;
        // A new office each time: no number given before.
        exec("Delete From patients");
        if (gMainDb->TableExists(QStringLiteral("numbermarks")))
            exec("Delete From numbermarks");
        // This patient matches the search, so the picker has something to list and does not end
        // with the message that nobody was found. As number 4 it also makes the next one 5.
        addPatient(4, "Sean", "ONeil");
        frmPatientList& p = picker("LName Like 'O*'");
        SetModalFormRunner([&](Form& dialog) {
            activate(dialog);
            // The last row is the one for a new patient, whatever the number of matches.
            p.gridPatients.SetRow(p.gridPatients.Rows() - 1);
            p.cmdSelect_Click();
        });
        p.Show(vbModal);
        EXPECT_EQ(p.PatientID, 5);
        EXPECT_TRUE(p.bNewPat);
        EXPECT_EQ(p.PatientName, lastFirst ? "O'Neil, Shannon" : "Shannon O'Neil");
        // The row that read "New Patient" now shows the name in the same order as PatientName.
        EXPECT_EQ(p.gridPatients.TextMatrix(p.gridPatients.Rows() - 1, 1), p.PatientName);
        EXPECT_EQ(column("Select LName & '/' & FName From patients Where PatientID=5"), QStringList{"O'Neil/Shannon"});
        EXPECT_EQ(count("patients"), 2);
        // Unloading makes the next round begin with a fresh form instead of the rows and choice of
        // this one.
        UnloadForm<frmPatientList>();
    }
}

TEST_F(PickerTest, NoMatchSaysSoAndChoosesNothing)
{
    frmPatientList& p = picker("LName='Nobody'");
    SetModalFormRunner([&](Form& dialog) { activate(dialog); });
    p.Show(vbModal);
    // The message is the only question, and PatientID stays 0, which tells a caller that nobody
    // was chosen.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Patient not found.");
    EXPECT_EQ(dialogs->last().title, "Not Found");
    EXPECT_EQ(p.PatientID, 0);
}

}  // namespace
