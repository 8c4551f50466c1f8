// Handing an appointment to the requisition program: the frame's bytes, a
// listening peer of this user receiving exactly them, and nothing sent
// without such a peer.
#include "platform/sibling/RequisitionHandOff.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A local socket listening at a path; what a connection sent is read after
// the sender returned (the frame fits the socket's buffer).
class FakePeer {
public:
    explicit FakePeer(const QString& path, bool listening = true)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(a.sun_path, native.constData(), size_t(native.size()));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        if (listening) {
            EXPECT_EQ(::listen(m_fd, 4), 0);
        }
    }
    ~FakePeer() { ::close(m_fd); }
    // Everything one waiting connection sent; empty when none is waiting.
    QByteArray received()
    {
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return {};
        QByteArray all;
        char buffer[256];
        for (ssize_t n; (n = ::read(c, buffer, sizeof(buffer))) > 0;)
            all.append(buffer, n);
        ::close(c);
        return all;
    }

private:
    int m_fd = -1;
};

class HandOffTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", home().toUtf8());
    }
    void TearDown() override
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
        ProgramFolderTest::TearDown();
    }
    QByteArray m_old;
};

}  // namespace

TEST_F(HandOffTest, ThePeerReceivesKindCountAndTextAsOneFrame)
{
    EXPECT_EQ(RequisitionSocketPath(), path(QStringLiteral("frmOVInvis")));
    FakePeer peer(RequisitionSocketPath());
    ASSERT_TRUE(SendToRequisitionProgram(1));
    const QByteArray expected = QByteArray("\x03\x00\x00\x00\x0a\x00\x00\x00", 8) + QByteArray("REQFORM!1\0", 10);
    EXPECT_EQ(peer.received(), expected);

    ASSERT_TRUE(SendToRequisitionProgram(4711));
    const QByteArray frame = peer.received();
    ASSERT_EQ(frame.size(), 8 + 13);
    EXPECT_EQ(frame.mid(4, 4), QByteArray("\x0d\x00\x00\x00", 4));
    EXPECT_EQ(frame.mid(8), QByteArray("REQFORM!4711\0", 13));
}

TEST_F(HandOffTest, NothingIsSentWithoutAListeningPeerOfThisUser)
{
    const QString at = RequisitionSocketPath();
    EXPECT_FALSE(SendToRequisitionProgram(1)) << "no socket";
    writeFile(QStringLiteral("frmOVInvis"), "not a socket");
    EXPECT_FALSE(SendToRequisitionProgram(1)) << "a plain file";
    QFile::remove(at);
    {
        FakePeer stale(at, false);
        EXPECT_FALSE(SendToRequisitionProgram(1)) << "a socket nobody listens on";
    }
    QFile::remove(at);
    FakePeer peer(at);
    EXPECT_FALSE(SendCopyData(at, kRequisitionFormData, RequisitionFormText(1), ::getuid() + 1))
        << "a peer of another user";
    EXPECT_TRUE(peer.received().isEmpty()) << "not even connected";
}
