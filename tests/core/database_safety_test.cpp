// What a crash, a lost file or damage can do to the office's database, and
// what the next start makes of it: a replacement stopped at any step leaves
// the data under "medical.mdb", a missing database is never replaced by an
// empty one while a copy lies beside it, damage is told with the latest
// backup offered, and every file the program makes is the user's alone
// unless it replaces one whose mode the office has set.
#include "admin/BackupRestore.h"
#include "admin/DatabaseCompaction.h"
#include "admin/frmBackupRestore.h"
#include "claims/entry/ClaimWriter.h"
#include "core/DatabaseRecovery.h"
#include "core/modSql.h"
#include "shell/Startup.h"
#include "shell/frmCMain.h"
#include "tests/core/StartupFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/LockWaits.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

class DatabaseSafetyTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        oldMask = ::umask(022);  // the usual one: without care a file is readable by all
        installTemplate();
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    }
    void TearDown() override
    {
        ::umask(oldMask);
        StartupTest::TearDown();
    }

    // A database of the program holding patients of these surnames (and
    // filler, to give it pages to damage).
    QString officeDatabase(const QString& file, const QStringList& surnames, int filler = 0)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(path(QStringLiteral("cvblank.db")), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = dao::Database::Open(file);
        db->BeginTrans();
        long id = 1;
        for (const QString& name : surnames)
            db->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"), {qlonglong(id++), name},
                        dao::dbFailOnError);
        for (int i = 0; i < filler; ++i)
            db->Execute(QStringLiteral("Insert Into patients (PatientID, LName, Address) Values (?, 'Filler', ?)"),
                        {qlonglong(10000 + i), QString(48, QLatin1Char('a' + i % 26))}, dao::dbFailOnError);
        db->CommitTrans();
        db->Close();
        return file;
    }
    static QStringList surnamesOf(dao::Database& db)
    {
        QStringList names;
        auto rs = db.OpenRecordset(QStringLiteral("Select LName From patients Where PatientID < 10000 Order By PatientID"),
                                   dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            names << rs->Fields(0).toString();
        return names;
    }
    static QStringList surnamesIn(const QString& file)
    {
        auto db = dao::Database::Open(file, false, true);
        const QStringList names = surnamesOf(*db);
        db->Close();
        return names;
    }
    static void setChanged(const QString& file, const QDateTime& when)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    static unsigned modeOf(const QString& file)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    // The database files of the program folder, with the set-aside ones.
    QStringList databaseFiles() const { return QDir(home()).entryList({QStringLiteral("medical*")}, QDir::Files); }

    // The bytes of a long write at the moments a kill can stop it: the file
    // before it, the file with part of its pages written, and the journal
    // once its header was synced (the pages the write replaces).
    struct WriteMoments {
        QByteArray before, during, journal;
    };
    static WriteMoments interruptedWrite(const QString& file)
    {
        const QString scratch = file + QStringLiteral(".half");
        QFile::remove(scratch);
        EXPECT_TRUE(QFile::copy(file, scratch));
        WriteMoments m{readFile(file), {}, {}};
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(scratch).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA cache_size=10; PRAGMA cache_spill=ON; BEGIN; UPDATE patients SET Address='Half'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        m.during = readFile(scratch);
        m.journal = readFile(scratch + QStringLiteral("-journal"));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile::remove(scratch);
        EXPECT_NE(m.during, m.before) << "the write reached the file";
        EXPECT_NE(m.journal.at(0), '\0') << "the journal's header was synced";
        return m;
    }
    static void putBytes(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // What a program killed inside a long write leaves: the write's pages in the
    // file, the pages they replaced in its journal.
    static void leaveHalfWritten(const QString& file)
    {
        const WriteMoments m = interruptedWrite(file);
        putBytes(file, m.during);
        putBytes(file + QStringLiteral("-journal"), m.journal);
    }
    // A file as it was before the write that never ended: sound, and none of the write in it.
    static void expectAsBeforeTheWrite(const QString& file, const QStringList& surnames)
    {
        auto db = dao::Database::Open(file, false, true);
        EXPECT_EQ(dao::QuickCheck(*db), QStringLiteral("ok"));
        EXPECT_EQ(surnamesOf(*db), surnames);
        auto rs = db->OpenRecordset(QStringLiteral("Select Count(*) From patients Where Address='Half'"), dao::dbOpenSnapshot);
        EXPECT_EQ(rs->Fields(0).toInt(), 0);
        rs->Close();
        db->Close();
    }

    // The office's database with a restore waiting beside it, and no other database file.
    void officeAndRestore(const QStringList& office, const QStringList& restored)
    {
        CloseMainDatabase();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        officeDatabase(path(QStringLiteral("medical.mdb")), office);
        officeDatabase(path(QStringLiteral("medical-r.mdb")), restored);
    }
    // The office's database open as the running program has it.
    void openOffice(const QStringList& surnames)
    {
        UnloadAllForms();
        CloseMainDatabase();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        officeDatabase(path(QStringLiteral("medical.mdb")), surnames);
        gDbPath = home();
        gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    }
    // The next start, which must ask nothing (or only tell what it set aside,
    // into notices); the surnames it works on.
    QStringList startAgain(QStringList* notices = nullptr)
    {
        UnloadAllForms();
        CloseMainDatabase();
        gStartedOnce = false;
        exits.clear();
        ScriptedDialogs quiet;
        Main();
        if (notices) {
            for (const AskedDialog& asked : quiet.asked()) {
                EXPECT_EQ(asked.title, QStringLiteral("Restore"));
                EXPECT_EQ(asked.flags, vbInformation);
                *notices << asked.text;
            }
        } else {
            EXPECT_TRUE(quiet.asked().empty()) << quiet.messages().join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_TRUE(exits.empty());
        return gMainDb ? surnamesOf(*gMainDb) : QStringList{QStringLiteral("<no database>")};
    }
    // The next start after a write killed beside a waiting restore: on the
    // restore, sound, the one notice naming the file set aside; that name.
    QString startOnTheRestore(const QStringList& restored)
    {
        QStringList notices;
        EXPECT_EQ(startAgain(&notices), restored);
        EXPECT_TRUE(gMainDb && dao::QuickCheck(*gMainDb) == QLatin1String("ok"));
        CloseMainDatabase();
        EXPECT_EQ(notices.size(), 1);
        return notices.isEmpty() ? QString() : setAsideIn(notices.first());
    }
    // The file a start's notice says the restore set aside.
    static QString setAsideIn(const QString& notice)
    {
        static const QRegularExpression named(QStringLiteral("kept as \"(medical-\\d{8}-\\d{6}\\.mdb)\""));
        return named.match(notice).captured(1);
    }
    // How many file steps the work takes when nothing stops it.
    template <class Work>
    static int stepsOf(Work&& work)
    {
        FileStepGate counting;
        work();
        return counting.count();
    }

    // The backup prepared as a restore through the restore window of the
    // running program, which then ends as it does.
    void prepareRestore(const QString& backup)
    {
        frmBackupRestore& f = FormInstance<frmBackupRestore>();
        f.Mode = 1;
        f.ApplyMode();
        f.txtPath.SetText(QFileInfo(backup).absolutePath());
        exits.clear();
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes).answer(vbOK);
        f.cmdStart_Click();
        EXPECT_EQ(exits, std::vector<int>{0});
        EXPECT_FALSE(gMainDb);
        ASSERT_TRUE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
    }
    // The office running on its database with a backup of other patients
    // beside it, nothing else of the program's files in the folder.
    QString officeWithBackup(const QStringList& office, const QStringList& backedUp)
    {
        openOffice(office);
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('AB', 'Ann', 'Lee')"),
                         dao::dbFailOnError);
        QFile::remove(path(QStringLiteral("medical-r.txt")));
        QDir(path(QStringLiteral("backup"))).removeRecursively();
        return officeDatabase(path(QStringLiteral("backup/medical-20240301-101112.mdb")), backedUp);
    }
    // A start whose dialogs are answered as scripted; what it asked.
    std::vector<AskedDialog> startAnswering(std::initializer_list<int> answers)
    {
        UnloadAllForms();
        CloseMainDatabase();
        gStartedOnce = false;
        exits.clear();
        ScriptedDialogs dialogs;
        for (const int a : answers)
            dialogs.answer(a);
        Main();
        EXPECT_TRUE(exits.empty());
        return dialogs.asked();
    }
    static long claimsIn(dao::Database& db)
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From claims"), dao::dbOpenSnapshot);
        return rs->Fields(0).toInt();
    }
    static long claimsIn(const QString& file)
    {
        auto db = dao::Database::Open(file, false, true);
        const long n = claimsIn(*db);
        db->Close();
        return n;
    }
    // A claim saved as claim entry saves one, on the connection given.
    static void saveClaim(dao::Database& db, long patient)
    {
        ClaimInput in;
        in.doctor = QStringLiteral("AB");
        in.lName = QStringLiteral("Visit");
        in.payProg = QStringLiteral("Direct");
        in.patientId = QString::number(patient);
        in.today = QDate(2024, 3, 5);
        in.lines.push_back({0, QStringLiteral("A007A"), QStringLiteral("250"), QStringLiteral("1"),
                            QStringLiteral("10.00"), QStringLiteral("2024/03/05")});
        const ClaimWriteResult r = WriteClaim(db, in);
        ASSERT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string()) << r.statement.toStdString();
    }
    // A patient saved as another workstation's patient window saves one.
    static void savePatientOn(dao::Database& db, const QString& surname)
    {
        db.BeginTrans();
        auto rs = db.OpenRecordset(QStringLiteral("Select Max(PatientID) From patients Where PatientID < 10000"),
                                   dao::dbOpenSnapshot);
        const qlonglong id = rs->Fields(0).toLongLong() + 1;
        rs->Close();
        db.Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"), {id, surname},
                   dao::dbFailOnError);
        db.CommitTrans();
    }
    // A file's bytes changed behind the program's back, its size, date and
    // header (with the engine's count of its writes) put back or left alone:
    // only a check that reads the rest can tell.
    static void spoilKeepingSizeAndDate(const QString& file)
    {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(100));  // the first page's tree, past the header
            ASSERT_EQ(f.write(QByteArray(100, 'x')), 100);
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    mode_t oldMask = 0;
};

