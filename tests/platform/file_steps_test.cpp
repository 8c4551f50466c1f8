// The steps that replace a database file: whatever step a crash or a failing
// disk stops at, the name holds a whole file, the old one or the new one, and
// the old one is never lost; files are made with the mode asked for whatever
// the umask (or the one a folder opened to the office's group gives), and a
// replacement takes the mode and group of the file it replaces.
#include "platform/FileSteps.h"
#include "platform/HeldFiles.h"
#include "platform/OwnerFiles.h"
#include "tests/support/AccountRun.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/OfficeGroup.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// Runs the steps that replace, copy, move and hand over files on real files, then checks the
// contents, mode and group they leave. The replacement tests lay out the old and new file with
// prepare(), run replace(), and use a FileStepGate to count the steps or to stop at a chosen one.
// Tests that need another account run their own case a second time under it through AccountRun:
// the first process builds the folders and checks the result, the second only does the writing.
// The umask belongs to the whole process, so it is set before and put back after each test. Checks
// that need a second group or account are skipped where the machine has none.
class FileStepsTest : public ProgramFolderTest {
protected:
    // The base class goes first, so what it makes is made under the umask the run came with. That
    // umask is kept in oldMask, or 022 would leak into later tests of the same process.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The usual umask: a file made without care would be readable by all.
        oldMask = ::umask(022);
    }
    // Undoes SetUp in reverse: the umask goes back before the base class clears up.
    void TearDown() override
    {
        ::umask(oldMask);
        ProgramFolderTest::TearDown();
    }
    // Gives only the nine permission bits, so a folder of 02770 reads as 0770 here; tests that
    // care about the set-group bit ask FileModeOf instead. A file that can't be looked up gives 0,
    // which matches none of the modes expected.
    static unsigned modeOf(const QString& file)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    // "old" at the target, "new" beside it.
    void prepare()
    {
        // All three names are cleared because the loops call this again after a stopped run, and a
        // kept name left from the round before would make the next replacement refuse.
        for (const char* name : {"medical.mdb", "medical-c.mdb", "medical-kept.mdb"})
            QFile::remove(path(QString::fromLatin1(name)));
        writeFile("medical.mdb", "old");
        writeFile("medical-c.mdb", "new");
    }
    bool replace()
    {
        // The order is the new file, the target, then the name the old file is kept under.
        return filesteps::Replace(path("medical-c.mdb"), path("medical.mdb"), path("medical-kept.mdb"));
    }
    // A group besides the test's own, and the account nobody as one of the
    // office's other accounts; nothing, with the reason in why, where either is missing.
    static std::optional<std::pair<gid_t, const passwd*>> GroupAndNobody(QString& why)
    {
        // SecondGroup has already put its reason in why when it finds nothing, so the missing
        // account is named only when the group was found. The passwd entry is the C library's own
        // storage: it must not be freed, and a later account lookup may overwrite it.
        const std::optional<gid_t> group = SecondGroup(&why);
        const passwd* nobody = ::getpwnam("nobody");
        if (group && !nobody)
            why = QStringLiteral("there is no account nobody");
        if (!group || !nobody)
            return std::nullopt;
        return std::pair{*group, nobody};
    }
    mode_t oldMask = 0;
};

// A first run without a fault counts the steps, then one run for each step crashes there. A step
// added to the replacement is covered without touching this test.
TEST_F(FileStepsTest, ACrashAtAnyStepLeavesTheOldFileOrTheNewOneAndKeepsTheOld)
{
    int steps = 0;
    {
        prepare();
        // The inner scope ends the counting gate before the loop sets up gates of its own.
        FileStepGate counting;
        ASSERT_TRUE(replace());
        steps = counting.count();
    }
    // Keeps the loop below from passing with few or no rounds if the gate stops seeing the steps.
    ASSERT_GE(steps, 4);
    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE(at);
        prepare();
        {
            FileStepGate gate(FileStepGate::Mode::CrashAt, at);
            EXPECT_THROW(replace(), SimulatedCrash);
        }
        // Read after the gate is gone, as a program started after the crash would find the folder.
        const QByteArray now = readFile(path("medical.mdb"));
        ASSERT_TRUE(now == "old" || now == "new") << now.constData();
        // Whichever file holds the name, the other must still exist. With "new" in place the old
        // data has to be under the kept name; with "old" in place the copy has to be there still,
        // so that the replacement can be run again.
        if (now == "new")
            EXPECT_EQ(readFile(path("medical-kept.mdb")), QByteArray("old"));
        else
            EXPECT_EQ(readFile(path("medical-c.mdb")), QByteArray("new"));
    }
    // Run through, the old file bears the kept name and the copy is gone.
    prepare();
    ASSERT_TRUE(replace());
    EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("new"));
    EXPECT_EQ(readFile(path("medical-kept.mdb")), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path("medical-c.mdb")));
}

