// Who is at the other end of a connection on this workstation: the kernel's
// table of TCP sockets read for the other end's owner, and users by name or
// number.
#include "platform/PeerUser.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

TEST(PeerUser, TheOwnerIsTheSocketWhoseEndsAreTheConnectionsTurnedAround)
{
    // 127.0.0.1 as the kernel prints it on this machine, two sockets of one connection and a listener.
    const quint32 loopback = htonl(INADDR_LOOPBACK);
    const QByteArray table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:3562 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1 0\n"
        "   1: 0100007F:3562 0100007F:A1B2 01 00000000:00000000 00:00000000 00000000  1000        0 12 1 0\n"
        "   2: 0100007F:A1B2 0100007F:3562 01 00000000:00000000 00:00000000 00000000  1042        0 13 1 0\n"
        "   3: garbage\n";
    struct Case {
        const char* name;
        quint16 localPort, remotePort;
        std::optional<uid_t> owner;
    };
    // Ports are passed as the wanted row writes them. A1B2 to 3562 is row 2, so uid 1042, and the
    // reverse is row 1, so uid 1000. A1B3 is one off and matches no row.
    const Case cases[] = {
        {"the client's socket", 0xA1B2, 0x3562, 1042},
        {"the listener's accepted socket", 0x3562, 0xA1B2, 1000},
        {"no such connection", 0xA1B3, 0x3562, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TcpTableOwner(table, loopback, c.localPort, loopback, c.remotePort), c.owner) << c.name;
    EXPECT_EQ(TcpTableOwner(table, htonl(0x7f000002), 0xA1B2, loopback, 0x3562), std::nullopt) << "another address";
}

TEST(PeerUser, AConnectionOfThisProcessBelongsToThisUser)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the client then asks the server for.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(client.waitForConnected(5000));
    // Both ends belong to this process, so the peer of the accepted socket has to be the user
    // running the test.
    EXPECT_EQ(LoopbackPeerUid(accepted->socketDescriptor()), ::getuid());
    EXPECT_EQ(LoopbackPeerUid(-1), std::nullopt);
}

TEST(PeerUser, UsersByNameOrNumber)
{
    // Blanks around a number are ignored, and the number is taken as the user id.
    EXPECT_EQ(UserIdOf(QStringLiteral(" 1042 ")), uid_t(1042));
    EXPECT_EQ(UserIdOf(QString()), std::nullopt);
    EXPECT_EQ(UserIdOf(QStringLiteral("no-such-user-here")), std::nullopt);
    // A user id may have no account entry, in which case getpwuid gives null and the look-up by
    // name is left out.
    if (const passwd* me = ::getpwuid(::getuid())) {
        EXPECT_EQ(UserIdOf(QString::fromLocal8Bit(me->pw_name)), ::getuid());
    }
}
