// Logging on to the network and to the host, and logging out.
#include "tests/submission/EdtSessionFixture.h"

namespace {

// Each test starts with the session set up and the line already open, so a script holds only what
// is said after the connection. SetUp keeps that order: the base fixture, then the session, then
// the line.
class EdtLogonTest : public EdtSessionTest {
protected:
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        startSession();
        openLine();
    }
    void networkUser(const QString& user, const QString& password)
    {
        edt->SetParam(5, user);
        edt->SetParam(6, password);
    }
    // The network's prompts up to the answer to the password.
    void networkPrompts(const QByteArray& answer)
    {
        modem->expect("..\r").reply("DATAPAC: 1234 5678\r\n");
        modem->expect("nui office7\r").reply("password\r\n");
        modem->expect("s3cr3tNU\r");
        if (!answer.isEmpty())
            modem->reply(answer);
    }
};

TEST_F(EdtLogonTest, NoNetworkUserSendsNothingAndSucceeds)
{
    // The text of a successful dial is put in first, so the test can tell an untouched message
    // from one that was cleared or rewritten.
    edt->sEDTError = QStringLiteral("Dial was successful.");
    EXPECT_TRUE(edt->LogonDataPac());
    EXPECT_EQ(edt->sEDTError, "Dial was successful.");
    EXPECT_TRUE(modem->received().isEmpty());
}

TEST_F(EdtLogonTest, TheNetworksAnswersDecideTheLogon)
{
    struct Case {
        const char* answer;
        bool result;
        const char* error;
    };
    const Case cases[] = {
        {"network active\r\n", true, "Successfully logged on to DataPac."},
        {"password error\r\n", false, "DataPac (NUI) UserID or password was rejected."},
        {"\r\nNO CARRIER\r\n", false, "You were disconnected from DataPac."},
    };
    networkUser(QStringLiteral("office7"), QStringLiteral("s3cr3tNU"));
    for (const Case& c : cases) {
        networkPrompts(c.answer);
        EXPECT_EQ(edt->LogonDataPac(), c.result) << c.answer;
        EXPECT_EQ(edt->sEDTError, c.error);
        expectScriptDone();
    }
    // Lines end in CR alone, and the password never reaches the log.
    EXPECT_FALSE(modem->received().contains('\n'));
    const QString text = finishedLog();
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr3tNU")));
    // The masked password keeps its length: the eight characters of s3cr3tNU show as eight
    // asterisks, and #13 is the CR sent after them.
    EXPECT_TRUE(text.contains(QStringLiteral("<TD BGCOLOR=\"#A0A0E0\">********#13</TD>")));
}

TEST_F(EdtLogonTest, ThreeSilentNetworkAnswersAreATimeOut)
{
    networkUser(QStringLiteral("office7"), QStringLiteral("s3cr3tNU"));
    modem->expect("..\r").reply("DATAPAC\r\n");
    // The dots are sent once, but the user ID and password go out in each of three rounds. The
    // password prompt comes every time, so only the silence after the password times out, once a
    // round, which gives the three log entries counted below.
    for (int i = 0; i < 3; ++i)
        modem->expect("nui office7\r").reply("password\r\n").expect("s3cr3tNU\r");
    EXPECT_FALSE(edt->LogonDataPac());
    EXPECT_EQ(edt->sEDTError, "DataPac timeout error.");
    expectScriptDone();
    EXPECT_EQ(int(finishedLog().count(QStringLiteral("WaitFor Timed Out!"))), 3);
}

TEST_F(EdtLogonTest, LogoutSendsLoAndWritesItsRow)
{
    modem->expect("LO\r");
    edt->Logout();
    clock().advance(100);
    expectScriptDone();
    EXPECT_TRUE(finishedLog().contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150 >*** Logout</TD><TD></TD></TR>")));
}

}  // namespace
