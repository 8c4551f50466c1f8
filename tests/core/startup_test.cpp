/*
 * Runs the program's start-up in-process and checks what it leaves behind: most tests lay out a
 * home folder and settings, queue dialog answers, call Main() and then look at the files, the
 * settings, the dialogs asked and the codes gathered in exits. A marker table in a database shows
 * later which of several candidate files became medical.mdb. Globals such as gStartedOnce and
 * gMainDb outlive a Main() call, so a test that starts more than once sets gStartedOnce back to
 * false first. After a start, the database is closed before its file is opened again to look for a
 * marker. Other tests call single helpers or drive the database choice form without Main().
 */
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/controls/Form.h"
#include "core/frmDatabase.h"
#include "exchange/HL7ServiceLink.h"
#include "exchange/modHL7.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/ProgramExit.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "shell/Startup.h"
#include "shell/frmCMain.h"
#include "tests/core/StartupFixture.h"
#include "tests/core/dbfile_fixture.h"
#include "platform/db/DbInternal.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/LockWaits.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Compared as a whole with the text the dialog recorder saw, so any change to the wording or the
// \r\n breaks of the question has to be made here too.
const QString kFirstRunQuestion = QStringLiteral(
    "First Time Run: This will only be asked once!\r\n\r\nWe have located your Brelloway database.\r\n"
    "Would you like to copy it over to Corvantile?");

} // namespace

// ROT under DB is the memory of the first run: it is still unset at the first Main(), which
// therefore asks, and holds X afterwards. The second half deletes medical.mdb but leaves the
// earlier database in place, so that setting is what keeps the question away.
TEST_F(StartupTest, FirstRunOffersTheEarlierDatabaseOnceAndYesCopiesIt)
{
    installTemplate();
    QDir().mkpath(path(QStringLiteral("opt/Brelloway")));
    // The template has no such table, so finding it in medical.mdb later proves that this file was
    // copied and not cvblank.db.
    makeMarkedDatabase(earlier, QStringLiteral("EarlierMarker"));
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].text, kFirstRunQuestion);
        EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Database..."));
        EXPECT_EQ(dialogs.asked()[0].flags, vbYesNo | vbQuestion);
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(setting("DB", "ROT"), QStringLiteral("X"));
    // Main() returns with the database still open. It is closed here before the file is opened a
    // second time for the marker and then deleted.
    CloseMainDatabase();
    EXPECT_TRUE(hasTable(path("medical.mdb"), QStringLiteral("EarlierMarker")));

    // The next start asks nothing, even with the database gone.
    QFile::remove(path("medical.mdb"));
    // Lets Main() run as a new start within the same test process.
    gStartedOnce = false;
    ScriptedDialogs quiet;
    Main();
    EXPECT_TRUE(quiet.asked().empty());
    CloseMainDatabase();
    // The earlier file with its marker is still there to be copied, so the missing marker shows
    // that the template filled the gap and that the old Yes was not applied again.
    EXPECT_FALSE(hasTable(path("medical.mdb"), QStringLiteral("EarlierMarker")));
}

// No settles the question as firmly as Yes: ROT becomes X either way. The missing marker alone
// would also hold for an absent file, hence the check that medical.mdb exists.
TEST_F(StartupTest, FirstRunNoCopiesTheTemplate)
{
    installTemplate();
    QDir().mkpath(path(QStringLiteral("opt/Brelloway")));
    makeMarkedDatabase(earlier, QStringLiteral("EarlierMarker"));
    ScriptedDialogs dialogs;
    dialogs.answer(vbNo);
    Main();
    CloseMainDatabase();
    EXPECT_TRUE(QFile::exists(path("medical.mdb")));
    EXPECT_FALSE(hasTable(path("medical.mdb"), QStringLiteral("EarlierMarker")));
    EXPECT_EQ(setting("DB", "ROT"), QStringLiteral("X"));
}

