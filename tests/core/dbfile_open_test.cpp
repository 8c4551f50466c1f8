// Finding and opening "medical.mdb" in the program folder or the network
// folder, the messages that end the program, and closing for file work.
#include "core/AppVersion.h"
#include "core/modDatabase.h"
#include "core/controls/Form.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"
#include "tests/core/dbfile_fixture.h"
#include "tests/support/LockWaits.h"
#include "tests/support/MountTable.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <unistd.h>

namespace {

// Closing lines of the expected messages that send the user to support. The message about a file
// held by another workstation must not have them.
const QString kSupport = QStringLiteral("Please contact Technical Support for assistance.\r\n") + SupportTelephoneNumber();

// Places the network root in the folder "net" of the test's own program folder, so
// \\frontdesk\clinic means net/frontdesk/clinic there. The network globals and the environment
// variable outlive a single test, so they are set before each test and put back after it.
class OpenDatabaseTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        SetSettingsAppName();
        m_oldRoot = qgetenv("CORVANTILE_NETWORK_ROOT");
        qputenv("CORVANTILE_NETWORK_ROOT", path(QStringLiteral("net")).toUtf8());
        gNetworkMode = false;
        gNetworkDbFolder.clear();
    }
    void TearDown() override
    {
        // The base class closes the database first, while the network root and the network globals
        // still have the values it was opened with.
        DbFileTest::TearDown();
        qputenv("CORVANTILE_NETWORK_ROOT", m_oldRoot);
        gNetworkMode = false;
        gNetworkDbFolder.clear();
    }
    // Stores the folder that the next OpenMainDatabase reads. A folder that is not empty selects
    // network mode, even if it cannot be resolved; an empty one leads back to the program folder.
    void setNetworkFolder(const QString& folder)
    {
        SaveSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), folder);
    }
    // OpenMainDatabase in local mode, where a failure ends the program.
    int openExpectingEnd()
    {
        // The exit handler throws ProgramEnded from inside OpenMainDatabase, which unwinds to this
        // catch. A normal return means that the program would have carried on, so it counts as a
        // failure.
        try {
            const int answer = OpenMainDatabase();
            ADD_FAILURE() << "the program should have ended, answer " << answer;
            return answer;
        } catch (const ProgramEnded& e) {
            return -1;
        }
    }
    QByteArray m_oldRoot;
};

TEST_F(OpenDatabaseTest, LocalModeOpensTheFileInTheProgramFolder)
{
    copyTemplate();
    EXPECT_EQ(OpenMainDatabase(), 1);
    EXPECT_FALSE(gNetworkMode);
    ASSERT_TRUE(gMainDb);
    // Both globals must hold the same database object, not two connections to one file.
    EXPECT_EQ(gMainDb, gOpenedDb);
    EXPECT_TRUE(gMainDb->TableExists(QStringLiteral("patients")));
    // A local open records the program folder in both path globals and in both settings, without a
    // call to SaveAllSettings.
    EXPECT_EQ(gDbPath, home());
    EXPECT_EQ(gDbPPath, home());
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("dbPath")), home());
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("dbPPath")), home());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(OpenDatabaseTest, NetworkModeOpensTheFileInTheMountedShare)
{
    // The share is an ordinary folder below the test's network root, at the place where the
    // setting \\frontdesk\clinic has to lead.
    const QString share = path(QStringLiteral("net/frontdesk/clinic"));
    QDir().mkpath(share);
    QFile::copy(templatePath(), share + QStringLiteral("/medical.mdb"));
    setNetworkFolder(QStringLiteral("\\\\frontdesk\\clinic"));
    EXPECT_EQ(OpenMainDatabase(), 1);
    EXPECT_TRUE(gNetworkMode);
    ASSERT_TRUE(gMainDb);
    // Two forms of one location are kept apart: the database name and gNetworkDbFolder hold the
    // path on disk, while gDbPath and gDbPPath keep the text with backslashes.
    EXPECT_EQ(gMainDb->Name(), share + QStringLiteral("/medical.mdb"));
    EXPECT_EQ(gNetworkDbFolder, share);
    // Nothing is written back in network mode.
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("dbPath"), QStringLiteral("unset")),
              QStringLiteral("unset"));
    EXPECT_TRUE(dialogs->asked().empty());

    // The folders keep the share as users and other workstations know it,
    // also once the settings are written back.
    const QString shareText = QStringLiteral("\\\\frontdesk\\clinic");
    EXPECT_EQ(gDbPath, shareText);
    EXPECT_EQ(gDbPPath, shareText);
    // Saving must write the share text and not the mounted path, which has a meaning on this
    // computer only. DatabaseFolderOnDisk then turns the saved form back into the path.
    SaveAllSettings();
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("dbPath")), shareText);
    EXPECT_EQ(GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("dbPPath")), shareText);
    EXPECT_EQ(DatabaseFolderOnDisk(gDbPath), share);

    CloseMainDatabase();
    // Blanks around the setting and a backslash at its end are dropped, so this spelling must give
    // the same gDbPath as the plain one.
    setNetworkFolder(QStringLiteral(" \\\\frontdesk\\clinic\\ "));
    EXPECT_EQ(OpenMainDatabase(), 1);
    EXPECT_EQ(gDbPath, shareText);
}

