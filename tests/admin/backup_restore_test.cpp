// The backup dialog, the restore chooser, compaction and the network
// location dialog, each case in its own program folder with the main
// database open there.
#include "admin/BackupRestore.h"
#include "admin/DatabaseCompaction.h"
#include "admin/frmBackupRestore.h"
#include "admin/frmNetwork.h"
#include "shell/Startup.h"
#include "tests/admin/AdminFixture.h"
#include "tests/support/FileStepGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Each case starts from known globals: the program folder, both remembered paths, the quiet flags
// and the copy routine. The clock stands still, so a case can name a dated file in advance.
// Everything changed here that outlives a case is put back in TearDown, which also runs when an
// ASSERT ends a case early.
class BackupTest : public AdminTest {
protected:
    void SetUp() override
    {
        // The base comes first because it opens the main database and adds table x, and home()
        // must point at this case's own folder before gDbPath takes it.
        AdminTest::SetUp();
        gDbPath = home();
        gBackupPath.clear();
        gRestorePath.clear();
        frmBackupRestore::OVBackup = false;
        frmBackupRestore::OVError = 0;
        // ActiveDatabaseCopier() hands out a reference, so assigning to it replaces the copy
        // routine for the whole process. The real one is kept here for TearDown and for cases that
        // wrap it.
        savedCopier = ActiveDatabaseCopier();
        // With this time a dated file is called medical-20261216-080509.mdb, the name the cases
        // below look for. Time moves only when a case moves the clock.
        clock().setNow(QDateTime(QDate(2026, 12, 16), QTime(8, 5, 9)));
    }
    void TearDown() override
    {
        // The replacements capture locals of the case by reference, and those are gone by now. The
        // real routine must be back before anything else could start a copy.
        ActiveDatabaseCopier() = savedCopier;
        frmBackupRestore::OVBackup = false;
        frmBackupRestore::OVError = 0;
        // The environment belongs to the process, so a value left here would reach later cases.
        // Unsetting a variable that was never set does no harm.
        qunsetenv("CORVANTILE_NETWORK_ROOT");
        AdminTest::TearDown();
    }

    // Mode 0 is backup and mode 1 is restore. Mode has to be set before ApplyMode, which acts on
    // it, and the folder goes in afterwards because ApplyMode may propose a path of its own in the
    // same box.
    frmBackupRestore& dialog(int mode, const QString& folder)
    {
        frmBackupRestore& f = FormInstance<frmBackupRestore>();
        f.Mode = mode;
        f.ApplyMode();
        f.txtPath.SetText(folder);
        return f;
    }

    // A database file of the program holding one row "marker" in table x.
    QString markedDatabase(const QString& file, const QString& marker)
    {
        // The file starts as a copy of the program's blank database, so it also has the program's
        // own tables, such as patients and claims, with no rows in them. The folder is made first
        // so that callers can name one that does not exist yet.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // QFile::copy does not overwrite, so an earlier file of this name would make the copy
        // fail.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), file));
        // QFile::copy takes the source's permissions along, and a read-only blank file would give
        // a copy that refuses the CREATE TABLE below.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = dao::Database::Open(file);
        db->Execute(QStringLiteral("CREATE TABLE x (id LONG, name TEXT(50))"), dao::dbFailOnError);
        db->Execute(QStringLiteral("INSERT INTO x (id, name) VALUES (1, ?)"), {marker}, dao::dbFailOnError);
        // Closed before the path is returned, so that the dialog under test finds a complete file
        // that no connection of this helper holds open.
        db->Close();
        return file;
    }

    // Gives the marker written by markedDatabase, which tells which source file a copy came from.
    // A table without rows gives an empty string, so the caller's comparison fails instead of the
    // read.
    static QString markerOf(const QString& file)
    {
        auto db = dao::Database::Open(file, false, true);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT name FROM x"), dao::dbOpenForwardOnly);
        const QString name = rs->EOF_() ? QString() : rs->Fields(0).toString();
        rs->Close();
        db->Close();
        return name;
    }

    // Any row count passes. The point is that the query runs at all: the pointer is checked first,
    // then the connection, and only then is table x read, so a closed database gives false and not
    // an error.
    static bool databaseWorks()
    {
        return gMainDb && gMainDb->IsOpen() && count(QStringLiteral("SELECT Count(*) FROM x")) >= 0;
    }

    DatabaseCopier savedCopier;
};

}  // namespace

// --- backup ---------------------------------------------------------------------------------------

TEST_F(BackupTest, BackupMakesOneDatedCopyWithOrWithoutTheFinalSlash)
{
    fill({QStringLiteral("Ann"), QStringLiteral("Bob")});
    // Both spellings of the folder must lead to the same file name. The clock stands still, so the
    // folder is emptied in each round; otherwise the copy of the first round would satisfy the
    // check of the second.
    for (const QString& typed : {path("out"), path("out") + QLatin1Char('/')}) {
        SCOPED_TRACE(typed.toStdString());
        QDir(path("out")).removeRecursively();
        QDir().mkpath(path("out"));
        frmBackupRestore& f = dialog(0, typed);
        dialogs->answer(vbOK);
        f.cmdStart_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Backup completed successfully."));
        EXPECT_EQ(dialogs->last().title, QStringLiteral("Finished"));
        // The list of asked dialogs keeps growing until it is cleared, and the next round again
        // expects exactly one.
        dialogs->clear();
        // The whole list is compared, so a second copy or a leftover working file would fail here
        // as well as a wrong name.
        EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{QStringLiteral("medical-20261216-080509.mdb")});
        EXPECT_TRUE(databaseWorks());
        UnloadForm<frmBackupRestore>();
    }
}