// Nothing to offer still counts as the first run: ROT is set to X, so an earlier database that
// turns up later brings no question.
TEST_F(StartupTest, FirstRunWithoutEarlierDatabaseAsksNothingAndCopiesTheTemplate)
{
    installTemplate();
    ScriptedDialogs dialogs;
    Main();
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(gMainDb);
    EXPECT_TRUE(gMainDb->IsOpen());
    EXPECT_EQ(setting("DB", "ROT"), QStringLiteral("X"));
    EXPECT_EQ(setting("HL7", "LCl"), QStringLiteral("0"));
    EXPECT_EQ(gStatusText, QStringLiteral("Corvantile 3.1.4"));
    EXPECT_EQ(gExecOptions, 128);
}

TEST_F(StartupTest, TheMainWindowsLoadStartsTheHL7InterfaceWhenTheSettingSaysSo)
{
    installTemplate();
    // Listening on port 0 makes the system pick a free port. The number must be read before
    // close(), since a closed server reports port 0, and the server must be closed before Main()
    // so that the HL7 link can listen there itself.
    QTcpServer probe;  // a port nothing else listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("Options"), QStringLiteral("AutoHL7"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("HL7"), QStringLiteral("Port"), port);
    ScriptedDialogs dialogs;
    Main();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(gHL7On);
    EXPECT_TRUE(gStatusText.endsWith(QStringLiteral(" |HL7^Started|")));
    // The main window stays loaded after Main() returns. The cast gives null if the form is
    // missing or of another class, and the ASSERT then stops the test before the pointer is used.
    auto* main = qobject_cast<frmCMain*>(FindLoadedForm(QStringLiteral("frmCMain")));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->lblStatus->text(), gStatusText);
    EXPECT_TRUE(main->timers->tmrHL7AutoC.isEnabled());
    EXPECT_EQ(HL7Link().CVSocket.serverPort(), port.toUShort());
    // The link, the flag and the static onStartHL7 outlive this test, so they are put back here;
    // otherwise a later test would begin with the interface already marked as on.
    ResetHL7Interface();
    gHL7On = false;
    frmCMain::onStartHL7 = {};
}