TEST_F(OpenDatabaseTest, DatabaseFoldersOnDisk)
{
    EXPECT_EQ(DatabaseFolderOnDisk(QStringLiteral("\\\\frontdesk\\clinic")), path(QStringLiteral("net/frontdesk/clinic")));
    EXPECT_EQ(DatabaseFolderOnDisk(home()), home());  // a local folder stays
    // A QString() compares equal to any empty string, so these two lines ask for an empty answer,
    // whether null or not.
    EXPECT_EQ(DatabaseFolderOnDisk(QStringLiteral("\\\\frontdesk\\..")), QString());
    EXPECT_EQ(DatabaseFolderOnDisk(QString()), QString());
}

// In network mode a failure is reported by the answer 2 alone: no message and no end of the
// program, unlike local mode. gNetworkMode stays true, and gMainDb stays empty.
TEST_F(OpenDatabaseTest, NetworkModeAnswersTwoForEveryFailureAndShowsNothing)
{
    QDir().mkpath(path(QStringLiteral("net/frontdesk/empty")));
    const QString broken = path(QStringLiteral("net/frontdesk/broken"));
    QDir().mkpath(broken);
    writeFile(QStringLiteral("net/frontdesk/broken/medical.mdb"), "this is not a database file at all");
    // A file reachable only by leaving the network root.
    copyTemplate();
    struct Case {
        const char* folder;
    } cases[] = {
        {"frontdesk\\clinic"},     // no leading "\\"
        {"\\\\frontdesk\\empty"},  // share without the file
        {"\\\\frontdesk\\missing"},
        {"\\\\frontdesk\\broken"},  // file the engine refuses
        {"\\\\..\\.."},            // would leave the root
        {"\\\\frontdesk"},          // no share
    };
    for (const auto& c : cases) {
        setNetworkFolder(QString::fromLatin1(c.folder));
        EXPECT_EQ(OpenMainDatabase(), 2) << c.folder;
        EXPECT_TRUE(gNetworkMode);
        EXPECT_FALSE(gMainDb) << c.folder;
        // Closing after a failed open must work as well, and it lets the next case start with
        // nothing open.
        CloseMainDatabase();
    }
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(exits.empty());
    // The refused file must keep its bytes: a failed open on a share may not repair or rewrite it.
    EXPECT_EQ(readFile(broken + QStringLiteral("/medical.mdb")), QByteArray("this is not a database file at all"));
}