const QStringList kOffice = {QStringLiteral("Ashby"), QStringLiteral("Brant")};

// How a failing disk or a copy cut short leaves a database.
enum class Damage { ZeroedMiddle, PatientPageOverwritten, CutShort, CutToHalf, FirstPageOverwritten, HeaderZeroed };

void DamageFile(const QString& file, Damage damage)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    const int pageSize = (uchar(bytes[16]) << 8 | uchar(bytes[17])) == 1 ? 65536
                                                                        : (uchar(bytes[16]) << 8 | uchar(bytes[17]));
    const qint64 middle = f.size() / 2 / pageSize * pageSize;
    ASSERT_GT(middle, 65536);
    switch (damage) {
    case Damage::ZeroedMiddle:
        f.seek(middle);
        f.write(QByteArray(65536, '\0'));
        break;
    case Damage::PatientPageOverwritten: {
        // A leaf of the patients table: only there do the fillers' addresses lie.
        const qint64 at = bytes.indexOf(QByteArray(48, 'm'), middle);
        ASSERT_GT(at, 0);
        f.seek(at / pageSize * pageSize + 8);
        f.write(QByteArray(pageSize - 200, '\xff'));
        break;
    }
    case Damage::CutShort:
        ASSERT_TRUE(f.resize(f.size() / 4 * 3 / pageSize * pageSize));
        break;
    case Damage::CutToHalf:
        ASSERT_TRUE(f.resize(middle));
        break;
    case Damage::FirstPageOverwritten:
        f.seek(0);
        f.write(QByteArray(pageSize, '\x5a'));
        break;
    case Damage::HeaderZeroed:
        f.seek(0);
        f.write(QByteArray(100, '\0'));
        break;
    }
}

// --- a crash at each step ----------------------------------------------------------------------

TEST_F(DatabaseSafetyTest, ACompactionStoppedAtAnyStepStartsAgainOnTheOfficesData)
{
    openOffice(kOffice);
    const int steps = stepsOf([] {
        ScriptedDialogs done;  // "Database compacted successfully."
        CompactMainDatabase();
    });
    ASSERT_GE(steps, 2);
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE(at);
        openOffice(kOffice);
        std::string stoppedAt;
        {
            FileStepGate gate(FileStepGate::Mode::CrashAt, at);
            EXPECT_THROW(CompactMainDatabase(), SimulatedCrash);
            stoppedAt = gate.steps().last().toStdString();
        }
        SCOPED_TRACE(stoppedAt);
        EXPECT_EQ(startAgain(), kOffice);
    }
}

TEST_F(DatabaseSafetyTest, ARestoreSwapStoppedAtAnyStepEndsWithTheRestoreAtTheNextStart)
{
    const QStringList restored = {QStringLiteral("Restored")};
    // Also with the journal of a write killed before its header reached the
    // disk beside the database: the engine ignores it, and it goes with its file.
    for (const bool ignoredJournal : {false, true}) {
        SCOPED_TRACE(ignoredJournal ? "with an ignored journal" : "without a journal");
        const auto prepare = [&] {
            officeAndRestore(kOffice, restored);
            if (ignoredJournal)
                putBytes(path(QStringLiteral("medical.mdb-journal")), QByteArray(2048, '\0'));
        };
        prepare();
        const int steps = stepsOf([&] {
            ScriptedDialogs notice;  // the file set aside
            SwapInPreparedRestore(home());
        });
        ASSERT_GE(steps, 2);
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(at);
            prepare();
            {
                FileStepGate gate(FileStepGate::Mode::CrashAt, at);
                EXPECT_THROW(SwapInPreparedRestore(home()), SimulatedCrash);
            }
            clock().setNow(clock().now().addSecs(3));  // the restart
            QStringList notices;
            EXPECT_EQ(startAgain(&notices), restored);
            // The data it replaced is kept under a dated name, and no empty
            // database came in between.
            CloseMainDatabase();
            const QStringList aside = QDir(home()).entryList({QStringLiteral("medical-2*.mdb")});
            ASSERT_FALSE(aside.isEmpty());
            for (const QString& name : aside)
                EXPECT_EQ(surnamesIn(path(name)), kOffice) << name.toStdString();
            // A start that still set the file aside names it.
            for (const QString& notice : std::as_const(notices))
                EXPECT_TRUE(aside.contains(setAsideIn(notice))) << notice.toStdString();
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical.mdb-journal"))));
        }
    }
}

TEST_F(DatabaseSafetyTest, ARestoreTakesTheNameOfADatabaseKilledInsideAWriteWithoutItsJournal)
{
    const QStringList restored = {QStringLiteral("Restored")};
    officeDatabase(path(QStringLiteral("medical.mdb")), kOffice, 4000);
    leaveHalfWritten(path(QStringLiteral("medical.mdb")));
    officeDatabase(path(QStringLiteral("medical-r.mdb")), restored, 400);

    const QString told = startOnTheRestore(restored);
    // The office's file is kept as it was before the write that never ended.
    const QStringList aside = QDir(home()).entryList({QStringLiteral("medical-2*.mdb")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(told, aside.first());
    expectAsBeforeTheWrite(path(aside.first()), kOffice);

    // A journal whose file is gone has nothing to go back into: it is kept
    // under a name the engine never reads, and the restore takes the name.
    for (const QString& f : databaseFiles())
        QFile::remove(path(f));
    officeDatabase(path(QStringLiteral("medical.mdb")), kOffice, 4000);
    officeDatabase(path(QStringLiteral("medical-r.mdb")), restored, 400);
    leaveHalfWritten(path(QStringLiteral("medical.mdb")));
    QFile::remove(path(QStringLiteral("medical.mdb")));
    const QByteArray journal = readFile(path(QStringLiteral("medical.mdb-journal")));
    clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 30)));
    {
        ScriptedDialogs dialogs;
        SwapInPreparedRestore(home());
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("The restored database is now in use.\r\n\r\nThe journal of an "
                                                      "unfinished write lay there without its database; it is kept as "
                                                      "\"medical.mdb-journal-20240305-073000\" in this folder:\r\n") +
                                           home());
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical.mdb-journal"))));
    EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb-journal-20240305-073000"))), journal);
    EXPECT_EQ(surnamesIn(path(QStringLiteral("medical.mdb"))), restored);
    auto db = dao::Database::Open(path(QStringLiteral("medical.mdb")), false, true);
    EXPECT_EQ(dao::QuickCheck(*db), QStringLiteral("ok"));
    db->Close();
}

TEST_F(DatabaseSafetyTest, AWriteKilledAtAnyMomentNeverKeepsAWaitingRestoreOut)
{
    const QStringList restored = {QStringLiteral("Restored")};
    officeDatabase(path(QStringLiteral("medical.mdb")), kOffice, 4000);
    const WriteMoments write = interruptedWrite(path(QStringLiteral("medical.mdb")));
    // Before its first sync the engine has written the journal's pages and
    // its header with magic and record count still zero; the file is untouched.
    QByteArray unsynced = write.journal;
    unsynced.replace(0, 12, QByteArray(12, '\0'));
    const struct {
        const char* moment;
        QByteArray database, journal;
    } kills[] = {
        {"before the journal's header reached the disk", write.before, unsynced},
        {"after the journal was synced, before the file was written", write.before, write.journal},
        {"inside the commit, part of the pages written", write.during, write.journal},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.moment);
        CloseMainDatabase();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        putBytes(path(QStringLiteral("medical.mdb")), kill.database);
        putBytes(path(QStringLiteral("medical.mdb-journal")), kill.journal);
        officeDatabase(path(QStringLiteral("medical-r.mdb")), restored, 400);

        // The office's data as it was before the write, under the name the
        // start told, and no journal left beside either file.
        const QString aside = startOnTheRestore(restored);
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_EQ(databaseFiles(), (QStringList{aside, QStringLiteral("medical.mdb")}));
        expectAsBeforeTheWrite(path(aside), kOffice);
    }
}

TEST_F(DatabaseSafetyTest, ARestoreThatMustWaitLetsTheProgramStartOnTheCurrentData)
{
    const QStringList restored = {QStringLiteral("Restored")};
    const auto prepare = [&] { officeAndRestore(kOffice, restored); };
    // Kept waiting, as the user answers.
    const auto waitsAndStays = [&](const ScriptedDialogs& dialogs, const char* why) {
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Restore"));
        EXPECT_TRUE(dialogs.last().text.contains(QString::fromLatin1(why))) << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Should the restore wait for the next start?")));
        EXPECT_EQ(surnamesIn(path(QStringLiteral("medical-r.mdb"))), restored);
        EXPECT_EQ(QDir(home()).entryList({QStringLiteral("medical-2*")}), QStringList());
    };

    // Another workstation has the file open: the start goes on with it.
    prepare();
    {
        auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        UnloadAllForms();
        gStartedOnce = false;
        exits.clear();
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        Main();
        EXPECT_TRUE(exits.empty());
        ASSERT_TRUE(gMainDb);
        EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
        EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
        waitsAndStays(dialogs, "The database is open on another workstation.");
        workstation->Close();
    }
    // Once it has closed it, the next start swaps the restore in.
    clock().setNow(clock().now().addSecs(60));
    QStringList notices;
    EXPECT_EQ(startAgain(&notices), restored);
    ASSERT_EQ(notices.size(), 1);
    CloseMainDatabase();
    EXPECT_EQ(surnamesIn(path(setAsideIn(notices.first()))), kOffice);

    // A connection in the middle of a write (its journal not synced yet, the
    // file's reserved lock held): that journal is its own, and stays.
    prepare();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path(QStringLiteral("medical.mdb"))).constData(), &writer,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE patients SET Address='Live'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("medical.mdb-journal"))));
    const QByteArray live = readFile(path(QStringLiteral("medical.mdb-journal")));
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        SwapInPreparedRestore(home());
        waitsAndStays(dialogs, "Another connection is writing to the database.");
    }
    EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb-journal"))), live);
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    // A step that fails leaves both files as they were and is told the same way.
    prepare();
    {
        FileStepGate gate(QStringLiteral("Rename medical-r.mdb"));
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        SwapInPreparedRestore(home());
        waitsAndStays(dialogs, "It could not take the place of \"medical.mdb\"");
    }
    EXPECT_EQ(surnamesIn(path(QStringLiteral("medical.mdb"))), kOffice);
}

