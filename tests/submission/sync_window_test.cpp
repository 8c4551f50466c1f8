// The synchronisation window against a scripted peer: the fake modem plays the
// other office's words, the scripted transfer its files.
#include "submission/frmEDT.h"
#include "shell/MenuActions.h"
#include "submission/frmSync.h"
#include "tests/submission/ScriptedTransfer.h"
#include "tests/submission/SyncFixture.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FakeModem.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Fixture for one window, a scripted modem and a scripted transfer on the manual clock. A test
// first queues the peer's words and files in the order the session will need them, then clicks
// Dial or Wait, which runs the session to its end, and then checks the script, the database, the
// folders and the log. The helpers add to one shared script, so their order is the order of the
// protocol.
class SyncWindowTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogs>();
        modem = std::make_unique<FakeModem>(clock());
        useTransfer(0);
        gTrackChanges = QStringLiteral("3|57600,n,8,1|5551234");
    }
    void TearDown() override
    {
        // Forms are unloaded first, while the modem and the transfer factory they may use are
        // still in place.
        if (IsLoaded<frmSync>())
            UnloadForm<frmSync>();
        if (IsLoaded<frmEDT>())
            UnloadForm<frmEDT>();
        // The factory captures this fixture, so it must be removed before the fixture is gone.
        SetFileTransferFactory(nullptr);
        modem.reset();
        dialogs.reset();
        SyncTest::TearDown();
    }
    // Replaces the scripted transfer, so deliveries and the record of sent files start afresh.
    // Call it before peerSends(), whose queued file would otherwise be lost with the old object.
    void useTransfer(int endStatus)
    {
        transfer = std::make_unique<ScriptedTransfer>(endStatus);
        // The factory looks at the transfer member when it is called, not now, so files queued
        // later still count. Each object it hands out works on the same script.
        SetFileTransferFactory([this] { return std::make_unique<SharedTransfer>(*transfer); });
    }

