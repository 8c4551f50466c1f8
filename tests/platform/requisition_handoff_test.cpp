// Handing an appointment to the requisition program: the frame's bytes, a
// listening peer of this user receiving exactly them, and nothing sent
// without such a peer.
#include "platform/sibling/RequisitionHandOff.h"
#include "tests/support/FakeRequisitionPeer.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <memory>
#include <unistd.h>

namespace {

class HandOffTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Moves the runtime folder into the test's own folder, so the socket path lies there and
        // no real program can be reached.
        runtime = std::make_unique<RuntimeFolderAt>(home());
    }
    void TearDown() override
    {
        // Released before the base class tears down, while the folder it points to is still set
        // up.
        runtime.reset();
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<RuntimeFolderAt> runtime;
};

}  // namespace

TEST_F(HandOffTest, ThePeerReceivesKindCountAndTextAsOneFrame)
{
    EXPECT_EQ(RequisitionSocketPath(), path(QStringLiteral("frmOVInvis")));
    FakePeer peer(RequisitionSocketPath());
    ASSERT_TRUE(SendToRequisitionProgram(1));
    // Two 32-bit little-endian numbers come first, the kind 3 and the byte count 10, then the text
    // with its closing zero: nine characters and one zero make 10. The lengths are given outright
    // because the data contains zero bytes.
    const QByteArray expected = QByteArray("\x03\x00\x00\x00\x0a\x00\x00\x00", 8) + QByteArray("REQFORM!1\0", 10);
    EXPECT_EQ(peer.received(), expected);

    ASSERT_TRUE(SendToRequisitionProgram(4711));
    const QByteArray frame = peer.received();
    // Three more digits make the text 12 characters, 13 bytes with the zero, which is 0x0d in the
    // count field.
    ASSERT_EQ(frame.size(), 8 + 13);
    EXPECT_EQ(frame.mid(4, 4), QByteArray("\x0d\x00\x00\x00", 4));
    EXPECT_EQ(frame.mid(8), QByteArray("REQFORM!4711\0", 13));
}

TEST_F(HandOffTest, NothingIsSentWithoutAListeningPeerOfThisUser)
{
    // Each obstacle is put at the same path in turn and removed before the next, so every refusal
    // has just one cause.
    const QString at = RequisitionSocketPath();
    EXPECT_FALSE(SendToRequisitionProgram(1)) << "no socket";
    writeFile(QStringLiteral("frmOVInvis"), "not a socket");
    EXPECT_FALSE(SendToRequisitionProgram(1)) << "a plain file";
    QFile::remove(at);
    {
        // The socket file exists here but nothing listens on it, so finding a socket at the path
        // is not enough.
        FakePeer stale(at, false);
        EXPECT_FALSE(SendToRequisitionProgram(1)) << "a socket nobody listens on";
    }
    QFile::remove(at);
    FakePeer peer(at);
    // The peer is listening and would accept, but the caller asks for an owner one above the real
    // user id. The owner has to be checked before connecting, as the empty reception below shows.
    EXPECT_FALSE(SendCopyData(at, kRequisitionFormData, RequisitionFormText(1), ::getuid() + 1))
        << "a peer of another user";
    EXPECT_TRUE(peer.received().isEmpty()) << "not even connected";
}