TEST_F(BackupTest, BackupIsOneCommittedStateWhileAnotherWorkstationWrites)
{
    fill({QStringLiteral("Ann")});
    QDir().mkpath(path("out"));
    // Another workstation is halfway through a write of its own.
    auto other = dao::Database::Open(gMainDb->Name());
    // The transaction stays open during the whole backup. The copy must neither wait for it to end
    // nor take in its row.
    other->BeginTrans();
    other->Execute(QStringLiteral("INSERT INTO x (id, name) VALUES (2, 'Uncommitted')"), dao::dbFailOnError);

    frmBackupRestore& f = dialog(0, path("out"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    // Committed only after the copy is made. The main database then has 2 rows while the copy must
    // still have 1, which shows that the copy is the state from before the commit.
    other->CommitTrans();
    other->Close();

    const QString copy = path("out/medical-20261216-080509.mdb");
    auto db = dao::Database::Open(copy, false, true);
    // The right row count alone would not show a torn copy, so the structure of the file is
    // checked too.
    EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM x"), dao::dbOpenForwardOnly);
    EXPECT_EQ(rs->Fields(0).toInt(), 1);
    rs->Close();
    db->Close();
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM x")), 2);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files).size(), 1);  // no temporary left
}

TEST_F(BackupTest, EachFailedCopyIsToldByItsSystemErrorAndTheDatabaseStaysOpen)
{
    // One row for each system error: the title expected and the start of the text. An empty title
    // means that no message box is expected and that the failure goes to the error dialog instead.
    struct Case {
        int systemErrno;
        const char* title;  // "" for the error dialog
        const char* start;
    };
    // Four groups share a text: no room left, no permission to write, no usable device, and a path
    // that cannot be a folder. ENOENT belongs to none of them and takes the general way, with both
    // paths in the details.
    const Case cases[] = {
        {ENOSPC, "Corvantile", "Your database cannot be backed up on this media,"},
        {EDQUOT, "Corvantile", "Your database cannot be backed up on this media,"},
        {EROFS, "Corvantile", "Corvantile cannot back up onto this media."},
        {EACCES, "Corvantile", "Corvantile cannot back up onto this media."},
        {EPERM, "Corvantile", "Corvantile cannot back up onto this media."},
        {ENOMEDIUM, "Error #71", "Corvantile cannot back up to the this path/media."},
        {ENXIO, "Error #71", "Corvantile cannot back up to the this path/media."},
        {EIO, "Error #71", "Corvantile cannot back up to the this path/media."},
        {ENOTDIR, "Error #75", "Corvantile cannot back up to this path."},
        {EISDIR, "Error #75", "Corvantile cannot back up to this path."},
        {ENAMETOOLONG, "Error #75", "Corvantile cannot back up to this path."},
        {ENOENT, "", ""},
    };
    QDir().mkpath(path("out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemErrno);
        // Stands in for a copy that fails. The system error is written before the raise because
        // nothing after the raise runs, and the dialog picks its text by that number, not by the
        // 3026.
        ActiveDatabaseCopier() = [&](dao::Database&, const QString&, int* systemErrno) {
            *systemErrno = c.systemErrno;
            RaiseError(3026, QStringLiteral("The database could not be copied."));
        };
        frmBackupRestore& f = dialog(0, path("out"));
        // No answer is prepared for the last row, since no message box may come up there.
        if (*c.title)
            dialogs->answer(vbOK);
        f.cmdStart_Click();
        if (*c.title) {
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, QString::fromLatin1(c.title));
            EXPECT_TRUE(dialogs->last().text.startsWith(QString::fromLatin1(c.start))) << dialogs->last().text.toStdString();
            EXPECT_EQ(dialogs->last().icon(), vbExclamation);
            // A failure told in a message box must not be reported a second time in the error
            // dialog.
            EXPECT_TRUE(errors.reports.empty());
        } else {
            EXPECT_TRUE(dialogs->asked().empty());
            ASSERT_EQ(errors.reports.size(), 1u);
            EXPECT_EQ(errors.reports[0].details, QStringLiteral("From: ") + gMainDb->Name() + QStringLiteral("\r\nTo: ") +
                                                    path("out/medical-20261216-080509.mdb"));
        }
        // Needed for the counts of the next round, and also because AdminTest::TearDown fails a
        // case that leaves a report behind.
        errors.clear();
        dialogs->clear();
        EXPECT_TRUE(databaseWorks());
        EXPECT_TRUE(f.cmdClose.isEnabled());
        // The next round then gets a new form, so nothing the failed copy left in this one can
        // affect it.
        UnloadForm<frmBackupRestore>();
    }
}

TEST_F(BackupTest, AMissingFolderGoesToTheErrorDialogWithBothPaths)
{
    // The real copy routine runs here, so this covers the way from an actual failure to the
    // report. The last check shows that a backup does not create the folder it was given.
    frmBackupRestore& f = dialog(0, path("nowhere"));
    f.cmdStart_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.startsWith(QStringLiteral("From: ")));
    EXPECT_TRUE(errors.reports[0].details.contains(QStringLiteral("\r\nTo: ") + path("nowhere/medical-")));
    errors.clear();
    EXPECT_TRUE(databaseWorks());
    EXPECT_FALSE(QDir(path("nowhere")).exists());
}

TEST_F(BackupTest, TheQuietCopyLeavesTheNumberAndShowsNothing)
{
    ActiveDatabaseCopier() = [](dao::Database&, const QString&, int* systemErrno) {
        *systemErrno = ENOSPC;
        RaiseError(3026, QStringLiteral("The database could not be copied."));
    };
    // In quiet mode CopyDB shows no message. It returns false and leaves a number in OVError for
    // the caller, here 61 for ENOSPC. Both members are static and outlive the form, so the fixture
    // resets them.
    frmBackupRestore::OVBackup = true;
    frmBackupRestore& f = FormInstance<frmBackupRestore>();
    EXPECT_FALSE(f.CopyDB(gMainDb->Name(), path("medical-20261216-080509.mdb")));
    EXPECT_EQ(frmBackupRestore::OVError, 61);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(databaseWorks());
}

TEST_F(BackupTest, AWorkstationBacksUpTheSharedFileNotItsOwnFolder)
{
    qputenv("CORVANTILE_NETWORK_ROOT", path("net").toUtf8());
    const QString shared = markedDatabase(path("net/frontdesk/clinic/medical.mdb"), QStringLiteral("Shared"));
    // The main database lies in the same folder as the stale file written next, and markedDatabase
    // removes whatever has that name. The connection must be closed before its file is replaced.
    CloseMainDatabase();
    // A decoy: a sound database with the same file name in the workstation's own folder. If the
    // backup built its source from that folder instead of the open database, the marker would read
    // "Stale".
    markedDatabase(path("medical.mdb"), QStringLiteral("Stale"));
    gMainDb = dao::Database::Open(shared);
    gNetworkMode = true;
    gDbPath = QStringLiteral("\\\\frontdesk\\clinic");
    QDir().mkpath(path("out"));

    frmBackupRestore& f = dialog(0, path("out"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    // Neither this fixture nor AdminTest resets the flag, so each case that sets it clears it
    // again, here before the first check.
    gNetworkMode = false;
    EXPECT_EQ(markerOf(path("out/medical-20261216-080509.mdb")), QStringLiteral("Shared"));
}

TEST_F(BackupTest, BrowseReplacesTheFolderAndACancelledChoiceDisablesStart)
{
    frmBackupRestore& f = dialog(0, path("out"));
    EXPECT_TRUE(f.cmdStart.isEnabled());
    dialogs->answerText(path("elsewhere"));
    f.Command1_Click();
    EXPECT_EQ(f.txtPath.Text(), path("elsewhere"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Select backup folder..."));
    // A cancelled choice does not keep the earlier folder. The box becomes empty, and with no
    // folder to copy to Start is disabled.
    dialogs->answerCancel();
    f.Command1_Click();
    EXPECT_EQ(f.txtPath.Text(), QString());
    EXPECT_FALSE(f.cmdStart.isEnabled());
    f.cmdClose_Click();
    EXPECT_EQ(gBackupPath, QString());
}

TEST_F(BackupTest, TheLogOutBackupShowsTheDialogModallyInBackupMode)
{
    gBackupPath = path("out");
    frmCMain& w = load();
    w.AskToBackup = true;
    // An optional, because mode 0 is the value expected: a plain int starting at 0 would pass even
    // if the dialog was never shown.
    std::optional<int> shownMode;
    QString shownFolder;
    // Takes the place of the modal loop, which would otherwise wait for a user. Mode and folder
    // are read before Close is pressed, because closing unloads the form.
    SetModalFormRunner([&](Form& form) {
        auto* f = qobject_cast<frmBackupRestore*>(&form);
        ASSERT_NE(f, nullptr);
        shownMode = f->Mode;
        shownFolder = f->txtPath.Text();
        f->cmdClose_Click();
    });
    // The answers are used in order: Yes to the offer of a backup, then No to "Quit?", so the
    // program keeps running and the window can still be checked.
    dialogs->answer(vbYes).answer(vbNo);
    w.lblLogout_Click();
    EXPECT_EQ(shownMode, 0);
    EXPECT_EQ(shownFolder, path("out"));
    EXPECT_FALSE(w.AskToBackup);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Quit?"));
}

// --- restore --------------------------------------------------------------------------------------

TEST_F(BackupTest, RestoreOfAFolderWithoutBackupsWarnsAndPreparesNothing)
{
    QDir().mkpath(path("in"));
    // A sound database whose date has seven digits instead of eight, so only its name keeps it
    // from being taken for a backup.
    markedDatabase(path("in/medical-2026121-080509.mdb"), QStringLiteral("ShortName"));
    frmBackupRestore& f = dialog(1, path("in"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    EXPECT_EQ(dialogs->last().text, QStringLiteral("The specified folder does not contain any backup data files."));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Restore"));
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
}

TEST_F(BackupTest, OneBackupIsRestoredAfterOneQuestionNamingItAndThenTheProgramEnds)
{
    const QString backup = markedDatabase(path("in/medical-20240301-101112.mdb"), QStringLiteral("March"));
    {
        auto db = dao::Database::Open(backup);
        for (int id = 1; id <= 3; ++id)
            db->Execute(QStringLiteral("INSERT INTO patients (PatientID, LName) VALUES (?, 'Ashby')"), {id},
                        dao::dbFailOnError);
        for (int id = 1; id <= 5; ++id)
            db->Execute(QStringLiteral("INSERT INTO claims (ClaimID, PatientID) VALUES (?, 1)"), {id}, dao::dbFailOnError);
        db->Close();
    }
    // Declined: nothing is prepared and the program works on.
    frmBackupRestore& f = dialog(1, path("in"));
    dialogs->answer(vbNo);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // Copied, because the list is cleared before the second attempt and its question is compared
    // with this one.
    const AskedDialog question = dialogs->last();
    EXPECT_EQ(question.title, QStringLiteral("Restore"));
    // The second button is the default, so pressing Enter without reading answers No and leaves
    // the current data in place.
    EXPECT_EQ(question.flags, vbYesNo | vbQuestion | vbDefaultButton2);
    EXPECT_EQ(question.text, QStringLiteral("Restore the backup made on 2024/03/01 at 10:11:12?\r\n\r\n"
                                            "It holds 3 patients and 5 claims. What was entered after it was made is "
                                            "not in it.\r\n\r\nCorvantile then ends. At its next start the backup takes "
                                            "the place of the current database, which is kept in this folder under the "
                                            "dated name \"medical-YYYYMMDD-HHMMSS.mdb\" of that start:\r\n") +
                                 home());
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
    // exitCode is empty until the program is told to end, which differs from 0, an ordinary end.
    // Here it must be empty, and after the restore it must be 0.
    EXPECT_FALSE(exitCode);
    EXPECT_TRUE(databaseWorks());

    // Taken: prepared, told, and the program ends with the database closed,
    // so nothing more lands in the file the next start sets aside.
    dialogs->clear();
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, question.text);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("Data restored successfully.\r\n"
                                                   "You must restart Corvantile to work with the restored data."));
    // The restore only puts the backup beside the main database as medical-r.mdb. The exchange of
    // the two files is left to the next start.
    EXPECT_EQ(markerOf(path("medical-r.mdb")), QStringLiteral("March"));
    EXPECT_FALSE(f.gridRestore.isVisible());
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(gMainDb);
    EXPECT_EQ(GetSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("RestorePath"), QString()),
              path("in"));
}

TEST_F(BackupTest, ThreeBackupsAreListedAndTheSecondStartRestoresTheChosenRow)
{
    markedDatabase(path("in/medical-20240301-101112.mdb"), QStringLiteral("First"));
    markedDatabase(path("in/medical-20240415-090000.mdb"), QStringLiteral("Second"));
    markedDatabase(path("in/medical-20250102-235959.mdb"), QStringLiteral("Third"));
    frmBackupRestore& f = dialog(1, path("in"));
    // A Qt widget counts as visible only while its window is shown, so the visibility checks below
    // need the form on screen.
    f.show();
    // With more than one backup the first Start only fills the list: it asks nothing and prepares
    // nothing. The second Start acts on the selected row.
    f.cmdStart_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    // Four rows for three backups, as row 0 is the heading. This is why the loop below reads row r
    // + 1.
    ASSERT_EQ(f.gridRestore.Rows(), 4);
    const char* const expected[3][3] = {{"Backup #1", "2024/03/01", "10:11:12"},
                                        {"Backup #2", "2024/04/15", "09:00:00"},
                                        {"Backup #3", "2025/01/02", "23:59:59"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(f.gridRestore.TextMatrix(r + 1, c), QString::fromLatin1(expected[r][c]));
    EXPECT_TRUE(f.gridRestore.isVisible());
    EXPECT_FALSE(f.txtPath.isVisible());
    EXPECT_EQ(f.lblPath.text(), QStringLiteral("Select File To Restore"));
    EXPECT_EQ(f.lblBackup.text(), QStringLiteral("This folder contains more than one backup files."));
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));

    // Row 2 is the second backup, the one of 2024/04/15, which is neither the first nor the
    // newest. Falling back to either end of the list would show in the question and in the marker.
    f.gridRestore.SetRow(2);
    dialogs->answer(vbYes).answer(vbOK);
    f.cmdStart_Click();
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_TRUE(dialogs->asked()[0].text.startsWith(
        QStringLiteral("Restore the backup made on 2024/04/15 at 09:00:00?\r\n\r\nIt holds 0 patients and 0 claims.")))
        << dialogs->asked()[0].text.toStdString();
    EXPECT_EQ(markerOf(path("medical-r.mdb")), QStringLiteral("Second"));
    EXPECT_EQ(exitCode, 0);
}

// The lines of the question a start asks before it sets aside work done
// after the restore was prepared: submissions and payments show even where
// nothing was added, and corrections alone are named. Claim files are counted
// by the batches sent, which a reversal does not take back.
TEST(RestoreQuestionLines, WorkSinceTellsWhatWasAddedSentPaidOrChanged)
{
    // Each entry is a batch number, a tab and the time it was sent. Nothing after the tab means
    // prepared but not sent. bAgain has the number of b with a later time, as when a number is
    // given out a second time.
    const QString a = QStringLiteral("202403010001\t2024-03-01T09:00:00"),
                  b = QStringLiteral("202403040001\t2024-03-04T09:00:00"),
                  c = QStringLiteral("202403060001\t2024-03-06T09:00:00"),
                  bWaiting = QStringLiteral("202403040001\t"),
                  bAgain = QStringLiteral("202403040001\t2024-03-06T10:00:00");
    PreparedRestore then;
    then.patients = 5;
    then.claims = 10;
    // The order is claim files, pending, outstanding, paid, rejected and closed claims, then the
    // list of batches. So "then" has 2 files, 4 pending, 3 outstanding, 1 paid, 1 rejected and
    // none closed.
    then.states = {2, 4, 3, 1, 1, 0, {a, b}};
    PreparedRestore older = then;  // a record written before the states were kept
    // Empty states mean "not counted", not "zero". The lines then give only today's numbers and
    // compare nothing.
    older.states = {};
    PreparedRestore unlisted = then;  // a record that counted the batches but did not list them
    // Without a list the batches cannot be matched one by one, so the difference of the counts is
    // used: 3 now less 2 then gives 1 sent since.
    unlisted.states.sent.clear();
    PreparedRestore waiting = then;  // the second file prepared, not yet sent
    // The count stays at 2 while b has no time yet. When b later appears with a time it is 1 sent
    // since, although the number of files is 2 both times.
    waiting.states.sent = {a, bWaiting};
    // Expected as the last line whenever at least one batch is known to have been sent since, and
    // absent when that number is 0 or unknown.
    const QString twice = QStringLiteral(
        "The claims sent since then are not sent in the backup: sent again from it, they would be billed twice.");
    const QStringList unchanged = {"Claims pending: 4 then, 4 now.", "Claims outstanding: 3 then, 3 now.",
                                   "Claims paid: 1 then, 1 now.", "Claims rejected: 1 then, 1 now.",
                                   "Claims closed: 0 then, 0 now."};
    // Batches are compared by number and time together. With {a, b} then and {a, c} now, the count
    // is 2 both times, yet c is new, so 1 was sent since; {a, bAgain} gives 1 in the same way.
    // Fewer claims than before are told as "8 now, 10 then", not as a negative number added, and
    // -1 reads as "could not be counted".
    const struct {
        const char* what;
        std::optional<PreparedRestore> then;
        long patients, claims;
        ClaimStates now;
        QStringList lines;
    } cases[] = {
        {"a day of submissions and payments, nothing added", then, 5, 10, {3, 0, 5, 3, 1, 0, {a, b, c}},
         {"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).", "Claim files sent: 1 sent since (3 now).",
          "Claims pending: 4 then, 0 now.", "Claims outstanding: 3 then, 5 now.",
          "Claims paid: 1 then, 3 now.", "Claims rejected: 1 then, 1 now.", "Claims closed: 0 then, 0 now.", twice}},
        {"corrections only", then, 5, 10, then.states,
         QStringList{"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).",
                     "Claim files sent: 0 sent since (2 now)."} +
             unchanged + QStringList{"The counts are as they were then, but records were changed since."}},
        {"claims deleted", then, 5, 8, {2, 2, 3, 1, 1, 0, {a, b}},
         {"Patients: 0 added since (5 now).", "Claims: 8 now, 10 then.", "Claim files sent: 0 sent since (2 now).",
          "Claims pending: 4 then, 2 now.", "Claims outstanding: 3 then, 3 now.",
          "Claims paid: 1 then, 1 now.", "Claims rejected: 1 then, 1 now.", "Claims closed: 0 then, 0 now."}},
        {"a file reversed and a new one sent", then, 5, 10, {2, 4, 3, 1, 1, 0, {a, c}},
         QStringList{"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).",
                     "Claim files sent: 1 sent since (2 now)."} +
             unchanged + QStringList{twice}},
        {"the last file reversed and its number taken again", then, 5, 10, {2, 4, 3, 1, 1, 0, {a, bAgain}},
         QStringList{"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).",
                     "Claim files sent: 1 sent since (2 now)."} +
             unchanged + QStringList{twice}},
        {"a file prepared then and sent since", waiting, 5, 10, {2, 4, 3, 1, 1, 0, {a, b}},
         QStringList{"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).",
                     "Claim files sent: 1 sent since (2 now)."} +
             unchanged + QStringList{twice}},
        {"no record of then", std::nullopt, 5, 10, {3, 0, 5, 3, 1, 0, {a, b, c}},
         {"Patients: 5 now.", "Claims: 10 now.", "Claim files sent: 3 now.", "Claims pending: 0 now.",
          "Claims outstanding: 5 now.", "Claims paid: 3 now.", "Claims rejected: 1 now.",
          "Claims closed: 0 now."}},
        {"a record of an earlier version", older, 6, 10, {3, 0, 5, 3, 1, 0, {a, b, c}},
         {"Patients: 1 added since (6 now).", "Claims: 0 added since (10 now).", "Claim files sent: 3 now.",
          "Claims pending: 0 now.", "Claims outstanding: 5 now.", "Claims paid: 3 now.",
          "Claims rejected: 1 now.", "Claims closed: 0 now."}},
        {"a record that did not list its batches counts their rows", unlisted, 5, 10, {3, 0, 5, 3, 1, 0, {a, b, c}},
         {"Patients: 0 added since (5 now).", "Claims: 0 added since (10 now).", "Claim files sent: 1 sent since (3 now).",
          "Claims pending: 4 then, 0 now.", "Claims outstanding: 3 then, 5 now.",
          "Claims paid: 1 then, 3 now.", "Claims rejected: 1 then, 1 now.", "Claims closed: 0 then, 0 now.", twice}},
        {"nothing could be counted now", then, -1, -1, {},
         {"Patients: could not be counted.", "Claims: could not be counted.", "Claim files sent: could not be counted.",
          "Claims pending: could not be counted.", "Claims outstanding: could not be counted.",
          "Claims paid: could not be counted.", "Claims rejected: could not be counted.",
          "Claims closed: could not be counted."}},
    };
    // The text is split back into lines so that a failure shows which line differs, and the label
    // names the case.
    for (const auto& c : cases)
        EXPECT_EQ(WorkSinceLines(c.then, c.patients, c.claims, c.now).split(QStringLiteral("\r\n")), c.lines) << c.what;
}

// The states are counted over the office's claims as the claim lists show
// them, kept in the restore's record and read back; a record without them (an
// earlier version's) reads as not counted.
TEST_F(BackupTest, TheClaimStatesAreCountedAndKeptWithThePreparedRestore)
{
    // A batch without a SubmitDate is prepared but not sent. It is inserted before the one with
    // the earlier number, so the order expected below cannot come from the order of insertion.
    exec(QStringLiteral("Insert Into batches (BatchID) Values ('202612160001')"));
    exec(QStringLiteral("Insert Into batches (BatchID, SubmitDate) Values ('202612150001', #2026/12/15 09:30:00#)"));
    const struct {
        int claim;
        const char* batch;  // nullptr: none
        std::vector<int> lines;
    } claims[] = {
        {1, "000000000000", {0, 0}}, {2, nullptr, {0}},          {3, "202612160001", {0, 2}},
        {4, "202612160001", {1, 4}}, {5, "202612160001", {3}},    {6, "202612160001", {2, 2}},
    };
    for (const auto& c : claims) {
        // An empty QVariant stores a null, so claim 2 has no batch at all, unlike claim 1, whose
        // batch number is all zeros.
        gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, BatchID) Values (?, ?)"),
                         {c.claim, c.batch ? QVariant(QString::fromLatin1(c.batch)) : QVariant()}, dao::dbFailOnError);
        int item = 0;
        for (const int status : c.lines)
            gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, Status) Values (?, ?, ?)"),
                             {c.claim, ++item, status}, dao::dbFailOnError);
    }
    const ClaimStates states = ClaimStatesOf(*gMainDb);
    // Both batches count as files, the waiting one with nothing after its tab, and they are listed
    // by number. The five claim counts add up to 8 for 6 claims: a claim whose lines differ in
    // status can count in more than one state.
    EXPECT_EQ(states, (ClaimStates{2, 1, 2, 3, 1, 1, {"202612150001\t2026-12-15T09:30:00", "202612160001\t"}}));

    // The restore file has to exist before its stamp is taken, since a missing file gives an empty
    // stamp. What it contains does not matter here.
    writeFile("medical-r.mdb", "the restore file");
    PreparedRestore record;
    record.restoreStamp = FileStamp(path("medical-r.mdb"));
    record.patients = 7;
    record.claims = 6;
    record.states = states;
    ASSERT_TRUE(WritePreparedRestore(home(), record));
    const std::optional<PreparedRestore> read = ReadPreparedRestore(home());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->patients, 7);
    EXPECT_EQ(read->states, states);

    // Written by hand over the record just saved, in the form that has no states. The stamp is
    // still that of the restore file, so only the states are missing.
    writeFile("medical-r.txt", (QStringLiteral("Restore=") + record.restoreStamp + QStringLiteral("\nPatients=7\nClaims=6\n")).toUtf8());
    const std::optional<PreparedRestore> earlier = ReadPreparedRestore(home());
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->claims, 6);
    EXPECT_EQ(earlier->states, ClaimStates{});
    // The answer is -1, not 0: without the earlier list nobody can say that no batch was sent.
    EXPECT_EQ(BatchesSentSince(earlier->states, states), -1);
}

