// The terminal dialogue: what a wait finds, what it logs and what it leaves.
#include "tests/submission/EdtSessionFixture.h"

namespace {

// Each test starts with the session running and the line open, so it scripts only the exchange it
// is about.
class EdtWaitForTest : public EdtSessionTest {
protected:
    void SetUp() override
    {
        EdtSessionTest::SetUp();
        startSession();
        openLine();
    }
    // Sends the prompt and waits; the host answers after afterMs.
    long exchange(const QByteArray& hostText, const QString& alternatives, long timeOut = 5, qint64 afterMs = 0)
    {
        // The script is set before the prompt goes out, as the reply has to be ready when the
        // modem sees "?". WaitFor writes to the variable it is given, and here that is this
        // function's own copy of timeOut, so a test that checks the value afterwards has to call
        // WaitFor itself.
        modem->expect("?\r").silence(afterMs).reply(hostText);
        edt->Send(QStringLiteral("?\r"));
        return edt->WaitFor(alternatives, timeOut);
    }
};

TEST_F(EdtWaitForTest, MatchesIgnoreCaseAndTakeTheAlternativeWhoseTurnComesFirst)
{
    // expected is the zero-based place in the list split at semicolons: "NO CARRIER" stands third
    // in its list, so the wait answers 2.
    struct Case {
        const char* host;
        const char* alternatives;
        qint64 afterMs;
        long expected;
    };
    const Case cases[] = {
        {"Error\r\n", "active;error;NO CARRIER", 0, 1},
        {"NO CARRIER\r\n", "active;error;NO CARRIER", 0, 2},
        // Both in the first read: the first alternative is tested first.
        {"two one", "one;two", 0, 0},
        // Both in the second read, when the second alternative is under test.
        {"two one", "one;two", 60, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exchange(c.host, QString::fromLatin1(c.alternatives), 5, c.afterMs), c.expected)
            << c.host << " / " << c.alternatives;
        // Checked after each row, so that an unfinished script is reported with its own case and
        // does not run into the next.
        expectScriptDone();
    }
}

TEST_F(EdtWaitForTest, ATimeOutReturnsMinusOneZeroesTheVariableAndKeepsTheText)
{
    long timeOut = 2;
    modem->expect("?\r").reply("Welcome, nothing else");
    edt->Send(QStringLiteral("?\r"));
    // Read after the prompt was sent, so that only the wait itself is measured.
    const qint64 start = clock().tickMs();
    EXPECT_EQ(edt->WaitFor(QStringLiteral("Password"), timeOut), -1);
    EXPECT_EQ(timeOut, 0);
    EXPECT_EQ(edt->LastReceived(), "Welcome, nothing else");
    // More than two whole seconds, and not much more.
    EXPECT_GE(clock().tickMs() - start, 3000);
    // A time-out of 2 therefore ends between 3.0 and 3.2 seconds, which is also why the log row
    // below reads "Received (3)".
    EXPECT_LT(clock().tickMs() - start, 3200);
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150  BGCOLOR=\"#C0C0E0\">WaitFor 2</TD>"
                                             "<TD BGCOLOR=\"#C0C0E0\">Password</TD></TR>\r\n"
                                             "<TR><TD VALIGN=TOP WIDTH=150 >Received (3)</TD><TD>Welcome, nothing else</TD></TR>\r\n"
                                             "<TR><TD VALIGN=TOP WIDTH=150  BGCOLOR=\"#FF4040\"><B>Error</B></TD>"
                                             "<TD BGCOLOR=\"#FF4040\">WaitFor Timed Out!</TD></TR>\r\n")))
        << text.toStdString();
    expectScriptDone();
}

TEST_F(EdtWaitForTest, AWaitThatReceivesNothingLogsAbsolutelyNothing)
{
    // The number logged is again one more than the time-out: 1 gives "Received (2)".
    long timeOut = 1;
    EXPECT_EQ(edt->WaitFor(QStringLiteral("x"), timeOut), -1);
    EXPECT_EQ(edt->LastReceived(), QString());
    EXPECT_TRUE(finishedLog().contains(QStringLiteral("<TD VALIGN=TOP WIDTH=150 >Received (2)</TD><TD>[absolutely nothing]</TD>")));
}

TEST_F(EdtWaitForTest, TheFoundAlternativeIsBoldOnlyWhereWrittenInTheSameCase)
{
    // Finding and marking differ: the wait matches in any case, but the log marks only the exact
    // spelling, so "RETURN" stays plain and the later "return" is bold. In the second exchange no
    // spelling agrees and the row has no bold at all.
    EXPECT_EQ(exchange("Press RETURN, press return", "return"), 0);
    EXPECT_EQ(exchange("ACCESS DENIED", "active;Access Denied"), 1);
    const QString text = finishedLog();
    EXPECT_TRUE(text.contains(QStringLiteral("<TD>Press RETURN, press <B>return</B> </TD>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<TD>ACCESS DENIED </TD>"))) << text.toStdString();
    expectScriptDone();
}

TEST_F(EdtWaitForTest, TextAfterAMatchIsNotSeenByTheNextWait)
{
    // The first wait takes in the whole reply, including " then second", so the next one starts
    // with nothing and times out with an empty text.
    EXPECT_EQ(exchange("first then second", "first"), 0);
    long timeOut = 1;
    EXPECT_EQ(edt->WaitFor(QStringLiteral("second"), timeOut), -1);
    EXPECT_EQ(edt->LastReceived(), QString());
    expectScriptDone();
}

TEST_F(EdtWaitForTest, TheReceivedRowIsCleanedOfControlsAndEscaped)
{
    // NUL and SI go, ESC E is a line break, blank lines fold, "@" and "/" go,
    // leading controls go; a host's markup shows as text.
    static const char raw[] = "\r\n\x00Hi@ there/\x1b" "E\r\n\r\n<script>alert(1)</script>&\x0f" "OK";
    // The length is given because the text has a NUL as its third byte, where a plain C string
    // would end. The minus one leaves out the terminator.
    const QByteArray host(raw, sizeof raw - 1);
    EXPECT_EQ(exchange(host, "OK"), 0);
    const QString text = finishedLog();
    // The closing tag also loses its "/", so both tags show as the same escaped text, and the
    // three line breaks in a row come out as one #13#10.
    EXPECT_TRUE(text.contains(QStringLiteral("<TD>Hi there#13#10&lt;script&gt;alert(1)&lt;script&gt;&amp;<B>OK</B> </TD>")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<script>")));
    expectScriptDone();
}

TEST(EdtTextTest, ControlCharactersAndMasks)
{
    // The literal is split before "b" because b is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(VisibleControls(QStringLiteral("a\r\n\x1b" "b")), "a#13#10#27b");
    // The mask has eight stars for one character as for twenty-two, so it does not give away the
    // length. Only an empty password stays empty, which shows that none was set.
    EXPECT_EQ(MaskedPassword(QStringLiteral("x")), "********");
    EXPECT_EQ(MaskedPassword(QStringLiteral("a-much-longer-password")), "********");
    EXPECT_EQ(MaskedPassword(QString()), QString());
    EXPECT_EQ(CleanReceivedText(QString()), "[absolutely nothing]");
    EXPECT_EQ(CleanReceivedText(QStringLiteral("\r")), "\r");  // a single character stays
}

}  // namespace