public:
    // Loads the window each time, so a test that has unloaded it can call this again for the next
    // round.
    frmSync& window()
    {
        frmSync& f = FormInstance<frmSync>();
        f.Load();
        return f;
    }
    // The peer takes one file: SEND / READY, the transfer, GOTIT? / RECEIVED.
    void peerTakes() { modem->expect("SEND", 5000).reply("READY").expect("GOTIT?", 5000).reply("RECEIVED"); }
    // Here the peer speaks first: it announces that it has no file, and our side must acknowledge
    // with FINE.
    void peerHasNothing() { modem->silence(500).reply("NONEWS").expect("FINE", 5000); }
    // The peer sends one file, delivered by the scripted transfer.
    void peerSends(const QString& name, const QByteArray& bytes)
    {
        // Deliveries are matched to transfers by order, not by name, so calls to this helper must
        // follow the order in which the session receives files.
        transfer->deliveries.push_back({{name, bytes}});
        modem->silence(500).reply("SEND").expect("READY", 5000).silence(300).reply("GOTIT?").expect("RECEIVED", 12000);
    }
    QString syncLog() const { return text(QStringLiteral("SYNC-LOG.HTM")); }
    QStringList files(const QString& folder) const
    {
        QStringList names = QDir(path(folder)).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // Checks two things: that the script was played to its end, and that no expected word was
    // missing on the way. A session that stops early may fail only the first.
    void expectScriptDone() const
    {
        EXPECT_TRUE(modem->done()) << modem->transcript().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(modem->failures().isEmpty()) << modem->failures().join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<FakeModem> modem;
    std::unique_ptr<ScriptedTransfer> transfer;
    ErrorRecorder errors;
};

// The archive name of a file used at the manual clock's start.
const char* const kStamp = "-20240115-";

// As caller we send first, then receive. We hold patients 1 and 2, the peer 1 and 3: it asks for
// 2, we ask for 3, and we end with 1, 2 and 3.
TEST_F(SyncWindowTest, TheCallerSendsThenReceivesAndArchivesEveryFileUsed)
{
    addPatients({1, 2});
    writeLines("Sync-Send/LOG.TXT", {"Update patients Set LName='Here' Where PatientID=1"});
    modem->connects("5551234");
    // Sending half: our LOG, our COMPARE, the peer's MISSING (it lacks 2), our ADD.
    peerTakes();
    peerTakes();
    peerSends("MISSING.TXT", "2\r\n");
    peerTakes();
    // Receiving half: no LOG there, its COMPARE (1 to 3), our MISSING (3), its ADD.
    peerHasNothing();
    // The range 1-3 against our 1 and 2 leaves only 3 missing, which is the whole content of the
    // MISSING.TXT we send. The blank line after the end mark must not be read as another range.
    peerSends("COMPARE.TXT", "1-3\r\n### [end-of-file]\r\n\r\n");
    peerTakes();
    peerSends("ADD.TXT", "Insert Into patients (PatientID,LName) Values (3,'Three')\r\n");

    frmSync& f = window();
    f.cmdDial_Click();
    expectScriptDone();
    EXPECT_EQ(f.lblEvent->text(), "Finished!");
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
    EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));
    // In order: LOG, COMPARE, ADD from the sending half, and MISSING from the receiving half.
    ASSERT_EQ(transfer->sent->size(), 4u);
    EXPECT_EQ((*transfer->sent)[0], "Update patients Set LName='Here' Where PatientID=1\r\n");
    // Neighbouring numbers are joined into one range, so patients 1 and 2 become "1-2", followed
    // by the end mark.
    EXPECT_EQ((*transfer->sent)[1], "1-2\r\n### [end-of-file]\r\n");
    EXPECT_TRUE((*transfer->sent)[2].startsWith("Insert Into patients (PatientID,LName"));
    EXPECT_TRUE((*transfer->sent)[2].contains(") Values (2,'P2'"));
    EXPECT_EQ((*transfer->sent)[3], "3\r\n");
    // Each used file renamed with the date and time, nothing left under its own name.
    for (const char* folder : {"Sync-Send", "Sync-Receive"})
        for (const QString& name : files(QString::fromLatin1(folder)))
            EXPECT_TRUE(name.contains(QLatin1String(kStamp))) << folder << "/" << name.toStdString();
    EXPECT_EQ(files("Sync-Send").size(), 4);
    // MISSING, COMPARE and ADD arrived; the peer announced no LOG, so there is no fourth file.
    EXPECT_EQ(files("Sync-Receive").size(), 3);
    EXPECT_FALSE(IsLoaded<frmEDT>());
    const QString log = syncLog();
    for (const char* row : {"Uploading", "Downloading", "*** Successfully Finished ***", "Sending", "Receiving"})
        EXPECT_TRUE(log.contains(QLatin1String(row))) << row;
    EXPECT_TRUE(log.contains("</BODY></HTML>"));
}