TEST_F(DatabaseSafetyTest, WorkEnteredWhileARestoreWaitsIsAskedAboutAndStaysWhereTheAnswersPutIt)
{
    const QStringList restored = {QStringLiteral("Restored")};
    const QStringList worked = {QStringLiteral("Ashby"), QStringLiteral("Brant"), QStringLiteral("Office1"),
                                QStringLiteral("Office2"), QStringLiteral("Station")};
    const struct {
        const char* what;
        int waitAnswer, swapAnswer;  // 0: not asked
    } cases[] = {
        {"kept waiting, then declined at the next start", vbYes, vbNo},
        {"kept waiting, then put in at the next start", vbYes, vbYes},
        {"dropped while it waits", vbNo, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        prepareRestore(officeWithBackup(kOffice, restored));

        // The first start finds the file open on another workstation.
        auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        std::vector<AskedDialog> asked = startAnswering({c.waitAnswer});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, QStringLiteral("Restore"));
        EXPECT_EQ(asked[0].flags, vbYesNo | vbQuestion);
        const QRegularExpression keptAs(QStringLiteral("kept in this folder as \"(medical-r-\\d{8}-\\d{6}\\.mdb)\""));
        const QString droppedAs = keptAs.match(asked[0].text).captured(1);
        EXPECT_EQ(asked[0].text,
                  QStringLiteral("The restored database \"medical-r.mdb\" was not put in place:\r\nThe database is open "
                                 "on another workstation.\r\n\r\nCorvantile goes on with the current database.\r\n\r\n"
                                 "Should the restore wait for the next start?\r\n\r\nYes: it waits. Whatever is entered "
                                 "until it goes in, here or on a workstation, will not be in the restored data: it is "
                                 "set aside with the current database, under a dated name.\r\nNo: the restore is "
                                 "dropped, and its file is kept in this folder as \"") +
                      droppedAs + QStringLiteral("\". The current database stays in use."));
        ASSERT_TRUE(gMainDb);
        if (c.waitAnswer == vbNo) {
            // Kept under the name it gave, never read again.
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.txt"))));
            EXPECT_EQ(surnamesIn(path(droppedAs)), restored);
            workstation->Close();
            EXPECT_EQ(startAgain(), kOffice);
            continue;
        }
        EXPECT_EQ(surnamesIn(path(QStringLiteral("medical-r.mdb"))), restored);

        // Work on both connections meanwhile: the program's own and the workstation's.
        InsertUnderNextPatientID([](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Office1')"),
                             {qlonglong(id)}, dao::dbFailOnError);
        });
        InsertUnderNextPatientID([](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Office2')"),
                             {qlonglong(id)}, dao::dbFailOnError);
        });
        saveClaim(*gMainDb, 3);
        savePatientOn(*workstation, QStringLiteral("Station"));
        for (int i = 0; i < 4; ++i)
            saveClaim(*workstation, 5);
        workstation->Close();

        // The next start could put it in, and asks first what it would set aside.
        clock().setNow(clock().now().addSecs(3600));
        asked = startAnswering({c.swapAnswer});
        ASSERT_GE(asked.size(), 1u);
        const AskedDialog& question = asked[0];
        EXPECT_EQ(question.title, QStringLiteral("Restore"));
        EXPECT_EQ(question.flags, vbYesNo | vbExclamation | vbDefaultButton2);
        EXPECT_TRUE(question.text.startsWith(QStringLiteral(
            "The backup made on 2024/03/01 at 10:11:12 is ready to take the place of the current database, but the "
            "current database was written after the restore was prepared on 2024/03/05 at 07:08:09, here or on a "
            "workstation:\r\nPatients: 3 added since (5 now).\r\nClaims: 5 added since (5 now).\r\nClaim files sent: "
            "0 sent since (0 now).\r\n")))
            << question.text.toStdString();
        const QString setAsideAs = QRegularExpression(QStringLiteral("kept as \"(medical-\\d{8}-\\d{6}\\.mdb)\""))
                                       .match(question.text)
                                       .captured(1);
        const QString droppedNow = keptAs.match(question.text).captured(1);
        ASSERT_FALSE(setAsideAs.isEmpty());
        ASSERT_FALSE(droppedNow.isEmpty());
        ASSERT_TRUE(gMainDb);
        if (c.swapAnswer == vbNo) {
            // The work stays in use; the restore is dropped, kept under the
            // name the question gave, and no later start asks again.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(surnamesOf(*gMainDb), worked);
            EXPECT_EQ(claimsIn(*gMainDb), 5);
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
            EXPECT_FALSE(QFile::exists(path(setAsideAs)));
            EXPECT_EQ(surnamesIn(path(droppedNow)), restored);
            EXPECT_EQ(startAgain(), worked);
        } else {
            // The backup in use; all the work in the file the notice names.
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1].flags, vbInformation);
            EXPECT_EQ(setAsideIn(asked[1].text), setAsideAs);
            EXPECT_EQ(surnamesOf(*gMainDb), restored);
            EXPECT_EQ(claimsIn(*gMainDb), 0);
            CloseMainDatabase();
            EXPECT_EQ(surnamesIn(path(setAsideAs)), worked);
            EXPECT_EQ(claimsIn(path(setAsideAs)), 5);
            EXPECT_FALSE(QFile::exists(path(droppedNow)));
        }
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.txt"))));
    }
}

// The day after a restore was prepared the workstations sent the waiting
// claims and a payment came in; nothing was added. The question says so,
// and that sending them again from the backup would bill them twice.
TEST_F(DatabaseSafetyTest, TheRestoresQuestionTellsOfClaimsSentAndPaidSinceItWasPrepared)
{
    const QStringList restored = {QStringLiteral("Restored")};
    const QString backup = officeWithBackup(kOffice, restored);
    for (int i = 0; i < 3; ++i)
        saveClaim(*gMainDb, 1);
    gMainDb->Execute(QStringLiteral("Update claims Set PayProg='HCP', BatchID='000000000000'"), dao::dbFailOnError);
    prepareRestore(backup);
    {
        auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        workstation->Execute(QStringLiteral("Insert Into batches (BatchID, SubmitDate) Values ('202403050001', #2024/03/05#)"),
                             dao::dbFailOnError);
        workstation->Execute(QStringLiteral("Update claims Set BatchID='202403050001'"), dao::dbFailOnError);
        workstation->Execute(QStringLiteral("Update items Set Status=2, FeePaid=FeeSubm Where ClaimID In "
                                            "(Select Min(ClaimID) From claims)"),
                             dao::dbFailOnError);
        workstation->Close();
    }
    clock().setNow(clock().now().addDays(1));
    const std::vector<AskedDialog> asked = startAnswering({vbNo});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags, vbYesNo | vbExclamation | vbDefaultButton2);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral(
        "workstation:\r\nPatients: 0 added since (2 now).\r\nClaims: 0 added since (3 now).\r\n"
        "Claim files sent: 1 sent since (1 now).\r\nClaims pending: 3 then, 0 now.\r\n"
        "Claims outstanding: 0 then, 2 now.\r\nClaims paid: 0 then, 1 now.\r\n"
        "Claims rejected: 0 then, 0 now.\r\nClaims closed: 0 then, 0 now.\r\n"
        "The claims sent since then are not sent in the backup: sent again from it, they would be billed twice."
        "\r\n\r\nAll that was entered, sent, paid or changed since then would be set aside")))
        << asked[0].text.toStdString();
    // No: the sent claims stay sent in the database in use.
    ASSERT_TRUE(gMainDb);
    EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where BatchID='202403050001'"),
                                     dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).toInt(), 3);
    rs->Close();
}

// After the restore was prepared a workstation reversed the file sent that
// morning and sent its claims again in a new one: as many batch rows as
// before, yet a file was sent, and sending from the backup would bill twice.
TEST_F(DatabaseSafetyTest, AFileReversedAndAnotherSentSinceAreToldAsAFileSent)
{
    const QStringList restored = {QStringLiteral("Restored")};
    const QString backup = officeWithBackup(kOffice, restored);
    for (int i = 0; i < 2; ++i)
        saveClaim(*gMainDb, 1);
    gMainDb->Execute(QStringLiteral("Insert Into batches (BatchID, SubmitDate) Values ('202403050001', #2024/03/05 07:00:00#)"),
                     dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Update claims Set PayProg='HCP', BatchID='202403050001'"), dao::dbFailOnError);
    prepareRestore(backup);
    {
        auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        workstation->Execute(QStringLiteral("Update claims Set BatchID='000000000000'"), dao::dbFailOnError);
        workstation->Execute(QStringLiteral("Delete From batches Where BatchID='202403050001'"), dao::dbFailOnError);
        workstation->Execute(QStringLiteral("Insert Into batches (BatchID, SubmitDate) Values ('202403050001', "
                                            "#2024/03/05 11:30:00#)"),
                             dao::dbFailOnError);
        workstation->Execute(QStringLiteral("Update claims Set BatchID='202403050001'"), dao::dbFailOnError);
        workstation->Close();
    }
    clock().setNow(clock().now().addDays(1));
    const std::vector<AskedDialog> asked = startAnswering({vbNo});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral(
        "Claim files sent: 1 sent since (1 now).\r\nClaims pending: 0 then, 0 now.\r\n")))
        << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral(
        "The claims sent since then are not sent in the backup: sent again from it, they would be billed twice.")))
        << asked[0].text.toStdString();
}

