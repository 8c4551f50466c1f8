// Fetching by EDT (a modem session per provider over the fake modem) and
// through the folders shared with the internet agent (an agent scripted on the
// clock), and what becomes of each fetched file.
#include "platform/Clock.h"
#include "reconciliation/ReceiveFiles.h"
#include "submission/FileTransfer.h"
#include "tests/reconciliation/ReceiveFixture.h"
#include "tests/submission/ScriptedTransfer.h"
#include "tests/support/FakeModem.h"

#include <QFile>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

// ---- EDT ------------------------------------------------------------------------------------

class ReceiveEdtTest : public ReceiveTest {
protected:
    void SetUp() override
    {
        ReceiveTest::SetUp();
        modem = std::make_unique<FakeModem>(clock());
        const char* general[] = {"3", "5551234", "", "mohclaim", "", "", "57600,n,8,1", ""};
        for (int i = 0; i < 8; ++i)
            put(QString::number(i + 1), QString::fromLatin1(general[i]));
        provider(QStringLiteral("A"), QStringLiteral("auser"), QStringLiteral("apass"));
        provider(QStringLiteral("B"), QStringLiteral("buser"), QStringLiteral("bpass"));
        SetFileTransferFactory([this] {
            auto t = std::make_unique<ScriptedTransfer>(0);
            t->deliveries = deliveries;
            return t;
        });
    }
    void TearDown() override
    {
        SetFileTransferFactory(nullptr);
        UnloadForm<frmEDT>();
        modem.reset();
        ReceiveTest::TearDown();
    }
    void provider(const QString& id, const QString& user, const QString& password)
    {
        addProvider(id);
        put(id + QLatin1Char('1'), user);
        put(id + QLatin1Char('2'), EdtSecrets::Seal(password));
        put(id + QLatin1Char('3'), EdtSecrets::Seal(QString()));
    }
    void dials() { modem->connects(QStringLiteral("5551234"), 1000); }
    void logon(const QByteArray& user, const QByteArray& password, const QByteArray& answer)
    {
        modem->expect("\r").reply("\r\nPlease log on\r\n");
        modem->expect(user + "\r").reply("\r\nPassword?");
        modem->expect(password + "\r").reply(answer);
    }
    void logsOn(const QByteArray& user, const QByteArray& password)
    {
        logon(user, password, "\r\nPress <RETURN> to continue");
        modem->expect("\r").reply("Enter the number of the function you require:");
    }
    // The host offers files, one more after each received, then says no more.
    void downloads(int files)
    {
        modem->expect("download\r").reply("Select a file for DOWNLOAD or DELETE\r\n");
        modem->expect("\x1b" "8").reply("Mark the file(s) you wish to download\r\n");
        modem->expect("\x1b" "0").reply(files > 0 ? "PLEASE PREPARE FOR DOWNLOAD\r\n" : "No file was found\r\n");
        for (int i = 1; i < files; ++i)
            modem->silence(400).reply("PLEASE PREPARE FOR DOWNLOAD\r\n");
        if (files > 0)
            modem->silence(400).reply("Invalid selection\r\n");
        modem->expect("\x1b" "3").reply("Returning to Menu\r\n");
        modem->expect("\r").reply("Enter the number of the function you require:");
    }
    void logsOut() { modem->expect("LO\r"); }
    void start(const QString& doctors)
    {
        frmReceive& f = window();
        f.txtMethod->SetListIndex(frmReceive::methodEDT);
        f.txtDoctor->SetText(doctors);
        f.cmdStart_Click();
    }
    // The fake reads the last bytes sent once the clock moves.
    void expectScriptDone()
    {
        clock().advance(100);
        EXPECT_TRUE(modem->done()) << modem->transcript().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(modem->failures().isEmpty()) << modem->failures().join(QLatin1Char('\n')).toStdString();
    }
    // The message boxes with a title, as "title: text".
    QStringList boxes() const
    {
        QStringList all;
        for (const AskedDialog& d : dialogs->asked())
            all << d.title + QStringLiteral(": ") + d.text;
        return all;
    }

    std::unique_ptr<FakeModem> modem;
    std::deque<ScriptedTransfer::Files> deliveries;
};