TEST_F(SyncWindowTest, TheAnswererPicksUpAtTheRingAndRunsTheHalvesInMirrorOrder)
{
    addPatients({1});
    // The ring comes after three seconds, ATA must follow within two, and the carrier is raised
    // only after CONNECT, as on a real modem.
    modem->silence(3000).reply("\r\nRING\r\n").expect("ATA\r", 2000).reply("CONNECT 57600\r\n").carrier(true);
    // The caller sends first: a LOG with a change and a held range delete, its COMPARE, then takes our MISSING.
    peerSends("LOG.TXT", "Update patients Set FName='Ann' Where PatientID=1\r\n"
                         "Update claims Set FName='x' Where PatientID=1\r\n"
                         "Delete From patients Where PatientID>=1 And PatientID<=9\r\n");
    // The peer holds patient 1 just as we do, so our MISSING.TXT is empty but is still sent as a
    // file.
    peerSends("COMPARE.TXT", "1-1\r\n### [end-of-file]\r\n\r\n");
    peerTakes();  // MISSING.TXT, empty
    peerHasNothing();  // its ADD
    // Our half: no LOG, our COMPARE, its MISSING, no ADD.
    modem->expect("NONEWS", 5000).reply("FINE");
    peerTakes();
    peerSends("MISSING.TXT", "");
    // An empty request is answered with an empty file, not with NONEWS, so the script needs a full
    // transfer here.
    peerTakes();  // an empty ADD.TXT
    // Answers the question about removing patients; the error list that follows only needs to be
    // acknowledged.
    dialogs->answer(vbNo);

    frmSync& f = window();
    f.cmdWait_Click();
    expectScriptDone();
    EXPECT_EQ(f.lblEvent->text(), "Finished!");
    EXPECT_EQ(value("Select FName From patients Where PatientID=1"), "Ann");
    EXPECT_EQ(ids(), QStringList{"1"});  // the range delete was not confirmed
    // The held delete is asked about before the errors are listed, so the refusal can appear in
    // that same list.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].title, "Remove Patients");
    EXPECT_TRUE(dialogs->asked()[0].text.contains("Delete From patients Where PatientID>=1 And PatientID<=9"));
    EXPECT_EQ(dialogs->asked()[1].title, "Errors");
    EXPECT_EQ(dialogs->asked()[1].icon(), vbExclamation);
    const QString listed = dialogs->asked()[1].text;
    // The second line fails while the first has been applied and the third still leads to a
    // question: one bad line does not stop the rest of the log.
    EXPECT_TRUE(listed.startsWith("The following errors occurred:\r\n\r\n3129 LOG.TXT line 2 not applied ("));
    EXPECT_TRUE(listed.contains("Update claims Set FName='x' Where PatientID=1\r\n"));
    EXPECT_TRUE(listed.contains("Patients not removed here: Delete From patients Where PatientID>=1 And PatientID<=9"));
    const QString log = syncLog();
    EXPECT_TRUE(log.contains("Waiting Started"));
    EXPECT_TRUE(log.contains("Ring Detected"));
    // The answerer receives first, so the first Receiving entry must come before the first Sending
    // entry. The closing tag ties the match to the end of a table cell.
    EXPECT_LT(log.indexOf("Receiving"), log.indexOf("Sending</TD>"));
}

TEST_F(SyncWindowTest, ARangeDeleteConfirmedRemovesThePatients)
{
    addPatients({1, 2, 3, 7});
    modem->silence(1000).reply("RING\r\n").expect("ATA\r", 2000).reply("CONNECT\r\n").carrier(true);
    // Both bounds are exclusive: of 1, 2, 3 and 7 only 2 and 3 lie between 1 and 5.
    peerSends("LOG.TXT", "Delete From patients Where PatientID>1 And PatientID<5\r\n");
    modem->silence(500).reply("SEND");  // then the line goes quiet: the half fails
    dialogs->answer(vbYes);
    frmSync& f = window();
    f.cmdWait_Click();
    EXPECT_EQ(f.lblEvent->text(), "Failed, Try Again");
    // The log was applied as soon as it was received, so the failure that follows does not bring
    // the patients back.
    EXPECT_EQ(ids(), (QStringList{"1", "7"}));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].title, "Remove Patients");
}