// Answers each message box by a function, which may do what a workstation
// does while the question is up.
class AnsweringDialogs final : public DialogProvider {
public:
    explicit AnsweringDialogs(std::function<int(const QString& prompt, int flags)> answer) : m_answer(std::move(answer))
    {
        SetDialogProvider(this);
    }
    ~AnsweringDialogs() override { SetDialogProvider(nullptr); }
    int messageBox(const QString& prompt, int flags, const QString&) override
    {
        prompts << prompt;
        return m_answer(prompt, flags);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> passwordBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFile(const FileDialogRequest&) override { return {}; }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QString> choosePrinter(const QStringList&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(const QColor&) override { return {}; }
    QStringList prompts;

private:
    std::function<int(const QString&, int)> m_answer;
};

TEST_F(DatabaseSafetyTest, WorkSavedWhileTheRestoreAsksIsAskedAboutAgain)
{
    const QStringList restored = {QStringLiteral("Restored")};
    prepareRestore(officeWithBackup(kOffice, restored));
    {
        auto db = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        saveClaim(*db, 1);
        db->Close();
    }
    // A workstation saves a claim while the first question is up, and closes.
    int questions = 0;
    AnsweringDialogs dialogs([&](const QString&, int flags) {
        if ((flags & 0x7) != vbYesNo)
            return vbOK;
        if (++questions == 1) {
            auto db = dao::Database::Open(path(QStringLiteral("medical.mdb")));
            saveClaim(*db, 2);
            db->Close();
        }
        return vbYes;
    });
    SwapInPreparedRestore(home());
    ASSERT_EQ(dialogs.prompts.size(), 3);
    EXPECT_TRUE(dialogs.prompts[0].contains(QStringLiteral("Claims: 1 added since (1 now)."))) << dialogs.prompts[0].toStdString();
    EXPECT_TRUE(dialogs.prompts[1].contains(QStringLiteral("Claims: 2 added since (2 now)."))) << dialogs.prompts[1].toStdString();
    const QString aside = setAsideIn(dialogs.prompts[2]);
    EXPECT_EQ(claimsIn(path(aside)), 2);
    EXPECT_EQ(surnamesIn(path(QStringLiteral("medical.mdb"))), restored);
}

// A workstation saves a claim around the office's Yes to a restore: before
// it (the question was answered with the claim in the database), while "Data
// restored successfully" is up, or after the restoring program ended. What
// was written after the Yes is asked about at the start that would set it
// aside, whatever the moment, and counted in the question.
TEST_F(DatabaseSafetyTest, AClaimSavedAfterTheRestoresYesIsAskedAboutAtTheStartWhateverTheMoment)
{
    const QStringList restored = {QStringLiteral("Restored")};
    enum class When { BeforeYes, WhileToldItIsRestored, AfterTheEnd };
    const struct {
        const char* what;
        When when;
        bool asked;
    } cases[] = {
        {"before the Yes", When::BeforeYes, false},
        {"between the Yes and the program's end", When::WhileToldItIsRestored, true},
        {"after the program's end", When::AfterTheEnd, true},
    };
    const auto workstationSaves = [this] {
        auto db = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        saveClaim(*db, 2);
        db->Close();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        const QString backup = officeWithBackup(kOffice, restored);
        saveClaim(*gMainDb, 1);
        frmBackupRestore& f = FormInstance<frmBackupRestore>();
        f.Mode = 1;
        f.ApplyMode();
        f.txtPath.SetText(QFileInfo(backup).absolutePath());
        exits.clear();
        {
            AnsweringDialogs dialogs([&](const QString& prompt, int flags) {
                if ((flags & 0x7) == vbYesNo) {
                    if (c.when == When::BeforeYes)
                        workstationSaves();
                    return vbYes;
                }
                EXPECT_TRUE(prompt.startsWith(QStringLiteral("Data restored successfully."))) << prompt.toStdString();
                if (c.when == When::WhileToldItIsRestored)
                    workstationSaves();
                return vbOK;
            });
            f.cmdStart_Click();
            EXPECT_EQ(dialogs.prompts.size(), 2);
        }
        ASSERT_EQ(exits, std::vector<int>{0});
        if (c.when == When::AfterTheEnd)
            workstationSaves();

        clock().setNow(clock().now().addSecs(600));
        const std::vector<AskedDialog> asked = startAnswering({vbNo});
        ASSERT_EQ(asked.size(), 1u);
        if (!c.asked) {
            // Set aside as the office let it: both claims in the dated file.
            EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("The restored database is now in use.")))
                << asked[0].text.toStdString();
            EXPECT_EQ(surnamesOf(*gMainDb), restored);
            const QString aside = setAsideIn(asked[0].text);
            CloseMainDatabase();
            EXPECT_EQ(claimsIn(path(aside)), 2);
            continue;
        }
        EXPECT_EQ(asked[0].flags, vbYesNo | vbExclamation | vbDefaultButton2);
        EXPECT_TRUE(asked[0].text.contains(QStringLiteral(
            "written after the restore was prepared on 2024/03/05 at 07:08:09, here or on a workstation:\r\n"
            "Patients: 0 added since (2 now).\r\nClaims: 1 added since (2 now).\r\n")))
            << asked[0].text.toStdString();
        // No: the claim stays in the database in use.
        ASSERT_TRUE(gMainDb);
        EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
        EXPECT_EQ(claimsIn(*gMainDb), 2);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
    }
}

TEST_F(DatabaseSafetyTest, ARestoreCheckedWhenChosenIsReadAgainAtTheSwapOnlyWhenItChangedSince)
{
    const struct {
        const char* what;
        std::function<void(const QString& restore, const QString& record)> change;  // after it was prepared
        bool changingBackup;                              // the backup changed while it was copied
        bool readAgain;
    } cases[] = {
        {"as it was prepared", {}, false, false},
        {"grown since", [](const QString& restore, const QString&) {
             QFile f(restore);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(4096, '\0'));
         }, false, true},
        {"written since", [](const QString& restore, const QString&) {
             setChanged(restore, QDateTime::currentDateTime().addSecs(5));
         }, false, true},
        {"without its record", [](const QString&, const QString& record) { QFile::remove(record); },
         false, true},
        {"its backup changed between the check and the copy", {}, true, true},
    };
    const DatabaseCopier copier = ActiveDatabaseCopier();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString backup = officeWithBackup(kOffice, {QStringLiteral("Restored")});
        if (c.changingBackup) {
            ActiveDatabaseCopier() = [&](dao::Database& db, const QString& dst, int* systemErrno) {
                setChanged(backup, QDateTime::currentDateTime().addSecs(5));
                copier(db, dst, systemErrno);
            };
        }
        prepareRestore(backup);
        ActiveDatabaseCopier() = copier;
        spoilKeepingSizeAndDate(path(QStringLiteral("medical-r.mdb")));
        if (c.change)
            c.change(path(QStringLiteral("medical-r.mdb")), path(QStringLiteral("medical-r.txt")));
        const QByteArray prepared = readFile(path(QStringLiteral("medical-r.mdb")));

        ScriptedDialogs dialogs;
        SwapInPreparedRestore(home());
        ASSERT_EQ(dialogs.asked().size(), 1u);
        if (c.readAgain) {
            // The check finds it is no database: set aside, the office's file kept.
            EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("The restored database could not be opened:")))
                << dialogs.last().text.toStdString();
            EXPECT_EQ(surnamesIn(path(QStringLiteral("medical.mdb"))), kOffice);
        } else {
            // Not read again: it goes in as it lies there.
            EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("The restored database is now in use.")));
            EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), prepared);
        }
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
    }
}

// --- a missing database -----------------------------------------------------------------------