// A share whose mount keeps the locks of the database on this computer is
// not opened: neither the engine's locks nor the presence lock would reach
// the other workstations, whose saves would damage the file. The mount is
// read from the mount table: the one that holds the folder.
TEST_F(OpenDatabaseTest, NetworkModeRefusesAShareWhoseMountKeepsItsLocksHere)
{
    const QString share = path(QStringLiteral("net/frontdesk/clinic"));
    QDir().mkpath(share);
    QFile::copy(templatePath(), share + QStringLiteral("/medical.mdb"));
    const QString above = path(QStringLiteral("net/frontdesk"));
    setNetworkFolder(QStringLiteral("\\\\frontdesk\\clinic"));
    MountTable mounts(path(QStringLiteral("mountinfo")), {path(QStringLiteral("media/clerk"))});
    using Entry = MountTable::Entry;
    const QString sshfs = QStringLiteral("an SFTP mount (sshfs), which takes no locks to the master computer");
    const QString sshfsInstead = QStringLiteral(
        "Share the folder over NFS or SMB instead and mount it with its locks: NFS version 4, or version 3 with the "
        "lock service running on both computers, or SMB without the option \"nobrl\".");
    // A row with a kind expects the refusal, with kind and instead as parts of its text. In the
    // row with two mounts, SFTP holds net/frontdesk and NFS holds net/frontdesk/clinic; the
    // database lies in the inner one, whose locks work, so it opens.
    const struct {
        const char* what;
        QList<Entry> mounted;
        QString kind, instead;  // empty: opened
    } cases[] = {
        {"an SFTP mount", {{share, "fuse.sshfs", "office@frontdesk:/srv/clinic", "rw,user_id=1000,group_id=1000"}},
         sshfs, sshfsInstead},
        {"an SFTP mount of the folder above", {{above, "fuse.sshfs", "office@frontdesk:/srv", "rw"}}, sshfs,
         sshfsInstead},
        {"NFS without locks", {{share, "nfs", "frontdesk:/srv/clinic", "rw,vers=3,nolock,proto=tcp,local_lock=all"}},
         QStringLiteral("an NFS mount without locks (the option \"nolock\")"),
         QStringLiteral("Mount it again without \"nolock\": with NFS version 4, or version 3 with the lock service "
                        "running on both computers.")},
        {"NFS keeping its locks here", {{share, "nfs4", "frontdesk:/srv/clinic", "rw,vers=4.2,local_lock=posix"}},
         QStringLiteral("an NFS mount that keeps its locks on this computer (the option \"local_lock=posix\")"),
         QStringLiteral("Mount it again without \"local_lock=posix\" (or with \"local_lock=none\").")},
        {"SMB without byte-range locks", {{share, "cifs", "//frontdesk/clinic", "rw,vers=3.1.1,cache=strict,nobrl"}},
         QStringLiteral("an SMB mount without byte-range locks (the option \"nobrl\")"),
         QStringLiteral("Mount it again without \"nobrl\".")},
        {"NFS with locks", {{share, "nfs4", "frontdesk:/srv/clinic", "rw,vers=4.2,local_lock=none"}}, {}, {}},
        {"SMB with byte-range locks", {{share, "cifs", "//frontdesk/clinic", "rw,vers=3.1.1,cache=strict"}}, {}, {}},
        {"NFS with locks inside an SFTP mount",
         {{above, "fuse.sshfs", "office@frontdesk:/srv", "rw"}, {share, "nfs4", "frontdesk:/srv/clinic", "rw"}}, {}, {}},
        {"the local disk", {}, {}, {}},
    };
    const QString canonical = QFileInfo(share).canonicalFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mounts.mount(c.mounted);
        // Forgets the messages of the row before, so that the counts below belong to this row
        // alone.
        dialogs->clear();
        if (c.kind.isEmpty()) {
            EXPECT_EQ(OpenMainDatabase(), 1);
            EXPECT_TRUE(gMainDb);
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
            CloseMainDatabase();
            continue;
        }
        dialogs->answer(vbOK);
        // Here the answer 2 comes together with a message, unlike the silent failures of the test
        // above, and the program still does not end.
        EXPECT_EQ(OpenMainDatabase(), 2) << "the caller offers the network location dialog";
        EXPECT_FALSE(gMainDb);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        // A refused row has a single mount, and the message takes type, source and mount point
        // from it. In the second row that point is net/frontdesk, the folder above the share,
        // while the database location in the same message is still the share. The point is
        // expected in canonical form, with symbolic links resolved.
        const Entry& holding = c.mounted.front();
        EXPECT_EQ(dialogs->last().title, ProductName());
        EXPECT_EQ(dialogs->last().flags, vbOKOnly | vbExclamation);
        EXPECT_EQ(dialogs->last().text,
                  QStringLiteral("Corvantile cannot share the database at this location:\r\n\r\n\\\\frontdesk\\clinic (") +
                      share + QStringLiteral(")\r\n\r\nIt lies on ") + c.kind + QStringLiteral(": ") +
                      QString::fromLatin1(holding.type) + QStringLiteral(" of ") + QString::fromLatin1(holding.source) +
                      QStringLiteral(" at ") + QFileInfo(holding.point).canonicalFilePath() +
                      QStringLiteral(". The locks of the database stay on this computer, where the other workstations "
                                     "never see them: two workstations saving at once would damage the database, each "
                                     "told that its work was stored.\r\n\r\n") +
                      c.instead +
                      QStringLiteral("\r\nThe guide tells how under \"Sharing the database with a group\"."));
        CloseMainDatabase();
    }
    EXPECT_FALSE(canonical.isEmpty());

    // One computer alone on its program folder: the locks it keeps are all there are.
    setNetworkFolder(QString());
    copyTemplate();
    // The mount type that was refused for the share is accepted here, because the network folder
    // is empty and the check concerns shared use only.
    mounts.mount(QList<Entry>{{home(), "fuse.sshfs", "office@frontdesk:/home/office", "rw"}});
    dialogs->clear();
    EXPECT_EQ(OpenMainDatabase(), 1);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(exits.empty());
}