TEST_F(ReceiveEdtTest, ARefusedProviderIsReportedAndTheNextOnesFilesAreRead)
{
    deliveries = {{{QStringLiteral("PB222222.001"), ra(201)}}, {{QStringLiteral("PB222222.002"), ra(202)}}};
    dials();
    logon("auser", "apass", "\r\nInvalid Login\r\n");
    // The line drops once the program has hung up, during its pause.
    modem->silence(3500).carrier(false);
    dials();
    logsOn("buser", "bpass");
    downloads(2);
    logsOut();
    dialogs->answer(vbYes);
    start(QStringLiteral("A,B"));
    expectScriptDone();
    EXPECT_EQ(modem->received().count("ATDT5551234\r"), 2);

    EXPECT_EQ(viewed, (QStringList{QStringLiteral("PB222222.001"), QStringLiteral("PB222222.002")}));
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 4) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("EDT Error: A: Could not log on to GONet.\r\n\r\nReason: The GONet UserID or password "
                                       "was rejected.\r\n\r\nPlease check the GONet User ID and Password settings,\r\nor "
                                       "try again later.\r\n\r\nWould you like to view the log file?"));
    EXPECT_EQ(dialogs->asked()[0].flags, vbYesNo | vbExclamation | vbDefaultButton2);
    EXPECT_EQ(shown[1], QStringLiteral("Download: Successfully downloaded 2 files."));
    EXPECT_EQ(shown[2], QStringLiteral("Reconcile: Press Enter to process file PB222222.001\r\n(1 out of 2)"));
    EXPECT_EQ(shown[3], QStringLiteral("Reconcile: Press Enter to process file PB222222.002\r\n(2 out of 2)"));
    ASSERT_EQ(processes->calls.size(), 1u);
    EXPECT_EQ(processes->calls[0].program, path(QStringLiteral("EDT-LOG.HTM")));
    EXPECT_EQ(files(QStringLiteral("DownLoad")), (QStringList{QStringLiteral("!PB222222.001"), QStringLiteral("!PB222222.002")}));
    EXPECT_FALSE(IsLoaded<frmEDT>()) << "the session form goes with the road";
    EXPECT_TRUE(readFile(path(QStringLiteral("EDT-LOG.HTM"))).contains("</HTML>"));
    EXPECT_EQ(gLastDoctorReconcile, QStringLiteral("A,B"));
    EXPECT_TRUE(idle(FormInstance<frmReceive>()));
}

TEST_F(ReceiveEdtTest, ADialFailureCallsNoOneElseAndTheUnreadFilesAreStillRead)
{
    download(QStringLiteral("PA123456.001"), ra(1));
    download(QStringLiteral("!PA123456.001"), ra(2));
    download(QStringLiteral("PS999999.001"), stoppingRa());
    modem->answers(QStringLiteral("5551234"), "BUSY\r\n", 1500);
    dialogs->answer(vbNo);
    start(QStringLiteral("A,B"));
    expectScriptDone();
    EXPECT_EQ(modem->received().count("ATDT"), 1);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes()[0], QStringLiteral("EDT Error: Could not connect.\r\n\r\nReason: The line is busy.\r\nPlease try again "
                                         "later.\r\n\r\nWould you like to view the log file?"));
    EXPECT_TRUE(processes->calls.empty());
    EXPECT_TRUE(boxes().contains(QStringLiteral("Download: Successfully downloaded 2 files.")));
    EXPECT_EQ(viewed, (QStringList{QStringLiteral("PA123456.001"), QStringLiteral("PS999999.001")}));
    // The stopped file keeps its name for the next run; the other is marked
    // past the name an earlier reading took.
    EXPECT_EQ(files(QStringLiteral("DownLoad")), (QStringList{QStringLiteral("!!PA123456.001"), QStringLiteral("!PA123456.001"),
                                                             QStringLiteral("PS999999.001")}));
}

TEST_F(ReceiveEdtTest, AFailedTransferIsNamedInTheErrorBox)
{
    deliveries = {{{QStringLiteral("PA111111.001"), ra(1)}}};
    dials();
    logsOn("auser", "apass");
    modem->expect("download\r").reply("Select a file for DOWNLOAD or DELETE\r\n");
    modem->expect("\x1b" "8").reply("Mark the file(s) you wish to download\r\n");
    modem->expect("\x1b" "0").reply("PLEASE PREPARE FOR DOWNLOAD\r\n");
    modem->silence(400).reply("TRANSFER FAILED\r\n");
    logsOut();
    dialogs->answer(vbNo);
    start(QStringLiteral("A"));
    expectScriptDone();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes()[0], QStringLiteral("EDT Error: A: Could not download the files.\r\n\r\nReason: Could not download: the "
                                         "file transfer failed.\r\nTry the reconciliation again.\r\n\r\nWould you like to "
                                         "view the log file?"));
    // What did arrive is still read.
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
}