// The stamp that tells a start whether the database was written since the
// restore was prepared: read through the open connection it is the file's
// own, and a write within one tick of the file system's clock that leaves
// the size as it was still changes it.
TEST_F(BackupTest, TheStampOfTheDatabaseTellsEveryWriteApart)
{
    fill({QStringLiteral("Ann")});
    const QString file = gMainDb->Name();
    // The stamp is taken through the connection in the middle of a transaction that has already
    // read, and it must still equal the one read from the file afterwards.
    gMainDb->BeginTrans();
    count(QStringLiteral("SELECT Count(*) FROM x"));
    const QString read = DatabaseStamp(*gMainDb);
    gMainDb->CommitTrans();
    EXPECT_EQ(read, FileStamp(file));
    // A database has three parts in its stamp and a plain file two, as checked at the end. The
    // extra part is what tells two writes apart when size and time are the same.
    EXPECT_EQ(read.split(QLatin1Char(' ')).size(), 3) << read.toStdString();

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    // 'Bob' is as long as 'Ann', so the file keeps its size.
    exec(QStringLiteral("UPDATE x SET name = 'Bob'"));
    // Sets the modification time back to what it was before the update and leaves the access time
    // alone. The file then looks as if it had been written twice within one tick of the clock.
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // An ASSERT, because the comparison of the stamps proves nothing if the size has changed: the
    // size alone would then tell them apart.
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_NE(FileStamp(file), read);
    EXPECT_EQ(DatabaseStamp(*gMainDb), FileStamp(file));

    writeFile("plain.txt", "no database");
    EXPECT_EQ(FileStamp(path("plain.txt")).split(QLatin1Char(' ')).size(), 2);
    EXPECT_EQ(FileStamp(path("none.txt")), QString());
}

