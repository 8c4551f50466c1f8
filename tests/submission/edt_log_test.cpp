// The stored parameters, the session log's exact lines and the passwords kept out of it.
#include "platform/sibling/SiblingPassword.h"
#include "submission/EdtSecrets.h"
#include "tests/submission/EdtSessionFixture.h"

namespace {

// Checks how LoadDefaults turns the numbered rows of edtparams into parameters and judges the
// setup, and what the session then writes to its HTML log. The log is compared as text, partly to
// the last byte, because its layout is fixed. Passwords get special care: they reach the session
// as rows, as parameters or through AddSecret, and must show up masked whether they are sent or
// echoed by the host. The last tests cover a broken line and the check for a session already
// loaded.
class EdtLogTest : public EdtSessionTest {
protected:
    void addGeneralRows(const QStringList& values)
    {
        // Rows are named from 1, so values[0] becomes row "1". A list of seven leaves row 8
        // missing, which is not the same as an empty row 8.
        for (int i = 0; i < values.size(); ++i)
            addParam(QString::number(i + 1), values[i]);
    }
};

TEST_F(EdtLogTest, WithoutRowsTheParametersAreEmptyAndTheSetupIsIncomplete)
{
    // An incomplete setup gives false, but the log is opened and the parameters are written to it
    // all the same.
    EXPECT_FALSE(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission")));
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(edt->Param(i), QString()) << i;
    // 45 stands in when there is no row 8.
    EXPECT_EQ(edt->Param(8), "45");
    EXPECT_EQ(finishedLog(),
              QStringLiteral("<HTML><HEAD><TITLE>Corvantile Log File - Submission</TITLE>\r\n"
                             "<STYLE TYPE=\"text/css\">\r\n"
                             "<!--\r\n"
                             "body,table {font-family: Tahoma; font-size: 12px; }\r\n"
                             "-->\r\n"
                             "</STYLE>\r\n"
                             "</HEAD>\r\n"
                             "<BODY><FONT SIZE=4>Corvantile Log File - Submission</FONT><BR>\r\n"
                             "Start: 2024-01-15 09:00:00<BR><HR>\r\n"
                             "<TABLE BORDER=2 WIDTH=300 BGCOLOR=#C0C0C0>\r\n"
                             "<TR><TD>Param.1</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.2</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.3</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.4</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.5</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.6</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.7</TD><TD></TD></TR>\r\n"
                             "<TR><TD>Param.8</TD><TD>45</TD></TR>\r\n"
                             "</TABLE><BR>\r\n"
                             "<TABLE BORDER=2 WIDTH=100% BGCOLOR=#C0C0C0>\r\n"
                             "</TABLE><BR><HR>Finish: 2024-01-15 09:00:00<BR>\r\n"
                             "</BODY></HTML>\r\n"));
}

// Rows 1, 2, 4 and 7 must have a value. Row 6, the DataPac password, counts only when row 5 names
// a user: with NUI1 an unreadable password makes the setup incomplete, with an empty row 5 it does
// not matter.
TEST_F(EdtLogTest, TheSetupIsCompleteWithPortPhoneMailboxAndLineSettings)
{
    struct Case {
        QStringList rows;
        bool complete;
    };
    // Sealed with a key this workstation does not hold.
    const QString sealed = QStringLiteral("{cv1}c2VhbGVkIGVsc2V3aGVyZQ==");
    const Case cases[] = {
        {{"3", "5551234", "", "mohclaim", "", "", "57600,n,8,1", ""}, true},
        {{"3", "5551234", "", "mohclaim", "", "", "57600,n,8,1"}, true},
        {{"", "5551234", "", "mohclaim", "", "", "57600,n,8,1", "45"}, false},
        {{"3", "", "", "mohclaim", "", "", "57600,n,8,1", "45"}, false},
        {{"3", "5551234", "", "", "", "", "57600,n,8,1", "45"}, false},
        {{"3", "5551234", "", "mohclaim", "", "", "", "45"}, false},
        // A password sealed on another workstation cannot be sent to DataPac.
        {{"3", "5551234", "", "mohclaim", "NUI1", sealed, "57600,n,8,1", "45"}, false},
        {{"3", "5551234", "", "mohclaim", "", sealed, "57600,n,8,1", "45"}, true},
        {{"3", "5551234", "", "mohclaim", "NUI1", "plain-pw", "57600,n,8,1", "45"}, true},
    };
    for (const Case& c : cases) {
        // The same session loads each case, so the rows of the case before are cleared first.
        gMainDb->Execute(QStringLiteral("DELETE FROM edtparams"), dao::dbFailOnError);
        addGeneralRows(c.rows);
        // Rows of providers and modes are not general rows.
        addParam(QStringLiteral("AB1"), QStringLiteral("user"));
        addParam(QStringLiteral("MODEAB"), QStringLiteral("0"));
        EXPECT_EQ(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission")), c.complete) << c.rows.join(QLatin1Char('|')).toStdString();
        // The first case has an empty row 8, which stays empty; the second has no such row and
        // gets 45.
        EXPECT_EQ(edt->Param(8), c.rows.size() < 8 ? QStringLiteral("45") : c.rows[7]);
    }
    // The last case stored its password unsealed, and it is taken over as it stands.
    EXPECT_EQ(edt->Param(6), "plain-pw");
}

TEST_F(EdtLogTest, ANuiPasswordSealedHereIsSentAndOneSealedElsewhereIsMissing)
{
    FileSecretStore here(path(QStringLiteral("here-secrets")));
    FileSecretStore there(path(QStringLiteral("there-secrets")));
    // Seal uses the store set at that moment. The stores are switched so that one value is sealed
    // with each, and "here" stays set while LoadDefaults opens them.
    SetSecretStore(&there);
    const QString sealedThere = EdtSecrets::Seal(QStringLiteral("from-there"));
    SetSecretStore(&here);
    const QString sealedHere = EdtSecrets::Seal(QStringLiteral("from-here"));
    struct Case {
        QString nuiUser, stored;
        bool complete;
        const char* password;
    };
    const Case cases[] = {
        {QStringLiteral("NUI1"), sealedHere, true, "from-here"},
        {QStringLiteral("NUI1"), sealedThere, false, ""},
        {QString(), sealedThere, true, ""},  // no DataPac: the password is never sent
    };
    for (const Case& c : cases) {
        gMainDb->Execute(QStringLiteral("DELETE FROM edtparams"), dao::dbFailOnError);
        // A password that cannot be opened becomes an empty parameter in both cases; the user in
        // row 5 decides whether that is an error.
        addGeneralRows({"3", "5551234", "", "mohclaim", c.nuiUser, c.stored, "57600,n,8,1", "45"});
        EXPECT_EQ(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission")), c.complete) << c.password;
        EXPECT_EQ(edt->Param(6), QString::fromLatin1(c.password));
    }
    // Both stores are local to this test, so the global pointer is cleared before they go.
    SetSecretStore(nullptr);
    EXPECT_FALSE(finishedLog().contains(QStringLiteral("from-here")));
}

TEST_F(EdtLogTest, ANullValueIsEmptyAndTheNuiPasswordIsMasked)
{
    addGeneralRows({"3", "5551234", "", "mohclaim", "NUI1", "Zq<9&pw", "57600,n,8,1"});
    // The row exists but holds null. That gives an empty parameter, not the 45 used for a missing
    // row.
    addParam(QStringLiteral("8"), QVariant());
    EXPECT_TRUE(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Reconciliation")));
    EXPECT_EQ(edt->Param(8), QString());
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD>Param.5</TD><TD>NUI1</TD></TR>\r\n"
                                             "<TR><TD>Param.6</TD><TD>********</TD></TR>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<TITLE>Corvantile Log File - Reconciliation</TITLE>")));
    // The log escapes HTML, so a leaked password could appear as typed or with &lt; in it; both
    // spellings are looked for.
    EXPECT_FALSE(text.contains(QStringLiteral("Zq<9")));
    EXPECT_FALSE(text.contains(QStringLiteral("Zq&lt;9")));
}

TEST_F(EdtLogTest, EventRowsHaveTheirCellsAndColours)
{
    edt->CreateLog(QStringLiteral("SYNC-LOG.HTM"), QStringLiteral("Sync"));
    edt->Log(QStringLiteral("<TABLE>"));
    // An empty colour leaves out the BGCOLOR attribute of both cells. A colour is passed without
    // its number sign, which the row adds.
    edt->PrintHTML(QStringLiteral("a"), QStringLiteral("b"), QString());
    edt->PrintHTML(QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("60E060"));
    // The file is read while the session is still loaded, so the rows have to be on disk as soon
    // as they are logged.
    const QString text = QString::fromLatin1(readFile(path(QStringLiteral("SYNC-LOG.HTM"))));
    EXPECT_TRUE(text.contains(QStringLiteral("<HR>\r\n<TABLE>\r\n"
                                             "<TR><TD VALIGN=TOP WIDTH=150 >a</TD><TD>b</TD></TR>\r\n"
                                             "<TR><TD VALIGN=TOP WIDTH=150  BGCOLOR=\"#60E060\">c</TD><TD BGCOLOR=\"#60E060\">d</TD>"
                                             "</TR>\r\n")))
        << text.toStdString();
    // Unloading the form is what writes the closing lines.
    UnloadForm<frmEDT>();
    EXPECT_TRUE(QString::fromLatin1(readFile(path(QStringLiteral("SYNC-LOG.HTM")))).endsWith(QStringLiteral("</BODY></HTML>\r\n")));
}

TEST_F(EdtLogTest, ALogThatCannotBeCreatedIsReportedAndLoadDefaultsFails)
{
    ErrorRecorder errors;
    QDir().mkpath(path(QStringLiteral("EDT-LOG.HTM")));  // a folder in the way
    try {
        edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission"));
        // Reached only if no error was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "LoadDefaults went on without a log";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 52);
    }
    // The failure passes through LoadDefaults but is reported once, by CreateLog, with its two
    // arguments in the details.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().details, "CreateLog\r\nEDT-LOG.HTM\r\nSubmission");
}

TEST_F(EdtLogTest, NoPasswordReachesTheLogEvenWhenTheHostEchoesIt)
{
    // The < and & make the escaped form differ from the typed one, so masking has to cope with
    // both.
    const QString nui = QStringLiteral("Nui<&Pw66");
    const QString current = QStringLiteral("GoNetPw1010");
    const QString waiting = QStringLiteral("NewPw1111x");
    const QString typed = QStringLiteral("Typed7777z");
    addGeneralRows({"3", "5551234", "", "mohclaim", "NUI1", nui, "57600,n,8,1", "45"});
    ASSERT_TRUE(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission")));
    // No logon runs here, so the current and the waiting password are put directly into the
    // parameters that hold them.
    edt->SetParam(10, current);
    edt->SetParam(11, waiting);
    edt->AddSecret(typed);
    openLine();
    const QByteArray echo = (nui + QStringLiteral("\r\n") + current + QLatin1Char(' ') + waiting + QLatin1Char(' ') + typed +
                             QStringLiteral(" active"))
                                .toLatin1();
    modem->expect((nui + QStringLiteral("\r")).toLatin1()).reply(echo);
    edt->Send(nui + QStringLiteral("\r"), true);
    long timeOut = 5;
    // The result is the position of the text found in the list, so 0 stands for "active".
    EXPECT_EQ(edt->WaitFor(QStringLiteral("active;error;NO CARRIER"), timeOut), 0);
    // Also when a caller forgets to say the text holds one.
    modem->expect(("x " + typed + "\r").toLatin1());
    edt->Send(QStringLiteral("x ") + typed + QStringLiteral("\r"));
    clock().advance(20);
    // What goes over the line is the password itself.
    EXPECT_TRUE(modem->received().contains(nui.toLatin1() + "\r"));
    const QString text = finishedLog();
    // Control characters are logged as a number sign and their code: #13 is the carriage return
    // sent after the password.
    EXPECT_TRUE(text.contains(QStringLiteral("<TD BGCOLOR=\"#A0A0E0\">********#13</TD>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<TD BGCOLOR=\"#A0A0E0\">x ********#13</TD>"))) << text.toStdString();
    // Each echoed password is masked by itself, while the line break, the spaces and the bold
    // match around them remain.
    EXPECT_TRUE(text.contains(QStringLiteral("<TD>********#13#10******** ******** ******** <B>active</B> </TD>")))
        << text.toStdString();
    for (const QString& secret : {QStringLiteral("Nui<&Pw66"), QStringLiteral("Nui&lt;&amp;Pw66"), current, waiting, typed})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    // The tail of the password is searched for on its own, so that masking just a part of it would
    // also be caught.
    EXPECT_FALSE(text.contains(QStringLiteral("Pw66")));
    expectScriptDone();
}

TEST_F(EdtLogTest, AReadFailureIsReportedOnceAndEndsTheWaits)
{
    ErrorRecorder errors;
    startSession();
    openLine();
    // Closing the far end makes reading fail, which is different from a host that is merely
    // silent.
    modem->closeMaster();
    const qint64 start = clock().tickMs();
    for (int i = 0; i < 3; ++i) {
        long timeOut = 10;
        EXPECT_EQ(edt->WaitFor(QStringLiteral("OK"), timeOut), -1);
    }
    // The limit covers all three waits together: after the failure they must return at once
    // instead of running out their time.
    EXPECT_LT(clock().tickMs() - start, 1000);
    // Three waits, but one report, and below one line in the log: the later waits must not repeat
    // the error.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.last().number, 57);
    EXPECT_EQ(errors.last().details, "Receive\r\n");
    EXPECT_EQ(finishedLog().count(QStringLiteral("*** ERROR (0)")), 1);
}

TEST_F(EdtLogTest, ALoadedSessionFormMeansTheLineIsBusy)
{
    // The fixture has already loaded the session form, so the check finds the line busy and shows
    // a message, whose answer must be queued first.
    dialogs->answer(vbOK);
    EXPECT_TRUE(ModemSessionBusy());
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("A modem session is already running. Please wait until "
                                                              "it has finished and try again.")});
    UnloadForm<frmEDT>();
    EXPECT_FALSE(ModemSessionBusy());
    // Still one message: the second check, with the form unloaded, asked nothing.
    EXPECT_EQ(dialogs->asked().size(), 1u);
}

}  // namespace
