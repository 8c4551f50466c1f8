// Dialling: the modem's answers, the time-outs, the redials and hanging up.
#include "tests/submission/EdtSessionFixture.h"

namespace {

// The modem is scripted: a test first lays down what it should receive and answer and after how
// long, then calls Dial, and expectScriptDone checks that the script was used up. Outcomes are
// read from three places: the form's error fields, the HTML log and the bytes the modem received.
class EdtDialTest : public EdtSessionTest {
protected:
    QString number = QStringLiteral("5551234");
    // Counts occurrences of the text, which equals the number of log rows as long as the needle
    // stands once in its row.
    int rows(const QString& text, const QString& needle) const { return int(text.count(needle)); }
};

TEST_F(EdtDialTest, AConnectionIsASuccess)
{
    startSession();
    // The scripted 2000 ms are the only time that passes: the log gives 2 seconds for the dial and
    // 09:00:02 as the finish.
    modem->connects(number, 2000);
    EXPECT_TRUE(edt->Dial());
    EXPECT_TRUE(edt->Connected());
    EXPECT_EQ(edt->iEDTError, 0);
    EXPECT_EQ(edt->sEDTError, "Dial was successful.");
    // HangUp drops the connection and also closes the port.
    EXPECT_TRUE(edt->HangUp());
    EXPECT_FALSE(edt->Connected());
    EXPECT_FALSE(edt->SaxComm1.portOpen());
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150 >*** Dial Start</TD><TD>Dialing 5551234</TD></TR>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150 >*** Dial Success</TD><TD>(2 seconds)</TD></TR>\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150 >*** Hangup</TD><TD></TD></TR>\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</TABLE><BR><HR>Finish: 2024-01-15 09:00:02<BR>\r\n</BODY></HTML>\r\n")))
        << text.toStdString();
    expectScriptDone();
}

TEST_F(EdtDialTest, TheModemsAnswersAreFailures)
{
    struct Case {
        const char* answer;
        qint64 afterMs;
        const char* error;
        const char* row;
    };
    // The same NO DIALTONE gets two texts, depending on how soon it comes: after 1 second the
    // phone line is named first, after 3 seconds the waiting messages. NO CARRIER comes at 5
    // seconds here, late enough to count as a final answer. The log gives whole seconds, so 1500
    // ms reads as 1.
    const Case cases[] = {
        {"BUSY\r\n", 1500, "The line is busy.\r\nPlease try again later.", "The line is busy. (1 second(s))"},
        {"NO CARRIER\r\n", 5000, "There is no carrier.", "There is no carrier. (5 second(s))"},
        {"NO DIALTONE\r\n", 1000,
         "*** There is no dial tone. ***\r\n\r\nPlease make sure that a phone line is\r\nproperly connected to the modem,\r\n"
         "and you don't have messages waiting\r\non the phone line.",
         "There is no dial tone. (1 second(s))"},
        {"NO DIALTONE\r\n", 3000,
         "*** There is no dial tone. ***\r\n\r\nPlease make sure that you don't have\r\nmessages waiting on the phone line,\r\n"
         "and the phone line is properly\r\nconnected to your modem.",
         "There is no dial tone. (3 second(s))"},
    };
    startSession();
    for (const Case& c : cases) {
        modem->answers(number, c.answer, c.afterMs);
        EXPECT_FALSE(edt->Dial()) << c.answer;
        EXPECT_FALSE(edt->Connected());
        EXPECT_EQ(edt->sEDTError, QString::fromLatin1(c.error)) << c.answer;
        EXPECT_TRUE(log().contains(QStringLiteral("<TD VALIGN=TOP WIDTH=150 >*** Dial Fail</TD><TD>") + QString::fromLatin1(c.row) +
                                   QStringLiteral("</TD>")))
            << c.answer << "\n" << log().toStdString();
        // All four cases share one session, so the line is put down before the next dial. The log
        // keeps growing, which is why the count after the loop is 4.
        edt->HangUp();
        expectScriptDone();
    }
    // One attempt each: a late "NO CARRIER" is not redialled.
    EXPECT_EQ(rows(log(), QStringLiteral("*** Dial Start")), 4);
}

TEST_F(EdtDialTest, ANumberRefusedAtOnceIsTriedFiveTimesInAll)
{
    startSession();
    // Half a second is soon enough for Dial to try again by itself, so one call uses up all five
    // answers: the first try and four more. Each is logged as 0 seconds, because 500 ms is less
    // than a whole one.
    for (int i = 0; i < 5; ++i)
        modem->answers(number, "NO CARRIER\r\n", 500);
    EXPECT_FALSE(edt->Dial());
    EXPECT_EQ(edt->sEDTError, "There is no carrier.");
    EXPECT_EQ(rows(log(), QStringLiteral("*** Dial Start")), 5);
    EXPECT_EQ(rows(log(), QStringLiteral("There is no carrier. (0 second(s))")), 5);
    EXPECT_EQ(modem->received().count("ATDT5551234\r"), 5);
    expectScriptDone();
}

TEST_F(EdtDialTest, ANumberRefusedOnceConnectsAtTheSecondTry)
{
    startSession();
    // Both answers serve a single call of Dial. The first failure leaves no trace in sEDTError,
    // which holds the result of the last try.
    modem->answers(number, "NO CARRIER\r\n", 500).connects(number, 1000);
    EXPECT_TRUE(edt->Dial());
    EXPECT_EQ(edt->sEDTError, "Dial was successful.");
    EXPECT_EQ(rows(log(), QStringLiteral("*** Dial Start")), 2);
    EXPECT_EQ(rows(log(), QStringLiteral("*** Dial Success")), 1);
    expectScriptDone();
}

TEST_F(EdtDialTest, TheWaitForAConnectionComesFromParameterEight)
{
    struct Case {
        const char* seconds;
        long t;
    };
    // An empty parameter gives 45 seconds, and 10 is raised to 30. 200 stands as it is, so it is
    // not cut to a limit at or below the default. 44.5 gives 44, which fits both dropping the
    // fraction and rounding a half to the even number.
    const Case cases[] = {{"", 45}, {"10", 30}, {"200", 200}, {"44.5", 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        edt->SetParam(1, QStringLiteral("3 - COM 3"));
        edt->SetParam(2, number);
        edt->SetParam(7, QStringLiteral("57600,n,8,1"));
        edt->SetParam(8, QString::fromLatin1(c.seconds));
        // The modem takes the dial command and never answers, so the time-out is the only way out.
        modem->expect("ATDT5551234\r");
        const qint64 start = clock().tickMs();
        EXPECT_FALSE(edt->Dial());
        const qint64 took = clock().tickMs() - start;
        EXPECT_GE(took, c.t * 1000);
        // The wait may run over by less than 200 ms: for 45 seconds, anything from 45000 up to
        // 45199 passes.
        EXPECT_LT(took, c.t * 1000 + 200);
        const QString t = QString::number(c.t);
        EXPECT_EQ(edt->sEDTError, QStringLiteral("Time out error.\r\n(Could not establish connection within ") + t +
                                      QStringLiteral(" seconds.)\r\n\r\nPlease make sure that you have a phone line connected "
                                                     "to your modem,\r\ncheck the modem port and phone number settings,\r\nand "
                                                     "try again later."));
        edt->HangUp();
        expectScriptDone();
    }
}

TEST_F(EdtDialTest, TheLabelAfterTheNumberIsNotDialled)
{
    // The modem is to be sent the number without the leading blanks and the label in brackets, but
    // with its inner blanks. The log shows the parameter as it was entered.
    startSession(QStringLiteral("  416 555 1234 [DataPac Toronto]"));
    modem->connects(QStringLiteral("416 555 1234"), 1000);
    EXPECT_TRUE(edt->Dial());
    EXPECT_TRUE(finishedLog().contains(QStringLiteral("<TD>Dialing   416 555 1234 [DataPac Toronto]</TD>")));
    expectScriptDone();
}

TEST_F(EdtDialTest, UnexpectedFailuresEndTheDialWithTheirNumber)
{
    struct Case {
        const char* port;
        const char* settings;
        long error;
    };
    // The last three cases fail with 380 for a value that cannot be used: a speed that is no
    // number, an unknown parity and a missing port. The first has good settings, so its 68 comes
    // from the device alone.
    const Case cases[] = {
        {"4", "57600,n,8,1", 68},  // no device behind COM4
        {"3", "fast", 380},
        {"3", "57600,x,8,1", 380},
        {"", "57600,n,8,1", 380},  // no port number
    };
    // Maps COM4 to a path that does not exist, so opening it fails whatever ports the machine has.
    SaveSetting(AppName(), QStringLiteral("Ports"), QStringLiteral("COM4"), home() + QStringLiteral("no-such-tty"));
    startSession();
    for (const Case& c : cases) {
        edt->SetParam(1, QString::fromLatin1(c.port));
        edt->SetParam(7, QString::fromLatin1(c.settings));
        EXPECT_FALSE(edt->Dial()) << c.port << c.settings;
        EXPECT_EQ(edt->iEDTError, c.error) << c.port << c.settings;
        EXPECT_FALSE(edt->Connected());
        EXPECT_TRUE(log().contains(QStringLiteral("<TD VALIGN=TOP WIDTH=150 >*** Dialing Failed</TD><TD>") +
                                   QString::number(c.error) + QLatin1Char(' ')));
    }
    // Each of these failures comes before anything is sent, so no number was dialled.
    EXPECT_TRUE(modem->received().isEmpty());
}

TEST_F(EdtDialTest, ACarrierAlreadyHeldDialsTheAlternateWay)
{
    startSession();
    // A value set beforehand shows that this way of dialling leaves sEDTError alone; an ordinary
    // success would put its own text there.
    edt->sEDTError = QStringLiteral("earlier");
    modem->setCarrier(true);
    modem->expect("ATDT5551234\r");
    const qint64 start = clock().tickMs();
    EXPECT_TRUE(edt->Dial());
    // The command gets no answer, as the carrier is already there and cannot announce a
    // connection. Dial therefore waits at least 45 seconds and then returns True.
    EXPECT_GE(clock().tickMs() - start, 45000);
    EXPECT_TRUE(edt->Connected());
    EXPECT_EQ(edt->sEDTError, "earlier");
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150  BGCOLOR=\"#FF8080\"><B>CDHolding Detected</B></TD>"
                                             "<TD BGCOLOR=\"#FF8080\">Using alternate dialing method</TD></TR>")));
    EXPECT_FALSE(text.contains(QStringLiteral("*** Dial Start")));
    EXPECT_FALSE(text.contains(QStringLiteral("*** Dial Success")));
    expectScriptDone();
}