// Unlike a crash, a failing step lets the code go on and clean up, so more is asked here: a
// replacement that reports failure must also have taken the kept name back.
TEST_F(FileStepsTest, AFailingStepLeavesTheTargetAsItWasAndNoKeptName)
{
    int steps = 0;
    {
        prepare();
        FileStepGate counting;
        replace();
        steps = counting.count();
    }
    for (int at = 1; at <= steps; ++at) {
        prepare();
        FileStepGate gate(FileStepGate::Mode::FailAt, at);
        const bool replaced = replace();
        // Steps are numbered from 1 but the list starts at 0, so step 1 is value(0). The step is
        // known only after the run, which is why the trace is set this late.
        const QString step = gate.steps().value(at - 1);
        SCOPED_TRACE(step.toStdString());
        if (replaced) {
            // Only the best-effort steps may fail unnoticed: the mode, and the
            // folder's sync after the rename.
            EXPECT_TRUE(step.startsWith(QLatin1String("Mode")) || at == steps);
            EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("new"));
            EXPECT_EQ(readFile(path("medical-kept.mdb")), QByteArray("old"));
        } else {
            // Holds also when the failure comes after the old file was linked to its kept name:
            // failing at step 4, the folder's sync after the link, must undo the link. A kept name
            // left behind could stand in the way of a later replacement.
            EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("old"));
            EXPECT_EQ(readFile(path("medical-c.mdb")), QByteArray("new"));
            EXPECT_FALSE(QFile::exists(path("medical-kept.mdb")));
        }
    }
}

// After the crash the old file bears both its own name and the kept one, and nothing is laid out
// afresh before the second run. A kept name that is the target's own file must therefore not count
// as taken, unlike the one in the next test.
TEST_F(FileStepsTest, AReplacementStoppedAfterKeepingTheOldFileCompletesWhenRunAgain)
{
    prepare();
    {
        FileStepGate gate(FileStepGate::Mode::CrashAt, 4);  // the folder's sync after the link
        EXPECT_THROW(replace(), SimulatedCrash);
        // Pins down what step 4 is, so a changed order of steps fails here and doesn't quietly
        // test another moment. home() ends in a slash, so its last section is empty and the one
        // before is the folder's name: "/tmp/x/" gives "x".
        ASSERT_EQ(gate.steps().last(), QStringLiteral("SyncFolder ") + home().section(QLatin1Char('/'), -2, -2));
    }
    ASSERT_TRUE(QFile::exists(path("medical-kept.mdb")));
    ASSERT_TRUE(replace());
    EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("new"));
    EXPECT_EQ(readFile(path("medical-kept.mdb")), QByteArray("old"));
}

// The kept name holds a different file here, an earlier copy that may be the only one. The refusal
// must come before anything is changed, so all three files are read back.
TEST_F(FileStepsTest, ATakenKeptNameStopsTheReplacementAndIsLeftAlone)
{
    prepare();
    writeFile("medical-kept.mdb", "earlier copy");
    EXPECT_FALSE(replace());
    EXPECT_EQ(readFile(path("medical.mdb")), QByteArray("old"));
    EXPECT_EQ(readFile(path("medical-kept.mdb")), QByteArray("earlier copy"));
    EXPECT_EQ(readFile(path("medical-c.mdb")), QByteArray("new"));
}