TEST_F(SyncWindowTest, ALogLeftUnappliedIsAppliedBeforeTheNextOneArrives)
{
    addPatients({1});
    // The file left from before and the one about to arrive share the name LOG.TXT, so the old one
    // must be applied and archived first or it would be overwritten.
    writeLines("Sync-Receive/LOG.TXT", {"Update patients Set FName='Left' Where PatientID=1"});
    modem->silence(1000).reply("RING\r\n").expect("ATA\r", 2000).reply("CONNECT\r\n").carrier(true);
    peerSends("LOG.TXT", "Update patients Set LName='New' Where PatientID=1\r\n");
    frmSync& f = window();
    f.cmdWait_Click();  // the peer then goes quiet
    EXPECT_EQ(f.lblEvent->text(), "Failed, Try Again");
    // The two logs change different columns, so each result proves its own log was run, and
    // neither can hide the other.
    EXPECT_EQ(value("Select FName From patients Where PatientID=1"), "Left");
    EXPECT_EQ(value("Select LName From patients Where PatientID=1"), "New");
    const QStringList logs = files("Sync-Receive").filter("LOG");
    ASSERT_EQ(logs.size(), 2);
    for (const QString& name : logs)
        EXPECT_TRUE(name.contains(QLatin1String(kStamp))) << name.toStdString();

    // Two files archived within one second both stay.
    writeLines("Sync-Send/ADD.TXT", {"a"});
    // The clock does not move between the two calls, so both would get the same name; the second
    // takes "-2" before the extension.
    f.ArchiveSyncFile(path("Sync-Send/"), "ADD", "TXT");
    writeLines("Sync-Send/ADD.TXT", {"b"});
    f.ArchiveSyncFile(path("Sync-Send/"), "ADD", "TXT");
    const QStringList adds = files("Sync-Send").filter("ADD-");
    ASSERT_EQ(adds.size(), 2);
    EXPECT_EQ(adds.filter(QRegularExpression("^ADD-20240115-\\d{6}-2\\.TXT$")).size(), 1) << adds.join(" ").toStdString();
}