TEST_F(OpenDatabaseTest, ResolvesNetworkFoldersBelowTheRoot)
{
    // A folder resolves only if it starts with two backslashes and names both a server and a
    // share; deeper folders are carried over and a final backslash is dropped. A ".." is refused
    // even where the result would stay below the root: \\frontdesk\..\etc would come to net/etc,
    // yet the answer is empty.
    const QString root = path(QStringLiteral("net"));
    struct Case {
        const char* folder;
        QString resolved;
    } cases[] = {
        {"\\\\frontdesk\\clinic", root + QStringLiteral("/frontdesk/clinic")},
        {"\\\\frontdesk\\clinic\\", root + QStringLiteral("/frontdesk/clinic")},
        {"\\\\frontdesk\\clinic\\data", root + QStringLiteral("/frontdesk/clinic/data")},
        {"frontdesk\\clinic", QString()},
        {"\\\\frontdesk\\..\\etc", QString()},
        {"\\\\frontdesk", QString()},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveNetworkFolder(QString::fromLatin1(c.folder)), c.resolved) << c.folder;
}

TEST_F(OpenDatabaseTest, MissingFileShowsTheNotFoundMessageAndEnds)
{
    openExpectingEnd();
    // The message has to come before the exit request, since the exit handler throws and nothing
    // after it in OpenMainDatabase would run.
    ASSERT_EQ(dialogs->asked().size(), 1u);
    const AskedDialog& shown = dialogs->last();
    EXPECT_EQ(shown.title, QStringLiteral("Error"));
    // The flags of the dialog combine icon and buttons, so the two are compared separately.
    EXPECT_EQ(shown.icon(), vbQuestion);
    EXPECT_EQ(shown.buttons(), vbOKOnly);
    EXPECT_EQ(shown.text, QStringLiteral("Corvantile could not find your database at this location:\r\n\r\n") + home()
                              + QStringLiteral("\r\n\r\nPossible causes:\r\n"
                                               "* If you are on a network the server computer may be turned off.\r\n"
                                               "* You may have entered an invalid path on the Options Screen.\r\n"
                                               "* Your database may be damaged or was deleted.\r\n\r\n")
                              + kSupport);
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_FALSE(gMainDb);
}

TEST_F(OpenDatabaseTest, FileThatIsNoDatabaseShowsItsNumberAndStaysUntouched)
{
    // The line has 31 bytes, so 200 of them make 6200: more than the 100 bytes of an SQLite
    // header. The file is refused for what it holds and not for being too short to have a header.
    const QByteArray garbage = QByteArray("not a database, just some text\n").repeated(200);
    writeFile(QStringLiteral("medical.mdb"), garbage);
    openExpectingEnd();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    const AskedDialog& shown = dialogs->last();
    EXPECT_EQ(shown.title, ProductName());
    EXPECT_EQ(shown.icon(), vbExclamation);
    // The text names the folder and not the file, and gives the number 3343, the one
    // OpenDatabaseFile answers for such a file.
    EXPECT_EQ(shown.text, QStringLiteral("Could not open the database.\r\nLocation: ") + home()
                              + QStringLiteral("\r\nError #3343\r\nThe file cannot be read as a database: it is "
                                               "damaged or cut short, or it is no database.\r\nCorvantile could not repair it; the file is left "
                                               "as it was.\r\nToo little of it could be read to make a database of "
                                               "it.\r\n\r\n")
                              + kSupport);
    EXPECT_EQ(exits.size(), 1u);
    // Compared byte for byte, because the message promises that the file is left as it was.
    EXPECT_EQ(readFile(path(QStringLiteral("medical.mdb"))), garbage);
    EXPECT_FALSE(gMainDb);
}