TEST_F(ReceiveEdtTest, NothingHeldSaysSoAndAtMostFiftyFilesAreReadARun)
{
    dials();
    logsOn("auser", "apass");
    downloads(0);
    logsOut();
    start(QStringLiteral("A"));
    expectScriptDone();
    modem->setCarrier(false);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Finished: No files were\r\navailable for download.\r\n\r\nPlease check again "
                                                  "later.")});

    for (int i = 0; i < 60; ++i)
        download(QStringLiteral("PA%1.001").arg(100000 + i), ra(1000 + i));
    dialogs->clear();
    modem->answers(QStringLiteral("5551234"), "BUSY\r\n", 1500);
    dialogs->answer(vbNo);
    start(QStringLiteral("A"));
    EXPECT_EQ(viewed.size(), 50);
    EXPECT_TRUE(boxes().contains(QStringLiteral("Download: Successfully downloaded 50 files.")));
    EXPECT_TRUE(boxes().contains(QStringLiteral("Reconcile: Press Enter to process file PA100049.001\r\n(50 out of 50)")));
    EXPECT_EQ(UnreadFiles(path(QStringLiteral("DownLoad/")), 100).size(), 10);
    EXPECT_EQ(UnreadFiles(path(QStringLiteral("DownLoad/")), 100).front(), QStringLiteral("PA100050.001"));
}

TEST_F(ReceiveEdtTest, AFileReadWithoutReconcilingStaysUnread)
{
    download(QStringLiteral("PA111111.001"), ra(1));
    modem->answers(QStringLiteral("5551234"), "BUSY\r\n", 1500);
    frmReceive& f = window();
    short x = 'x';
    f.cmdStart_KeyPress(x);
    dialogs->answer(vbNo);
    start(QStringLiteral("A"));
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(files(QStringLiteral("DownLoad")), QStringList{QStringLiteral("PA111111.001")});
}

// ---- the internet agent -------------------------------------------------------------------

// The outside agent: actions at given times (ms after the start of the run),
// driven by the clock's timers while the window waits.
class ScriptedAgent {
public:
    explicit ScriptedAgent(qint64 start) : m_start(start)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &ClockTimer::timeout, [this] { tick(); });
        m_timer.setEnabled(true);
    }
    void at(qint64 ms, std::function<void()> action) { m_actions.push_back({ms, std::move(action), false}); }
    bool done() const
    {
        for (const auto& a : m_actions)
            if (!a.done)
                return false;
        return true;
    }

private:
    void tick()
    {
        const qint64 now = TickCount() - m_start;
        for (auto& a : m_actions)
            if (!a.done && a.ms <= now) {
                a.done = true;
                a.action();
            }
    }
    struct Action {
        qint64 ms;
        std::function<void()> action;
        bool done;
    };
    qint64 m_start;
    ClockTimer m_timer;
    std::vector<Action> m_actions;
};

class ReceiveInternetTest : public ReceiveTest {
protected:
    void SetUp() override
    {
        ReceiveTest::SetUp();
        for (const char* id : {"A", "B", "X"})
            addProvider(QString::fromLatin1(id));
        put(QStringLiteral("A1"), QStringLiteral("auser"));
        put(QStringLiteral("B1"), QStringLiteral("buser"));
        put(QStringLiteral("X1"), QStringLiteral("A"));  // X uses A's setup
        agent = std::make_unique<ScriptedAgent>(TickCount());
    }
    void TearDown() override
    {
        agent.reset();
        ReceiveTest::TearDown();
    }
    // Runs Start on the internet road; the time it took in ms.
    qint64 start(const QString& doctors)
    {
        frmReceive& f = window();
        f.txtMethod->SetListIndex(frmReceive::methodInternet);
        f.txtDoctor->SetText(doctors);
        const qint64 began = TickCount();
        f.cmdStart_Click();
        return TickCount() - began;
    }
    void deliver(qint64 ms, const QString& name, const QByteArray& content)
    {
        agent->at(ms, [=, this] { writeFile(QStringLiteral("InboundSubmission/") + name, content); });
    }
    void confirm(qint64 ms, const QString& name)
    {
        agent->at(ms, [=, this] { writeFile(QStringLiteral("InboundSubmission/Ok/") + name + QStringLiteral(".ok"), ""); });
    }

    std::unique_ptr<ScriptedAgent> agent;
};

