// What a kill in the middle of the program's file work leaves beside the
// database and its backups, and what the next start makes of it: its own
// temporary files go, a file kept under two names keeps one, and nothing
// goes while another workstation has the database open or that is the
// office's own.
#include "admin/BackupRestore.h"
#include "admin/DatabaseCompaction.h"
#include "core/DatabaseRecovery.h"
#include "core/StartupLeftovers.h"
#include "platform/HeldFiles.h"
#include "shell/Startup.h"
#include "tests/core/StartupFixture.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kOfficeNames = {QStringLiteral("Ashby"), QStringLiteral("Brant")};
const QStringList kRestoredNames = {QStringLiteral("Restored")};

// The names the program's file work writes on its way, never kept by a finished one.
const QRegularExpression kWorkFileName(QStringLiteral(
    "^(medical-c\\.mdb(-journal)?|medical-r\\.mdb(\\.[0-9a-f]{8})?\\.part(-journal)?|medical\\.mdb\\.new|"
    "medical\\.mdb\\.repair(\\.repair)?(-journal)?|medical-\\d{8}-\\d{6}\\.mdb(\\.[0-9a-f]{8})?\\.part(-journal)?|"
    ".*\\.lock)$"));

class LeftoversTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        installTemplate();
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
        backups = path(QStringLiteral("backups/"));
        QDir().mkpath(backups);
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("Backup"), QStringLiteral("BackupPath"), backups);
        gBackupPath = backups;  // as start-up loaded it: the compaction's reopen saves the settings
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    }

    QString database() const { return path(QStringLiteral("medical.mdb")); }

    void makeOffice(const QString& file, const QStringList& surnames)
    {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("cvblank.db")), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = dao::Database::Open(file);
        long id = 1;
        for (const QString& name : surnames)
            db->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"), {qlonglong(id++), name},
                        dao::dbFailOnError);
        db->Close();
    }
    static QStringList surnamesIn(const QString& file)
    {
        auto db = dao::Database::Open(file, false, true);
        QStringList names;
        auto rs = db->OpenRecordset(QStringLiteral("Select LName From patients Order By PatientID"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            names << rs->Fields(0).toString();
        rs->Close();
        db->Close();
        return names;
    }
    // Every file of the program folder and the backup folder, by its path
    // there; not the lock file of whoever has the database open.
    QStringList filesNow() const
    {
        QStringList all;
        for (const QString& name : QDir(home()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name != QLatin1String("medical.mdb.lock"))
                all << name;
        for (const QString& name : QDir(backups).entryList(QDir::Files | QDir::Hidden | QDir::System))
            all << QStringLiteral("backups/") + name;
        return all;
    }
    QStringList workFilesNow() const
    {
        QStringList found;
        for (const QString& name : filesNow())
            if (kWorkFileName.match(name.section(QLatin1Char('/'), -1)).hasMatch())
                found << name;
        return found;
    }
    // The dated names of the program folder that name one file more than once,
    // or the working file.
    QStringList secondNamesNow() const
    {
        std::map<std::pair<dev_t, ino_t>, QStringList> names;
        for (const QString& name : QDir(home()).entryList({QStringLiteral("medical*.mdb")}, QDir::Files)) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path(name)).constData(), &st) == 0)
                names[{st.st_dev, st.st_ino}] << name;
        }
        QStringList doubled;
        for (const auto& [id, same] : names)
            if (same.size() > 1)
                doubled << same.join(QStringLiteral(" = "));
        return doubled;
    }
    // The next start, answering what it asks with its default; the surnames it works on.
    QStringList startAgain()
    {
        UnloadAllForms();
        CloseMainDatabase();
        gStartedOnce = false;
        exits.clear();
        ScriptedDialogs answers;
        answers.autoAcknowledge();
        Main();
        EXPECT_TRUE(exits.empty());
        const QStringList names = gMainDb ? surnamesIn(database()) : QStringList{QStringLiteral("<no database>")};
        UnloadAllForms();
        CloseMainDatabase();
        return names;
    }

    // This database's backup copy on its way in the backup folder, by its path there.
    QString ownBackupCopy() const
    {
        return QStringLiteral("backups/") +
               QFileInfo(dao::BackupWorkName(backups + QStringLiteral("medical-20240301-101010.mdb"), database()))
                   .fileName();
    }
    void setChanged(const QString& file, const QDateTime& when)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QString backups;
};