TEST_F(FileStepsTest, NewFilesHaveTheModeAskedForAndAReplacementTakesTheReplacedFilesMode)
{
    ASSERT_TRUE(filesteps::CreateEmpty(path("empty.mdb")));
    // Under the umask of 022 an ordinary new file would come out as 0644, so 0600 shows that the
    // mode was chosen.
    EXPECT_EQ(modeOf(path("empty.mdb")), 0600u);
    EXPECT_FALSE(filesteps::CreateEmpty(path("empty.mdb")));  // never over a file

    writeFile("source.mdb", "data");
    ::umask(077);  // a mode the office asks for is not cut by a tight umask either
    // Creating with 0660 under a umask of 077 leaves 0600, since the umask takes the group's bits
    // away. The mode must therefore be set apart from the creating call.
    ASSERT_TRUE(filesteps::CopyNew(path("source.mdb"), path("group.mdb"), 0660));
    EXPECT_EQ(modeOf(path("group.mdb")), 0660u);
    ::umask(022);
    ASSERT_TRUE(filesteps::InstallCopy(path("source.mdb"), path("installed.mdb")));
    EXPECT_EQ(modeOf(path("installed.mdb")), 0600u);
    EXPECT_EQ(readFile(path("installed.mdb")), QByteArray("data"));
    // The copy is written under a passing name and then given its own, and that passing name must
    // not outlive a successful install.
    EXPECT_FALSE(QFile::exists(filesteps::InstallingName(path("installed.mdb"))));

    // A database the office shares with its group stays shared when replaced.
    prepare();
    // The old file is made 0660 and the new one 0600 so that the two differ; only then does 0660
    // after the replacement show that the mode came from the file replaced.
    QFile::setPermissions(path("medical.mdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    ::chmod(QFile::encodeName(path("medical-c.mdb")).constData(), 0600);
    ASSERT_TRUE(replace());
    EXPECT_EQ(modeOf(path("medical.mdb")), 0660u);
    EXPECT_EQ(modeOf(path("medical-kept.mdb")), 0660u);
}

}  // namespace

// ---- files and folders of patient data ------------------------------------

TEST_F(FileStepsTest, FoldersMadeForPatientDataAreTheOwnersAloneAndFoundOnesKeepTheirMode)
{
    // The found folder is given 0750, which is neither the 0700 of a folder made here nor the 0755
    // of the umask, so any change to it would show.
    ASSERT_TRUE(QDir().mkdir(path("office")));
    ::chmod(QFile::encodeName(path("office")).constData(), 0750);
    ASSERT_TRUE(ownerfiles::MakeOwnerFolder(path("office/Documents/Corvantile")));
    EXPECT_EQ(modeOf(path("office")), 0750u) << "a folder the office set up";
    EXPECT_EQ(modeOf(path("office/Documents")), 0700u) << "every level made";
    EXPECT_EQ(modeOf(path("office/Documents/Corvantile")), 0700u);
    EXPECT_TRUE(ownerfiles::MakeOwnerFolder(path("office/Documents/Corvantile"))) << "there already";

    // With the parent missing, this call must fail without making the parent, where
    // MakeOwnerFolder would make every level.
    EXPECT_FALSE(ownerfiles::MakeOwnerFolderOnly(path("no/parent"))) << "one level only";
    EXPECT_FALSE(QFileInfo::exists(path("no")));
    EXPECT_TRUE(ownerfiles::MakeOwnerFolderOnly(path("Sync-Send")));
    EXPECT_EQ(modeOf(path("Sync-Send")), 0700u);

    // A name that exists is not enough: a plain file must be refused both as the folder itself and
    // as a parent of it.
    writeFile("plain", "a file");
    EXPECT_FALSE(ownerfiles::MakeOwnerFolder(path("plain"))) << "a file is no folder";
    EXPECT_FALSE(ownerfiles::MakeOwnerFolder(path("plain/below")));
}

// Each way of writing runs twice on the same name. The first run makes the file, which must be
// 0600; then it is set to 0640 and given the second group, as an office might do, and the second
// run must leave both alone.
TEST_F(FileStepsTest, FilesOfPatientDataAreTheOwnersAloneAndAReplacedOneKeepsTheOfficesModeAndGroup)
{
    QString why;
    const std::optional<gid_t> group = SecondGroup(&why);
    struct Case {
        const char* name;
        std::function<bool(const QString& file)> write;
    };
    const Case cases[] = {
        {"opened",
         [](const QString& file) {
             QFile f(file);
             return ownerfiles::OpenOwnerFile(f, QIODevice::WriteOnly | QIODevice::Truncate) && f.write("x") == 1;
         }},
        {"appended",
         [](const QString& file) {
             QFile f(file);
             return ownerfiles::OpenOwnerFile(f, QIODevice::WriteOnly | QIODevice::Append) && f.write("x") == 1;
         }},
        {"written whole",
         [](const QString& file) {
             // QSaveFile writes a temporary file and renames it over the target on commit, so the
             // old mode and group don't stay by themselves and have to be carried over to the new
             // file.
             QSaveFile f(file);
             return ownerfiles::OpenOwnerFile(f) && f.write("x") == 1 && f.commit();
         }},
        {"moved in", [this](const QString& file) {
             // The source is written anew in each call, because the move before took it away.
             return ownerfiles::MoveOwnerFile(writeFile("arrived", "from a program of the umask"), file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("claims-") + QLatin1String(c.name));
        ASSERT_TRUE(c.write(file));
        EXPECT_EQ(modeOf(file), 0600u);
        ::chmod(QFile::encodeName(file).constData(), 0640);
        if (group) {
            // An owner of -1 leaves the owner as it is and changes only the group.
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), *group), 0);
        }
        ASSERT_TRUE(c.write(file));
        EXPECT_EQ(modeOf(file), 0640u) << "the office's mode stays";
        if (group) {
            EXPECT_EQ(GroupOf(file), long(*group)) << "and its group";
        }
    }
    // Comes last on purpose: the mode checks have all run by now, and the skip only reports that
    // the groups could not be checked.
    if (!group)
        GTEST_SKIP() << "the groups were not checked: " << why.toStdString();
}

