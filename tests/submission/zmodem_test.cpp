// The product's transfer: sz and rz across a pseudo-terminal, in real time.
#include "submission/ZmodemTransfer.h"
#include "tests/support/FakeModem.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <fcntl.h>

namespace {

// The receiver holds the master and the sender the slave of one pseudo-terminal, so each reads
// what the other writes. The waits are bounded in real time, so a transfer that hangs fails its
// test instead of holding up the run.
class ZmodemTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("sz")).isEmpty())
            SKIP_OR_FAIL_WITHOUT_SETUP("lrzsz is not installed (./dev setup installs it)");
        // Real programs work in real time.
        SetClock(nullptr);
        // The receiver works the other end, which it needs blocking.
        fcntl(pty.master(), F_SETFL, fcntl(pty.master(), F_GETFL) & ~O_NONBLOCK);
        QDir().mkpath(path(QStringLiteral("in")));
    }
    void TearDown() override
    {
        // Runs also after a skip in SetUp; the base fixture gets its own clock back before it
        // tears down.
        SetClock(&clock());
        ProgramFolderTest::TearDown();
    }
    // The bytes differ from run to run; bounded(256) gives 0 to 255, so control bytes occur too.
    QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }
    // Polls both ends until both have ended, at most 30 real seconds.
    void runBoth(ZmodemTransfer& sender, ZmodemTransfer& receiver, const std::function<void()>& eachPoll = {})
    {
        const qint64 start = TickCount();
        bool s = true, r = true;
        while ((s || r) && TickCount() - start < 30000) {
            // An end that has reported its end is not asked again, while the other is still polled
            // until it ends as well.
            s = s && sender.running();
            r = r && receiver.running();
            if (eachPoll)
                eachPoll();
            IdleWaitWithoutSockets(20);
        }
        // A failed ASSERT leaves only this helper: the calling test goes on to its status checks.
        ASSERT_FALSE(s || r) << "the transfer did not end";
    }
    PtyPair pty;
};

TEST_F(ZmodemTest, TwoFilesCrossByteForByteUnderTheirNames)
{
    const QByteArray first = randomBytes(200000);
    // 0x18 is ZMODEM's own escape byte; 0x11 and 0x13 are XON and XOFF, which flow control on the
    // line could swallow.
    const QByteArray second("HEBV03 claim\r\n\x18\x11\x13 all the bytes ZMODEM escapes\r\n");
    writeFile(QStringLiteral("out/HGAU73.001"), first);
    writeFile(QStringLiteral("out/EB1234.ABC"), second);
    for (const QString& name : {QStringLiteral("HGAU73.001"), QStringLiteral("EB1234.ABC")}) {
        // Each file gets a new pair on the same pseudo-terminal, so the second also shows that the
        // first left the line usable.
        ZmodemTransfer sender, receiver;
        receiver.startReceiveOn(pty.master(), path(QStringLiteral("in")), nullptr);
        sender.startSendOn(pty.slave(), path(QStringLiteral("out/")) + name, nullptr);
        runBoth(sender, receiver);
        EXPECT_EQ(sender.status(), 0) << name.toStdString();
        EXPECT_EQ(receiver.status(), 0) << name.toStdString();
    }
    EXPECT_EQ(readFile(path(QStringLiteral("in/HGAU73.001"))), first);
    EXPECT_EQ(readFile(path(QStringLiteral("in/EB1234.ABC"))), second);
}

TEST_F(ZmodemTest, ACarrierLostMidwayEndsWithLostConnection)
{
    // Large enough that the transfer should still be under way when a poll first sees bytes in the
    // folder.
    writeFile(QStringLiteral("out/BIG.BIN"), randomBytes(4000000));
    bool carrier = true;
    ZmodemTransfer sender, receiver;
    receiver.startReceiveOn(pty.master(), path(QStringLiteral("in")), nullptr);
    sender.startSendOn(pty.slave(), path(QStringLiteral("out/BIG.BIN")), [&carrier] { return carrier; });
    const QString part = path(QStringLiteral("in/BIG.BIN"));
    const qint64 start = TickCount();
    while (sender.running() && TickCount() - start < 30000) {
        // Once some of the file has crossed.
        if (QFileInfo(part).size() > 0)
            carrier = false;
        receiver.running();
        IdleWaitWithoutSockets(5);
    }
    // Still true if no byte arrived within the 30 seconds, so a transfer that never began cannot
    // pass for one cut off.
    EXPECT_FALSE(carrier);
    EXPECT_EQ(sender.status(), 8);
    EXPECT_LT(QFileInfo(part).size(), 4000000);
}

TEST(ZmodemStart, AProgramThatCannotStartIsAborted)
{
    ZmodemTransfer t;
    // Needs no pseudo-terminal and hence no fixture: the descriptor is invalid and the file does
    // not exist.
    t.startSendOn(-1, QStringLiteral("/nonexistent"), nullptr);
    EXPECT_FALSE(t.running());
    EXPECT_EQ(t.status(), -1);
}

}  // namespace