TEST_F(DatabaseSafetyTest, AMissingDatabaseWithACopyBesideItIsOfferedAndNeverReplacedByAnEmptyOne)
{
    // What a compaction killed between two renames once left: the old file
    // under its dated name and the compacted copy, no "medical.mdb".
    const auto leftovers = [&] {
        CloseMainDatabase();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        officeDatabase(path(QStringLiteral("medical-20240301-101112.mdb")), {QStringLiteral("Ashby")});
        officeDatabase(path(QStringLiteral("medical-c.mdb")), kOffice);
        ::chmod(QFile::encodeName(path(QStringLiteral("medical-c.mdb"))).constData(), 0644);  // as older versions left it
        setChanged(path(QStringLiteral("medical-20240301-101112.mdb")), QDateTime(QDate(2024, 3, 1), QTime(10, 11, 12)));
        setChanged(path(QStringLiteral("medical-c.mdb")), QDateTime(QDate(2024, 3, 1), QTime(10, 11, 14)));
    };

    leftovers();
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        const AskedDialog& asked = dialogs.last();
        EXPECT_EQ(asked.title, QStringLiteral("Database..."));
        EXPECT_EQ(asked.flags, vbYesNo | vbQuestion);
        // The copy last written, and what it holds.
        EXPECT_TRUE(asked.text.contains(QStringLiteral("medical-c.mdb\r\nlast changed on 2024/03/01 at 10:11:14, "
                                                       "with 2 patients and 0 claims.")))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral("No: Corvantile ends without creating an empty database.")));
    }
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(gMainDb);
    EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
    CloseMainDatabase();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("medical-c.mdb"))));  // the copy stays as it was
    EXPECT_EQ(modeOf(path(QStringLiteral("medical.mdb"))), 0600u);

    // No: the program ends and no empty database is made.
    leftovers();
    UnloadAllForms();
    gStartedOnce = false;
    exits.clear();
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbNo);
        Main();
        EXPECT_EQ(dialogs.asked().size(), 1u);
    }
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(gMainDb);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical.mdb"))));

    // A workstation's database is on the share: the backups the command
    // window leaves in its program folder are no reason to ask.
    leftovers();
    UnloadAllForms();
    gStartedOnce = false;
    exits.clear();
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("\\\\server\\office"));
    qputenv("CORVANTILE_NETWORK_ROOT", path(QStringLiteral("mnt")).toUtf8());
    {
        ScriptedDialogs dialogs;
        Main();  // no share mounted: the network location dialog waits
        EXPECT_TRUE(dialogs.asked().empty());
    }
    qunsetenv("CORVANTILE_NETWORK_ROOT");
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), QString());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("medical.mdb"))));
    UnloadAllForms();

    // Files that only bear the names (not a database, another program's)
    // are no copy of the office's data: the template comes in, nothing asked.
    CloseMainDatabase();
    for (const QString& f : databaseFiles())
        QFile::remove(path(f));
    writeFile(QStringLiteral("medical-c.mdb"), "not a database");
    {
        auto other = dao::Database::Create(path(QStringLiteral("medical-20240301-101112.mdb")));
        other->Execute(QStringLiteral("Create Table notes (x Long)"));
        other->Close();
    }
    EXPECT_EQ(startAgain(), QStringList());
}

TEST_F(DatabaseSafetyTest, AMissingDatabaseWithOnlyDamagedCopiesBesideItIsToldAndAnEmptyOneAskedFor)
{
    const auto leftovers = [&] {
        CloseMainDatabase();
        UnloadAllForms();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        DamageFile(officeDatabase(path(QStringLiteral("medical-20240301-101112.mdb")), kOffice, 4000),
                   Damage::PatientPageOverwritten);
        DamageFile(officeDatabase(path(QStringLiteral("medical-c.mdb")), kOffice, 4000), Damage::ZeroedMiddle);
        writeFile(QStringLiteral("medical-20240302-101112.mdb"), "not a database");  // bears the name only
        gStartedOnce = false;
        exits.clear();
    };
    const struct {
        int answer;
        bool emptyDatabase;
    } cases[] = {{vbNo, false}, {vbYes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == vbYes ? "Yes" : "No");
        leftovers();
        const QByteArray dated = readFile(path(QStringLiteral("medical-20240301-101112.mdb")));
        const QByteArray compaction = readFile(path(QStringLiteral("medical-c.mdb")));
        {
            ScriptedDialogs dialogs;
            dialogs.answer(c.answer);
            Main();
            ASSERT_EQ(dialogs.asked().size(), 1u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
            const AskedDialog& asked = dialogs.last();
            EXPECT_EQ(asked.title, QStringLiteral("Database..."));
            EXPECT_EQ(asked.flags, vbYesNo | vbExclamation | vbDefaultButton2);  // No unless chosen
            EXPECT_TRUE(asked.text.contains(QStringLiteral("none of them is sound:\r\n\r\n")));
            EXPECT_TRUE(asked.text.contains(path(QStringLiteral("medical-20240301-101112.mdb")) +
                                            QStringLiteral("\r\nThe file is damaged.\r\nOne page of the file is "
                                                           "damaged: the records on it cannot be read.")))
                << asked.text.toStdString();
            EXPECT_TRUE(asked.text.contains(path(QStringLiteral("medical-c.mdb")) + QStringLiteral("\r\n")));
            EXPECT_FALSE(asked.text.contains(QStringLiteral("medical-20240302-101112.mdb")));
            EXPECT_FALSE(asked.text.contains(QLatin1String("***")));
            EXPECT_TRUE(asked.text.contains(QStringLiteral("Would you like to start with an empty database?")));
        }
        if (c.emptyDatabase) {
            EXPECT_TRUE(exits.empty());
            ASSERT_TRUE(gMainDb);
            EXPECT_EQ(surnamesOf(*gMainDb), QStringList());
        } else {
            EXPECT_EQ(exits, std::vector<int>{0});
            EXPECT_FALSE(gMainDb);
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical.mdb"))));
        }
        // The damaged copies stay as they were, for whoever recovers them.
        EXPECT_EQ(readFile(path(QStringLiteral("medical-20240301-101112.mdb"))), dated);
        EXPECT_EQ(readFile(path(QStringLiteral("medical-c.mdb"))), compaction);
    }
}

TEST(DatabaseDamageWords, TheEnginesFindingsAreToldInWords)
{
    const struct {
        const char* found;
        const char* words;
    } cases[] = {
        {"ok", ""},
        {"*** in database main ***\nOn tree page 83 cell 31: Offset 65535 out of range 2144..4092\n"
         "On tree page 83 cell 30: Offset 65535 out of range 2144..4092",
         "One page of the file is damaged: the records on it cannot be read."},
        {"*** in database main ***\nOn tree page 7 cell 0: Rowid 5 out of order\n"
         "On tree page 9 cell 2: Child page depth differs\ndatabase disk image is malformed",
         "2 pages of the file are damaged: the records on them cannot be read.\r\n"
         "The check could not go on past the damage, so more of the file may be damaged."},
        {"database disk image is malformed", "The file's structure is damaged: the check could not read it through."},
        {"*** in database main ***\nPage 12: never used\nPage 13: never used",
         "2 pages of the file belong to nothing: that space is lost, no records."},
        {"row 5 missing from index patients_Name\nwrong # of entries in index patients_Name",
         "The indexes that find records quickly disagree with the records in 2 places; rebuilding them loses "
         "nothing."},
        {"NULL value in patients.PatientID", "One record holds a value its table does not allow."},
        {"invalid page number 900\n2nd reference to page 14",
         "The file is damaged in 2 places: what lies there cannot be read."},
        {"file is not a database", "The file cannot be read as a database: it is damaged or cut short, or it is no database."},
        {"disk I/O error", "The disk could not read the file."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DamageInWords(QString::fromLatin1(c.found)), QString::fromLatin1(c.words)) << c.found;
}

// --- damage found at start-up --------------------------------------------------------------------

class DamagedDatabaseTest : public DatabaseSafetyTest {
protected:
    void SetUp() override
    {
        DatabaseSafetyTest::SetUp();
        damage(Damage::ZeroedMiddle);
    }
    // The office's database with its patients, 4000 more and three claims,
    // damaged so.
    void damage(Damage how)
    {
        CloseMainDatabase();
        const QString file = officeDatabase(path(QStringLiteral("medical.mdb")), kOffice, 4000);
        {
            auto db = dao::Database::Open(file);
            for (int id = 1; id <= 3; ++id)
                db->Execute(QStringLiteral("Insert Into claims (ClaimID, PatientID) Values (?, 1)"), {qlonglong(id)},
                            dao::dbFailOnError);
            db->Close();
        }
        DamageFile(file, how);
        damaged = readFile(file);
    }
    // Backups in the folder of the last backup: the newest sound one holds
    // the office's two patients.
    void makeBackups()
    {
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath"), path(QStringLiteral("backups")));
        const QString older = officeDatabase(path(QStringLiteral("backups/medical-20240301-101112.mdb")), {QStringLiteral("Ashby")});
        const QString latest = officeDatabase(path(QStringLiteral("backups/medical-20240304-180000.mdb")), kOffice);
        const QString junk = writeFile(QStringLiteral("backups/medical-20240305-060000.mdb"), "half a copy");
        setChanged(older, QDateTime(QDate(2024, 3, 1), QTime(10, 11, 12)));
        setChanged(latest, QDateTime(QDate(2024, 3, 4), QTime(18, 0)));
        setChanged(junk, QDateTime(QDate(2024, 3, 5), QTime(6, 0)));
    }
    void lastSession(const char* session, const QString& checked)
    {
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("Session"), QString::fromLatin1(session));
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("Checked"), checked);
    }
    static long countIn(const QString& file, const char* table, const char* where = "")
    {
        auto db = dao::Database::Open(file, false, true);
        auto rs = db->OpenRecordset(QStringLiteral("Select Count(*) From ") + QLatin1String(table) + QLatin1String(where),
                                    dao::dbOpenSnapshot);
        const long n = rs->Fields(0).toInt();
        rs->Close();
        db->Close();
        return n;
    }
    QByteArray damaged;
};

TEST_F(DamagedDatabaseTest, DamageIsToldAndTheLatestBackupTakesItsPlaceBeforeAnythingWritesToIt)
{
    makeBackups();
    lastSession("1", QStringLiteral("2024/03/05"));  // killed earlier today
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        const AskedDialog& asked = dialogs.last();
        EXPECT_EQ(asked.title, QStringLiteral("Damaged Database"));
        EXPECT_EQ(asked.flags, vbYesNo | vbExclamation);
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Corvantile found damage in your database:\r\n\r\n") +
                                          path(QStringLiteral("medical.mdb")) + QStringLiteral("\r\n")))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral("The latest backup is:\r\n\r\n") +
                                        path(QStringLiteral("backups/medical-20240304-180000.mdb")) +
                                        QStringLiteral("\r\nlast changed on 2024/03/04 at 18:00:00, with 2 patients")))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QStringLiteral("The damaged database is kept as \"medical-20240305-070809.mdb\".")));
        EXPECT_TRUE(asked.text.endsWith(
            QStringLiteral("No: Corvantile goes on with the damaged database and asks again at the next start.")));
    }
    EXPECT_TRUE(exits.empty());
    ASSERT_TRUE(gMainDb);
    EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
    // Set aside exactly as it was found: nothing wrote to it first.
    EXPECT_EQ(readFile(path(QStringLiteral("medical-20240305-070809.mdb"))), damaged);
    EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Checked")), QStringLiteral("2024/03/05"));
}