TEST_F(OpenDatabaseTest, DamagedFileThatCannotBeRepairedStaysAsItWas)
{
    const QString file = copyTemplate();
    {
        // The inner block closes the file before OpenMainDatabase looks at it, so the cut is
        // complete on disk and no handle is left on it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));  // pages of the table list are lost
    }
    // Taken after the cut: the damaged state is what has to survive the attempted repair.
    const QByteArray damaged = readFile(file);
    openExpectingEnd();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("\r\nError #3343\r\n")));
    EXPECT_EQ(readFile(file), damaged);
    // QDir::Files lists no folders, so a stray file beside the database is what would make this
    // fail.
    const QStringList left = QDir(home()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("medical.mdb")});  // no working copies left behind
}

// Runs body as an unprivileged user when the tests run as root, who may write
// anywhere; permissions are what the check is about.
template <class Body>
void AsOrdinaryUser(Body body)
{
    // Changes the effective ids only, so the process can become root again. When the tests already
    // run as an ordinary user, body simply runs. It must not let an exception out, because the way
    // back to root comes after it.
    const uid_t was = ::geteuid();
    // The group has to change first: once the user is no longer root, the process has no right to
    // change its group. The way back goes in the opposite order for the same reason.
    if (was == 0 && ::setegid(65534) != 0)
        ADD_FAILURE() << "setegid";
    if (was == 0 && ::seteuid(65534) != 0)
        ADD_FAILURE() << "seteuid";
    body();
    if (was == 0 && (::seteuid(0) != 0 || ::setegid(0) != 0))
        ADD_FAILURE() << "back to root";
}

TEST_F(OpenDatabaseTest, AFolderOrFileThatCannotBeWrittenIsRefusedAtOpen)
{
    const QString file = copyTemplate();
    // The files belong to the user who runs the tests, so the other user gets access through the
    // rights of group and others.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                          QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    // A folder needs the execute right before anything inside it can be reached. The read-only
    // folder keeps it, so what is tested is the missing right to write and not a file out of
    // reach.
    const auto traverse = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(file, everyone);
    const QFileDevice::Permissions folderWas = QFile::permissions(home());
    // A start in the program folder also stores its path in the settings, so the other user needs
    // to be able to write there too.
    QDir().mkpath(path(QStringLiteral(".config/Norv")));
    for (const QString& p : {path(QStringLiteral(".config")), path(QStringLiteral(".config/Norv"))})
        QFile::setPermissions(p, everyone | traverse);
    // Written before the change of user, so that the settings file exists when its rights are
    // opened on the next line.
    SaveSetting(gAppName, QStringLiteral("General"), QStringLiteral("Open"), QStringLiteral("0"));
    QFile::setPermissions(SettingsFilePath(gAppName), everyone);

    struct Case {
        const char* what;
        QFileDevice::Permissions folder, file;
        long answer;
    } cases[] = {
        {"writable", everyone | traverse, everyone, 0},
        {"read-only folder", QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup | traverse,
         everyone, 3051},
        {"read-only file", everyone | traverse, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup,
         3051},
    };
    for (const Case& c : cases) {
        QFile::setPermissions(home(), c.folder);
        QFile::setPermissions(file, c.file);
        // Starts with a value that no case expects, so an answer that was never set cannot pass.
        long answer = -1;
        AsOrdinaryUser([&] {
            answer = OpenDatabaseFile(file);
            // Closed inside the body, so that the work of closing is also done with the ordinary
            // user's rights.
            if (gOpenedDb)
                gOpenedDb->Close();
        });
        gOpenedDb.reset();
        EXPECT_EQ(answer, c.answer) << c.what;
    }

    // In the program folder the existing permission message ends the program.
    QFile::setPermissions(home(), cases[1].folder);
    QFile::setPermissions(file, everyone);
    AsOrdinaryUser([&] { openExpectingEnd(); });
    // Put back before the first ASSERT, which leaves the test at once on failure and would hand
    // TearDown a folder that cannot be written.
    QFile::setPermissions(home(), folderWas);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs->last().text,
              QStringLiteral("Corvantile could not open the database at this location:\r\n\r\n") + home()
                  + QStringLiteral("\r\n\r\nReason: Permission was denied.\r\nThe database file may be read-only, or "
                                   "you are using a limited account and do not have full access to the folder.\r\n\r\n")
                  + kSupport);
    EXPECT_FALSE(gMainDb);
}