TEST_F(ReceiveInternetTest, ASilentAgentEndsAfterTwentyOneRoundsAndTheAliasNamesTheRequest)
{
    QStringList waits;
    agent->at(500, [&] { waits << FormInstance<frmReceive>().lblWait->text(); });
    const qint64 took = start(QStringLiteral("X"));
    EXPECT_GE(took, 21000);
    EXPECT_LT(took, 22000);
    EXPECT_EQ(waits, QStringList{QStringLiteral("Please Wait (A)")});
    EXPECT_EQ(FormInstance<frmReceive>().lblWait->text(), QStringLiteral("Finished!"));
    EXPECT_EQ(readFile(path(QStringLiteral("OutboundSubmission/Rauser.txt"))), QByteArray("!\r\n"));
    for (const char* folder : {"InboundSubmission/Done", "InboundSubmission/Ok", "DownLoad"})
        EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(folder))).isDir()) << folder;
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(viewed.isEmpty());
}

TEST_F(ReceiveInternetTest, ANoFilesMarkerEndsThePollingAtOnce)
{
    writeFile(QStringLiteral("InboundSubmission/Rauser.nofiles"), "");
    const qint64 took = start(QStringLiteral("A"));
    EXPECT_LT(took, 2000);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("No Files were available for download.")});
    EXPECT_EQ(dialogs->last().flags, vbOKOnly);
    EXPECT_TRUE(files(QStringLiteral("InboundSubmission")).isEmpty());
    EXPECT_TRUE(viewed.isEmpty());
}

TEST_F(ReceiveInternetTest, ADeliveredFileIsReadStoredMarkedAndRemoved)
{
    deliver(2000, QStringLiteral("PA111111.001"), ra(1));
    confirm(5000, QStringLiteral("PA111111.001"));
    // A delivery that stops the reading is stored without the mark.
    deliver(7500, QStringLiteral("PS999999.001"), stoppingRa());
    confirm(7500, QStringLiteral("PS999999.001"));
    // Someone else's older copy of the same name is replaced.
    download(QStringLiteral("PS999999.001"), "older");
    const qint64 took = start(QStringLiteral("A"));
    EXPECT_TRUE(agent->done());
    EXPECT_EQ(viewed, (QStringList{QStringLiteral("PA111111.001"), QStringLiteral("PS999999.001")}));
    EXPECT_EQ(files(QStringLiteral("DownLoad")), (QStringList{QStringLiteral("!PA111111.001"), QStringLiteral("PS999999.001")}));
    EXPECT_EQ(readFile(path(QStringLiteral("DownLoad/!PA111111.001"))), ra(1));
    EXPECT_EQ(readFile(path(QStringLiteral("DownLoad/PS999999.001"))), stoppingRa());
    EXPECT_TRUE(files(QStringLiteral("InboundSubmission")).isEmpty());
    EXPECT_TRUE(files(QStringLiteral("InboundSubmission/Ok")).isEmpty());
    // Three more rounds after the last delivery.
    EXPECT_GT(took, 12000);
    EXPECT_LT(took, 16000);
    EXPECT_EQ(FormInstance<frmReceive>().lblWait->text(), QStringLiteral("Finished!"));
}

TEST_F(ReceiveInternetTest, AFileWithoutItsMarkerIsLeftForTheNextRun)
{
    writeFile(QStringLiteral("InboundSubmission/PA111111.001"), ra(1));
    start(QStringLiteral("A"));
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The file PA111111.001 has not been delivered completely yet.\r\n"
                                                     "It is kept and read at the next reconciliation.")});
    EXPECT_EQ(files(QStringLiteral("InboundSubmission")), QStringList{QStringLiteral("PA111111.001")});
    EXPECT_TRUE(files(QStringLiteral("DownLoad")).isEmpty());

    // Its marker came meanwhile: the next run reads it.
    writeFile(QStringLiteral("InboundSubmission/Ok/PA111111.001.ok"), "");
    dialogs->clear();
    start(QStringLiteral("A"));
    EXPECT_EQ(viewed, QStringList{QStringLiteral("PA111111.001")});
    EXPECT_EQ(files(QStringLiteral("DownLoad")), QStringList{QStringLiteral("!PA111111.001")});
}

TEST_F(ReceiveInternetTest, TheProviderListOnTheInternetRoad)
{
    start(QStringLiteral("  "));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Please Select a Doctor.")});
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("OutboundSubmission"))).isDir()) << "the folders are made first";

    // Empty pieces are skipped; a provider without a user id is told and passed.
    addProvider(QStringLiteral("C"));
    put(QStringLiteral("C1"), QStringLiteral("../evil"));
    dialogs->clear();
    const qint64 took = start(QStringLiteral("Q,,C ,B"));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("EDT setup incomplete for this Provider."),
                                       QStringLiteral("EDT setup incomplete for this Provider.")}));
    EXPECT_EQ(files(QStringLiteral("OutboundSubmission")), QStringList{QStringLiteral("Rbuser.txt")});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("evil.txt"))));
    EXPECT_LT(took, 22000) << "one provider polled";
}

}  // namespace