TEST_F(DamagedDatabaseTest, NoWorkstationOpensTheFileWhileItIsSetAsideOrReplaced)
{
    makeBackups();
    const struct {
        const char* work;
        std::function<void()> prepare, run;
    } works[] = {
        {"the latest backup over the damaged file",
         [&] {
             lastSession("1", QStringLiteral("2024/03/05"));
             gBackupPath = path(QStringLiteral("backups"));  // as start-up reads it
             gDbPath = home();
             gMainDb = dao::Database::Open(path(QStringLiteral("medical.mdb")));
         },
         [&] {
             ScriptedDialogs dialogs;
             dialogs.answer(vbYes);
             CheckDatabaseAtStartup();
             EXPECT_EQ(dialogs.asked().size(), 1u);
             ASSERT_TRUE(gMainDb);
             EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
         }},
        {"compaction", [&] { openOffice(kOffice); },
         [&] {
             ScriptedDialogs done;
             CompactMainDatabase();
             EXPECT_EQ(done.last().title, QStringLiteral("Done"));
         }},
        {"the start-up swap of a restore",
         [&] {
             openOffice(kOffice);
             CloseMainDatabase();
             officeDatabase(path(QStringLiteral("medical-r.mdb")), {QStringLiteral("Restored")});
         },
         [&] {
             ScriptedDialogs notice;
             SwapInPreparedRestore(home());
             EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-r.mdb"))));
         }},
    };
    for (const auto& work : works) {
        SCOPED_TRACE(work.work);
        work.prepare();
        // A workstation tries to open the file at every step of the work
        // while the program's own connection is closed.
        QStringList opened;
        int tries = 0;
        {
            FileStepGate gate;
            gate.onStep([&](const QString& step) {
                if (gMainDb)
                    return;
                ++tries;
                try {
                    auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
                    opened << step;
                    workstation->Close();
                } catch (const AppError& e) {
                    EXPECT_EQ(e.number(), dao::errExclusive) << step.toStdString();
                }
            });
            work.run();
        }
        EXPECT_GE(tries, 3);
        EXPECT_TRUE(opened.isEmpty()) << "opened at: " << opened.join(QStringLiteral(", ")).toStdString();
        // Afterwards it opens the file the program works on.
        auto workstation = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        workstation->Close();
        CloseMainDatabase();
    }
}

TEST_F(DamagedDatabaseTest, WithoutABackupOrWhenDeclinedTheProgramGoesOnAndAsksAgainNextTime)
{
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbNo);  // the repair offered instead
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("No backup of it was found in:\r\n") + home()))
            << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().flags, vbYesNo | vbExclamation);
    }
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));

    makeBackups();
    UnloadAllForms();
    CloseMainDatabase();
    gStartedOnce = false;
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbNo);
        Main();
        EXPECT_EQ(dialogs.asked().size(), 1u);  // not checked sound, so checked again
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
    CloseMainDatabase();
    EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), damaged);
    EXPECT_EQ(databaseFiles(), QStringList{QStringLiteral("medical.mdb")});
}

TEST_F(DamagedDatabaseTest, WithoutABackupTheRepairMakesANewFileAndTellsWhatItSaved)
{
    const struct {
        Damage damage;
        const char* what;
        const char* found;           // what the damage message says the check found
        const char* patientsBefore;  // as the count before the repair reads
    } cases[] = {
        {Damage::PatientPageOverwritten, "a page of patients overwritten",
         "One page of the file is damaged: the records on it cannot be read.", "4002"},
        {Damage::ZeroedMiddle, "sixteen pages zeroed in the middle",
         "16 pages of the file are damaged: the records on them cannot be read.", "could not be counted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        CloseMainDatabase();
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        damage(c.damage);
        lastSession("1", QStringLiteral("2024/03/05"));
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));  // the kept file's name
        gStartedOnce = false;
        {
            ScriptedDialogs dialogs;
            dialogs.answer(vbYes);
            Main();
            ASSERT_EQ(dialogs.asked().size(), 2u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
            const AskedDialog& offer = dialogs.asked()[0];
            EXPECT_EQ(offer.title, QStringLiteral("Damaged Database"));
            EXPECT_EQ(offer.flags, vbYesNo | vbExclamation);
            // Whether the engine's check stops at the damage or reads on past it
            // varies from run to run; the words say which.
            const QString opening = QStringLiteral("Corvantile found damage in your database:\r\n\r\n") +
                                    path(QStringLiteral("medical.mdb")) + QStringLiteral("\r\n") +
                                    QString::fromLatin1(c.found) + QStringLiteral("\r\n");
            const QString stopped =
                QStringLiteral("The check could not go on past the damage, so more of the file may be damaged.\r\n");
            EXPECT_TRUE(offer.text.startsWith(opening + QStringLiteral("\r\n")) ||
                        offer.text.startsWith(opening + stopped + QStringLiteral("\r\n")))
                << offer.text.toStdString();
            EXPECT_FALSE(offer.text.contains(QLatin1String("***"))) << offer.text.toStdString();
            EXPECT_TRUE(offer.text.contains(QStringLiteral("The damaged database is kept as \"medical-20240305-070809.mdb\".")));
            EXPECT_TRUE(offer.text.contains(QStringLiteral("Would you like to repair it now?")));

            ASSERT_TRUE(gMainDb);
            // The repair's placeholders aside: they only keep the lost numbers.
            const long patients =
                countIn(gMainDb->Name(), "patients", " Where LName Is Null Or LName <> '(lost in repair)'");
            EXPECT_GE(patients, 2);
            EXPECT_LT(patients, 4002);  // what the damage took is not made up
            if (c.damage == Damage::PatientPageOverwritten) {
                EXPECT_GT(patients, 4002 - 100);  // one page's rows lost, not all that follow it
                EXPECT_EQ(countIn(gMainDb->Name(), "patients"), 4002) << "the indexes named every lost number";
            }
            const AskedDialog& told = dialogs.asked()[1];
            EXPECT_EQ(told.flags, vbInformation);
            EXPECT_TRUE(told.text.startsWith(QStringLiteral(
                "Your database was repaired into a new file, which now bears its name \"medical.mdb\".\r\n"
                "The damaged database is kept as \"medical-20240305-070809.mdb\".\r\n\r\nWhat the repair saved:\r\n")))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QStringLiteral("Patients: %1 before the repair, %2 after.\r\n")
                                               .arg(QString::fromLatin1(c.patientsBefore))
                                               .arg(patients)))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QStringLiteral("please look over the latest work")));
        }
        EXPECT_TRUE(exits.empty());
        EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
        ASSERT_TRUE(gMainDb);
        EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
        EXPECT_EQ(dao::CheckIntegrity(*gMainDb), QStringLiteral("ok"));
        EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Checked")), QStringLiteral("2024/03/05"));
        // The damaged file kept exactly as it was found, and no working file left.
        CloseMainDatabase();
        EXPECT_EQ(readFile(path(QStringLiteral("medical-20240305-070809.mdb"))), damaged);
        EXPECT_EQ(databaseFiles(), (QStringList{QStringLiteral("medical-20240305-070809.mdb"), QStringLiteral("medical.mdb")}));
        // The next start finds it sound.
        lastSession("1", QStringLiteral("2024/03/05"));
        EXPECT_EQ(startAgain(), kOffice);
    }
}

TEST_F(DamagedDatabaseTest, AFileCutShortThatDoesNotOpenIsRepairedIntoANewFileAndTold)
{
    // What a copy to a full disk leaves: the engine takes it for no database.
    damage(Damage::CutShort);
    ASSERT_EQ(OpenDatabaseFile(path(QStringLiteral("medical.mdb"))), 3343);
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbOK);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 1u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(gMainDb);
        const AskedDialog& told = dialogs.last();
        EXPECT_EQ(told.title, QStringLiteral("Damaged Database"));
        EXPECT_EQ(told.flags, vbInformation);
        EXPECT_TRUE(told.text.startsWith(
            QStringLiteral("Corvantile could not open your database:\r\n\r\n") + path(QStringLiteral("medical.mdb")) +
            QStringLiteral("\r\nThe file cannot be read as a database: it is damaged or cut short, or it is no "
                           "database.\r\n\r\nYour database was repaired into a new file")))
            << told.text.toStdString();
        // Nothing could be counted in a file that did not open.
        EXPECT_TRUE(told.text.contains(
            QStringLiteral("Patients: could not be counted before the repair, %1 after.\r\n")
                .arg(countIn(gMainDb->Name(), "patients", " Where LName Is Null Or LName <> '(lost in repair)'"))))
            << told.text.toStdString();
        // The patients of the end cut off bore the highest numbers, up to 13999.
        const long next = NextPatientID();
        EXPECT_GT(next, 13999);
        EXPECT_TRUE(told.text.contains(QStringLiteral(" could not be read, and how many could not be told: a "
                                                      "placeholder numbered %1 keeps their numbers, so that new "
                                                      "patients are numbered from %2 on.\r\n")
                                           .arg(next - 1)
                                           .arg(next)))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("The damaged database is kept as \"medical-20240305-070809.mdb\".")));
    }
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
    EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
    EXPECT_EQ(dao::CheckIntegrity(*gMainDb), QStringLiteral("ok"));
    CloseMainDatabase();
    EXPECT_EQ(readFile(path(QStringLiteral("medical-20240305-070809.mdb"))), damaged);
    EXPECT_EQ(databaseFiles(), (QStringList{QStringLiteral("medical-20240305-070809.mdb"), QStringLiteral("medical.mdb")}));
}

