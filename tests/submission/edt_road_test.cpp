// The claim files' upload road: which files go out under whose logon, what is
// dated, and what the office is told.
#include "submission/EdtUploadRoad.h"
#include "tests/submission/EdtRoadFixture.h"

#include <gtest/gtest.h>

namespace {

// Ends the closing message when a file failed or none went; the success texts come without it.
const char kQuestion[] = "Would you like to view the log file?";

// AB and CD share group 0123, so AB's logon also carries CD's files. S and T both have group 0000,
// which marks a provider on his own and not a common group. Only AB and S are given a logon; the
// tests use CD and T for batches that belong to somebody else.
class ClaimRoadTest : public EdtRoadTest {
protected:
    void SetUp() override
    {
        EdtRoadTest::SetUp();
        edtSetup();
        addDoctor(QStringLiteral("AB"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("00"));
        addDoctor(QStringLiteral("CD"), QStringLiteral("0123"), QStringLiteral("222222"), QStringLiteral("00"));
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("333333"), QStringLiteral("00"));
        addDoctor(QStringLiteral("T"), QStringLiteral("0000"), QStringLiteral("444444"), QStringLiteral("00"));
        logon(QStringLiteral("AB"), QStringLiteral("abuser"));
        logon(QStringLiteral("S"), QStringLiteral("suser"));
    }

    // A batch row and its file in the program folder.
    void addBatch(const QString& id, const QString& group, const QString& provider, const QString& file,
                  const QVariant& submitted = QVariant())
    {
        // Without a submit date the column stays Null, which is what makes a batch count as
        // waiting. Two calls may name the same file, which gives two batches in one file.
        exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, "
                            "SubmitDate, FileName) Values (?, ?, ?, '00', 1, 2, 10, ?, ?)"),
             {id, group, provider, submitted, file});
        writeProgramFile(file);
    }
    static QVariant submitDate(const QString& id)
    {
        return value(QStringLiteral("Select SubmitDate From batches Where BatchID = ?"), {id});
    }
    static QString dated(const QString& id)
    {
        const QVariant d = submitDate(id);
        // A waiting batch reads as a dash, so one string comparison covers both the date and its
        // absence.
        return d.isNull() ? QStringLiteral("-") : ToDate(d)->toString(Qt::ISODate);
    }
    frmPrepare& window()
    {
        frmPrepare& f = prep();
        // The window has to look for the files in the folder where addBatch writes them.
        f.sBatchFolder = path(QString());
        return f;
    }
    const AskedDialog& finished() const
    {
        EXPECT_FALSE(dialogs->asked().empty());
        return dialogs->last();
    }
    // One file of AB's and CD's batches, CD's reversed and prepared again in a
    // second file: the names of the two files, the first's bytes in whole.
    std::pair<QString, QString> fileWithAReversedBatch(frmPrepare& f, QByteArray& whole)
    {
        // Both providers belong to group 0123, so preparing for AB puts both claims into one file:
        // AB's as batch 202403150001 and CD's as 202403150002.
        for (long claim : {1, 2}) {
            addClaim(claim, claim == 1 ? QStringLiteral("AB") : QStringLiteral("CD"),
                     QStringLiteral("0000010%1").arg(claim), QStringLiteral("HCP - P"));
            addItem(claim, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        }
        EXPECT_TRUE(f.PrepareBatch(QStringLiteral("AB")));
        const QString first = f.sBatchFileName;
        // The bytes are kept from before the reversal, so a test can show later that the file on
        // disk was not rewritten.
        whole = fileBytes(first);
        f.LoadBatches();
        // The newest batch is listed first, so row 1 is CD's; the check below guards against
        // reversing AB's by mistake.
        f.gridBatches->SetRow(1);
        EXPECT_EQ(f.gridBatches->TextMatrix(1, 2), QStringLiteral("202403150002"));
        dialogs->answer(vbNo);
        f.ReverseSubmission();
        // The reversal frees claim 2, and this second run puts it into a new batch, 202403150003,
        // in a file of its own.
        EXPECT_TRUE(f.PrepareBatch(QStringLiteral("AB")));
        // Questions asked while the files were made are dropped, so the tests count only those of
        // the upload.
        dialogs->clear();
        return {first, f.sBatchFileName};
    }
};