TEST_F(FileStepsTest, ACopyIsTheOwnersAloneWhateverTheSourcesModeAndReplacesNothing)
{
    const QString source = writeFile("HC123456.001", "HEB...");
    ::chmod(QFile::encodeName(source).constData(), 0644);
    ASSERT_TRUE(ownerfiles::CopyOwnerFile(source, path("copy")));
    EXPECT_EQ(modeOf(path("copy")), 0600u);
    EXPECT_EQ(readFile(path("copy")), "HEB...");
    EXPECT_FALSE(ownerfiles::CopyOwnerFile(source, path("copy"))) << "a file there already";
    // A copy that fails for want of a source must not leave an empty file under the new name.
    EXPECT_FALSE(ownerfiles::CopyOwnerFile(path("missing"), path("other")));
    EXPECT_FALSE(QFileInfo::exists(path("other")));
}

// The table follows one rule: the folder's group must hold read, write and enter together. With
// the set-group bit as well, shared files are 0660 and new folders 02770; without it only a handed
// file opens, to 0640. So 02770 opens everything, 0770 only what is handed, and 02730, lacking
// read, nothing. The rights of others are never passed on: 02775 still gives 02770.
TEST_F(FileStepsTest, OnlyAFolderTheOfficeOpenedToItsGroupOpensWhatIsMadeInItToThatGroup)
{
    struct Case {
        unsigned folderMode;
        unsigned fileMode;    // a file the office's accounts share
        unsigned handedMode;  // a file handed to another program
        unsigned madeFolderMode;
    };
    const Case cases[] = {
        {0700, 0600, 0600, 0700},       // made by the program
        {0755, 0600, 0600, 0700},       // the umask's folder: others may look, not take
        {02750, 0600, 0600, 0700},      // the group may only look
        {02770, 0660, 0640, 02770},     // set up for the office's (or an agent's) group
        {02775, 0660, 0640, 02770},
        {0770, 0600, 0640, 0700},       // no set-group bit: a handed file has the writer's group, an agent's too
        {02730, 0600, 0600, 0700},      // the group may enter and change, not list
    };
    for (const Case& c : cases) {
        // The trace prints the mode in decimal, so 02770 shows as 1528.
        SCOPED_TRACE(c.folderMode);
        // The mode goes into the name in octal, as in "out-2770", which gives each case a folder
        // of its own.
        const QString folder = path(QStringLiteral("out-%1").arg(c.folderMode, 0, 8));
        ASSERT_TRUE(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        EXPECT_EQ(filesteps::NewFileModeIn(folder), c.fileMode);
        EXPECT_EQ(filesteps::NewFileModeIn(folder, 0600), 0600u) << "a mode asked for is given as asked";
        const unsigned mode = ownerfiles::HandOffMode(folder);
        EXPECT_EQ(mode, c.handedMode);
        QFile f(folder + QStringLiteral("/R123.txt"));
        ASSERT_TRUE(ownerfiles::OpenOwnerFile(f, QIODevice::WriteOnly | QIODevice::NewOnly, mode));
        f.close();
        EXPECT_EQ(modeOf(f.fileName()), c.handedMode) << "whatever the umask";
        QFile shared(folder + QStringLiteral("/LOG.TXT"));
        // No mode is passed here, so the one for shared files is worked out from the folder; the
        // handed file above was given its mode outright.
        ASSERT_TRUE(ownerfiles::OpenOwnerFile(shared, QIODevice::WriteOnly | QIODevice::Append));
        shared.close();
        EXPECT_EQ(modeOf(shared.fileName()), c.fileMode);
        ASSERT_TRUE(ownerfiles::MakeOwnerFolder(folder + QStringLiteral("/DownLoad")));
        EXPECT_EQ(unsigned(FileModeOf(folder + QStringLiteral("/DownLoad"))), c.madeFolderMode);
        EXPECT_EQ(unsigned(FileModeOf(folder)), c.folderMode) << "the office's folder stays as it is";
    }
    // Where the folder can't be looked at, the answer is the narrow one, the owner alone.
    EXPECT_EQ(ownerfiles::HandOffMode(path("missing")), 0600u);
    EXPECT_EQ(filesteps::NewFileModeIn(path("missing")), 0600u);
}

// The folder gets the second group and 02770, and then every way of making a file is tried two
// levels below it. The group can arrive there only if each folder made on the way passes the
// set-group bit on.
TEST_F(FileStepsTest, EveryWayOfMakingAFileOrFolderGivesItTheGroupOfAFolderOpenedToIt)
{
    QString why;
    const std::optional<gid_t> group = SecondGroup(&why);
    if (!group)
        GTEST_SKIP() << why.toStdString();
    const QString office = path("office");
    ASSERT_TRUE(QDir().mkdir(office));
    ASSERT_EQ(::chown(QFile::encodeName(office).constData(), uid_t(-1), *group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 02770), 0);
    // What comes from elsewhere: a file of the user's own group, under the umask.
    const QString elsewhere = writeFile("elsewhere/arrived", "from a program of the umask");
    // Without this difference the later group checks would prove nothing for files that come from
    // elsewhere.
    ASSERT_NE(GroupOf(elsewhere), long(*group));

    ASSERT_TRUE(ownerfiles::MakeOwnerFolder(office + QStringLiteral("/Documents/Corvantile")));
    ASSERT_TRUE(ownerfiles::MakeOwnerFolderOnly(office + QStringLiteral("/Sync-Send")));
    for (const char* folder : {"Documents", "Documents/Corvantile", "Sync-Send"}) {
        SCOPED_TRACE(folder);
        const QString made = office + u'/' + QLatin1String(folder);
        EXPECT_EQ(FileModeOf(made), 02770) << "every level keeps the bit";
        EXPECT_EQ(GroupOf(made), long(*group));
    }

    struct Case {
        const char* name;
        std::function<bool(const QString& file)> make;
        int mode;
    };
    const Case cases[] = {
        {"opened",
         [](const QString& file) {
             QFile f(file);
             return ownerfiles::OpenOwnerFile(f, QIODevice::WriteOnly | QIODevice::NewOnly) && f.write("x") == 1;
         },
         0660},
        {"written whole",
         [](const QString& file) {
             QSaveFile f(file);
             return ownerfiles::OpenOwnerFile(f) && f.write("x") == 1 && f.commit();
         },
         0660},
        {"copied", [&](const QString& file) { return ownerfiles::CopyOwnerFile(elsewhere, file); }, 0660},
        {"moved in",
         [this](const QString& file) {
             // A renamed file keeps the group it was made with, whatever the set-group bit of the
             // new folder says, so the move has to see to the group itself.
             return ownerfiles::MoveOwnerFile(writeFile("elsewhere/moved", "from a program of the umask"), file);
         },
         0660},
        {"handed in",
         [&](const QString& file) {
             const QString part = writeFile("elsewhere/handed", "a claim file");
             // The office folder is 02770, so the mode handed over is 0640: the taker may read the
             // file but not change it.
             return ownerfiles::MoveOwnerFile(part, file, ownerfiles::HandOffMode(office));
         },
         0640},
        {"created empty", [](const QString& file) { return filesteps::CreateEmpty(file); }, 0660},
        {"copied new", [&](const QString& file) { return filesteps::CopyNew(elsewhere, file); }, 0660},
        {"installed", [&](const QString& file) { return filesteps::InstallCopy(elsewhere, file); }, 0660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = office + QStringLiteral("/Documents/Corvantile/") + QLatin1String(c.name);
        ASSERT_TRUE(c.make(file));
        EXPECT_EQ(FileModeOf(file), c.mode);
        EXPECT_EQ(GroupOf(file), long(*group));
    }
}

// The copy to be handed is written in a hidden folder of the folder, which
// the taker does not watch: it gives the copy the group the folder gives, also
// once the office has given the folder another group, and keeps nothing.
TEST_F(FileStepsTest, AHandedCopyIsWrittenInAHiddenFolderGivingTheFoldersGroup)
{
    QString why;
    const std::optional<gid_t> group = SecondGroup(&why);
    if (!group)
        GTEST_SKIP() << why.toStdString();
    const QString outbound = path("OutboundSubmission");
    ASSERT_TRUE(QDir().mkdir(outbound));
    const QString source = writeFile("HC123456.001", "HEB...");
    const QString handed = outbound + QStringLiteral("/HC123456.001");
    // The file keeps its own name and only the folder differs, so the final step is a rename
    // within one file system.
    EXPECT_EQ(ownerfiles::HandingName(handed), outbound + QStringLiteral("/.writing/HC123456.001"));
    // First handed while the folder is the user's own, then opened to the agents' group.
    ASSERT_TRUE(ownerfiles::HandCopy(source, handed));
    EXPECT_NE(GroupOf(handed), long(*group));
    ASSERT_TRUE(QFile::remove(handed));
    // The hidden folder from the first hand-over still has the user's own group at this point. The
    // second hand-over has to bring it into line, or the copy written in it would get the old
    // group.
    ASSERT_EQ(::chown(QFile::encodeName(outbound).constData(), uid_t(-1), *group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(outbound).constData(), 02770), 0);
    FileStepGate steps;
    // The gate calls this before each step is carried out. The look has to come before the rename,
    // as afterwards nothing is left under the hidden name.
    steps.onStep([&](const QString& step) {
        if (step.startsWith(QStringLiteral("Rename"))) {
            EXPECT_EQ(GroupOf(ownerfiles::HandingName(handed)), long(*group)) << "as written, before the rename";
        }
    });
    ASSERT_TRUE(ownerfiles::HandCopy(source, handed));
    EXPECT_EQ(GroupOf(handed), long(*group));
    EXPECT_EQ(FileModeOf(handed), 0640);
    EXPECT_EQ(readFile(handed), QByteArray("HEB..."));
    EXPECT_EQ(GroupOf(outbound + QStringLiteral("/.writing")), long(*group));
    // Only files are listed, hidden ones too: the hidden folder itself may stay, but nothing in
    // it.
    EXPECT_EQ(QDir(outbound + QStringLiteral("/.writing")).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(outbound).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("HC123456.001")});
}

// A copy being handed that another program holds (a workstation sharing the
// folder under this account) is neither removed as a leftover nor replaced by
// a copy of the same name; once let go it is a leftover like any other.
TEST_F(FileStepsTest, ACopyBeingHandedIsLeftToTheProgramThatHoldsIt)
{
    const QString outbound = path("OutboundSubmission");
    const QString source = writeFile("HC123456.001", "HEB mine");
    const QString handed = outbound + QStringLiteral("/HC123456.001");
    // Held by pointer so that the test can choose when the file is closed, and the lock dropped
    // with it.
    auto holding = std::make_unique<QFile>(writeFile("OutboundSubmission/.writing/HC123456.001", "HEB another's"));
    ASSERT_TRUE(holding->open(QIODevice::ReadWrite));
    ASSERT_TRUE(heldfiles::Lock(holding->handle()));
    // This second copy is held by nobody, so it is the one name the clearing up may remove and
    // report.
    writeFile("OutboundSubmission/.writing/HC123456.000", "HEB killed");

    EXPECT_EQ(ownerfiles::RemoveHandingLeftovers(outbound).join(u' ').toStdString(),
              ownerfiles::HandingName(outbound + "/HC123456.000").toStdString());
    // Cleared first so that EBUSY below can only come from this call and not from an earlier one.
    errno = 0;
    EXPECT_FALSE(ownerfiles::HandCopy(source, handed));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_FALSE(QFileInfo::exists(handed));
    EXPECT_EQ(readFile(ownerfiles::HandingName(handed)), QByteArray("HEB another's"));

    // Closing the file lets go of the lock. What remains is an ordinary leftover, and the same
    // hand-over that was refused before now goes through.
    holding.reset();
    ASSERT_TRUE(ownerfiles::HandCopy(source, handed));
    EXPECT_EQ(readFile(handed), QByteArray("HEB mine"));
    EXPECT_EQ(QDir(outbound + QStringLiteral("/.writing")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The same case runs in two processes. The first makes the folders and hands their paths, one to a
// line, to a second run under the office's account; that one writes the files, and the first then
// checks their mode and group and reads them as the agent.
TEST_F(FileStepsTest, AHandedFileIsReadByTheFoldersGroupWhetherOrNotItsWriterIsInThatGroup)
{
    const QString source = QStringLiteral("HC123456.001");
    if (AccountRun::inCaseRun()) {
        // The office's account hands a copy and writes a handed file into each folder.
        for (const QString& folder : AccountRun::caseArgument().split(u'\n')) {
            SCOPED_TRACE(folder.toStdString());
            // The source lies one level above each folder, in the base folder they share, hence
            // the "/../".
            EXPECT_TRUE(ownerfiles::HandCopy(folder + QStringLiteral("/../") + source, folder + u'/' + source))
                << std::strerror(errno);
            QFile request(folder + QStringLiteral("/R123.txt"));
            EXPECT_TRUE(ownerfiles::OpenHandedFile(request, QIODevice::WriteOnly | QIODevice::NewOnly) &&
                        request.write("!") == 1);
        }
        // The run under the other account ends here; the set-up and checks below belong to the
        // first process.
        return;
    }
    QString why;
    const auto found = GroupAndNobody(why);
    if (!found)
        GTEST_SKIP() << why.toStdString();
    const std::optional<gid_t> agents = found->first;
    const passwd* nobody = found->second;
    // The office's account is nobody, its own group nobody's; the agent an
    // account of its own in the agents' group, or in the office's group.
    const uid_t office = nobody->pw_uid;
    const gid_t officeGroup = nobody->pw_gid;
    // If the two groups were the same, a file with the writer's group could not be told from one
    // with the folder's group.
    ASSERT_NE(officeGroup, *agents);
    // The agent must be another account than the office's, or it would read the files as their
    // owner and agentReads would say nothing about the group.
    constexpr uid_t kAgent = 4242;
    struct Case {
        const char* name;
        unsigned folderMode;
        gid_t folderGroup;
        gid_t agentGroup;
        int handedMode;
        bool agentReads;
    };
    const Case cases[] = {
        {"agents", 02770, *agents, *agents, 0640, true},        // as the guide sets it up
        {"office", 0770, officeGroup, officeGroup, 0640, true},  // no set-group bit: the writer's group
        {"looks", 02750, *agents, *agents, 0600, false},         // the agent could not take the file away
        {"own", 0700, officeGroup, officeGroup, 0600, false},
    };
    // An ordinary account may give a file only to a group it belongs to. Outside the agents' group
    // the writer can't set the group itself, and the file must get it from the folder's set-group
    // bit.
    for (const bool member : {true, false}) {
        SCOPED_TRACE(member ? "the office's account in the agents' group" : "the office's account not in it");
        const AccountRun writer(office, officeGroup, member ? QList<gid_t>{*agents} : QList<gid_t>{});
        if (!writer.usable())
            GTEST_SKIP() << writer.why().toStdString();
        const QString base = path(member ? QStringLiteral("member") : QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkpath(base));
        // With 0711 other accounts can pass through to a path they know but can't list the folder;
        // without it neither the writer nor the agent could reach the files below.
        ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0711), 0);
        ASSERT_EQ(::chown(QFile::encodeName(base).constData(), office, officeGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0711), 0);
        // writeFile takes a path relative to home(), so that part is cut off the front of base.
        const QString claims = writeFile(base.mid(home().size()) + u'/' + source, "HEB...");
        ASSERT_EQ(::chown(QFile::encodeName(claims).constData(), office, officeGroup), 0);
        // The source is readable by the office's account alone, so whatever the agent can read it
        // owes to the mode of the handed copy.
        ASSERT_EQ(::chmod(QFile::encodeName(claims).constData(), 0600), 0);
        QStringList folders;
        for (const Case& c : cases) {
            const QString folder = base + u'/' + QLatin1String(c.name);
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), office, c.folderGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
            folders << folder;
        }
        QString output;
        ASSERT_TRUE(writer.runThisCase(folders.join(u'\n'), &output)) << output.toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString folder = base + u'/' + QLatin1String(c.name);
            const AccountRun agent(kAgent, c.agentGroup);
            for (const QString& name : {source, QStringLiteral("R123.txt")}) {
                SCOPED_TRACE(name.toStdString());
                const QString handed = folder + u'/' + name;
                EXPECT_EQ(FileModeOf(handed), c.handedMode);
                // With the set-group bit the file has the folder's group, otherwise the writer's:
                // "agents" at 02770 gives the agents' group, "office" at 0770 the office's own.
                EXPECT_EQ(GroupOf(handed), long(c.folderMode & S_ISGID ? c.folderGroup : officeGroup));
                EXPECT_EQ(agent.read(handed).has_value(), c.agentReads);
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{source, "R123.txt"}))
                << "nothing left under the hidden name";
        }
    }
}