// Each piece of file work, stopped at each of its steps as a kill stops it;
// the next start then finds the office's data under "medical.mdb" and
// nothing of the work beside it.
TEST_F(LeftoversTest, WhatAKilledFileWorkLeavesIsGoneAfterTheNextStart)
{
    struct Work {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> run;
        QStringList startsOn;  // the data the next start works on
    };
    const auto openOffice = [this] {
        makeOffice(database(), kOfficeNames);
        gDbPath = home();
        gMainDb = dao::Database::Open(database());
    };
    const Work works[] = {
        {"compaction", openOffice, [] {
             ScriptedDialogs done;  // "Database compacted successfully."
             done.autoAcknowledge();
             CompactMainDatabase();
         }, kOfficeNames},
        {"backup", openOffice, [this] { dao::BackupDatabase(*gMainDb, backups + BackupFileName(Now())); }, kOfficeNames},
        {"restore copy",
         [this] {
             makeOffice(database(), kOfficeNames);
             makeOffice(backups + QStringLiteral("medical-20240301-120000.mdb"), kRestoredNames);
         },
         [this] { CopyRestoreFile(backups + QStringLiteral("medical-20240301-120000.mdb"), home()); }, {}},
        {"restore swap",
         [this] {
             makeOffice(database(), kOfficeNames);
             makeOffice(path(QStringLiteral("medical-r.mdb")), kRestoredNames);
         },
         [this] {
             ScriptedDialogs notice;  // the file set aside
             notice.autoAcknowledge();
             SwapInPreparedRestore(home());
         },
         kRestoredNames},
        {"repair",
         [this] { makeOffice(database(), kOfficeNames); },
         [this] {
             const RepairOutcome outcome = RepairIntoNewFile(database(), path(SetAsideDatabaseName(Now())));
             ASSERT_TRUE(outcome.repaired) << outcome.why.toStdString();
         },
         kOfficeNames},
    };
    for (const Work& work : works) {
        SCOPED_TRACE(work.name);
        const auto clean = [&] {
            CloseMainDatabase();
            for (const QString& name : filesNow())
                if (name != QLatin1String("cvblank.db"))
                    QFile::remove(path(name));
            work.prepare();
        };
        clean();
        int steps = 0;
        {
            FileStepGate counting;
            work.run();
            steps = counting.count();
        }
        ASSERT_GE(steps, 2);
        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE(at);
            clean();
            std::string stoppedAt;
            {
                FileStepGate gate(FileStepGate::Mode::CrashAt, at);
                EXPECT_THROW(work.run(), SimulatedCrash);
                stoppedAt = gate.steps().last().toStdString();
            }
            SCOPED_TRACE(stoppedAt);
            CloseMainDatabase();
            clock().setNow(clock().now().addSecs(3));  // the restart
            const QStringList startsOn = startAgain();
            if (!work.startsOn.isEmpty())
                EXPECT_EQ(startsOn, work.startsOn);
            else
                EXPECT_TRUE(startsOn == kOfficeNames || startsOn == kRestoredNames) << startsOn.join(',').toStdString();
            EXPECT_EQ(workFilesNow(), QStringList()) << filesNow().join(' ').toStdString();
            EXPECT_EQ(secondNamesNow(), QStringList());
            // What was set aside still holds the data it replaced.
            for (const QString& name : QDir(home()).entryList({QStringLiteral("medical-2*.mdb")}, QDir::Files))
                EXPECT_EQ(surnamesIn(path(name)), kOfficeNames) << name.toStdString();
        }
    }
}