TEST_F(StartupTest, OnlyANameWithNothingOrAnEmptyFileMayTakeANewDatabase)
{
    writeFile("empty.mdb", QByteArray());
    writeFile("full.mdb", "data");
    QDir().mkpath(path("folder.mdb"));
    QFile::link(path("nowhere/medical.mdb"), path("dangling.mdb"));
    QFile::link(path("empty.mdb"), path("to-empty.mdb"));
    const struct {
        const char* name;
        bool free;
    } cases[] = {{"absent.mdb", true},    {"empty.mdb", true},     {"full.mdb", false},
                 {"folder.mdb", false},   {"dangling.mdb", false}, {"to-empty.mdb", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MayInstallDatabaseAt(path(c.name)), c.free) << c.name;
}

TEST_F(StartupTest, ALinkToAShareThatIsNotMountedIsReportedAndKept)
{
    installTemplate();
    QDir().mkpath(path(QStringLiteral("opt/Brelloway")));
    makeMarkedDatabase(earlier, QStringLiteral("EarlierMarker"));  // the first-run offer must not come either
    // The folder mnt/office is not created, so the link leads nowhere, as it does while a share is
    // not mounted. ROT is unset and an earlier database exists, so everything else would invite
    // the first-run question; the single dialog must be the report instead.
    const QString target = path(QStringLiteral("mnt/office/medical.mdb"));
    ASSERT_TRUE(QFile::link(target, path("medical.mdb")));
    ScriptedDialogs dialogs;
    dialogs.answer(vbOK);
    Main();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Corvantile could not find your database at this location:")))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(exits, std::vector<int>{1});
    // QFileInfo describes the link itself here. Replacing it by a blank database would leave the
    // office working on a local file while its real data waits on the share.
    const QFileInfo link(path("medical.mdb"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), target);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(gMainDb);
}

TEST_F(StartupTest, AnEmptyLeftoverIsReplacedByTheFirstRunChoice)
{
    installTemplate();
    QDir().mkpath(path(QStringLiteral("opt/Brelloway")));
    makeMarkedDatabase(earlier, QStringLiteral("EarlierMarker"));
    for (const int answer : {vbYes, vbNo}) {
        // Brings back the state before a first run, since the pass before left ROT at X, a
        // database open and a full medical.mdb. Closing comes before removing, so the file is not
        // deleted under an open connection.
        SaveSetting("Norv", "DB", "ROT", "");
        CloseMainDatabase();
        QFile::remove(path("medical.mdb"));
        writeFile("medical.mdb", QByteArray());  // left by a start killed during its copy
        gStartedOnce = false;
        ScriptedDialogs dialogs;
        dialogs.answer(answer);
        Main();
        EXPECT_EQ(dialogs.asked().size(), 1u) << answer;
        EXPECT_TRUE(exits.empty()) << answer;
        EXPECT_EQ(setting("DB", "ROT"), QStringLiteral("X")) << answer;
        CloseMainDatabase();
        EXPECT_EQ(hasTable(path("medical.mdb"), QStringLiteral("EarlierMarker")), answer == vbYes) << answer;
    }
    // A later start replaces an empty file by the template, as a missing one.
    QFile::remove(path("medical.mdb"));
    // ROT is X from the last pass, so this start has no first-run choice to make and the empty
    // file has to be filled from the template.
    writeFile("medical.mdb", QByteArray());
    gStartedOnce = false;
    ScriptedDialogs quiet;
    Main();
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(gMainDb);
    EXPECT_TRUE(gMainDb->TableExists(QStringLiteral("patients")));
    CloseMainDatabase();
    // The pattern matches any name that goes on after medical.mdb, such as a journal beside the
    // database, so the listing is taken after the close.
    EXPECT_EQ(QDir(home()).entryList({"medical.mdb*"}), QStringList{"medical.mdb"});  // no copy left half-way
}

TEST_F(StartupTest, PreparedRestoreIsSwappedInAndTheOldFileKeepsTheSwapTime)
{
    installTemplate();
    QFile::copy(path("cvblank.db"), path("medical.mdb"));
    makeMarkedDatabase(path("medical-r.mdb"), QStringLiteral("RestoreMarker"));
    SaveSetting("Norv", "DB", "ROT", "X");
    // The set-aside name is built from this time: 5 March 2024, 07:08:09 gives 20240305-070809.
    // The clock runs on during the start-up wait, so the exact seconds also show that the swap
    // comes before that wait.
    clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    ScriptedDialogs dialogs;
    Main();
    CloseMainDatabase();
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
    EXPECT_TRUE(hasTable(path("medical.mdb"), QStringLiteral("RestoreMarker")));
    // Set aside with the swap's date and time, each field zero-padded, and named.
    EXPECT_TRUE(QFile::exists(path("medical-20240305-070809.mdb")));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Restore"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("The restored database is now in use.\r\n\r\nThe data it replaced is "
                                                  "kept as \"medical-20240305-070809.mdb\" in this folder:\r\n") +
                                       home());
}

// Calls the swap directly, without Main(). The step that fails is the one that would give the
// restore its final name; whatever was done before it has to be undone, so both files must end
// with their old bytes under their old names.
TEST_F(StartupTest, FailedSecondRenameLeavesTheOriginalInPlace)
{
    writeFile("medical.mdb", "original");
    // The restore has to be a real database of this program, or it would be set aside as unsound
    // before the rename is reached. The current file can be plain text, because the test compares
    // only its bytes.
    ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), path("medical-r.mdb")));
    const QByteArray restore = readFile(path("medical-r.mdb"));
    FileStepGate gate(QStringLiteral("Rename medical-r.mdb"));
    ScriptedDialogs dialogs;
    dialogs.answer(vbYes);  // it waits
    SwapInPreparedRestore(home());  // the start goes on with the current database
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.last().icon(), vbQuestion);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Should the restore wait for the next start?")));
    EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("original"));
    EXPECT_EQ(readFile(path("medical-r.mdb")), restore);
    // Set-aside names go on with the year, as in medical-2024..., so this pattern finds them
    // without matching medical-r.mdb.
    EXPECT_EQ(QDir(home()).entryList({"medical-2*"}).size(), 0);
}