TEST_F(DamagedDatabaseTest, AFileThatDoesNotOpenIsOfferedTheLatestBackupBeforeAnyRepair)
{
    const QString kept = QStringLiteral("medical-20240305-070809.mdb");
    const QString opening = QStringLiteral("Corvantile could not open your database:\r\n\r\n") +
                            path(QStringLiteral("medical.mdb")) +
                            QStringLiteral("\r\nThe file cannot be read as a database: it is damaged or cut short, or "
                                           "it is no database.\r\n\r\n");
    // The same offer as for damage the check finds in an open file.
    const QString offered =
        opening + QStringLiteral("The latest backup is:\r\n\r\n") +
        path(QStringLiteral("backups/medical-20240304-180000.mdb")) +
        QStringLiteral("\r\nlast changed on 2024/03/04 at 18:00:00, with 2 patients and 0 claims.\r\n\r\n"
                       "Would you like to restore it now?\r\nWhat was entered after it was made is not in it. The "
                       "damaged database is kept as \"medical-20240305-070809.mdb\".\r\n\r\nNo: Corvantile repairs it "
                       "where it can: what can still be read is copied into a new database, which takes the name "
                       "\"medical.mdb\".");
    enum class Then { OnBackup, OnRepaired, Ended };
    const struct {
        Damage damage;
        const char* what;
        bool backup;
        int answer;  // to the offer; 0 where none is made
        Then then;
    } cases[] = {
        {Damage::CutShort, "a quarter cut off, a backup taken", true, vbYes, Then::OnBackup},
        {Damage::CutShort, "a quarter cut off, the backup declined", true, vbNo, Then::OnRepaired},
        {Damage::CutShort, "a quarter cut off, no backup", false, 0, Then::OnRepaired},
        {Damage::CutToHalf, "half cut off, a backup taken", true, vbYes, Then::OnBackup},
        {Damage::CutToHalf, "half cut off, no backup", false, 0, Then::OnRepaired},
        {Damage::FirstPageOverwritten, "the first page overwritten, a backup taken", true, vbYes, Then::OnBackup},
        {Damage::FirstPageOverwritten, "the first page overwritten, the backup declined", true, vbNo, Then::Ended},
        {Damage::FirstPageOverwritten, "the first page overwritten, no backup", false, 0, Then::Ended},
        {Damage::HeaderZeroed, "the header zeroed, a backup taken", true, vbYes, Then::OnBackup},
        {Damage::HeaderZeroed, "the header zeroed, the backup declined", true, vbNo, Then::Ended},
        {Damage::HeaderZeroed, "the header zeroed, no backup", false, 0, Then::Ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        CloseMainDatabase();
        exits.clear();
        gStartedOnce = false;
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        QDir(path(QStringLiteral("backups"))).removeRecursively();
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath"), QString());
        damage(c.damage);
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));  // the kept file's name
        ASSERT_EQ(OpenDatabaseFile(path(QStringLiteral("medical.mdb"))), 3343);
        gOpenedDb.reset();
        if (c.backup)
            makeBackups();
        const QByteArray backupBytes = c.backup ? readFile(path(QStringLiteral("backups/medical-20240304-180000.mdb")))
                                                : QByteArray();
        {
            ScriptedDialogs dialogs;
            if (c.answer)
                dialogs.answer(c.answer);
            if (c.then != Then::OnBackup)
                dialogs.answer(vbOK);  // what the repair saved, or why the program ends
            Main();
            const size_t offers = c.answer ? 1 : 0;
            ASSERT_EQ(dialogs.asked().size(), offers + (c.then == Then::OnBackup ? 0 : 1))
                << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
            if (c.answer) {
                const AskedDialog& offer = dialogs.asked()[0];
                EXPECT_EQ(offer.title, QStringLiteral("Damaged Database"));
                EXPECT_EQ(offer.flags, vbYesNo | vbExclamation);
                EXPECT_EQ(offer.text.toStdString(), offered.toStdString());
            }
            if (c.then == Then::OnRepaired) {
                const AskedDialog& told = dialogs.last();
                EXPECT_EQ(told.flags, vbInformation);
                EXPECT_TRUE(told.text.startsWith(opening + QStringLiteral("Your database was repaired into a new file")))
                    << told.text.toStdString();
            }
            if (c.then == Then::Ended) {
                const AskedDialog& told = dialogs.last();
                EXPECT_TRUE(told.text.contains(QStringLiteral("Error #3343\r\n")));
                EXPECT_TRUE(told.text.contains(QStringLiteral(
                    "Corvantile could not repair it; the file is left as it was.\r\nToo little of it could be read")))
                    << told.text.toStdString();
            }
        }
        if (c.then == Then::Ended) {
            EXPECT_EQ(exits, std::vector<int>{1});
            EXPECT_FALSE(gMainDb);
            EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), damaged);
            EXPECT_EQ(databaseFiles(), QStringList{QStringLiteral("medical.mdb")});
            continue;
        }
        EXPECT_TRUE(exits.empty());
        EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
        ASSERT_TRUE(gMainDb);
        EXPECT_EQ(surnamesOf(*gMainDb), kOffice);
        EXPECT_EQ(dao::QuickCheck(*gMainDb), QStringLiteral("ok"));
        const long patients = countIn(gMainDb->Name(), "patients");
        if (c.then == Then::OnBackup) {
            EXPECT_EQ(patients, 2);  // the backup's, none of the damaged file's fillers
        } else {
            EXPECT_GT(patients, 2);  // what the repair read of the damaged file
        }
        CloseMainDatabase();
        EXPECT_EQ(readFile(path(kept)), damaged);
        EXPECT_EQ(databaseFiles(), (QStringList{kept, QStringLiteral("medical.mdb")}));
        if (c.backup) {  // the backup itself stays where it was, untouched
            EXPECT_EQ(readFile(path(QStringLiteral("backups/medical-20240304-180000.mdb"))), backupBytes);
        }
    }
}

TEST_F(DamagedDatabaseTest, ABackupTakenForAFileThatDoesNotOpenButCannotTakeItsPlaceLeavesTheFileAndSaysWhy)
{
    damage(Damage::HeaderZeroed);
    makeBackups();
    // A workstation that opened the file before its header was destroyed still holds it.
    QFile::remove(path(QStringLiteral("medical.mdb")));
    officeDatabase(path(QStringLiteral("medical.mdb")), kOffice);
    auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    putBytes(path(QStringLiteral("medical.mdb")), damaged);
    {
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes).answer(vbOK);
        Main();
        ASSERT_EQ(dialogs.asked().size(), 2u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(dialogs.asked()[0].text.contains(QStringLiteral("The latest backup is:")));
        const AskedDialog& told = dialogs.last();
        EXPECT_TRUE(told.text.contains(
            QStringLiteral("Error #3343\r\nThe file cannot be read as a database: it is damaged or cut short, or it is "
                           "no database.\r\nThe backup \"") +
            path(QStringLiteral("backups/medical-20240304-180000.mdb")) + QStringLiteral("\" could not be put in the place of \"") +
            path(QStringLiteral("medical.mdb")) +
            QStringLiteral("\": the database is open on another workstation.\r\nThe damaged file is left as it was.\r\n")))
            << told.text.toStdString();
    }
    other->Close();
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_FALSE(gMainDb);
    EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), damaged);
    EXPECT_EQ(databaseFiles(), QStringList{QStringLiteral("medical.mdb")});
}

// The disk refuses the backup's copy (a full disk, a failing one): on both
// roads a backup takes, the message names the system's reason, and the
// damaged file stays as it was.
TEST_F(DamagedDatabaseTest, ABackupThatCannotTakeTheDamagedFilesPlaceNamesTheSystemsReason)
{
    const QString cannot = QStringLiteral("The backup \"") + path(QStringLiteral("backups/medical-20240304-180000.mdb")) +
                           QStringLiteral("\" could not be put in the place of \"") + path(QStringLiteral("medical.mdb")) +
                           QStringLiteral("\": ") + QString::fromLocal8Bit(std::strerror(EIO)) + QLatin1Char('.');
    for (const Damage how : {Damage::ZeroedMiddle, Damage::HeaderZeroed}) {
        const bool opens = how == Damage::ZeroedMiddle;
        SCOPED_TRACE(opens ? "damage the check finds" : "a file that does not open");
        damage(how);
        makeBackups();
        lastSession("1", QStringLiteral("2024/03/05"));
        exits.clear();
        ErrorRecorder errors;
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        if (!opens)
            dialogs.answer(vbOK);  // the could-not-open message
        {
            FileStepGate gate(QStringLiteral("Copy medical-20240304-180000.mdb"));
            Main();
        }
        if (opens) {
            // Corvantile goes on with the damaged file, and says why the backup is not in its place.
            ASSERT_EQ(errors.reports.size(), 1u);
            EXPECT_TRUE(errors.last().message.contains(cannot.chopped(1))) << errors.last().message.toStdString();
            EXPECT_TRUE(exits.empty());
        } else {
            EXPECT_TRUE(errors.reports.empty());
            EXPECT_TRUE(dialogs.last().text.contains(cannot + QStringLiteral("\r\nThe damaged file is left as it was.")))
                << dialogs.last().text.toStdString();
            EXPECT_EQ(exits, std::vector<int>{1});
        }
        UnloadAllForms();
        CloseMainDatabase();
        EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), damaged);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical.mdb.new"))));
    }
}