// The leftovers as a kill leaves them, beside files of the office's own named
// much like them: while another workstation has the database open nothing
// goes; after that, exactly the program's leftovers go, and of a file kept
// under two names the later name stays.
TEST_F(LeftoversTest, OnlyTheProgramsOwnLeftoversGoAndOnlyWhileNoWorkstationHasTheFile)
{
    makeOffice(database(), kOfficeNames);
    const QString setAside = path(QStringLiteral("medical-20240202-070000.mdb"));
    makeOffice(setAside, {QStringLiteral("Older")});
    const QByteArray journal(4096, 'j');
    const QStringList leftovers = {
        QStringLiteral("medical-c.mdb"), QStringLiteral("medical-c.mdb-journal"), QStringLiteral("medical-r.mdb.part"),
        QStringLiteral("medical-r.mdb.part-journal"), QStringLiteral("medical.mdb.new"),
        QStringLiteral("medical.mdb.repair"), QStringLiteral("medical.mdb.repair-journal"),
        QStringLiteral("medical.mdb.repair.repair"), QStringLiteral("medical.mdb.repair.repair-journal"),
        QStringLiteral("medical-20240304-101010.mdb.part"), QStringLiteral("medical-20240304-101011.mdb.0123abcd.part"),
        QStringLiteral("medical-r.mdb.0123abcd.part"), ownBackupCopy(),
        ownBackupCopy() + QStringLiteral("-journal"),
        // A replacement killed after keeping the working file, and the set-aside
        // file kept once more by a second try.
        QStringLiteral("medical-20240301-080000.mdb"), QStringLiteral("medical-20240201-070000.mdb"),
    };
    for (const QString& name : leftovers) {
        if (name.endsWith(QLatin1String("-journal")))
            writeFile(name, journal);
        else if (name == QLatin1String("medical-20240301-080000.mdb"))
            ASSERT_EQ(::link(QFile::encodeName(database()).constData(), QFile::encodeName(path(name)).constData()), 0);
        else if (name == QLatin1String("medical-20240201-070000.mdb"))
            ASSERT_EQ(::link(QFile::encodeName(setAside).constData(), QFile::encodeName(path(name)).constData()), 0);
        else
            ASSERT_TRUE(QFile::copy(database(), path(name)));
    }
    const QStringList own = {
        QStringLiteral("Medical-C.mdb"), QStringLiteral("medical-c.mdb.bak"), QStringLiteral("medical.mdb.repair.bak"),
        QStringLiteral("notes.part"), QStringLiteral("medical-2024.mdb.part"),
        QStringLiteral("medical-20240303-101010.mdb.part.txt"), QStringLiteral("medical-20240304-101010.mdb"),
        QStringLiteral("backups/medical-20240301-101010.mdb"), QStringLiteral("backups/medical-c.mdb"),
        QStringLiteral("backups/medical.mdb.new"),
    };
    std::map<QString, QByteArray> ownBytes;
    for (const QString& name : own) {
        ASSERT_TRUE(QFile::copy(database(), path(name)));  // a copy, not a second name
        ownBytes[name] = readFile(path(name));
    }
    // A symbolic link under a dated name, to the working file.
    ASSERT_EQ(::symlink("medical.mdb", QFile::encodeName(path(QStringLiteral("medical-20240305-101010.mdb"))).constData()),
              0);
    const QStringList before = filesNow();

    {
        auto other = dao::Database::Open(database());  // another workstation's connection
        EXPECT_EQ(startAgain(), kOfficeNames);
        EXPECT_EQ(RemoveFileWorkLeftovers(home(), backups), QStringList());
        EXPECT_EQ(filesNow(), before);
        other->Close();
    }

    EXPECT_EQ(startAgain(), kOfficeNames);
    QStringList gone;
    for (const QString& name : before)
        if (!filesNow().contains(name))
            gone << name;
    QStringList expected = leftovers;
    expected.sort();
    gone.sort();
    EXPECT_EQ(gone, expected);
    for (const auto& [name, bytes] : ownBytes)
        EXPECT_EQ(readFile(path(name)), bytes) << name.toStdString();
    EXPECT_EQ(surnamesIn(setAside), QStringList{QStringLiteral("Older")});
    EXPECT_EQ(QFileInfo(path(QStringLiteral("medical-20240305-101010.mdb"))).symLinkTarget(), database());
    EXPECT_EQ(secondNamesNow(), QStringList());
}