// The order of steps is what counts here. If start-up first filled the missing medical.mdb from
// the template, the swap would then set that blank file aside and announce it, which the checks
// for no dialog and no medical-2* file would catch.
TEST_F(StartupTest, ARestoreWithNoDatabaseBesideItTakesTheNameWithoutABlankOneFirst)
{
    // What a swap stopped between two renames once left: the restore is what
    // the office asked for.
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    makeMarkedDatabase(path("medical-r.mdb"), QStringLiteral("RestoreMarker"));
    ScriptedDialogs dialogs;
    Main();
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(exits.empty());
    CloseMainDatabase();
    EXPECT_TRUE(hasTable(path("medical.mdb"), QStringLiteral("RestoreMarker")));
    EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
    EXPECT_EQ(QDir(home()).entryList({"medical-2*"}).size(), 0);  // nothing was set aside
}

TEST_F(StartupTest, ARestoreFileThatIsNoSoundDatabaseIsSetAsideAndTheCurrentOneStays)
{
    installTemplate();
    makeMarkedDatabase(path("medical.mdb"), QStringLiteral("CurrentMarker"));
    // Not a database at all, and a database of some other program.
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "other program" : "text file");
        // Both passes set the clock to the same second and so expect the same set-aside name.
        // Without this removal the file of the first pass would still occupy it in the second.
        for (const QString& f : QDir(home()).entryList({"medical-r-*"}))
            QFile::remove(path(f));
        if (otherProgram) {
            // This one opens as a valid database but lacks the program's tables, so a check that
            // the file is readable is not enough to accept it.
            auto db = dao::Database::Create(path("medical-r.mdb"));
            db->Execute(QStringLiteral("Create Table notes (x Long)"));
            db->Close();
        } else {
            writeFile("medical-r.mdb", "BACKUP-LOOKALIKE");
        }
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        ScriptedDialogs dialogs;
        dialogs.answer(vbOK);
        SwapInPreparedRestore(home());
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Restore"));
        EXPECT_TRUE(dialogs.asked()[0].text.contains(QStringLiteral("medical-r-20240305-070809.mdb")));
        EXPECT_FALSE(QFile::exists(path("medical-r.mdb")));
        EXPECT_TRUE(QFile::exists(path("medical-r-20240305-070809.mdb")));
        EXPECT_TRUE(hasTable(path("medical.mdb"), QStringLiteral("CurrentMarker")));
        // The current database must not have been moved aside on the way: the restore is judged
        // before medical.mdb is touched, or the move is undone.
        EXPECT_EQ(QDir(home()).entryList({"medical-2*"}).size(), 0);
    }
}

// Reaches the Jet-script helper of the database-file tests.
struct ScriptDatabase : DbFileTest {
    using DbFileTest::createFromScript;
};

TEST_F(StartupTest, OldSchemaIsUpgradedThenTheProgramAsksForARestartAndEnds)
{
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    // The script's database is closed at once, so that Main() is the one to open and upgrade it.
    ScriptDatabase::createFromScript(path("medical.mdb"), sourceDir() + QStringLiteral("/tests/core/data/old-schema.sql"))->Close();
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbOK);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Updated..."));
        EXPECT_EQ(dialogs.asked()[0].text, QStringLiteral("Corvantile has updated your database to current standards.\r\n\r\n"
                                                           "Please restart your copy of Corvantile."));
        EXPECT_EQ(dialogs.asked()[0].icon(), vbInformation);
    }
    // Code 0 marks an intended end, unlike the 1 that a database which cannot be found or opened
    // gives.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(!gMainDb || !gMainDb->IsOpen());

    // exits gathers codes across starts, so the 0 from the upgrade is dropped before the second
    // one. That second start stays quiet only if the upgrade was really written to the file;
    // otherwise it would upgrade and ask for a restart again.
    exits.clear();
    gStartedOnce = false;
    ScriptedDialogs quiet;
    Main();
    EXPECT_TRUE(quiet.asked().empty());
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(gMainDb);
    EXPECT_TRUE(gMainDb->IsOpen());
}

