// The modem line: its settings, its errors, the bytes on the wire and the carrier events.
#include "platform/AppError.h"
#include "platform/serial/ModemLine.h"
#include "tests/support/FakeModem.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <unistd.h>
#include <vector>

namespace {

// Carrier source that a test switches by hand. It counts how often it is asked, so a test can show
// that a closed line answers without asking at all.
struct StubCarrier final : CarrierSource {
    bool on = false;
    int reads = 0;
    bool carrierDetect(QSerialPort&) override
    {
        ++reads;
        return on;
    }
};

class ModemLineTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the resolver below uses home(). Port 3 leads to the
        // slave end of the pseudo-terminal, and any other number leads to a path in the test's
        // folder where no device is.
        ProgramFolderTest::SetUp();
        SetCarrierSource(&carrier);
        line.setDeviceResolver([this](int port) { return port == 3 ? pty.slavePath() : home() + QStringLiteral("none"); });
        line.onComm = [this](int code) { events.push_back(code); };
    }
    void TearDown() override
    {
        // The port is closed while the carrier stub, the terminal and the event list still exist,
        // since the line's callbacks reach into this object. Only then is the stub taken away as
        // carrier source.
        line.setPortOpen(false);
        SetCarrierSource(nullptr);
        ProgramFolderTest::TearDown();
    }
    long errorOf(const std::function<void()>& f) { return ErrorNumberOf(f); }
    // Takes what has arrived at the modem's end of the terminal, that is, what the line has sent.
    QByteArray fromLine()
    {
        QByteArray got;
        pty.readMaster(got, 200);
        return got;
    }

    StubCarrier carrier;
    PtyPair pty;
    ModemLine line;
    std::vector<int> events;
};

