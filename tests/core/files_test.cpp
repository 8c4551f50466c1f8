/*
 * Checks the file helpers, the line reader and the running of command-line programs. The file
 * tests work on real files in the fixture's program folder. The reader keeps one open file and its
 * line count in globals, so a test opens, reads until AtEndOfFile and closes, and TearDown closes
 * again. RunCommandOutput is tried first with real programs and then with a fake process layer
 * that shows which program and arguments are passed on.
 */
#include "core/modCmdOutput.h"
#include "core/modFiles.h"
#include "core/modNorv.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "tests/support/AccountRun.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <unistd.h>

namespace {

class FilesTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ResetSettingsMirrors();
    }
    // A test that stops at a failed ASSERT leaves the shared reader open, so it is closed here,
    // before the base fixture takes the folder away.
    void TearDown() override
    {
        CloseTextFile();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(FilesTest, GetAppPathIsTheProgramFolderAndIsRecorded)
{
    EXPECT_EQ(GetAppPath(), home());
    // Exactly one slash at the end lets file names be appended directly.
    EXPECT_TRUE(GetAppPath().endsWith('/'));
    EXPECT_FALSE(GetAppPath().endsWith("//"));
    // Reads the settings file itself, not through the program's settings functions, to show that
    // GetAppPath has written the value to disk.
    QSettings raw(SettingsFilePath("Norv"), QSettings::IniFormat);
    EXPECT_EQ(raw.value("General/AppPath").toString(), home());
}

TEST_F(FilesTest, FileAndFolderTests)
{
    writeFile("empty.txt", "");
    writeFile("one.txt", "x");
    QDir().mkpath(path("Empty Folder"));
    struct Case { QString path; bool file; bool folder; };
    // An empty file does not count as existing, and a folder is no file. FolderExists ignores
    // blanks around the path and a slash at its end; an empty path is neither file nor folder.
    const Case cases[] = {
        {path("empty.txt"), false, false},
        {path("one.txt"), true, false},
        {path("missing.txt"), false, false},
        {path("Empty Folder"), false, true},
        {path("Empty Folder/"), false, true},
        {"  " + path("Empty Folder") + "  ", false, true},
        {path("missing folder"), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

TEST_F(FilesTest, MakeFolderIsOneLevelAndSilent)
{
    MakeFolder(path("Sync-Send"));
    EXPECT_TRUE(FolderExists(path("Sync-Send")));
    writeFile("Sync-Send/LOG.TXT", "kept");
    MakeFolder(path("Sync-Send"));  // exists already
    EXPECT_EQ(readFile(path("Sync-Send/LOG.TXT")), "kept");
    // Only the last level is created; with the parents missing, nothing is made and no error is
    // raised.
    MakeFolder(path("no/parent/here"));
    EXPECT_FALSE(FolderExists(path("no")));
    MakeFolder(QString());
}

TEST_F(FilesTest, LineReaderEndsLinesAtCarriageReturns)
{
    // A CR ends a line and an LF right after it is swallowed, while an LF on its own stays in the
    // text. So "lone\nLF kept" is one line, and the bare CR LF after it gives an empty one.
    writeFile("ra.txt", "HR1\r\nsecond\rlone\nLF kept\r\n\r\nafter empty\r\n");
    ASSERT_TRUE(OpenTextFile(path("ra.txt")));
    EXPECT_EQ(gLinesRead, 0);
    EXPECT_GT(gReadFileNum, 0);
    const QStringList expected = {"HR1", "second", "lone\nLF kept", "", "after empty"};
    for (int i = 0; i < expected.size(); ++i) {
        // An empty string comes back for an empty line as well as past the end, so AtEndOfFile is
        // the only way to tell them apart.
        EXPECT_FALSE(AtEndOfFile());
        EXPECT_EQ(ReadNextLine(), expected[i]);
        EXPECT_EQ(gLinesRead, i + 1);
    }
    EXPECT_TRUE(AtEndOfFile());
    EXPECT_EQ(ReadNextLine(), "");
    EXPECT_EQ(gLinesRead, 5);  // the end of the file is not a line
    CloseTextFile();
    // Reading after the close gives an empty string, not an error.
    EXPECT_EQ(ReadNextLine(), "");

    // Last line without a terminator, and one ending in a lone CR.
    for (const QByteArray& content : {QByteArray("a\r\nlast"), QByteArray("a\r\nlast\r")}) {
        writeFile("tail.txt", content);
        ASSERT_TRUE(OpenTextFile(path("tail.txt")));
        EXPECT_EQ(ReadNextLine(), "a");
        EXPECT_EQ(ReadNextLine(), "last");
        EXPECT_EQ(ReadNextLine(), "");
        // A closing CR ends "last" but does not begin another, empty line, so both contents count
        // two.
        EXPECT_EQ(gLinesRead, 2);
        CloseTextFile();
    }
}

TEST_F(FilesTest, LineReaderRefusesWhatIsNoFile)
{
    writeFile(".hidden", "secret\r\n");
    QDir().mkpath(path("folder"));
    for (const QString& p : {QString(), path("missing.txt"), path(".hidden"), path("folder")}) {
        // A leftover value, to show that a refused open resets the count too.
        gLinesRead = 9;
        EXPECT_FALSE(OpenTextFile(p)) << p.toStdString();
        EXPECT_EQ(gLinesRead, 0);
        EXPECT_EQ(ReadNextLine(), "");
        EXPECT_TRUE(AtEndOfFile());
    }
}

TEST_F(FilesTest, LineReaderKeepsLinesAcrossLargeReads)
{
    // Lines of varying length so that CR and LF pairs fall on every offset,
    // including either side of the reader's block boundaries.
    QByteArray content(65535, 'a');  // its CR is the last byte of the first block, its LF the first of the next
    content += "\r\n";
    QStringList lines = {QString(65535, 'a')};
    for (int i = 0; i < 20000; ++i) {
        // The number has one to five digits and is followed by 0 to 22 letters, so the line ends
        // drift across the block boundaries.
        const QByteArray line = QByteArray::number(i) + QByteArray(i % 23, 'x');
        lines << QString::fromLatin1(line);
        content += line + "\r\n";
    }
    // This line is longer than three blocks of 65536 bytes, so it has to be joined from several
    // reads, and it ends without a terminator.
    content += QByteArray(200000, 'y');  // one long last line
    lines << QString(200000, 'y');
    writeFile("big.txt", content);
    ASSERT_TRUE(OpenTextFile(path("big.txt")));
    QStringList got;
    while (!AtEndOfFile())
        got << ReadNextLine();
    EXPECT_EQ(got.size(), lines.size());
    EXPECT_EQ(got, lines);
    // 1 + 20000 + 1 lines, counted once each although some were read in pieces.
    EXPECT_EQ(gLinesRead, lines.size());
}

TEST_F(FilesTest, ReopeningStartsOverOnTheNewFile)
{
    writeFile("first.txt", "1a\r\n1b\r\n");
    writeFile("second.txt", "2a\r\n");
    ASSERT_TRUE(OpenTextFile(path("first.txt")));
    EXPECT_EQ(ReadNextLine(), "1a");
    // Opened without closing the first file: the unread "1b" must be dropped, or it would turn up
    // among the lines of the second.
    ASSERT_TRUE(OpenTextFile(path("second.txt")));
    EXPECT_EQ(gLinesRead, 0);
    EXPECT_EQ(ReadNextLine(), "2a");
    EXPECT_EQ(ReadNextLine(), "");
}

TEST_F(FilesTest, UnreadableFileRaises)
{
    if (geteuid() == 0) {
        // Permissions do not bind root: the case runs as another account.
        const AccountRun other = AccountRun::Nobody();
        if (!other.usable())
            GTEST_SKIP() << other.why().toStdString();
        // The other account runs this same case and its output is shown on failure; the rest of
        // the body would prove nothing as root, so it is left out.
        QString output;
        EXPECT_TRUE(other.runThisCase(QString(), &output)) << output.toStdString();
        return;
    }
    const QString p = writeFile("locked.txt", "x\r\n");
    // Write permission alone leaves a file that exists and has content but cannot be read. That
    // raises an error, unlike a missing file, for which the open just returns false.
    QFile::setPermissions(p, QFileDevice::WriteOwner);
    EXPECT_THROW(OpenTextFile(p), AppError);
}

TEST_F(FilesTest, BrowseForFolderGoesThroughTheDialogs)
{
    ScriptedDialogs dialogs;
    dialogs.answerText(path("Backups")).answerCancel();
    EXPECT_EQ(BrowseForFolder(nullptr, "Select the backup folder"), path("Backups"));
    // A cancelled dialog gives an empty string, which callers have to tell from a folder.
    EXPECT_EQ(BrowseForFolder(nullptr, "Select the backup folder"), "");
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].kind, "folder");
    EXPECT_EQ(dialogs.asked()[0].text, "Select the backup folder");
}

TEST_F(FilesTest, UserNameAndHook)
{
    EXPECT_FALSE(GetNetworkUserName().isEmpty());
    // The call has no result to look at; the test only requires that it raises nothing.
    PatientChangedHook("12!SMITH!JOHN!1234567890");
}

// ---- RunCommandOutput: real programs -----------------------------------------

TEST_F(FilesTest, CommandOutputComesBackWhole)
{
    QString expected;
    for (int i = 1; i <= 3000; ++i)
        expected += QString::number(i) + '\n';
    // The numbers come to 13893 characters, so a reader that stopped after one block of 1024 would
    // be noticed.
    ASSERT_GT(expected.size(), 1024);
    EXPECT_EQ(RunCommandOutput("seq", {"1", "3000"}, true, false, true), expected);
}

TEST_F(FilesTest, CommandOutputOfTheChosenStreams)
{
    const QStringList script = {"-c", "echo out; echo err 1>&2"};
    // The first flag takes standard output, the second standard error. With both set the texts
    // come back in one string; with neither, the call is refused with error 5.
    EXPECT_EQ(RunCommandOutput("sh", script, true, false, false), "out\n");
    EXPECT_EQ(RunCommandOutput("sh", script, false, true, false), "err\n");
    EXPECT_EQ(RunCommandOutput("sh", script, true, true, false), "out\nerr\n");
    try {
        RunCommandOutput("sh", script, false, false, false);
        FAIL() << "no error without a stream";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST_F(FilesTest, CommandThatCannotStartGivesTheFixedText)
{
    // A program that cannot be started raises nothing: the fixed text is returned in place of
    // output, so callers must compare with it.
    EXPECT_EQ(RunCommandOutput(path("no-such-program"), {}, true, false, true),
              "Failed to create process, check the path of the command line.");
    EXPECT_EQ(RunCommandOutput("", {}, true, false, true), kRunCommandFailedText);
}

TEST_F(FilesTest, FileNamesStayFileArguments)
{
    // A name that looks like an option and holds a command separator.
    const QString name = "-n;echo INJECTED";
    writeFile(name, "line one\nline two\n");
    const QString before = QDir::currentPath();
    // The bare name is found only from the program folder. The current folder belongs to the whole
    // process, so it is put back straight after the call.
    ASSERT_TRUE(QDir::setCurrent(home()));
    // The double dash ends the options, so "-n" is taken as part of the name; the absolute path in
    // the next call starts with a slash and needs none.
    const QString afterDashes = RunCommandOutput("cat", {"--", name}, true, true, true);
    QDir::setCurrent(before);
    const QString absolute = RunCommandOutput("cat", {path(name)}, true, true, true);
    for (const QString& out : {afterDashes, absolute}) {
        EXPECT_EQ(out, "line one\nline two\n");  // not numbered by -n, no echo run
        EXPECT_FALSE(out.contains("INJECTED"));
    }
}

// ---- RunCommandOutput: what reaches the process layer -----------------------

TEST_F(FilesTest, CommandGoesOutAsProgramAndArgumentList)
{
    FakeProcesses fake;
    fake.onRun = [](const QString&, const QStringList&) {
        ProcessResult r;
        r.started = true;
        r.exitCode = 2;  // the exit code is not looked at
        r.output = "caf\xc3\xa9";
        return r;
    };
    const QString zip = path("-x; rm -rf ~.zip");
    // The last flag picks the decoding of the bytes: as UTF-8, c3 a9 is one letter; as Latin-1, in
    // the next call, it is two.
    EXPECT_EQ(RunCommandOutput("7z", {"x", "-y", "--", zip}, true, false, true), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(RunCommandOutput("7z", {"l", zip}, true, false, false), QString::fromLatin1("caf\xc3\xa9"));
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].program, "7z");
    // The list must arrive element by element: blanks and semicolons in the file name neither
    // split it nor start a second command.
    EXPECT_EQ(fake.calls[0].arguments, (QStringList{"x", "-y", "--", zip}));

    // A default ProcessResult counts as not started, so the fixed text comes back here as well.
    fake.onRun = [](const QString&, const QStringList&) { return ProcessResult(); };
    EXPECT_EQ(RunCommandOutput("7z", {"x"}, true, false, true), kRunCommandFailedText);
}

} // namespace