TEST_F(BackupTest, AFileThatIsNoSoundDatabaseIsNamedAndNothingIsPrepared)
{
    // The name has the right form, so the file passes the choice by name and only its content can
    // rule it out.
    writeFile("in/medical-20240301-101112.mdb", "Not a database, only named like one.");
    frmBackupRestore& f = dialog(1, path("in"));
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("medical-20240301-101112.mdb")));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Restore"));
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
}

TEST_F(BackupTest, AFailedRestoreCopyLeavesNoRestoreFile)
{
    markedDatabase(path("in/medical-20240301-101112.mdb"), QStringLiteral("March"));
    // Acts like a copy that breaks off halfway and clears away its own partial file. What remains
    // to be shown is that the dialog leaves no medical-r.mdb, does not end the program, and can be
    // used again for another try.
    ActiveDatabaseCopier() = [](dao::Database&, const QString& dst, int* systemErrno) {
        QFile part(dst + QStringLiteral(".part"));
        part.open(QIODevice::WriteOnly);
        part.write("half");
        part.close();
        part.remove();
        *systemErrno = EIO;
        RaiseError(3026, QStringLiteral("The database could not be copied."));
    };
    frmBackupRestore& f = dialog(1, path("in"));
    dialogs->answer(vbYes);
    f.cmdStart_Click();
    EXPECT_FALSE(exitCode);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(errors.reports[0].details.startsWith(QStringLiteral("Source:\t") +
                                                     path("in/medical-20240301-101112.mdb")));
    errors.clear();
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
    EXPECT_TRUE(f.cmdStart.isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());
}