TEST_F(SyncWindowTest, FailuresEndTheSessionWithTryAgain)
{
    // One failing session: script queues the peer's part, transferStatus is the end status of the
    // scripted transfers, and neverSent is a word the session must stop short of saying.
    struct Case {
        const char* name;
        std::function<void(SyncWindowTest&)> script;
        int transferStatus;
        const char* neverSent;
    };
    const Case cases[] = {
        {"no READY after three waits",
         [](SyncWindowTest& t) {
             t.writeLines("Sync-Send/LOG.TXT", {"Delete From patients Where PatientID=1"});
             t.modem->connects("5551234");
             // Our side repeats SEND when no READY comes. After the third unanswered one it gives
             // up, so GOTIT? is never reached.
             t.modem->expect("SEND", 5000).expect("SEND", 7000).expect("SEND", 7000);
         },
         0, "GOTIT?"},
        {"BUSY fails at once",
         [](SyncWindowTest& t) { t.modem->answers("5551234", "BUSY\r\n", 1000); }, 0, "SEND"},
        {"silence instead of NONEWS",
         [](SyncWindowTest& t) {
             t.modem->connects("5551234");
             t.modem->expect("NONEWS", 5000).reply("FINE");  // no LOG here
             t.peerTakes();                                  // COMPARE, then the MISSING never announced
         },
         0, "FINE"},
        {"a transfer that loses the line",
         [](SyncWindowTest& t) {
             t.modem->connects("5551234");
             t.modem->expect("NONEWS", 5000).reply("FINE");
             t.peerTakes();
             // The file does arrive, but the transfer ends with status 8. The receiver must go by
             // the status and not confirm with RECEIVED.
             t.transfer->deliveries.push_back({{"MISSING.TXT", "1\r\n"}});
             t.modem->silence(500).reply("SEND").expect("READY", 5000);
         },
         8, "RECEIVED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a LOG.TXT behind. With it in place the later cases would open with
        // SEND, where their scripts expect NONEWS.
        QFile::remove(path("Sync-Send/LOG.TXT"));
        modem.reset();  // the old one uninstalls its carrier first
        modem = std::make_unique<FakeModem>(clock());
        useTransfer(c.transferStatus);
        c.script(*this);
        frmSync& f = window();
        f.cmdDial_Click();
        expectScriptDone();
        EXPECT_EQ(f.lblEvent->text(), "Failed, Try Again");
        EXPECT_FALSE(modem->received().contains(c.neverSent)) << modem->transcript().join("\n").toStdString();
        EXPECT_FALSE(IsLoaded<frmEDT>());
        // The button must be usable again, since the status invites another try.
        EXPECT_TRUE(f.cmdDial.isEnabled());
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
        // Unloading gives the next case a freshly loaded window, with no status left over from
        // this one.
        UnloadForm<frmSync>();
    }
}

TEST_F(SyncWindowTest, ADamagedCompareFileEndsEitherRoleWithItsErrorListed)
{
    // The first range is valid; the second ends at the largest signed 64-bit number, where
    // counting one further would overflow. We hold only patient 1, so answering the good range
    // alone would ask for 2 and 3. The checks show that the file is refused as a whole.
    const QByteArray damaged = "1-3\r\n1-9223372036854775807\r\n### [end-of-file]\r\n\r\n";
    struct Case {
        const char* name;
        std::function<void(SyncWindowTest&)> script;
        // A pointer to the button handler lets one loop run both roles.
        void (frmSync::*role)();
    };
    const Case cases[] = {
        {"calling: the peer's file in the second half",
         [&damaged](SyncWindowTest& t) {
             t.modem->connects("5551234");
             t.modem->expect("NONEWS", 5000).reply("FINE");  // no LOG here
             t.peerTakes();                                  // our COMPARE
             t.peerSends("MISSING.TXT", "");
             t.peerTakes();                                  // an empty ADD.TXT
             t.peerHasNothing();                             // its LOG
             t.peerSends("COMPARE.TXT", damaged);
         },
         &frmSync::cmdDial_Click},
        {"answering: the caller's file in the first half",
         [&damaged](SyncWindowTest& t) {
             t.modem->silence(1000).reply("RING\r\n").expect("ATA\r", 2000).reply("CONNECT\r\n").carrier(true);
             t.peerHasNothing();
             t.peerSends("COMPARE.TXT", damaged);
         },
         &frmSync::cmdWait_Click},
    };
    addPatients({1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("Sync-Send/MISSING.TXT"));
        modem.reset();
        modem = std::make_unique<FakeModem>(clock());
        useTransfer(0);
        // Forgets the dialogs of the previous case, so the count of one below applies to this case
        // alone.
        dialogs->clear();
        c.script(*this);
        frmSync& f = window();
        (f.*c.role)();
        expectScriptDone();
        EXPECT_EQ(f.lblEvent->text(), "Failed, Try Again");
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->asked()[0].title, "Errors");
        EXPECT_EQ(dialogs->asked()[0].text,
                  "The following errors occurred:\r\n\r\n13 COMPARE.TXT not answered: Not a range of patient numbers: "
                  "1-9223372036854775807\r\n");
        // Nothing answered it: no MISSING.TXT, not even an announcement of one.
        EXPECT_FALSE(QFile::exists(path("Sync-Send/MISSING.TXT")));
        // Also catches an archived MISSING name, which the check for the plain name would
        // overlook.
        EXPECT_EQ(files("Sync-Send").filter("MISSING").size(), 0);
        // Our last READY accepted the damaged file. From there on we may neither offer a file nor
        // say that there is none, so only the words after it are searched.
        const QByteArray after = modem->received().mid(modem->received().lastIndexOf("READY"));
        EXPECT_FALSE(after.contains("SEND")) << modem->transcript().join("\n").toStdString();
        EXPECT_FALSE(after.contains("NONEWS")) << modem->transcript().join("\n").toStdString();
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join("\n").toStdString();
        EXPECT_FALSE(IsLoaded<frmEDT>());
        UnloadForm<frmSync>();
    }
}

TEST_F(SyncWindowTest, CloseDuringTheRingWaitAnswersNothing)
{
    frmSync& f = window();
    ClockTimer closer;
    // The timer fires after four seconds and the ring comes after eight, so the window is closed
    // in the middle of the wait.
    closer.setInterval(4000);
    QObject::connect(&closer, &ClockTimer::timeout, [&] {
        // Switched off first, so that the timer closes the window only once even though the
        // waiting loop goes on.
        closer.setEnabled(false);
        f.cmdClose_Click();
    });
    closer.setEnabled(true);
    modem->silence(8000).reply("RING\r\n");
    f.cmdWait_Click();
    // The script is deliberately not checked for completion, because its ring need never be
    // reached. The window unloads within the click, so the checks use IsLoaded() and the log
    // instead of the form.
    EXPECT_FALSE(modem->received().contains("ATA"));
    EXPECT_FALSE(IsLoaded<frmEDT>());
    EXPECT_FALSE(IsLoaded<frmSync>());
    EXPECT_FALSE(syncLog().contains("Ring Detected"));
}