// A backup folder other offices share (a NAS): the start takes its own
// database's copies at once, and another's, or one from before copies were
// named by their database, once a day has passed over it.
TEST_F(LeftoversTest, InASharedBackupFolderOnlyThisDatabasesCopiesAndDayOldOnesGo)
{
    makeOffice(database(), kOfficeNames);
    const QString theirs = path(QStringLiteral("other/medical.mdb"));
    const auto copy = [this](int second) {
        return backups + QStringLiteral("medical-20240305-0700%1.mdb").arg(second, 2, 10, QLatin1Char('0'));
    };
    const struct {
        const char* what;
        QString file;
        int hoursOld;
        bool goes;
    } cases[] = {
        {"this database's, just written", dao::BackupWorkName(copy(0), database()), 0, true},
        {"another database's, just written", dao::BackupWorkName(copy(1), theirs), 0, false},
        {"another's, 23 hours old", dao::BackupWorkName(copy(2), theirs), 23, false},
        {"another's, 25 hours old", dao::BackupWorkName(copy(3), theirs), 25, true},
        {"unnamed, an hour old", copy(4) + QStringLiteral(".part"), 1, false},
        {"unnamed, two days old", copy(5) + QStringLiteral(".part"), 48, true},
        {"this database's from another computer", copy(6) + QStringLiteral(".0123abcd.part"), 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::copy(database(), c.file)) << c.what;
        setChanged(c.file, Now().addSecs(-c.hoursOld * 3600));
    }
    const QStringList removed = RemoveFileWorkLeftovers(home(), backups);
    for (const auto& c : cases) {
        EXPECT_EQ(QFile::exists(c.file), !c.goes) << c.what;
        EXPECT_EQ(removed.contains(c.file), c.goes) << c.what;
    }
}

// The fault a shared folder met: another office's backup, its copy written
// and not yet named, while this office starts. It is left to finish.
TEST_F(LeftoversTest, AnotherOfficesBackupBeingWrittenIntoASharedFolderFinishes)
{
    makeOffice(database(), kOfficeNames);
    QDir().mkpath(path(QStringLiteral("other")));
    const QString theirs = path(QStringLiteral("other/medical.mdb"));
    makeOffice(theirs, {QStringLiteral("Other")});
    auto db = dao::Database::Open(theirs);
    const QString target = backups + BackupFileName(Now());
    bool started = false;
    QStringList removedMeanwhile;
    {
        FileStepGate gate;
        gate.onStep([&](const QString& step) {
            // Once the copy holds its pages, before it takes its name.
            if (started || step.startsWith(QLatin1String("Create")) || !step.endsWith(QLatin1String(".part")))
                return;
            started = true;
            removedMeanwhile = RemoveFileWorkLeftovers(home(), backups);
        });
        EXPECT_NO_THROW(dao::BackupDatabase(*db, target));
    }
    db->Close();
    EXPECT_TRUE(started);
    EXPECT_EQ(removedMeanwhile, QStringList());
    EXPECT_EQ(surnamesIn(target), QStringList{QStringLiteral("Other")});
}

// Lock files a kill leaves go with the leftovers they belong to, and beside
// backups; one a connection holds stays, and so does the office's own.
TEST_F(LeftoversTest, LockFilesNobodyHoldsGoWithTheLeftoversTheyBelongTo)
{
    makeOffice(database(), kOfficeNames);
    const QString checked = backups + QStringLiteral("medical-20240302-101010.mdb");
    makeOffice(checked, kOfficeNames);
    makeOffice(backups + QStringLiteral("medical-20240301-101010.mdb"), kOfficeNames);
    const QStringList stale = {
        QStringLiteral("medical.mdb.repair.lock"), QStringLiteral("medical.mdb.repair.repair.lock"),
        QStringLiteral("medical-c.mdb.lock"), QStringLiteral("medical-r.mdb.lock"),
        QStringLiteral("medical-20240304-101010.mdb.lock"), QStringLiteral("backups/medical-20240301-101010.mdb.lock"),
    };
    const QStringList own = {QStringLiteral("notes.lock"), QStringLiteral("medical.mdb.repair.bak.lock"),
                             QStringLiteral("backups/patients.mdb.lock")};
    for (const QString& name : stale + own)
        writeFile(name, QByteArray());
    // Another workstation reads that backup: its lock is held.
    auto reading = dao::Database::Open(checked, false, true);
    ASSERT_TRUE(QFile::exists(checked + QStringLiteral(".lock")));

    EXPECT_EQ(startAgain(), kOfficeNames);
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString& name : own)
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(checked + QStringLiteral(".lock")));
    reading->Close();
    EXPECT_EQ(surnamesIn(checked), kOfficeNames);
    EXPECT_EQ(surnamesIn(backups + QStringLiteral("medical-20240301-101010.mdb")), kOfficeNames);
}