TEST_F(ClaimRoadTest, AGroupSendsEveryUnsentFileOfTheGroupUnderTheStartersLogon)
{
    addBatch(QStringLiteral("202403100001"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.001"));
    // Two batches in one file: the file goes once.
    addBatch(QStringLiteral("202403100002"), QStringLiteral("0123"), QStringLiteral("222222"), QStringLiteral("HG0123.002"));
    addBatch(QStringLiteral("202403100003"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.002"));
    // This batch was sent on 1 March. Its file must not go out again and its date must stay.
    addBatch(QStringLiteral("202403010001"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.000"),
             QDate(2024, 3, 1));
    addBatch(QStringLiteral("202403100004"), QStringLiteral("0000"), QStringLiteral("333333"), QStringLiteral("HS3333.001"));
    // The host's side is laid down before SubmitByEDT is called, because the whole session, from
    // dialling to hanging up, is over when that call returns.
    hostLogsOn("abuser");
    hostTakes(QStringLiteral("HG0123.001"));
    hostTakes(QStringLiteral("HG0123.002"));
    hostLogsOut();

    frmPrepare& f = window();
    f.SubmitByEDT(QStringLiteral("AB"), QString());
    expectScriptDone();
    // Three waiting batches of the group make two transfers, because HG0123.002 holds two of them.
    // CD's batch goes under AB's logon.
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"HG0123.001", "HG0123.002"}));
    EXPECT_EQ(dated(QStringLiteral("202403100001")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403100002")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403100003")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403010001")), "2024-03-01");
    EXPECT_EQ(dated(QStringLiteral("202403100004")), "-");
    EXPECT_EQ(finished().text, "Both files were submitted successfully.");
    EXPECT_EQ(finished().icon(), int(vbInformation));
    EXPECT_EQ(finished().title, "Finished");
    EXPECT_FALSE(IsLoaded<frmEDT>());
    EXPECT_TRUE(f.fraEDT.isHidden());
    EXPECT_FALSE(f.fraMain.isHidden());
    // The batch list was reloaded with the new dates.
    int shownSent = 0;
    for (int row = 1; row < f.gridBatches->Rows(); ++row)
        shownSent += f.gridBatches->TextMatrix(row, 5) != QLatin1String("Not Submitted");
    // Of the five batches, three were dated just now and one already had its date; only the batch
    // of S still reads as not submitted.
    EXPECT_EQ(shownSent, 4);
    EXPECT_TRUE(edtLog().contains(QStringLiteral("*** Hangup")));
}

TEST_F(ClaimRoadTest, AWaitingFileGoesWithoutItsReversedBatch)
{
    // CD's reversed batch goes into the next file.
    frmPrepare& f = window();
    QByteArray whole;
    const auto [first, second] = fileWithAReversedBatch(f, whole);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(batchOf(2), QStringLiteral("202403150003")) << "never the reversed batch's identifier again";

    hostLogsOn("abuser");
    hostTakes(first);
    hostTakes(second);
    hostLogsOut();
    f.SubmitByEDT(QStringLiteral("AB"), QString());
    expectScriptDone();
    ASSERT_EQ(transfer.sent, (std::vector<QString>{first, second}));
    // The first batch header has no line break before it, so the search finds the header of CD's
    // batch. Adding 2 keeps the CR and LF that end AB's last record.
    EXPECT_EQ(transfer.bytes[0], whole.left(whole.indexOf("\r\nHEB") + 2)) << "AB's batch alone";
    EXPECT_EQ(transfer.bytes[1], fileBytes(second));
    // The reversed batch is left out of what is transmitted only; the file in the folder still
    // holds both batches.
    EXPECT_EQ(fileBytes(first), whole);
    EXPECT_EQ(dated(QStringLiteral("202403150001")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403150003")), "2024-03-15");
    // The notice about the left-out batch comes first and the closing message second. The notice
    // names the batch by its place in the file and by group, provider and specialty, so the office
    // can recognise it.
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->asked()[0].text, first + QStringLiteral(" was sent without batches reversed or deleted since it was "
                                                               "made:\r\nBatch 2 of 2 in the file: 0123-222222-00, 1 claim"));
    EXPECT_EQ(finished().text, "Both files were submitted successfully.");
}

// The host refusing the file: nothing of it went, and the office is not told it went without the batch.
TEST_F(ClaimRoadTest, AFailedFileWithAReversedBatchIsNotToldSent)
{
    frmPrepare& f = window();
    QByteArray whole;
    const auto [first, second] = fileWithAReversedBatch(f, whole);
    ASSERT_FALSE(HasFatalFailure());
    // The first transfer ends with status 8, a failure, and the second with 0, a success. The
    // session goes on after the failure, so both files are still expected by the host.
    transfer.statuses = {8, 0};
    hostLogsOn("abuser");
    hostTakes(first);
    hostTakes(second);
    hostLogsOut();
    dialogs->answer(vbNo);
    f.SubmitByEDT(QStringLiteral("AB"), QString());
    expectScriptDone();
    // AB's batch was in the refused file and stays waiting, while CD's new batch went with the
    // second file and is dated.
    EXPECT_EQ(dated(QStringLiteral("202403150001")), "-");
    EXPECT_EQ(dated(QStringLiteral("202403150003")), "2024-03-15");
    // A single dialog means the notice about the reversed batch was not shown: it says the file
    // was sent, which is untrue here.
    ASSERT_EQ(dialogs->asked().size(), 1u) << dialogs->messages().join(" | ").toStdString();
    EXPECT_EQ(finished().text, QStringLiteral("1 file was submitted successfully,\r\n1 file was not submitted.\r\n\r\n\r\n\r\n") +
                                   QString::fromLatin1(kQuestion));
}

TEST_F(ClaimRoadTest, ASoloProviderSendsOnlyHisOwnFiles)
{
    addBatch(QStringLiteral("202403100001"), QStringLiteral("0000"), QStringLiteral("333333"), QStringLiteral("HS3333.001"));
    addBatch(QStringLiteral("202403100002"), QStringLiteral("0000"), QStringLiteral("444444"), QStringLiteral("HS4444.001"));
    // This batch carries the provider number of S but was made under group 0123. S on his own
    // sends only what has both group 0000 and his number, so neither this file nor the one of T
    // goes.
    addBatch(QStringLiteral("202403100003"), QStringLiteral("0123"), QStringLiteral("333333"), QStringLiteral("HG0123.001"));
    hostLogsOn("suser");
    hostTakes(QStringLiteral("HS3333.001"));
    hostLogsOut();
    window().SubmitByEDT(QStringLiteral("S"), QString());
    expectScriptDone();
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"HS3333.001"}));
    EXPECT_EQ(dated(QStringLiteral("202403100001")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403100002")), "-");
    EXPECT_EQ(dated(QStringLiteral("202403100003")), "-");
    EXPECT_EQ(finished().text, "The file was submitted successfully.");
}

TEST_F(ClaimRoadTest, AFailedFileStaysWaitingAndTheOthersAreDatedAndCounted)
{
    const QString files[] = {QStringLiteral("HG0123.001"), QStringLiteral("HG0123.002"), QStringLiteral("HG0123.003")};
    for (int i = 0; i < 3; ++i)
        addBatch(QStringLiteral("20240310000") + QString::number(i + 1), QStringLiteral("0123"), QStringLiteral("111111"),
                 files[i]);
    // The failure is put in the middle to show that the file after it is still sent, and that each
    // file's batches are dated by that file's own result.
    transfer.statuses = {0, 8, 0};
    hostLogsOn("abuser");
    for (const QString& file : files)
        hostTakes(file);
    hostLogsOut();
    dialogs->answer(vbYes);
    window().SubmitByEDT(QStringLiteral("AB"), QString());
    expectScriptDone();
    EXPECT_EQ(dated(QStringLiteral("202403100001")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403100002")), "-");
    EXPECT_EQ(dated(QStringLiteral("202403100003")), "2024-03-15");
    ASSERT_EQ(dialogs->asked().size(), 1u);
    // The four line breaks are two pairs with an empty reason between them. When the session
    // itself fails, the reason stands there instead.
    EXPECT_EQ(finished().text, QStringLiteral("2 files were submitted successfully,\r\n1 file was not submitted.\r\n\r\n\r\n\r\n") +
                                   QString::fromLatin1(kQuestion));
    EXPECT_EQ(finished().icon(), int(vbExclamation));
    EXPECT_EQ(finished().buttons(), int(vbYesNo));
    // The second button is No, so pressing Enter without reading does not open the log.
    EXPECT_EQ(finished().flags & vbDefaultButton2, int(vbDefaultButton2));
    // Yes shows the session log of the program folder.
    ASSERT_EQ(processes->calls.size(), 1u);
    EXPECT_EQ(processes->calls[0].kind, "open");
    EXPECT_EQ(processes->calls[0].program, path(QStringLiteral("EDT-LOG.HTM")));
}

TEST_F(ClaimRoadTest, EverySentFileGivesTheSuccessTextOfItsCount)
{
    struct Case {
        int files;
        const char* text;
    };
    const Case cases[] = {{1, "The file was submitted successfully."},
                          {2, "Both files were submitted successfully."},
                          {5, "All 5 files were submitted successfully."}};
    // The number runs on through the cases, giving file 001, then 002 and 003, then 004 to 008.
    // Files of an earlier case are dated by then and do not go again, so each case sends just its
    // own count, eight in all.
    int next = 0;
    for (const Case& c : cases) {
        hostLogsOn("abuser");
        for (int i = 0; i < c.files; ++i) {
            const QString file = QStringLiteral("HG0123.%1").arg(++next, 3, 10, QLatin1Char('0'));
            addBatch(QStringLiteral("2024031%1").arg(next, 4, 10, QLatin1Char('0')), QStringLiteral("0123"),
                     QStringLiteral("111111"), file);
            hostTakes(file);
        }
        hostLogsOut();
        // Clearing here lets each case check that success shows one message and nothing else.
        dialogs->clear();
        window().SubmitByEDT(QStringLiteral("AB"), QString());
        expectScriptDone();
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.files;
        EXPECT_EQ(finished().text, c.text);
    }
    EXPECT_EQ(int(transfer.sent.size()), 8);
}

TEST_F(ClaimRoadTest, NoWaitingFileStillLogsOnAndOff)
{
    // The session is still run in full with nothing to send, so the log gets its logout and hangup
    // rows although no transfer took place.
    hostLogsOn("abuser");
    hostLogsOut();
    dialogs->answer(vbNo);
    window().SubmitByEDT(QStringLiteral("AB"), QString());
    expectScriptDone();
    EXPECT_TRUE(transfer.sent.empty());
    EXPECT_EQ(finished().text, QStringLiteral("No files were submitted.\r\n\r\n\r\n\r\n") + QString::fromLatin1(kQuestion));
    // The answer was No, so the log is not opened.
    EXPECT_TRUE(processes->calls.empty());
    const QString log = edtLog();
    EXPECT_TRUE(log.contains(QStringLiteral("*** Logout")));
    EXPECT_TRUE(log.contains(QStringLiteral("*** Hangup")));
}

TEST_F(ClaimRoadTest, AnIncompleteSetupDialsNothing)
{
    // One missing parameter is enough to make the setup incomplete. That is found before the modem
    // is touched, so nothing is dialled, the batch stays waiting and the log has no hangup row.
    exec(QStringLiteral("Delete From edtparams Where ParamName = '4'"));
    addBatch(QStringLiteral("202403100001"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.001"));
    dialogs->answer(vbNo);
    window().SubmitByEDT(QStringLiteral("AB"), QString());
    EXPECT_TRUE(modem->received().isEmpty());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(finished().text, QStringLiteral("No files were submitted.\r\n\r\nEDT Setup is not complete.\r\n"
                                              "(Go to More -> System Functions -> EDT Setup\r\nto complete it.)\r\n\r\n") +
                                   QString::fromLatin1(kQuestion));
    EXPECT_EQ(dated(QStringLiteral("202403100001")), "-");
    EXPECT_FALSE(edtLog().contains(QStringLiteral("*** Hangup")));
}

TEST_F(ClaimRoadTest, AFailedDialOrLogonTellsThenHangsUp)
{
    // Each case scripts how far the host lets the call get, and gives the reason that must stand
    // between the opening sentence and the question of the closing message.
    struct Case {
        const char* name;
        std::function<void(FakeModem&)> host;
        const char* reason;
    };
    const Case cases[] = {
        {"busy", [](FakeModem& m) { m.answers(QStringLiteral("5551234"), "BUSY\r\n", 500); },
         "Reason: The line is busy.\r\nPlease try again later."},
        {"rejected logon",
         [](FakeModem& m) {
             m.connects(QStringLiteral("5551234"), 1000);
             m.expect("\r").reply("\r\nPlease log on\r\n");
             m.expect("abuser\r").reply("\r\nPassword?");
             // The user ID and password are both taken before the refusal, so this case fails with
             // the line open, while the busy one never connects.
             m.expect("pw-abuser\r").reply("\r\nInvalid Login\r\n");
         },
         "Could not log on to GONet (AB).\r\nThe GONet UserID or password was rejected.\r\n\r\n"
         "Check the GONet UserID and password,\r\nor try again later."},
    };
    // One batch serves both cases, because a failed session leaves it waiting.
    addBatch(QStringLiteral("202403100001"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.001"));
    for (const Case& c : cases) {
        c.host(*modem);
        dialogs->clear();
        // Two dialogs come in order: the notice that no connection was made, answered with OK, and
        // the closing question about the log, answered with No.
        dialogs->answer(vbOK).answer(vbNo);
        window().SubmitByEDT(QStringLiteral("AB"), QString());
        expectScriptDone();
        ASSERT_EQ(dialogs->asked().size(), 2u) << c.name;
        EXPECT_EQ(dialogs->asked()[0].text, "Can not establish connection at the moment") << c.name;
        EXPECT_EQ(dialogs->asked()[0].flags, 0) << c.name;
        EXPECT_EQ(finished().text, QStringLiteral("No files were submitted.\r\n\r\n") + QString::fromLatin1(c.reason) +
                                       QStringLiteral("\r\n\r\n") + QString::fromLatin1(kQuestion))
            << c.name;
        EXPECT_EQ(dated(QStringLiteral("202403100001")), "-");
        // Without a successful logon there is nothing to log out of, so only the hangup is
        // written.
        EXPECT_FALSE(edtLog().contains(QStringLiteral("*** Logout"))) << c.name;
        EXPECT_TRUE(edtLog().contains(QStringLiteral("*** Hangup"))) << c.name;
    }
    EXPECT_TRUE(transfer.sent.empty());
}

TEST_F(ClaimRoadTest, ANamedFileIsSentWithoutDatingItsBatches)
{
    // The named file was already sent on 10 March. It goes again, but its batch keeps that date
    // and does not get the 15th, and the waiting file beside it is left alone.
    addBatch(QStringLiteral("202403100001"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.001"),
             QDate(2024, 3, 10));
    addBatch(QStringLiteral("202403100002"), QStringLiteral("0123"), QStringLiteral("111111"), QStringLiteral("HG0123.002"));
    hostLogsOn("abuser");
    hostTakes(QStringLiteral("HG0123.001"));
    hostLogsOut();
    window().SubmitByEDT(QStringLiteral("AB"), QStringLiteral("HG0123.001"));
    expectScriptDone();
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"HG0123.001"}));
    EXPECT_EQ(dated(QStringLiteral("202403100001")), "2024-03-10");
    EXPECT_EQ(dated(QStringLiteral("202403100002")), "-");
    EXPECT_EQ(finished().text, "The file was submitted successfully.");
}

TEST_F(ClaimRoadTest, AnUnknownProviderIsReportedAndTheWindowComesBack)
{
    // No doctor ZZ was added in SetUp. The failure goes to the error report with the provider and
    // file name, no closing message is shown, and the window must still return from its EDT panel
    // to the main one.
    window().SubmitByEDT(QStringLiteral("ZZ"), QStringLiteral("HG0123.001"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "EDT Submit\r\nDoctor: ZZ\r\nFileName: HG0123.001");
    errors.clear();
    EXPECT_TRUE(modem->received().isEmpty());
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(IsLoaded<frmEDT>());
    EXPECT_TRUE(prep().fraEDT.isHidden());
    EXPECT_FALSE(prep().fraMain.isHidden());
}

TEST_F(ClaimRoadTest, ARunningSessionRefusesTheStartAndTheResendAndKeepsItsLine)
{
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000101"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"));
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    // The reconciliation's download, say, holds the line.
    frmEDT& other = FormInstance<frmEDT>();
    other.SaxComm1.setPortNumber(3);
    other.SaxComm1.setSettings(QStringLiteral("57600,n,8,1"));
    other.SaxComm1.setPortOpen(true);
    const QString busy = QStringLiteral("A modem session is already running. Please wait until it has finished and "
                                        "try again.");

    frmPrepare& f = prep();
    f.txtDoctor->SetText(QStringLiteral("S"));
    // Entry 1 of the list is the dial-up method, so Start prepares the batch and then tries to
    // send it.
    f.txtMethod->SetListIndex(1);
    f.cmdStart_Click();
    ASSERT_FALSE(dialogs->asked().empty());
    EXPECT_EQ(dialogs->last().text, busy);
    // The refusal stops only the sending. The file and its batch exist by then, and the batch
    // stays undated, which is why the count further down is 1.
    EXPECT_EQ(f.sBatchFileName, "HC333333.001") << "the batch is prepared, to be sent later";
    EXPECT_TRUE(f.cmdStart.isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());

    // Re-send (EDT) of the unsent batch.
    dialogs->clear();
    f.LoadBatches();
    f.gridBatches->SetRow(1);
    f.cmdSubmitEDT_Click();
    // The list holds this one message, so re-sending is refused without asking or reporting
    // anything else.
    EXPECT_EQ(dialogs->messages(), QStringList{busy});

    EXPECT_TRUE(modem->received().isEmpty()) << "nothing dialled";
    EXPECT_TRUE(transfer.sent.empty());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where SubmitDate Is Null")), 1);
    ASSERT_TRUE(IsLoaded<frmEDT>());
    // The form must be the same object and still be loaded: closing or replacing it would cut off
    // the other session's line.
    EXPECT_EQ(&FormInstance<frmEDT>(), &other);
    EXPECT_TRUE(other.SaxComm1.portOpen()) << "the other session keeps its line";
    EXPECT_TRUE(f.fraEDT.isHidden());
    EXPECT_FALSE(f.fraMain.isHidden());
    // The refusal comes before a log is started, so no log file appears for the upload.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("EDT-LOG.HTM"))));
}

TEST_F(ClaimRoadTest, StartWithTheDialUpMethodSendsThePreparedFile)
{
    addClaim(1, QStringLiteral("S"), QStringLiteral("00000101"), QStringLiteral("HCP - P"), QStringLiteral("1234567890"));
    addItem(1, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
    frmPrepare& f = prep();
    f.txtDoctor->SetText(QStringLiteral("S"));
    f.txtMethod->SetListIndex(1);
    // The host expects the name HC333333.001 before Start is clicked: the file is only made during
    // the click, and its name is built from the provider number of S with 001 as the first file.
    hostLogsOn("suser");
    hostTakes(QStringLiteral("HC333333.001"));
    hostLogsOut();
    f.cmdStart_Click();
    expectScriptDone();
    EXPECT_EQ(f.sBatchFileName, "HC333333.001");
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"HC333333.001"}));
    // The batch was made and sent within the same click, so none is left waiting.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where SubmitDate Is Null")), 0);
    EXPECT_EQ(finished().text, "The file was submitted successfully.");
    EXPECT_TRUE(f.cmdStart.isEnabled());
    EXPECT_TRUE(f.cmdClose.isEnabled());
}

}  // namespace

namespace {

TEST_F(ClaimRoadTest, ADoctorSetSplitIntoTwoBatchesGoesAsOneFileAndBothAreDated)
{
    // 10,000 claims are too many for one batch, so a single preparation makes two batches, both
    // pointing to the same file.
    addPendingClaims(QStringLiteral("S"), 1, 10000, 1);
    frmPrepare& f = window();
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From batches Where FileName = 'HC333333.001'")), 2);
    hostLogsOn("suser");
    hostTakes(QStringLiteral("HC333333.001"));
    hostLogsOut();
    // Re-send (EDT) from the older batch's row, never sent.
    f.LoadBatches();
    // With the newest batch on top, row 2 is 202403150001. Choosing one row must still date both
    // batches, because the file carries them together; otherwise the other would stay waiting and
    // its claims would be sent twice.
    f.gridBatches->SetRow(2);
    f.cmdSubmitEDT_Click();
    expectScriptDone();
    EXPECT_EQ(transfer.sent, (std::vector<QString>{"HC333333.001"}));
    EXPECT_EQ(dated(QStringLiteral("202403150001")), "2024-03-15");
    EXPECT_EQ(dated(QStringLiteral("202403150002")), "2024-03-15");
    EXPECT_EQ(finished().text, "The file was submitted successfully.");
}

}  // namespace