TEST_F(BackupTest, CloseIsIgnoredWhileTheCopyRuns)
{
    QDir().mkpath(path("out"));
    frmBackupRestore& f = dialog(0, path("out"));
    bool loadedDuringCopy = false;
    // The replacement must call this copy. Calling through ActiveDatabaseCopier() would reach the
    // replacement itself again, without end.
    const DatabaseCopier real = savedCopier;
    ActiveDatabaseCopier() = [&](dao::Database& db, const QString& dst, int* systemErrno) {
        // Tries both ways out in the middle of the copy, the Close button and the window's own
        // menu. Whether the form is still loaded has to be noted here, because the rest of the
        // copy runs on it.
        f.cmdClose_Click();
        f.Unload(vbFormControlMenu);
        loadedDuringCopy = f.Loaded();
        real(db, dst, systemErrno);
    };
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    EXPECT_TRUE(loadedDuringCopy);
    // The refusal must end with the copy: the same button that was ignored a moment ago now
    // unloads the form.
    EXPECT_FALSE(f.Busy());
    f.cmdClose_Click();
    EXPECT_FALSE(IsLoaded<frmBackupRestore>());
}

TEST_F(BackupTest, RestoreProposesTheBackupFolderFirstAndIsRefusedOnAWorkstation)
{
    gBackupPath = path("in");
    frmBackupRestore& f = dialog(1, QString());
    // dialog() has just emptied the box, so ApplyMode runs once more. With no restore folder
    // remembered it proposes the backup folder.
    f.ApplyMode();
    EXPECT_EQ(f.txtPath.Text(), path("in"));
    EXPECT_EQ(f.lblPath.text(), QStringLiteral("Restore Path"));

    // A sound backup lies ready in the folder, so the refusal can only come from network mode.
    markedDatabase(path("in/medical-20240301-101112.mdb"), QStringLiteral("March"));
    gNetworkMode = true;
    dialogs->answer(vbOK);
    f.cmdStart_Click();
    gNetworkMode = false;
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("master computer")));
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
}