TEST_F(EdtDialTest, ACarrierLostWhileDiallingIsNotRedialled)
{
    startSession();
    modem->setCarrier(true);
    // The carrier drops 5 seconds into the wait. Dial still returns True, with no redial and no
    // hang-up, and the loss is seen in LastCommEvent as 1007.
    modem->expect("ATDT5551234\r").silence(5000).carrier(false);
    EXPECT_TRUE(edt->Dial());
    EXPECT_EQ(edt->RedialCount(), 0);
    EXPECT_EQ(edt->LastCommEvent(), 1007);
    EXPECT_EQ(modem->received().count("ATDT"), 1);
    EXPECT_FALSE(log().contains(QStringLiteral("*** Hangup")));
    expectScriptDone();
}

TEST_F(EdtDialTest, ALostCarrierIsRedialledTwiceInTheLifeOfTheForm)
{
    startSession();
    modem->connects(number, 1000);
    // The whole script is laid down before the first dial: three losses, with a new connection
    // after the first two only. A third redial would find nothing scripted to answer it.
    for (int loss = 0; loss < 3; ++loss) {
        modem->silence(2000).carrier(false);
        if (loss < 2)
            modem->connects(number, 1000);
    }
    ASSERT_TRUE(edt->Dial());
    long timeOut = 20;
    // The text never comes, so this wait only gives the form time to meet the losses. It ends with
    // -1 once the last one is not redialled.
    EXPECT_EQ(edt->WaitFor(QStringLiteral("never sent"), timeOut), -1);
    EXPECT_EQ(edt->RedialCount(), 2);
    EXPECT_FALSE(edt->Connected());
    EXPECT_FALSE(edt->SaxComm1.portOpen());
    EXPECT_EQ(edt->LastCommEvent(), 1007);
    const QString text = finishedLog();
    EXPECT_EQ(rows(text, QStringLiteral("*** Dial Success")), 3);
    // One hang-up for each loss, so the line is also put down before each of the two redials.
    EXPECT_EQ(rows(text, QStringLiteral("*** Hangup")), 3);
    EXPECT_EQ(modem->received().count("ATDT5551234\r"), 3);
    expectScriptDone();
}

TEST_F(EdtDialTest, ARealClockDialConnects)
{
    SetClock(nullptr);
    // Released first, because the assignment alone would build the new modem while the old one
    // still exists.
    modem.reset();
    modem = std::make_unique<FakeModem>(SystemClockInstance());
    startSession();
    // This wait passes in real time, so it is kept to 300 ms.
    modem->connects(number, 300);
    EXPECT_TRUE(edt->Dial());
    EXPECT_EQ(edt->sEDTError, "Dial was successful.");
    edt->HangUp();
    expectScriptDone();
    // The modem tied to the system clock goes before the test clock is put back for the fixture's
    // teardown.
    modem.reset();
    SetClock(&clock());
}

}  // namespace