TEST_F(DamagedDatabaseTest, AFileThatDoesNotOpenAndCannotBeRepairedIsLeftAsItWasAndTheMessageSaysWhy)
{
    const struct {
        const char* what;
        const char* failingStep;  // "" for none
        const char* why;
    } cases[] = {
        {"nothing of it can be read", "", "Too little of it could be read to make a database of it."},
        {"the copy for the repair cannot be made", "Copy medical.mdb", "It could not be copied for the repair: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        CloseMainDatabase();
        exits.clear();
        gStartedOnce = false;
        // Only its first page left when nothing of it can be read, else cut short.
        damage(Damage::CutShort);
        if (!*c.failingStep)
            writeFile(QStringLiteral("medical.mdb"), damaged.left(4096));
        const QByteArray before = readFile(path(QStringLiteral("medical.mdb")));
        {
            FileStepGate gate(QString::fromLatin1(c.failingStep));
            ScriptedDialogs dialogs;
            dialogs.answer(vbOK);
            Main();
            ASSERT_FALSE(dialogs.asked().empty());
            const AskedDialog& told = dialogs.last();
            EXPECT_TRUE(told.text.contains(QStringLiteral("Corvantile could not repair it; the file is left as it was.\r\n") +
                                           QString::fromLatin1(c.why)))
                << told.text.toStdString();
        }
        EXPECT_EQ(exits, std::vector<int>{1});
        EXPECT_FALSE(gMainDb);
        EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), before);
        EXPECT_EQ(databaseFiles(), QStringList{QStringLiteral("medical.mdb")});
    }
}

TEST_F(DamagedDatabaseTest, ARepairThatCannotBeMadeLeavesTheDamagedFileAsItWasAndSaysWhy)
{
    const struct {
        const char* what;
        const char* failingStep;  // "" for none
        bool otherWorkstation;
        const char* why;
    } cases[] = {
        {"another workstation has the file open", "", true, "Another workstation has it open."},
        {"the repaired file cannot take the name", "Rename medical.mdb.repair", false,
         "The repaired database could not take its name: "},
        {"the copy for the repair cannot be made", "Copy medical.mdb", false, "It could not be copied for the repair: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnloadAllForms();
        CloseMainDatabase();
        gStartedOnce = false;
        std::shared_ptr<dao::Database> other;
        if (c.otherWorkstation)
            other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        {
            FileStepGate gate(QString::fromLatin1(c.failingStep));
            ScriptedDialogs dialogs;
            dialogs.answer(vbYes);
            Main();
            ASSERT_EQ(dialogs.asked().size(), 2u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
            const AskedDialog& told = dialogs.last();
            EXPECT_EQ(told.flags, vbExclamation);
            EXPECT_TRUE(told.text.startsWith(QStringLiteral("Your database could not be repaired:\r\n") +
                                             QString::fromLatin1(c.why)))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(QStringLiteral("It is left as it was, and Corvantile goes on with it.")));
        }
        if (other)
            other->Close();
        EXPECT_TRUE(exits.empty());
        EXPECT_TRUE(IsLoaded(QStringLiteral("frmCMain")));
        EXPECT_TRUE(gMainDb);
        CloseMainDatabase();
        EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), damaged);
        EXPECT_EQ(databaseFiles(), QStringList{QStringLiteral("medical.mdb")});
        EXPECT_NE(setting(QStringLiteral("DB"), QStringLiteral("Checked")), QStringLiteral("2024/03/05"));
    }
}

TEST_F(DamagedDatabaseTest, ARepairStoppedAtAnyStepLeavesTheDamagedFileWholeUnderOneOfItsNames)
{
    damage(Damage::PatientPageOverwritten);
    const QString file = path(QStringLiteral("medical.mdb"));
    const QString aside = path(QStringLiteral("medical-20240305-070809.mdb"));
    const auto fresh = [&] {
        for (const QString& f : databaseFiles())
            QFile::remove(path(f));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    };
    fresh();
    const int steps = stepsOf([&] { EXPECT_TRUE(RepairIntoNewFile(file, aside).repaired); });
    ASSERT_GE(steps, 3);
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE(at);
        fresh();
        {
            FileStepGate gate(FileStepGate::Mode::CrashAt, at);
            EXPECT_THROW(RepairIntoNewFile(file, aside), SimulatedCrash);
        }
        if (readFile(file) == damaged)
            continue;  // stopped before the name changed hands
        EXPECT_EQ(readFile(aside), damaged);
        EXPECT_EQ(surnamesIn(file), kOffice);
        auto db = dao::Database::Open(file, false, true);
        EXPECT_EQ(dao::CheckIntegrity(*db), QStringLiteral("ok"));
        db->Close();
    }
}

TEST_F(DamagedDatabaseTest, TheCheckRunsAfterASessionThatDidNotEndCleanlyAndOnceADay)
{
    const struct {
        const char* session;
        const char* checked;
        bool checks;
    } cases[] = {
        {"0", "2024/03/05", false},  // ended cleanly, checked today
        {"1", "2024/03/05", true},   // did not end cleanly
        {"0", "2024/03/04", true},   // not yet checked today
        {"", "", true},              // never run before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.session) + " / " + c.checked);
        UnloadAllForms();  // the main window's unload ends a session cleanly
        CloseMainDatabase();
        lastSession(c.session, QString::fromLatin1(c.checked));
        gStartedOnce = false;
        ScriptedDialogs dialogs;
        if (c.checks)
            dialogs.answer(vbNo);  // no backup: the repair declined
        Main();
        EXPECT_EQ(dialogs.asked().size(), c.checks ? 1u : 0u);
        EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Session")), QStringLiteral("1"));
    }
    // Quitting ends the session cleanly.
    ScriptedDialogs dialogs;
    dialogs.answer(vbYes);  // "Quit?"
    qobject_cast<frmCMain*>(FindLoadedForm(QStringLiteral("frmCMain")))->cmdQuit_Click(1);
    EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Session")), QStringLiteral("0"));
}

TEST_F(DatabaseSafetyTest, AFileAnotherWorkstationHoldsLockedIsNotTakenForDamage)
{
    openOffice(kOffice);
    // Another workstation commits a long write: nobody may read meanwhile.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(gMainDb->Name()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        ScriptedLockWaits waits;
        ScriptedDialogs quiet;  // no damage told, no backup offered
        CheckDatabaseAtStartup();
        EXPECT_TRUE(quiet.asked().empty()) << quiet.messages().join(QStringLiteral(" | ")).toStdString();
        EXPECT_GT(waits.pauses, 0);
    }
    // Not checked, so checked at the next start.
    EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Checked")), QStringLiteral("<none>"));
    EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Session")), QStringLiteral("1"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ScriptedDialogs quiet;
    CheckDatabaseAtStartup();
    EXPECT_EQ(setting(QStringLiteral("DB"), QStringLiteral("Checked")), QStringLiteral("2024/03/05"));
}

// --- who may read the files ------------------------------------------------------------------

TEST_F(DatabaseSafetyTest, EveryFileTheProgramMakesIsTheUsersAloneUnlessItReplacesAnOfficesShare)
{
    ScriptedDialogs dialogs;
    Main();  // a first start: the template becomes the database
    ASSERT_TRUE(gMainDb);
    const QString database = path(QStringLiteral("medical.mdb"));
    EXPECT_EQ(modeOf(database), 0600u);
    EXPECT_EQ(modeOf(database + QStringLiteral(".lock")), 0600u);
    EXPECT_EQ(modeOf(SettingsFilePath(QStringLiteral("Norv"))), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(SettingsFilePath(QStringLiteral("Norv"))).absolutePath()), 0700u);

    QDir().mkpath(path(QStringLiteral("backups")));
    ASSERT_TRUE(FormInstance<frmBackupRestore>().CopyDB(database, path(QStringLiteral("backups/medical-20240305-070809.mdb"))));
    EXPECT_EQ(modeOf(path(QStringLiteral("backups/medical-20240305-070809.mdb"))), 0600u);
    CopyRestoreFile(path(QStringLiteral("backups/medical-20240305-070809.mdb")), home());
    EXPECT_EQ(modeOf(path(QStringLiteral("medical-r.mdb"))), 0600u);
    QFile::remove(path(QStringLiteral("medical-r.mdb")));

    // A compaction writes its copy for the user alone and keeps the mode of
    // the database it replaces.
    const auto keptByCompaction = [&] { return path(QDir(home()).entryList({QStringLiteral("medical-2*.mdb")}).last()); };
    dialogs.answer(vbOK);
    CompactMainDatabase();
    EXPECT_EQ(modeOf(database), 0600u);
    EXPECT_EQ(modeOf(keptByCompaction()), 0600u);

    // An office that shares the database with a group: its modes stay, on
    // the database and its lock, through compaction and restore alike.
    CloseMainDatabase();
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0660), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsFilePath(QStringLiteral("Norv"))).constData(), 0640), 0);
    clock().setNow(clock().now().addSecs(1));
    gMainDb = dao::Database::Open(database);
    EXPECT_EQ(modeOf(database + QStringLiteral(".lock")), 0660u);
    dialogs.answer(vbOK);
    CompactMainDatabase();
    EXPECT_EQ(modeOf(database), 0660u);
    EXPECT_EQ(modeOf(keptByCompaction()), 0660u);
    CloseMainDatabase();
    officeDatabase(path(QStringLiteral("medical-r.mdb")), kOffice);
    clock().setNow(clock().now().addSecs(1));
    SwapInPreparedRestore(home());
    EXPECT_EQ(modeOf(database), 0660u);
    EXPECT_EQ(surnamesIn(database), kOffice);
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("LastDoctor"), QStringLiteral("AB"));
    EXPECT_EQ(modeOf(SettingsFilePath(QStringLiteral("Norv"))), 0640u);
}

}  // namespace