TEST_F(StartupTest, MainWaitsFiveSecondsOnTheMonotonicClockAndHandlesEvents)
{
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    // Just before midnight: wall time wraps, the monotonic clock does not.
    clock().setNow(QDateTime(QDate(2024, 1, 15), QTime(23, 59, 58)));
    // A timer of one second shows whether events run during the wait. Five seconds give ticks at
    // 1, 2, 3 and 4; the fifth falls together with the end and may be missed, hence at least 4. A
    // start that merely slept would give none.
    ClockTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++ticks; });
    timer.setInterval(1000);
    timer.setEnabled(true);
    const qint64 start = TickCount();
    ScriptedDialogs dialogs;
    Main();
    const qint64 waited = TickCount() - start;
    EXPECT_GE(waited, kMinimumStartupMs);
    EXPECT_LT(waited, kMinimumStartupMs + 200);
    EXPECT_GE(ticks, 4);  // events ran during the wait
    // 23:59:58 plus five seconds is 00:00:03 on the next day, so a wait measured by time of day
    // would have gone wrong here.
    EXPECT_EQ(Today(), QDate(2024, 1, 16));
    // The appointment book was loaded on the way, and nothing of it shown.
    ASSERT_TRUE(IsLoaded(QStringLiteral("frmAppBook")));
    EXPECT_FALSE(FindLoadedForm(QStringLiteral("frmAppBook"))->isVisible());
    EXPECT_TRUE(dialogs.asked().empty());
}