// A folder made in a folder the office opened to its group passes the
// set-group bit on, so that what is made in it later has the office's group,
// whether or not its maker is in that group and whatever the umask takes.
TEST_F(FileStepsTest, AFolderMadeInTheOfficesFolderKeepsTheSetGroupBitWhetherOrNotItsMakerIsInTheGroup)
{
    // In the run under the other account the argument has two lines, the umask in octal and then
    // the folder. The umask is set before anything is made, so it bears on every folder and file
    // below.
    if (AccountRun::inCaseRun()) {
        const QStringList args = AccountRun::caseArgument().split(u'\n');
        ASSERT_EQ(args.size(), 2);
        const UmaskGuard mask(mode_t(args[0].toUInt(nullptr, 8)));
        const QString office = args[1];
        EXPECT_TRUE(ownerfiles::MakeOwnerFolder(office + QStringLiteral("/OutboundSubmission/Done"))) << std::strerror(errno);
        EXPECT_TRUE(ownerfiles::MakeOwnerFolderOnly(office + QStringLiteral("/Sync-Send"))) << std::strerror(errno);
        QFile marker(office + QStringLiteral("/OutboundSubmission/Done/HC123456.001.done"));
        EXPECT_TRUE(ownerfiles::OpenOwnerFile(marker, QIODevice::WriteOnly | QIODevice::NewOnly));
        return;
    }
    QString why;
    const auto found = GroupAndNobody(why);
    if (!found)
        GTEST_SKIP() << why.toStdString();
    const auto [group, nobody] = *found;
    // Were the maker's own group the folder's group, inheriting it and missing it would look the
    // same.
    ASSERT_NE(nobody->pw_gid, group);
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0711), 0);
    for (const bool member : {true, false}) {
        for (const unsigned umask : {022u, 077u, 0u}) {
            // Gives names such as "member-022" and "other-000", so that each pair of membership
            // and umask starts with a fresh folder.
            const QString name = QStringLiteral("%1-%2").arg(member ? "member" : "other").arg(umask, 3, 8, QLatin1Char('0'));
            SCOPED_TRACE(name.toStdString());
            const AccountRun maker(nobody->pw_uid, nobody->pw_gid, member ? QList<gid_t>{group} : QList<gid_t>{});
            if (!maker.usable())
                GTEST_SKIP() << maker.why().toStdString();
            // As the guide sets it up: the office's folder, of the office's group, 2770.
            const QString office = path(name);
            ASSERT_TRUE(QDir().mkdir(office));
            ASSERT_EQ(::chown(QFile::encodeName(office).constData(), nobody->pw_uid, group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 02770), 0);
            QString output;
            ASSERT_TRUE(maker.runThisCase(QString::number(umask, 8) + u'\n' + office, &output)) << output.toStdString();
            for (const char* folder : {"OutboundSubmission", "OutboundSubmission/Done", "Sync-Send"}) {
                SCOPED_TRACE(folder);
                const QString made = office + u'/' + QLatin1String(folder);
                // The hard case is "other-077": the umask leaves a new folder without the group's
                // rights, and on Linux an ordinary account outside the folder's group that adds
                // them with chmod loses the set-group bit.
                EXPECT_EQ(FileModeOf(made), 02770);
                EXPECT_EQ(GroupOf(made), long(group));
            }
            const QString marker = office + QStringLiteral("/OutboundSubmission/Done/HC123456.001.done");
            EXPECT_EQ(GroupOf(marker), long(group)) << "not the maker's own group";
            // Made without a mode of its own, the marker is a shared file, so it is 0660 even
            // under a umask of 077.
            EXPECT_EQ(FileModeOf(marker), 0660);
        }
    }
}