// --- compaction -----------------------------------------------------------------------------------

TEST(CompactionText, SavingsAreToldInTheByteSizeTexts)
{
    EXPECT_EQ(CompactionMessage(2048), QStringLiteral("Database compacted successfully.\r\nFile size reduced by 2KB."));
    EXPECT_EQ(CompactionMessage(1), QStringLiteral("Database compacted successfully.\r\nFile size reduced by 1 byte."));
    EXPECT_EQ(CompactionMessage(0), QStringLiteral("Database compacted successfully.\r\nFile size remained the same."));
    // A file that grew is told like one of the same size, so no negative saving is shown.
    EXPECT_EQ(CompactionMessage(-4096), QStringLiteral("Database compacted successfully.\r\nFile size remained the same."));
}

TEST_F(BackupTest, CompactionKeepsTheOldFileDatedAndReopensTheSmallerOne)
{
    // 400 rows of 500 characters are some 200,000 characters of notes. Deleting the ids 10 to 399
    // leaves 10 rows and much unused space for the compaction to recover.
    for (int i = 0; i < 400; ++i)
        gMainDb->Execute(QStringLiteral("INSERT INTO x (id, notes) VALUES (?, ?)"), {i, QString(500, QLatin1Char('n'))},
                         dao::dbFailOnError);
    exec(QStringLiteral("DELETE FROM x WHERE id >= 10"));
    const qint64 before = QFileInfo(path("medical.mdb")).size();

    dialogs->answer(vbOK);
    CompactMainDatabase();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("File size reduced by "))) << dialogs->last().text.toStdString();
    EXPECT_LT(QFileInfo(path("medical.mdb")).size(), before);
    // The old file is kept under the dated name as it was, so it still has the full size.
    EXPECT_EQ(QFileInfo(path("medical-20261216-080509.mdb")).size(), before);
    EXPECT_TRUE(databaseWorks());
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM x")), 10);
    // While this flag is set the network watch leaves the database alone. If it stayed set after a
    // compaction, a lost connection would no longer be noticed.
    EXPECT_FALSE(gDatabaseFileWork);

    // Compacted already: a second run a second later saves nothing.
    clock().setNow(clock().now().addSecs(1));
    dialogs->clear();
    dialogs->answer(vbOK);
    CompactMainDatabase();
    EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("File size remained the same.")));
    EXPECT_TRUE(QFile::exists(path("medical-20261216-080510.mdb")));
}