// The function answers with a number and shows nothing itself: 0 for an opened file, 3024 for an
// absent or empty one, 3343 for one that is no database. The opened database is left in gOpenedDb.
TEST_F(OpenDatabaseTest, OpenDatabaseFileAnswersTheEngineNumbers)
{
    EXPECT_EQ(OpenDatabaseFile(path(QStringLiteral("absent.mdb"))), 3024);
    writeFile(QStringLiteral("empty.mdb"), QByteArray());
    EXPECT_EQ(OpenDatabaseFile(path(QStringLiteral("empty.mdb"))), 3024);  // empty counts as absent
    writeFile(QStringLiteral("junk.mdb"), "junk junk junk junk");
    EXPECT_EQ(OpenDatabaseFile(path(QStringLiteral("junk.mdb"))), 3343);
    EXPECT_EQ(OpenDatabaseFile(copyTemplate(QStringLiteral("good.mdb"))), 0);
    ASSERT_TRUE(gOpenedDb);
    EXPECT_TRUE(gOpenedDb->IsOpen());
}

TEST_F(OpenDatabaseTest, AFileAnotherWorkstationHoldsBusyIsTriedAgainWithTheHourglass)
{
    const QString file = copyTemplate();
    // A second connection in the same process plays the other workstation.
    auto other = dao::Database::Open(file);
    // The commit of a long write: nobody else may even read the file meanwhile.
    ASSERT_EQ(sqlite3_exec(other->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedLockWaits waits;
    std::vector<Qt::CursorShape> shown;
    ClockTimer done;
    // The file is let go after 4000 ms, well within the 30 seconds that the message in the next
    // test gives as the wait. The commit happens in this timer, so the open can only succeed if
    // timers still run while it waits.
    done.setInterval(4000);
    QObject::connect(&done, &ClockTimer::timeout, [&] {
        // Without an override cursor an arrow is recorded, so a missing hourglass shows up as a
        // wrong value and not as a null pointer.
        shown.push_back(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                          : Qt::ArrowCursor);
        // The transaction was begun directly through sqlite3_exec, so SQLite is asked as well: its
        // autocommit flag is 0 while a transaction is open.
        if (other->InTransaction() || sqlite3_get_autocommit(other->impl()->db) == 0)
            sqlite3_exec(other->impl()->db, "COMMIT", nullptr, nullptr, nullptr);
        // One shot is enough: a second one would add another entry to shown, which is expected to
        // hold exactly one.
        done.setEnabled(false);
    });
    done.setEnabled(true);
    const qint64 start = TickCount();
    EXPECT_EQ(OpenDatabaseFile(file), kOpenOk);
    EXPECT_EQ(shown, std::vector<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_GE(TickCount() - start, 4000);
    // The hourglass has to be taken off on success, and below on failure too, or it would stay
    // over the whole program.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(gOpenedDb);
    gOpenedDb->Close();

    // Held past the bound: the engine's answer, after about that long.
    ASSERT_EQ(sqlite3_exec(other->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const qint64 again = TickCount();
    EXPECT_EQ(OpenDatabaseFile(file), dao::errExclusive);
    // The wait has a lower and an upper bound: with 30 seconds, the answer must come between 30000
    // and 31000 ms after the call.
    EXPECT_GE(TickCount() - again, qint64(kBusyOpenSeconds) * 1000);
    EXPECT_LE(TickCount() - again, qint64(kBusyOpenSeconds) * 1000 + 1000);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    sqlite3_exec(other->impl()->db, "ROLLBACK", nullptr, nullptr, nullptr);
    other->Close();
}

// Held past the whole wait: the start says that another workstation holds the
// file and that a later start will do, with no number and no call to
// support; the file stays as it was, and the next start opens it.
TEST_F(OpenDatabaseTest, AStartMeetingTheFileHeldPastTheWaitSaysAnotherWorkstationHoldsIt)
{
    const QString file = copyTemplate();
    const QByteArray bytes = readFile(file);
    auto other = dao::Database::Open(file);
    ASSERT_EQ(sqlite3_exec(other->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedLockWaits waits;
    const qint64 start = TickCount();
    openExpectingEnd();
    EXPECT_GE(TickCount() - start, qint64(kBusyOpenSeconds) * 1000);
    // Let go before the first ASSERT, which may leave the test, and before the second start, which
    // needs the file free.
    sqlite3_exec(other->impl()->db, "ROLLBACK", nullptr, nullptr, nullptr);
    other->Close();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    const AskedDialog& shown = dialogs->last();
    EXPECT_EQ(shown.icon(), vbExclamation);
    EXPECT_EQ(shown.text,
              QStringLiteral("Corvantile could not open the database at this location:\r\n\r\n") + home() +
                  QStringLiteral("\r\n\r\nAnother workstation holds the database: Corvantile waited 30 seconds for "
                                 "it.\r\nThis happens while the database is compacted, repaired or restored there, or "
                                 "while it saves a long piece of work.\r\n\r\nPlease start Corvantile again once the "
                                 "other workstation is done: it will then open the database as usual."));
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_FALSE(gMainDb);
    EXPECT_EQ(readFile(file), bytes);
    // Cleared so that the last check sees only the messages of the second start.
    dialogs->clear();
    // The first start was cut off by the exception, so this also shows that it left nothing behind
    // that keeps a later open from working.
    EXPECT_EQ(OpenMainDatabase(), 1);
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(OpenDatabaseTest, CloseTwiceIsHarmlessAndTheFileCanBeReopened)
{
    copyTemplate();
    ASSERT_EQ(OpenMainDatabase(), 1);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From speccodes"), dao::dbOpenSnapshot);
    // This extra reference keeps the object alive after the globals are emptied. CloseMainDatabase
    // therefore has to close the database itself, as dropping the pointers would leave it open
    // here. The same goes for the recordset, which is still open at that point.
    auto db = gMainDb;
    CloseMainDatabase();
    EXPECT_FALSE(gMainDb);
    EXPECT_FALSE(gOpenedDb);
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(rs->IsOpen());
    // Now both globals are empty, and the call must pass without a reported error.
    CloseMainDatabase();
    EXPECT_TRUE(errors.reports.empty());

    // A backup copy while closed, then the database is back.
    EXPECT_TRUE(QFile::copy(path(QStringLiteral("medical.mdb")), path(QStringLiteral("backup.mdb"))));
    EXPECT_EQ(OpenMainDatabase(), 1);
    ASSERT_TRUE(gMainDb);
    EXPECT_TRUE(gMainDb->TableExists(QStringLiteral("claims")));
}

TEST_F(OpenDatabaseTest, CloseUnloadsTheWindowsThatWorkOnTheDatabase)
{
    copyTemplate();
    ASSERT_EQ(OpenMainDatabase(), 1);
    // A QPointer turns null when its object is deleted, so the checks after the close can look at
    // a window that may be gone.
    QPointer<Form> patients = new Form;
    // Both windows are plain Form objects, so the object name is all that tells them apart:
    // frmPatients has to go with the database, frmAbout has to stay.
    patients->setObjectName(QStringLiteral("frmPatients"));
    patients->Load();
    QPointer<Form> other = new Form;
    other->setObjectName(QStringLiteral("frmAbout"));
    other->Load();
    CloseMainDatabase();
    // Either outcome will do, deleted or still there but unloaded; what counts is that it no
    // longer works on the closed database.
    EXPECT_TRUE(!patients || !patients->Loaded());
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Loaded());
    // The close left this window loaded, so the test has to unload it itself.
    other->Unload();
}

}  // namespace