TEST_F(SyncWindowTest, CloseStoresTheSetupThatSwitchesTheChangeLog)
{
    // Without a stored setup the boxes start empty, as the next check shows for the port.
    gTrackChanges.clear();
    frmSync& f = window();
    EXPECT_EQ(f.txtComPort.Text(), "");
    f.txtComPort.SetText("2");
    f.txtSettings.SetText("9600,n,8,1");
    f.txtPhone.SetText("555-0100");
    f.cmdClose_Click();
    // Port, line settings and phone joined by bars. Closing updates both the running value and the
    // stored option.
    EXPECT_EQ(gTrackChanges, "2|9600,n,8,1|555-0100");
    EXPECT_EQ(GetSetting(AppName(), "Options", "Track0"), "2|9600,n,8,1|555-0100");
    EXPECT_FALSE(IsLoaded<frmSync>());

    frmSync& again = window();
    EXPECT_EQ(again.txtComPort.Text(), "2");
    EXPECT_EQ(again.txtSettings.Text(), "9600,n,8,1");
    EXPECT_EQ(again.txtPhone.Text(), "555-0100");
    // Only the port is emptied; the other two boxes keep their text. An empty port alone must
    // store an empty setup, not "|9600,n,8,1|555-0100".
    again.txtComPort.SetText("");
    again.cmdClose_Click();
    EXPECT_EQ(gTrackChanges, "");
    EXPECT_EQ(GetSetting(AppName(), "Options", "Track0"), "");
}

TEST_F(SyncWindowTest, ClosePortCaptionAndSetup)
{
    frmSync& f = window();
    EXPECT_TRUE(QFileInfo(path("Sync-Send")).isDir());
    EXPECT_TRUE(f.txtComPort.isHidden());
    f.cmdSetup_Click();
    EXPECT_FALSE(f.txtComPort.isHidden());
    EXPECT_EQ(f.cmdSetup.text(), "<< &Setup");
    // Taken while the setup part is open; the second click must fold it away and make the window
    // narrower.
    const int wide = f.Width();
    f.cmdSetup_Click();
    EXPECT_LT(f.Width(), wide);

    f.cmdClosePort_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->asked()[0].text, "Port is closed.");
    EXPECT_EQ(dialogs->asked()[0].title, "Close Port");
    EXPECT_FALSE(IsLoaded<frmEDT>());

    // Takes the place of real process starts, so clicking the caption records a request to open
    // the log instead of launching a viewer.
    FakeProcesses processes;
    f.lblCaption_Click();
    ASSERT_EQ(processes.calls.size(), 1u);
    EXPECT_EQ(processes.calls[0].kind, "open");
    EXPECT_EQ(processes.calls[0].program, path("SYNC-LOG.HTM"));
    // A refused open must give exactly one error report; the successful click before it gave none.
    processes.openResult = false;
    f.lblCaption_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
}

TEST_F(SyncWindowTest, TheActionOpensTheWindowModally)
{
    bool shown = false;
    // The runner receives the form in place of a modal loop. Its assertion returns only from the
    // lambda, so the flag is what tells the test that the right form arrived.
    SetModalFormRunner([&](Form& form) {
        auto* sync = qobject_cast<frmSync*>(&form);
        ASSERT_NE(sync, nullptr);
        shown = true;
        sync->cmdClose.click();
    });
    RunMenuAction(27, 0);
    // The lambda refers to a local variable of this test, so it must not stay installed after the
    // test ends.
    SetModalFormRunner(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(IsLoaded<frmSync>());
}

}  // namespace