// A backup into the program folder, or a compaction, in the same second has
// taken the dated name: the old file takes the next free second's, and what
// bore the names before keeps them.
TEST_F(BackupTest, ACompactionInTheSecondOfAnotherDatedFileTakesTheNextFreeName)
{
    fill({QStringLiteral("Ann")});
    for (const char* name : {"medical-20261216-080509.mdb", "medical-20261216-080510.mdb"})
        writeFile(name, QByteArray("a backup of this second: ") + name);
    // Read before the compaction, to show byte for byte that the kept file is the old database.
    // The names for :09 and :10 are taken, so it must end up under :11.
    const QByteArray original = readFile(path("medical.mdb"));
    dialogs->answer(vbOK);
    CompactMainDatabase();
    EXPECT_TRUE(errors.reports.empty());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Done"));
    EXPECT_EQ(readFile(path("medical-20261216-080511.mdb")), original);
    for (const char* name : {"medical-20261216-080509.mdb", "medical-20261216-080510.mdb"})
        EXPECT_EQ(readFile(path(name)), QByteArray("a backup of this second: ") + name);
    // The compacted copy is built under this name and then renamed to medical.mdb, so after a
    // complete run it is gone.
    EXPECT_FALSE(QFile::exists(path("medical-c.mdb")));

    // Once more in the same second.
    const QByteArray compacted = readFile(path("medical.mdb"));
    dialogs->clear();
    dialogs->answer(vbOK);
    CompactMainDatabase();
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(readFile(path("medical-20261216-080512.mdb")), compacted);
    EXPECT_FALSE(QFile::exists(path("medical-c.mdb")));
    EXPECT_TRUE(databaseWorks());
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM x")), 1);
}

TEST_F(BackupTest, ACompactedCopyThatCannotTakeTheNamePutsTheOldFileBack)
{
    fill({QStringLiteral("Ann")});
    const QByteArray original = readFile(path("medical.mdb"));
    {
        // Makes the second of the two renames fail. By then the old file has left its own name, so
        // there is no medical.mdb until it is put back. The block lifts the gate before the
        // checks.
        FileStepGate gate(QStringLiteral("Rename medical-c.mdb"));
        CompactMainDatabase();
    }
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(readFile(path("medical.mdb")), original);
    // The old file was moved back, not copied, so the dated name must be free again.
    EXPECT_FALSE(QFile::exists(path("medical-20261216-080509.mdb")));
    EXPECT_TRUE(databaseWorks());
}

TEST_F(BackupTest, CompactionWhileAnotherUserHasTheFileOpenFails)
{
    // A second connection is enough to stand for another user. The compaction must then leave the
    // file under its own name and open it again for this program.
    auto other = dao::Database::Open(gMainDb->Name());
    dialogs->answer(vbOK);
    CompactMainDatabase();
    other->Close();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Failed"));
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Cannot compact the database\r\n")));
    EXPECT_TRUE(databaseWorks());
    EXPECT_FALSE(QFile::exists(path("medical-20261216-080509.mdb")));
}

// --- network location -----------------------------------------------------------------------------

TEST(NetworkLocation, TheBoxesSplitAtTheFirstBackslashAndJoinBack)
{
    struct Case {
        const char* stored;
        const char* computer;
        const char* share;
    };
    // Only the first backslash after the leading pair divides the text, so "server\share\data"
    // gives "server" and "share\data". Blanks at the ends of a part are dropped, and a location
    // without a share leaves the second box empty.
    const Case cases[] = {
        {"\\\\server\\share\\data", "server", "share\\data"},
        {"\\\\server\\share", "server", "share"},
        {"\\\\ frontdesk\\clinic ", "frontdesk", "clinic"},
        {"\\\\server", "server", ""},
    };
    for (const Case& c : cases) {
        const NetworkLocationParts parts = SplitNetworkLocation(QString::fromLatin1(c.stored));
        EXPECT_EQ(parts.computer, QString::fromLatin1(c.computer)) << c.stored;
        EXPECT_EQ(parts.share, QString::fromLatin1(c.share)) << c.stored;
    }
    EXPECT_EQ(JoinNetworkLocation(QStringLiteral("server"), QStringLiteral("share\\data")),
              QStringLiteral("\\\\server\\share\\data"));
}

// Adds a folder that stands for the network: "\\server\share" is looked up as net/server/share in
// the case's own folder. BackupTest::TearDown removes the variable again.
class NetworkDialogTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        qputenv("CORVANTILE_NETWORK_ROOT", path("net").toUtf8());
    }
    QString stored() { return GetSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("<none>")); }
};

TEST_F(NetworkDialogTest, WithoutAStoredLocationTheBoxesAreEmptyAndCancelEnds)
{
    frmNetwork& f = FormInstance<frmNetwork>();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtMCN.text(), QString());
    EXPECT_EQ(f.txtNSN.text(), QString());
    // Lets the form's timers that are due run before the captions are read.
    clock().advance(10);
    EXPECT_EQ(f.Command1.text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f.Command2.text(), QStringLiteral("OK"));
    f.Command1_Click();
    EXPECT_EQ(exitCode, 0);
}