// Another workstation keeps the file locked, reads too (the commit of a long
// write), from the moment this one has opened it: the statements up to the
// main window wait for it as long as the open waits for a busy file, then go
// on; a lock kept longer still is reported after that whole wait.
TEST_F(StartupTest, StatementsAfterTheOpenWaitForAnotherWorkstationAsLongAsTheOpenDoes)
{
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    ASSERT_TRUE(QFile::copy(path("cvblank.db"), path("medical.mdb")));
    struct Case {
        int heldMs;  // of waiting; -1: longer than anybody waits
        bool started;
    };
    // The held times of the starts that succeed must stay below kBusyOpenSeconds * 1000; if that
    // limit is lowered, the longest case here has to shrink with it.
    for (const Case c : {Case{2000, true}, Case{12000, true}, Case{29500, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.heldMs);
        gStartedOnce = false;
        exits.clear();
        auto other = dao::Database::Open(path("medical.mdb"));
        sqlite3* otherFile = other->impl()->db;
        bool held = false;
        // As soon as events run after the open; none is left for later.
        QObject pending;
        // Posts itself again until gMainDb is set, so the lock falls between the open and the
        // statements after it. It captures locals of this pass by reference; with pending as
        // context, a shot still queued when the pass ends is dropped instead of running on dead
        // variables.
        std::function<void()> lockWhenOpened = [&] {
            if (!gMainDb) {
                QTimer::singleShot(0, &pending, lockWhenOpened);
                return;
            }
            // A failed ASSERT leaves just this lambda, not the test. held then stays false, and
            // the check that waitedWhileHeld is above 0 reports it as well.
            ASSERT_EQ(sqlite3_exec(otherFile, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            held = true;
        };
        QTimer::singleShot(0, &pending, lockWhenOpened);
        std::unique_ptr<ScriptedLockWaits> waits;
        int waitedWhileHeld = 0;
        // The pointer is declared first and filled here because the callback reads waits->waitedMs
        // through it. With heldMs 2000, the first wait that brings the total to 2000 or more rolls
        // the lock back, and waitedWhileHeld keeps that total; with -1 the lock is not released
        // from here.
        waits = std::make_unique<ScriptedLockWaits>([&](int) {
            if (!held)
                return;
            waitedWhileHeld = waits->waitedMs;
            if (c.heldMs >= 0 && waits->waitedMs >= c.heldMs) {
                sqlite3_exec(otherFile, "ROLLBACK", nullptr, nullptr, nullptr);
                held = false;
            }
        });
        ErrorRecorder errors;
        ScriptedDialogs dialogs;
        Main();
        // In the -1 case the lock is still held when Main() returns. It has to go before the forms
        // are unloaded and the database is closed, which could otherwise wait on it again.
        if (held)
            sqlite3_exec(otherFile, "ROLLBACK", nullptr, nullptr, nullptr);
        waits.reset();
        other->Close();
        // Guards against an empty success: had start-up not met the lock, the checks for a normal
        // start would pass without having tested any waiting.
        EXPECT_GT(waitedWhileHeld, 0) << "the lock came after the open";
        if (c.started) {
            EXPECT_TRUE(errors.reports.empty()) << errors.messages().join('\n').toStdString();
            EXPECT_TRUE(exits.empty());
            EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
            EXPECT_GE(waitedWhileHeld, c.heldMs);
        } else {
            ASSERT_FALSE(errors.reports.empty());
            EXPECT_GE(waitedWhileHeld, kBusyOpenSeconds * 1000);
            // The waits of successive statements add up, so two that each gave up after the full
            // time make exactly twice the limit. A statement that gave up early would leave a
            // remainder.
            EXPECT_EQ(waitedWhileHeld % (kBusyOpenSeconds * 1000), 0) << "every statement waited the whole time";
            for (const ErrorReport& r : errors.reports)
                EXPECT_TRUE(r.message.contains(QLatin1String("currently locked"))) << r.message.toStdString();
        }
        // The next pass takes a loaded frmCMain as proof of its own start, so the form of this
        // pass must not be left over.
        UnloadAllForms();
        CloseMainDatabase();
    }
}

TEST_F(StartupTest, ColourOverridesAreWholeNumbersOrIgnored)
{
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    struct Case { const char* clr1; long expected; };
    // The valid value comes first on purpose: gHeaderColor is then 255, and the later cases pass
    // only if start-up puts the default back rather than leaving the former colour. 99999999999 is
    // a whole number too, but above 16777215, the largest value three colour bytes can hold.
    const Case cases[] = {{"255", 255},
                          {"", RGB(203, 160, 91)},
                          {"abc", RGB(203, 160, 91)},
                          {"99999999999", RGB(203, 160, 91)},   // not a colour
                          {"-1", RGB(203, 160, 91)}};
    for (const auto& c : cases) {
        SaveSetting("Norv", "Corvantile", "Clr1", QString::fromLatin1(c.clr1));
        gStartedOnce = false;
        ScriptedDialogs dialogs;
        Main();
        CloseMainDatabase();
        EXPECT_EQ(gHeaderColor, c.expected) << "Clr1 = \"" << c.clr1 << "\"";
        EXPECT_EQ(gFieldColor, RGB(250, 232, 191));
    }
}

TEST_F(StartupTest, SecondInstanceEndsAtOnceWithoutTouchingAnything)
{
    installTemplate();
    // Kept in an optional so that it can be ended by hand below, before the first check that may
    // leave the test. It is in place before the lock path is asked for and before the environment
    // is copied for the second process.
    std::optional<PrivateRuntimeFolder> run(std::in_place, path(QStringLiteral("run")));
    // The first instance, alive: it holds the lock the way the program does.
    const int running = ::open(QFile::encodeName(SingleInstanceLockPath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(running, 0);
    // An flock lock belongs to this open descriptor and lasts until it is closed, so it stays in
    // force for as long as the second process runs. LOCK_NB makes a lock held elsewhere fail the
    // test at once instead of blocking it.
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(binaryDir() + QStringLiteral("/bin/corvantile"), {});
    // Past the lock, start-up would go on to the main window and not end by itself.
    const bool finished = second.waitForFinished(kGenerousWaitMs);
    if (!finished)
        second.kill();
    ::close(running);
    // The process, the descriptor and the folder are dealt with before the ASSERT, which returns
    // from the test when the second process did not end.
    run.reset();
    ASSERT_TRUE(finished);

    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Neither file may exist: the lock has to be tried before start-up installs a database or
    // writes a setting.
    EXPECT_FALSE(QFile::exists(path("medical.mdb")));
    EXPECT_FALSE(QFile::exists(SettingsFilePath(QStringLiteral("Norv"))));
}

// The locale is passed in, so the result does not depend on the machine. The two Canadian cases
// differ, which shows that the country alone does not decide.
TEST(StartupHelpers, DecimalSeparatorFollowsTheCurrencyFormat)
{
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::Canada)), QStringLiteral("."));
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::French, QLocale::Canada)), QStringLiteral(","));
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral(","));
}

