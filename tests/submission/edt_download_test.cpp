// Fetching what the host holds for a provider, and sending to a mailbox.
#include "tests/submission/EdtSessionFixture.h"
#include "tests/submission/ScriptedTransfer.h"
#include "tests/support/FileMode.h"

#include <QDir>
#include <functional>
#include <sys/stat.h>

namespace {

// Runs the session's Download and UploadToUser against a scripted modem and a scripted file
// transfer. A test fills deliveries with the files the transfer will hand over, queues the host's
// side of the talk in order, and then makes the call, so the script has to be complete beforehand.
// Results are read back from the return value, the download folder, the bytes sent and the
// session's log. The rule for acceptable file names is also checked by itself, without a session.
class EdtDownloadTest : public EdtSessionTest {
protected:
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        startSession();
        openLine();
        // The trailing slash matters: the tests build paths by appending a file name straight to
        // DownloadPath.
        edt->DownloadPath = path(QStringLiteral("reports/"));
        QDir().mkpath(edt->DownloadPath);
        auto t = std::make_unique<ScriptedTransfer>(0);
        // The session takes ownership below, so the plain pointer is fetched before the move; it
        // is good for as long as the session keeps the transfer.
        transfer = t.get();
        edt->SetFileTransfer(std::move(t));
    }
    // The host's menus up to its answer to the choice of all files.
    void hostMenus(const QByteArray& answer)
    {
        modem->expect("download\r").reply("Select a file for DOWNLOAD or DELETE\r\n");
        // Escape stands in a literal of its own because a hex escape swallows following hex
        // digits: joined up, \x1b8 would be one number instead of Escape and the digit 8.
        modem->expect("\x1b" "8").reply("Mark the file(s) you wish to download\r\n");
        modem->expect("\x1b" "0").reply(answer);
    }
    // One more host answer, once the program has received the file before it.
    void hostThen(const QByteArray& answer) { modem->silence(400).reply(answer); }
    // The orderly way out: Escape 3, then a bare return that brings back the function menu. The
    // failed transfer is scripted without it.
    void hostExit()
    {
        modem->expect("\x1b" "3").reply("Returning to Menu\r\n");
        modem->expect("\r").reply("Enter the number of the function you require:");
    }
    // Hidden files are listed too, so a stray dot file would upset the comparisons. QDir sorts by
    // name, not by arrival.
    QStringList received() const { return QDir(edt->DownloadPath).entryList(QDir::Files | QDir::Hidden); }
    // A download in which the host hands over the two files of deliveries.
    void downloadTwoFiles()
    {
        // The first prompt starts the first transfer and the second prompt the next one; "Invalid
        // selection" then ends the download as a success.
        hostMenus("PLEASE PREPARE FOR DOWNLOAD\r\n");
        hostThen("PLEASE PREPARE FOR DOWNLOAD\r\n");
        hostThen("Invalid selection\r\n");
        hostExit();
        EXPECT_TRUE(edt->Download());
        expectScriptDone();
    }
    ScriptedTransfer* transfer = nullptr;
};

TEST_F(EdtDownloadTest, ReceivedFilesAreTheUsersAloneAndOneReceivedAgainKeepsTheOfficesMode)
{
    // The usual umask: what the transfer writes would be readable by all.
    const UmaskGuard mask;
    const QString again = edt->DownloadPath + QStringLiteral("HGAU73.001");
    writeFile(QStringLiteral("reports/HGAU73.001"), "RA of last month\r\n");
    ::chmod(QFile::encodeName(again).constData(), 0640);
    // The outer list has one entry per transfer, the inner one the files of that transfer as name
    // and content.
    transfer->deliveries = {{{QStringLiteral("HGAU73.001"), QByteArray("RA one\r\n")}},
                            {{QStringLiteral("EB1234.ABC"), QByteArray("batch")}}};
    downloadTwoFiles();
    const auto modeOf = FileModeOf;
    // New content with the old mode 0640 shows that the file was replaced but its permissions were
    // carried over; the file that was not there before gets 0600.
    EXPECT_EQ(readFile(again), QByteArray("RA one\r\n"));
    EXPECT_EQ(modeOf(again), 0640);
    EXPECT_EQ(modeOf(edt->DownloadPath + QStringLiteral("EB1234.ABC")), 0600);
}

TEST_F(EdtDownloadTest, TwoFilesArriveUnderTheHostsNames)
{
    // The length 7 is given because the content starts with a zero byte, which would otherwise end
    // it. The literal is split because the b and a of "batch" are hex digits and would join the
    // escape.
    transfer->deliveries = {{{QStringLiteral("HGAU73.001"), QByteArray("RA one\r\n")}},
                            {{QStringLiteral("EB1234.ABC"), QByteArray("\x00\xff" "batch", 7)}}};
    downloadTwoFiles();
    EXPECT_EQ(received(), (QStringList{QStringLiteral("EB1234.ABC"), QStringLiteral("HGAU73.001")}));
    EXPECT_EQ(readFile(edt->DownloadPath + QStringLiteral("HGAU73.001")), QByteArray("RA one\r\n"));
    EXPECT_EQ(readFile(edt->DownloadPath + QStringLiteral("EB1234.ABC")), QByteArray("\x00\xff" "batch", 7));
    // The files arrive in a folder of their own, never straight in the reports folder.
    ASSERT_EQ(transfer->folders->size(), 2u);
    EXPECT_FALSE(transfer->folders->front().startsWith(QDir(edt->DownloadPath).absolutePath()));
    const QString text = finishedLog();
    EXPECT_EQ(int(text.count(QStringLiteral(">*** Download Started<"))), 2);
    EXPECT_EQ(int(text.count(QStringLiteral(">*** Download Finished - Status 0 <B>SUCCESSFUL</B><"))), 2);
}