TEST_F(NetworkDialogTest, AFolderWithoutTheDatabaseGivesTheLongMessageAndStoresNothing)
{
    QDir().mkpath(path("net/server/share"));
    // In turn: a folder that exists but has no database in it, empty boxes, a share that leads
    // upwards out of its folder, and a share with an empty part between two backslashes. All four
    // must get the same message and store nothing.
    const char* const typed[][2] = {{"server", "share"}, {"", ""}, {"server", "..\\..\\etc"}, {"server", "share\\\\x"}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t[1]);
        frmNetwork& f = FormInstance<frmNetwork>();
        f.txtMCN.setText(QString::fromLatin1(t[0]));
        f.txtNSN.setText(QString::fromLatin1(t[1]));
        dialogs->answer(vbOK);
        f.Command2_Click();
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("Your database could not be located.\r\n\r\n")));
        EXPECT_TRUE(dialogs->last().text.endsWith(QStringLiteral("\r\n") + SupportTelephoneNumber()));
        EXPECT_EQ(dialogs->last().icon(), 0);
        // Both buttons must work again, so that the user can correct the names and try once more.
        EXPECT_TRUE(f.Command1.isEnabled());
        EXPECT_TRUE(f.Command2.isEnabled());
        dialogs->clear();
        EXPECT_EQ(stored(), QStringLiteral("<none>"));
        EXPECT_TRUE(databaseWorks());
    }
}

TEST_F(NetworkDialogTest, ALostConnectionOffersQuitAndReConnectAndQuitEnds)
{
    SaveSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("\\\\server\\share\\data"));
    frmCMain& w = load();
    w.show();
    // Hides and disables the main window, so nothing can be done in it without a database, and
    // fills the boxes from the stored location.
    ShowNetworkAfterLostConnection();
    frmNetwork& f = FormInstance<frmNetwork>();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(f.txtMCN.text(), QStringLiteral("server"));
    EXPECT_EQ(f.txtNSN.text(), QStringLiteral("share\\data"));
    clock().advance(2);
    EXPECT_EQ(f.Command1.text(), QStringLiteral("Quit"));
    EXPECT_EQ(f.Command2.text(), QStringLiteral("ReConnect"));
    f.Command1_Click();
    EXPECT_EQ(exitCode, 0);
}

TEST_F(NetworkDialogTest, TheNetworkWatchOpensTheDialogInReconnectMode)
{
    SaveSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("\\\\server\\share"));
    frmCMain& w = load();
    InstallNetworkWatch(w.timers);
    gNetworkMode = true;
    // This folder is never created, so to the watch the database looks lost. The timer's handler
    // is called directly instead of waiting for its interval.
    gNetworkDbFolder = path("net/server/share");
    dialogs->answer(vbOK);
    w.timers->tmrNetwork_Timer();
    gNetworkMode = false;
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Connection was lost to your database.\r\nPlease check your network connections."));
    ASSERT_TRUE(IsLoaded<frmNetwork>());
    EXPECT_EQ(FormInstance<frmNetwork>().Tag, QStringLiteral("main"));
}

TEST_F(NetworkDialogTest, WhileTheFileIsClosedForFileWorkTheNetworkWatchWaits)
{
    frmCMain& w = load();
    InstallNetworkWatch(w.timers);
    gNetworkMode = true;
    gNetworkDbFolder = path("net/server/share");  // no file there, as between the renames
    w.timers->tmrNetwork.setInterval(30000);
    // The clock then moves on by exactly one interval, so the tick falls due while the flag is
    // set. The folder is missing as in the case before, where the same state brought the message
    // and the dialog.
    w.timers->tmrNetwork.setEnabled(true);
    gDatabaseFileWork = true;
    clock().advance(30000);
    gDatabaseFileWork = false;
    gNetworkMode = false;
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(IsLoaded<frmNetwork>());
}

TEST_F(NetworkDialogTest, AFoundDatabaseIsStoredAndTheProgramStartsOverOnIt)
{
    const QString shared = markedDatabase(path("net/server/share/medical.mdb"), QStringLiteral("Shared"));
    const bool startedOnce = gStartedOnce;
    gStartedOnce = true;  // the one-instance lock is this process's already
    frmNetwork& f = FormInstance<frmNetwork>();
    f.txtMCN.setText(QStringLiteral("server"));
    f.txtNSN.setText(QStringLiteral("share"));
    // On success OK does everything in one go: it stores the location, opens the shared database,
    // loads the main window and closes this dialog, without a question.
    f.Command2_Click();
    gStartedOnce = startedOnce;
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(stored(), QStringLiteral("\\\\server\\share"));
    ASSERT_TRUE(gMainDb);
    // Compared as files and not as texts, so that two spellings of the same path count as equal.
    EXPECT_TRUE(QFileInfo(gMainDb->Name()) == QFileInfo(shared));
    EXPECT_TRUE(gNetworkMode);
    EXPECT_TRUE(IsLoaded<frmCMain>());
    EXPECT_FALSE(IsLoaded<frmNetwork>());
    gNetworkMode = false;
}

TEST_F(NetworkDialogTest, StartUpWithoutAUsableShareOpensTheDialogInsteadOfEnding)
{
    SaveSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("\\\\nowhere\\share"));
    // Main() opens the database itself, so the one opened by the fixture has to be closed first.
    CloseMainDatabase();
    const bool startedOnce = gStartedOnce;
    gStartedOnce = true;
    Main();
    gStartedOnce = startedOnce;
    gNetworkMode = false;
    // Still empty, so the start neither ended the program nor showed a message. It waits in the
    // dialog, with the stored names filled in to be corrected.
    EXPECT_FALSE(exitCode.has_value());
    EXPECT_TRUE(dialogs->asked().empty());
    ASSERT_TRUE(IsLoaded<frmNetwork>());
    frmNetwork& f = FormInstance<frmNetwork>();
    EXPECT_EQ(f.txtMCN.text(), QStringLiteral("nowhere"));
    EXPECT_EQ(f.txtNSN.text(), QStringLiteral("share"));
    EXPECT_FALSE(IsLoaded<frmCMain>());
}