// A rename can't cross file systems, so the move has to copy and then remove the source. The test
// checks the contents and mode, that the source is gone, and that no passing copy is left beside
// the target.
TEST_F(FileStepsTest, AFileMovedInFromAnotherFileSystemIsCopiedBesideItsPlaceFirst)
{
    // A staging folder in memory, as /tmp is on many systems.
    QTemporaryDir staging(QStringLiteral("/dev/shm/corvantile-test-XXXXXX"));
    struct stat there {}, here {};
    // The device numbers are compared only once both lookups have succeeded; equal ones mean a
    // plain rename would do and the copying would go untested.
    if (!staging.isValid() || ::stat(QFile::encodeName(staging.path()).constData(), &there) != 0 ||
        ::stat(QFile::encodeName(home()).constData(), &here) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    struct Case {
        const char* name;
        bool replaces;
        unsigned mode;
    };
    // A new file gets the owner's 0600, while one that replaces the office's 0640 file takes that
    // mode, just as within one file system.
    for (const Case& c : {Case{"new", false, 0600}, Case{"replacing the office's", true, 0640}}) {
        SCOPED_TRACE(c.name);
        const QString from = staging.path() + QStringLiteral("/PA123456.001");
        QFile in(from);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write("HR1...");
        in.close();
        // The flag prints as 0 or 1, so the two cases use DownLoad-0 and DownLoad-1 and the first
        // can't leave a file for the second to replace.
        const QString to = path(QStringLiteral("DownLoad-%1/PA123456.001").arg(c.replaces));
        ASSERT_TRUE(ownerfiles::MakeOwnerFolder(QFileInfo(to).path()));
        if (c.replaces) {
            writeFile(to.mid(home().size()), "last month's");
            ::chmod(QFile::encodeName(to).constData(), 0640);
        }
        ASSERT_TRUE(ownerfiles::MoveOwnerFile(from, to));
        EXPECT_EQ(readFile(to), QByteArray("HR1..."));
        EXPECT_EQ(modeOf(to), c.mode);
        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(QDir(QFileInfo(to).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PA123456.001"});
    }
}