// One session serves all the cases, so the loop restores the deliveries, the error text and the
// empty folder for each.
TEST_F(EdtDownloadTest, TheHostsAnswersEndTheDownload)
{
    struct Case {
        const char* name;
        std::function<void()> host;
        bool result;
        // "before" is the text set ahead of the call; finding it again proves that Download left
        // sEDTError alone.
        const char* error;
        int files;
    };
    const Case cases[] = {
        {"nothing held", [this] {
             hostMenus("No file was found\r\n");
             hostExit();
         }, true, "before", 0},
        {"transfer failed", [this] {
             // The file received before the failure stays in the folder, hence a count of 1 with a
             // false result.
             hostMenus("PLEASE PREPARE FOR DOWNLOAD\r\n");
             hostThen("TRANSFER FAILED\r\n");
         }, false, "Could not download: the file transfer failed.\r\nTry the reconciliation again.", 1},
        {"menu silent", [this] {
             // Without a reply the command is sent a second time; after the second silence the
             // program leaves through the exit sequence.
             modem->expect("download\r").expect("download\r");
             hostExit();
         }, false, "before", 0},
        {"list silent", [this] {
             modem->expect("download\r").reply("for DOWNLOAD or DELETE\r\n");
             modem->expect("\x1b" "8").expect("\x1b" "8");
             hostExit();
         }, false, "before", 0},
    };
    for (const Case& c : cases) {
        transfer->deliveries = {{{QStringLiteral("R1"), QByteArray("r")}}};
        edt->sEDTError = QStringLiteral("before");
        c.host();
        EXPECT_EQ(edt->Download(), c.result) << c.name;
        EXPECT_EQ(edt->sEDTError, c.error) << c.name;
        EXPECT_EQ(int(received().size()), c.files) << c.name;
        expectScriptDone();
        // Without this the file kept by "transfer failed" would still be there in "menu silent",
        // which expects 0.
        for (const QString& f : received())
            QFile::remove(edt->DownloadPath + f);
    }
}

TEST_F(EdtDownloadTest, AHostThatKeepsGoingBackToItsMenuIsGivenUp)
{
    // The first round and three restarts; then the exit sequence.
    for (int i = 0; i < 4; ++i)
        hostMenus("\r\nPlease SELECT A SERVICE\r\n");
    hostExit();
    EXPECT_FALSE(edt->Download());
    expectScriptDone();
    // The count confirms that every round starts over from the download command, not from a later
    // menu.
    EXPECT_EQ(int(modem->received().count("download\r")), 4);
}

TEST_F(EdtDownloadTest, NamesThatAreNotPlainFileNamesAreRefused)
{
    const QString parent = QDir(edt->DownloadPath + QStringLiteral("..")).absolutePath();
    transfer->deliveries = {{{QStringLiteral("../evil"), QByteArray("x")},
                             {QStringLiteral("-rf"), QByteArray("y")},
                             {QStringLiteral("good.txt"), QByteArray("z")}}};
    hostMenus("PLEASE PREPARE FOR DOWNLOAD\r\n");
    hostThen("No more files was found\r\n");
    hostExit();
    // A refused name does not fail the download: good.txt, last in the same transfer, still
    // arrives.
    EXPECT_TRUE(edt->Download());
    expectScriptDone();
    EXPECT_EQ(received(), QStringList{QStringLiteral("good.txt")});
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/evil")));
    const QString staging = transfer->folders->front();
    EXPECT_FALSE(QFile::exists(staging)) << "the staging folder goes with the download";
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral(">*** Refused File Name - evil<")));
    EXPECT_TRUE(text.contains(QStringLiteral(">*** Refused File Name - -rf<")));
}

TEST(PlainFileName, OnlyABareNameIsPlain)
{
    // A space is allowed, but two dots are refused even inside a name, as are both kinds of slash,
    // a leading dash, control characters and the empty name.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"HGAU73.001", true}, {"ra file.txt", true}, {"", false},      {"../evil", false},  {"..", false},
        {"a..b", false},      {"dir/x", false},     {"dir\\x", false}, {"-rf", false},      {"a\nb", false},
        {"a\x7f", false},     {"/etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(QString::fromLatin1(c.name)), c.plain) << c.name;
}

TEST_F(EdtDownloadTest, AFileForAMailboxGoesAfterItsAddress)
{
    writeFile(QStringLiteral("out/NOTE.TXT"), QByteArray("a note"));
    modem->expect("EDTUP\r").reply("Enter address or press F3 to cancel.\r\n");
    // Address, subject and file name go out as a single line: nothing separates the address from
    // the subject, and a tab follows the subject.
    modem->expect("mailbox2Subject line\tTNOTE.TXT\r").reply("Please begin the upload\r\n");
    modem->silence(400).reply("Application Finished\r\n");
    edt->UploadToUser(QStringLiteral("mailbox2"), QStringLiteral("Subject line"), path(QStringLiteral("out/")),
                      QStringLiteral("NOTE.TXT"));
    expectScriptDone();
    ASSERT_EQ(transfer->sent->size(), 1u);
    EXPECT_EQ(transfer->sent->front(), QByteArray("a note"));
    // Lines to the host end in a carriage return alone.
    EXPECT_FALSE(modem->received().contains('\n'));
}

}  // namespace
