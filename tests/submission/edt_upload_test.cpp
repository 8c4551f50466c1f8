// Sending files to the host's mailboxes.
#include "tests/submission/EdtSessionFixture.h"
#include "tests/submission/ScriptedTransfer.h"

#include <QFile>

namespace {

class EdtUploadTest : public EdtSessionTest {
protected:
    // The order matters: the base fixture first, then the session and the open line that an upload
    // needs. The small claim file is the one the cases send.
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        startSession();
        openLine();
        folder = path(QStringLiteral("out/"));
        QDir().mkpath(folder);
        writeFile(QStringLiteral("out/HGAU73.001"), QByteArray("HEBV03 claim\r\nHEH\r\n"));
    }
    // The session takes ownership of the transfer, so the list of sent files is shared and can
    // still be read afterwards.
    std::shared_ptr<std::vector<QByteArray>> useTransfer(int endStatus)
    {
        auto t = std::make_unique<ScriptedTransfer>(endStatus);
        auto sent = t->sent;
        edt->SetFileTransfer(std::move(t));
        return sent;
    }
    // Scripts a host that accepts the file. The first entry chooses the way in, a mailbox name or
    // a menu number; the file name follows with a T in front and a carriage return.
    void hostTakes(const QByteArray& way)
    {
        modem->expect(way).reply("Enter file name or press F3 to cancel.\r\n");
        modem->expect("THGAU73.001\r").reply("PLEASE BEGIN YOUR UPLOAD\r\n");
        modem->silence(200).reply("TRANSFER SUCCESSFUL\r\nReturning to Menu\r\n");
    }
    QString folder;
};

TEST_F(EdtUploadTest, TheStatusDecidesTheUploadAndTheLogShowsItsWord)
{
    struct Case {
        int status;
        bool result;
        const char* error;
        const char* finished;
    };
    // The host reports success each time, so the result must come from the transfer's status
    // alone. Status 7 is logged as SUCCESSFUL and still counts as failed, and status 3 has no word
    // at all.
    const Case cases[] = {
        {0, true, "File uploaded successfully!", "Status 0 <B>SUCCESSFUL</B>"},
        {7, false, "Upload was not successful.", "Status 7 <B>SUCCESSFUL</B>"},
        {3, false, "Upload was not successful.", "Status 3 </TD>"},
        {-1, false, "Upload was not successful.", "Status -1 <B>ABORTED</B>"},
        {8, false, "Upload was not successful.", "Status 8 <B>LOST CONNECTION</B>"},
        {9, false, "Upload was not successful.", "Status 9 <B>TIMEOUT ERROR</B>"},
    };
    for (const Case& c : cases) {
        const auto sent = useTransfer(c.status);
        hostTakes("mohclaim\r");
        EXPECT_EQ(edt->UploadFile(folder, QStringLiteral("HGAU73.001")), c.result) << c.status;
        EXPECT_EQ(edt->sEDTError, c.error);
        ASSERT_EQ(sent->size(), 1u);
        EXPECT_EQ(sent->front(), QByteArray("HEBV03 claim\r\nHEH\r\n"));
        expectScriptDone();
        EXPECT_TRUE(log().contains(QString::fromLatin1(c.finished))) << c.status;
    }
    const QString text = finishedLog();
    EXPECT_EQ(int(text.count(QStringLiteral("*** Upload Started"))), 6);
    EXPECT_EQ(int(text.count(QStringLiteral("<TD BGCOLOR=\"#FFE040\">Status "))), 6);
    // Lines to the host end in a carriage return alone; a line feed must not be sent.
    EXPECT_FALSE(modem->received().contains('\n'));
}

TEST_F(EdtUploadTest, TheValidationFileGoesThroughTheValidationMenu)
{
    const auto sent = useTransfer(0);
    // The validation menu is opened with "3", and "2" then takes the place of the mailbox name.
    // From there on the dialogue is the same.
    modem->expect("3\r").reply("Please select a function\r\n");
    hostTakes("2\r");
    EXPECT_TRUE(edt->UploadFile_OBEC(folder, QStringLiteral("HGAU73.001")));
    EXPECT_EQ(edt->sEDTError, "File uploaded successfully!");
    EXPECT_EQ(sent->size(), 1u);
    expectScriptDone();
}

TEST_F(EdtUploadTest, AMissingFileIsSkippedWithoutSendingAnything)
{
    const auto sent = useTransfer(0);
    EXPECT_FALSE(edt->UploadFile(folder, QStringLiteral("HGAU73.002")));
    EXPECT_EQ(edt->sEDTError, "The file to be submitted (HGAU73.002) does not exist.");
    // The file is looked for before the first entry is sent, so the host stays at its menu. The
    // log names the skipped file with its folder.
    EXPECT_TRUE(modem->received().isEmpty());
    EXPECT_TRUE(sent->empty());
    EXPECT_TRUE(finishedLog().contains(QStringLiteral(">*** Skipped File</TD><TD>") + folder + QStringLiteral("HGAU73.002<")));
}

TEST_F(EdtUploadTest, AHostThatOffersNoPromptIsATimeOut)
{
    const auto sent = useTransfer(0);
    // No mailbox prompt.
    modem->expect("mohclaim\r");
    EXPECT_FALSE(edt->UploadFile(folder, QStringLiteral("HGAU73.001")));
    EXPECT_EQ(edt->sEDTError, "Time out error occurred.");
    expectScriptDone();
    // No invitation to begin.
    modem->expect("mohclaim\r").reply("or press F3 to cancel.\r\n").expect("THGAU73.001\r");
    EXPECT_FALSE(edt->UploadFile(folder, QStringLiteral("HGAU73.001")));
    EXPECT_EQ(edt->sEDTError, "Time out error occurred.");
    expectScriptDone();
    EXPECT_TRUE(sent->empty());
}

}  // namespace