// Without "medical.mdb" what lies beside it may be the office's only data: the
// compaction's copy is what the start offers then, and nothing is removed.
TEST_F(LeftoversTest, WithoutTheDatabaseNothingBesideItIsRemoved)
{
    makeOffice(path(QStringLiteral("medical-c.mdb")), kOfficeNames);
    writeFile(QStringLiteral("medical-c.mdb-journal"), QByteArray(512, 'j'));
    makeOffice(path(QStringLiteral("medical.mdb.repair")), kOfficeNames);
    makeOffice(backups + QStringLiteral("medical-20240301-101010.mdb.part"), kOfficeNames);
    writeFile(QStringLiteral("medical.mdb"), QByteArray());  // an empty leftover counts as none
    const QStringList before = filesNow();
    EXPECT_EQ(RemoveFileWorkLeftovers(home(), backups), QStringList());
    QFile::remove(database());
    EXPECT_EQ(RemoveFileWorkLeftovers(home(), backups), QStringList());
    EXPECT_EQ(filesNow().size(), before.size() - 1);
}

// A workstation's database lies on the share, whose folder the computer
// that keeps it cleans: a workstation leaves its own program folder alone.
TEST_F(LeftoversTest, AWorkstationLeavesTheFilesAlone)
{
    makeOffice(database(), kOfficeNames);
    ASSERT_TRUE(QFile::copy(database(), path(QStringLiteral("medical-c.mdb"))));
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), QStringLiteral("\\\\server\\corvantile"));
    RemoveLeftoversAtStart(home());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("medical-c.mdb"))));
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), QString());
    RemoveLeftoversAtStart(home());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("medical-c.mdb"))));
}

// The submission's work files lie in each computer's own program folder: a
// re-send's copy, the agent's copy killed before its rename and a copy an
// earlier version withdrew from the agent and was killed before it removed go
// at the next start of the master computer and of a workstation alike; a file
// handed whole waits for the agent, and the office's own files under like
// names, another account's and the copies that a program at work holds (a
// workstation sharing the folder under this account) stay.
TEST_F(LeftoversTest, TheSubmissionsKilledCopiesGoAtTheNextStartOnEveryComputer)
{
    makeOffice(database(), kOfficeNames);
    const passwd* nobody = ::getpwnam("nobody");
    for (const QString& share : {QString(), QStringLiteral("\\\\nowhere\\corvantile")}) {
        SCOPED_TRACE(share.toStdString());
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), share);
        writeFile(QStringLiteral("~resend-x9Y8z7/HC123456.001"), "a whole claim file");
        writeFile(QStringLiteral("OutboundSubmission/.writing/HC123456.002"), "half a claim file");
        writeFile(QStringLiteral("OutboundSubmission/HC123456.001"), "a claim file for the agent");
        writeFile(QStringLiteral("~HC123456.003.withdrawn"), "a claim file withdrawn from the agent");
        const QStringList kept{QStringLiteral("~HC123456.003.withdrawn.txt"), QStringLiteral("~notes.withdrawn")};
        for (const QString& name : kept)
            writeFile(name, "the office's own file");
        const QString another = writeFile(QStringLiteral("~HCG001.004.withdrawn"), "another account's");
        const bool anotherOwns =
            nobody && ::chown(QFile::encodeName(another).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
        const QStringList held{QStringLiteral("~resend-Hd34Ef/HC123456.005"),
                               QStringLiteral("OutboundSubmission/.writing/HC123456.006")};
        std::vector<std::unique_ptr<QFile>> holding;
        for (const QString& name : held) {
            holding.push_back(std::make_unique<QFile>(writeFile(name, "a copy at work")));
            ASSERT_TRUE(holding.back()->open(QIODevice::ReadWrite));
            ASSERT_TRUE(heldfiles::Lock(holding.back()->handle()));
        }
        startAgain();
        for (const QString& name : held)
            EXPECT_EQ(readFile(path(name)), "a copy at work") << name.toStdString();
        holding.clear();
        startAgain();
        for (const QString& name : held)
            EXPECT_FALSE(QFileInfo::exists(path(name))) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("~resend-x9Y8z7"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("OutboundSubmission/.writing/HC123456.002"))));
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("OutboundSubmission/HC123456.001"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("~HC123456.003.withdrawn"))));
        for (const QString& name : kept)
            EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
        EXPECT_EQ(QFileInfo::exists(another), anotherOwns);
        QFile::remove(another);
    }
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("AL"), QStringLiteral("NP"), QString());
}

}  // namespace