// With fixed widths, the names sort by time when sorted as text.
TEST(StartupHelpers, SetAsideNameIsZeroPadded)
{
    EXPECT_EQ(SetAsideDatabaseName(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), QStringLiteral("medical-20240102-030405.mdb"));
    EXPECT_EQ(SetAsideDatabaseName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), QStringLiteral("medical-20241231-235959.mdb"));
}

class DatabaseChoiceTest : public ProgramFolderTest {};

// The form is used in a fixed order: Load, AddLine for each name, then Prepare, after which the
// grid is sorted and numbered. Capitals come before small letters, so A precedes a, and the
// duplicate a keeps a row of its own. Four rows for four names means there is no heading row.
TEST_F(DatabaseChoiceTest, NamesAreListedInCharacterOrderAndNumbered)
{
    frmDatabase form;
    form.Load();
    for (const char* name : {"b", "A", "a", "a"})
        form.AddLine(QString::fromLatin1(name));
    form.Prepare();
    ASSERT_EQ(form.gridDB.Rows(), 4);
    const QStringList expected{"A", "a", "a", "b"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(form.gridDB.TextMatrix(row, 1), expected[row]);
        EXPECT_EQ(form.gridDB.TextMatrix(row, 0), QString::number(row + 1));
    }
    // 450 twips a row; the margin below the grid equals the one above the label.
    EXPECT_NEAR(form.gridDB.Height(), 450 * 4 - 1, 15);  // to the pixel
    EXPECT_NEAR(form.ScaleHeight() - (form.gridDB.Top() + form.gridDB.Height()), TopTwips(form.lblMessage), 15);
    // The form measures in twips, so the screen height is converted before the vertical centring
    // is checked. A tolerance of 15 twips is one pixel at 96 dots per inch.
    const int screenHeight = PixelsToTwips(QGuiApplication::primaryScreen()->geometry().height());
    EXPECT_NEAR(form.Top(), (screenHeight - form.Height()) / 2, 15);
}