TEST(LineSettingsTest, SpeedParityDataAndStopBits)
{
    struct Case {
        const char* text;
        bool ok;
        qint32 speed;
        char parity;
        // Stop bits are kept as 1 or 2, and one and a half as 15, so the field can stay a whole
        // number.
        int data, stop;
    };
    // Accepted texts may have blanks around each part and a parity letter in either case, which is
    // stored in lower case. Rejected are a missing or extra part, an unknown parity, nine data
    // bits, three stop bits and a speed of zero.
    const Case cases[] = {
        {"57600,n,8,1", true, 57600, 'n', 8, 1},  {"9600,N,8,1", true, 9600, 'n', 8, 1},
        {" 2400 , e , 7 , 2 ", true, 2400, 'e', 7, 2}, {"1200,o,5,1.5", true, 1200, 'o', 5, 15},
        {"300,m,6,1", true, 300, 'm', 6, 1},       {"", false, 0, 0, 0, 0},
        {"fast", false, 0, 0, 0, 0},               {"57600,n,8", false, 0, 0, 0, 0},
        {"57600,x,8,1", false, 0, 0, 0, 0},        {"57600,n,9,1", false, 0, 0, 0, 0},
        {"57600,n,8,3", false, 0, 0, 0, 0},        {"0,n,8,1", false, 0, 0, 0, 0},
        {"57600,n,8,1,1", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LineSettings s;
        EXPECT_EQ(ParseLineSettings(QString::fromLatin1(c.text), s), c.ok) << c.text;
        // For rejected text only the false result is checked, not what the settings then hold.
        if (c.ok) {
            EXPECT_EQ(s.speed, c.speed) << c.text;
            EXPECT_EQ(s.parity, c.parity) << c.text;
            EXPECT_EQ(s.dataBits, c.data) << c.text;
            EXPECT_EQ(s.stopBits, c.stop) << c.text;
        }
    }
}

TEST_F(ModemLineTest, BadSettingsAre380AndAPortThatCannotOpenIs68)
{
    EXPECT_EQ(errorOf([&] { line.setSettings(QStringLiteral("57600,q,8,1")); }), 380);
    EXPECT_EQ(errorOf([&] { line.setPortNumber(0); }), 380);
    line.setSettings(QStringLiteral("57600,n,8,1"));
    // Port 4 resolves to the path that does not exist, so the number itself is accepted and only
    // the opening fails.
    line.setPortNumber(4);
    EXPECT_EQ(errorOf([&] { line.setPortOpen(true); }), 68);
    EXPECT_FALSE(line.portOpen());
    // On a closed line sending raises an error, while reading gives empty text and the carrier
    // reads as off, both without an error.
    EXPECT_EQ(errorOf([&] { line.output(QStringLiteral("AT\r")); }), 68);
    EXPECT_EQ(line.input(), QString());
    EXPECT_FALSE(line.carrierDetect());
    EXPECT_EQ(carrier.reads, 0);
}

TEST_F(ModemLineTest, TextGoesAsLatin1BytesAndDialAddsTheCarriageReturn)
{
    line.setPortNumber(3);
    line.setSettings(QStringLiteral("57600,n,8,1"));
    line.setPortOpen(true);
    ASSERT_TRUE(line.portOpen());
    line.dial(QStringLiteral("ATDT5551234"));
    EXPECT_EQ(fromLine(), "ATDT5551234\r");
    // Seven characters have to become seven bytes. In UTF-8 the two accented letters would take
    // two bytes each and make it nine.
    line.output(QStringLiteral("Caf\u00e9 \u00ff\x1b"));
    // The buffer count is only sure to be zero once the wait has let the bytes go out.
    line.waitUntilSent();
    EXPECT_EQ(line.outBufferCount(), 0);
    EXPECT_EQ(fromLine(), QByteArray("Caf\xe9 \xff\x1b"));
    EXPECT_TRUE(pty.writeToSlave(QByteArray("R\xe9sum\xe9\r\n")));
    EXPECT_EQ(line.input(), QStringLiteral("R\u00e9sum\u00e9\r\n"));
    EXPECT_EQ(line.input(), QString());  // everything was taken
}

TEST_F(ModemLineTest, InputLeftFromBeforeTheOpenIsNotRead)
{
    line.setPortNumber(3);
    line.setPortOpen(true);
    // These bytes arrive while the port is open but nobody takes them. Closing and opening again
    // has to drop them, so an old modem message is not mistaken for an answer to the new session.
    EXPECT_TRUE(pty.writeToSlave("NO CARRIER\r\n"));
    line.setPortOpen(false);
    line.setPortOpen(true);
    EXPECT_EQ(line.input(), QString());
}

// A transfer program reads the descriptor itself while window events run.
TEST_F(ModemLineTest, PausedBackgroundReadingLeavesTheBytesOnTheDescriptor)
{
    line.setPortNumber(3);
    line.setPortOpen(true);
    // Reads past the line, straight from its descriptor. Both an error and an end of file come
    // back as an empty array, so "nothing there" needs no case of its own.
    const auto readRaw = [this] {
        QByteArray got(64, '\0');
        const ssize_t n = ::read(line.descriptor(), got.data(), size_t(got.size()));
        got.resize(n > 0 ? n : 0);
        return got;
    };
    // Five passes of the event loop that leave socket notifiers out, which is a way of waiting
    // that does not itself report arriving bytes to the port.
    const auto runEvents = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeSocketNotifiers);
    };
    line.setBackgroundReading(false);
    ASSERT_TRUE(pty.writeToSlave("**ZRINIT"));
    runEvents();
    EXPECT_EQ(readRaw(), "**ZRINIT");

    // Resumed, the port takes the bytes in, however the wait was asked for.
    line.setBackgroundReading(true);
    ASSERT_TRUE(pty.writeToSlave("OK\r\n"));
    runEvents();
    // Nothing is left on the descriptor because the port has already moved the bytes into its own
    // buffer, where input() finds them.
    EXPECT_EQ(readRaw(), QByteArray());
    EXPECT_EQ(line.input(), QStringLiteral("OK\r\n"));
}

TEST_F(ModemLineTest, CarrierChangesRaiseTheirEvents)
{
    line.setPortNumber(3);
    carrier.on = true;
    line.setPortOpen(true);
    EXPECT_TRUE(line.carrierDetect());  // held when the port opened
    EXPECT_TRUE(line.carrierDetect());
    carrier.on = false;
    EXPECT_FALSE(line.carrierDetect());
    carrier.on = true;
    EXPECT_TRUE(line.carrierDetect());
    // The carrier is found on, then lost, then found again, and the whole run has to give exactly
    // these codes in this order.
    EXPECT_EQ(events, (std::vector<int>{5, 5, 1007, 5}));
    // Closing is no loss of carrier.
    line.setPortOpen(false);
    // The stub still says on here, so the false answer comes from the port being closed. The event
    // count stays at four.
    EXPECT_FALSE(line.carrierDetect());
    EXPECT_EQ(events.size(), 4u);
}

}  // namespace