TEST_F(DatabaseChoiceTest, ClosingTheWindowChoosesTheHighlightedRowAndEscapeDoesNothing)
{
    frmDatabase form;
    form.Load();
    for (const char* name : {"clinic", "archive", "training"})
        form.AddLine(QString::fromLatin1(name));
    form.Prepare();
    bool stillShownAfterEscape = false;
    // Stands in for the modal loop, in which Show(vbModal) would otherwise wait for a user. Rows
    // count from 0 and the names are sorted to archive, clinic, training, so row 1 is clinic.
    SetModalFormRunner([&](Form& shown) {
        form.gridDB.SetRow(1);
        QTest::keyClick(&form.gridDB, Qt::Key_Escape);
        stillShownAfterEscape = shown.isVisible() && form.sSelectedName.isEmpty();
        shown.close();  // the window manager's close
    });
    form.Show(vbModal);
    // The runner refers to locals of this test, so it is taken out before they are gone.
    SetModalFormRunner({});
    EXPECT_TRUE(stillShownAfterEscape);
    EXPECT_EQ(form.sSelectedName, QStringLiteral("clinic"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Loaded());  // the caller reads the choice, then unloads
}

TEST_F(DatabaseChoiceTest, DigitKeysChooseRowsOneToNineOnly)
{
    struct Case { int names; short key; QString chosen; };
    // A digit picks the row with that number: 2 gives db02, while 4 among three names and 0 match
    // no row and leave the choice empty. Among twelve names 9 is the last one a single key can
    // reach. 13 is the Enter key, which takes the current row, set to row 0 below, so db01.
    const Case cases[] = {
        {3, '2', "db02"}, {3, '4', ""}, {3, '0', ""}, {12, '9', "db09"}, {3, 'x', ""}, {3, 13, "db01"},
    };
    for (const auto& c : cases) {
        frmDatabase form;
        form.Load();
        // The numbers are padded to two digits because Prepare sorts by character: db10 would
        // otherwise come before db2, and row and number would no longer agree.
        for (int i = 1; i <= c.names; ++i)
            form.AddLine(QStringLiteral("db%1").arg(i, 2, 10, QLatin1Char('0')));
        form.Prepare();
        form.gridDB.SetRow(0);
        short key = c.key;
        Q_EMIT form.gridDB.KeyPress(key);
        EXPECT_EQ(form.sSelectedName, c.chosen) << "names " << c.names << " key " << c.key;
    }
}

TEST_F(DatabaseChoiceTest, DoubleClickChoosesTheCurrentRow)
{
    frmDatabase form;
    form.Load();
    for (int i = 1; i <= 12; ++i)
        form.AddLine(QStringLiteral("db%1").arg(i, 2, 10, QLatin1Char('0')));
    form.Prepare();
    // Rows count from 0, so row 10 is the eleventh name, db11, which lies beyond the reach of the
    // digit keys.
    form.gridDB.SetRow(10);
    Q_EMIT form.gridDB.DblClick();
    EXPECT_EQ(form.sSelectedName, QStringLiteral("db11"));
}

TEST_F(StartupTest, StartUpListsThePdfPrinterAfterTheSystemsAndAsDefaultWhereThereIsNone)
{
    installTemplate();
    SaveSetting("Norv", "DB", "ROT", "X");
    struct Case {
        const char* name;
        std::vector<const char*> system;
        int systemDefault;
        QStringList listed;
        const char* defaultPrinter;
    } cases[] = {
        {"no print server", {}, -1, {"Corvantile PDF"}, "Corvantile PDF"},
        {"a system printer", {"Front Desk"}, 0, {"Front Desk", "Corvantile PDF"}, "Front Desk"},
    };
    for (const Case& c : cases) {
        std::vector<InstalledPrinter> system;
        for (const char* name : c.system)
            system.emplace_back(QString::fromUtf8(name), std::function<PrinterDCHandle()>());
        // Replaces the system's printers for this pass, with -1 standing for no default. It has to
        // be in place before Main(), which adds the PDF printer behind them and makes it the
        // default only where the system names none.
        ScopedInstalledPrinters printers(std::move(system), c.systemDefault);
        // Empties the program's own list, so that the PDF entry checked below comes from this
        // start and not from the pass before.
        SetProgramPrinters({});
        gStartedOnce = false;
        ScriptedDialogs dialogs;
        Main();
        CloseMainDatabase();
        EXPECT_TRUE(exits.empty()) << c.name;
        EXPECT_EQ(PrinterDeviceNames(), c.listed) << c.name;
        EXPECT_EQ(DefaultPrinterName(), QString::fromUtf8(c.defaultPrinter)) << c.name;
        EXPECT_EQ(Printer().DeviceName(), QString::fromUtf8(c.defaultPrinter)) << c.name;
    }
}
