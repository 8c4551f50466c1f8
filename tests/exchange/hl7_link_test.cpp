// The link with the HL7 service: starting the interface, the listener on the
// loopback address, the greeting, each arrival answered or closing the link,
// who may connect, idle and unread connections closed, "STOP!!!" to the newest
// open connection, the connection limit, and a port that cannot be used.
#include "tests/exchange/HL7Fixture.h"

#include "core/frmCMain.h"
#include "core/modHotKeys.h"
#include "exchange/HL7ServiceLink.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// The link judges a whole arrival, not single bytes: this byte alone is a keep-alive and is
// answered, while two of them in one arrival close the connection.
const QByteArray kKeepAlive(1, char(254));
// The link's reply to a keep-alive. Coming from the peer, it is taken without a reply.
const QByteArray kAnswer(1, char(255));

}  // namespace

class HL7LinkTest : public HL7Test {
protected:
    void SetUp() override
    {
        HL7Test::SetUp();
        // The message tests write files without setting this flag, so the base set-up leaves it
        // on. It is cleared here because these tests start the interface themselves.
        gHL7On = false;
        gStatusText = QStringLiteral("Corvantile 3.1.4");
        port = FreePort();
        SetSettingOf(QStringLiteral("HL7"), QStringLiteral("Port"), QString::number(port));
    }
    void TearDown() override
    {
        window.reset();
        HL7Test::TearDown();
    }
    // Starts the interface and connects a greeted peer.
    std::unique_ptr<ServicePeer> startAndConnect()
    {
        StartHL7();
        EXPECT_TRUE(HL7Link().CVSocket.isListening());
        auto peer = std::make_unique<ServicePeer>(port);
        EXPECT_TRUE(peer->greeted());
        return peer;
    }

    quint16 port = 0;
    std::unique_ptr<frmCMain> window;
};

TEST_F(HL7LinkTest, StartingSetsTheFlagTheStatusTheTimerAndListensOnLoopbackOnly)
{
    window = std::make_unique<frmCMain>();
    window->Load();
    // Loading the window alone must not run the timer; otherwise the later check would not show
    // that StartHL7() turned it on.
    ASSERT_FALSE(window->timers->tmrHL7AutoC.isEnabled());
    StartHL7();
    EXPECT_TRUE(gHL7On);
    EXPECT_EQ(gStatusText, "Corvantile 3.1.4 |HL7^Started|");
    EXPECT_EQ(window->lblStatus->text(), gStatusText);
    EXPECT_TRUE(window->timers->tmrHL7AutoC.isEnabled());
    EXPECT_EQ(window->timers->tmrHL7AutoC.interval(), 60000);
    EXPECT_TRUE(bool(window->timers->onCompleteHl7Claims));
    EXPECT_TRUE(HL7Link().CVSocket.isListening());
    EXPECT_EQ(HL7Link().CVSocket.serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(HL7Link().CVSocket.serverPort(), port);
    EXPECT_EQ(gListenPort, QString::number(port));
    EXPECT_TRUE(dialogs->asked().empty());

    // Again: the listener is reopened, the status told again, a peer still gets in.
    ServicePeer before(port);
    ASSERT_TRUE(before.greeted());
    StartHL7();
    EXPECT_EQ(gStatusText, "Corvantile 3.1.4 |HL7^Started| |HL7^Started|");
    ServicePeer after(port);
    EXPECT_TRUE(after.greeted());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(HL7LinkTest, TheHotkeyStartsTheInterfaceOnlyWhileItIsOff)
{
    gHL7On = true;
    RunMenuAction(38, 0);
    EXPECT_EQ(gStatusText, "Corvantile 3.1.4");
    EXPECT_FALSE(HL7Link().CVSocket.isListening());

    gHL7On = false;
    RunMenuAction(38, 0);
    EXPECT_TRUE(gHL7On);
    EXPECT_EQ(gStatusText, "Corvantile 3.1.4 |HL7^Started|");
    EXPECT_TRUE(HL7Link().CVSocket.isListening());
}

TEST_F(HL7LinkTest, EachArrivalIsAnsweredOrClosesTheConnection)
{
    const std::unique_ptr<ServicePeer> peer = startAndConnect();
    EXPECT_EQ(peer->received, "?");
    ASSERT_TRUE(peer->sendAndSync({}));
    EXPECT_EQ(peer->received, "?" + kAnswer);
    // A notice with its last character, and an answer of the service's own: no reply, still open.
    ASSERT_TRUE(peer->sendAndSync("ABC$\n"));
    ASSERT_TRUE(peer->sendAndSync(kAnswer));
    // Three calls, three answers: each sendAndSync() brings one for its own keep-alive, so the
    // notice and the 255 byte got no reply of their own.
    EXPECT_EQ(peer->received, "?" + kAnswer + kAnswer + kAnswer);
    EXPECT_EQ(HL7Link().OpenConnections(), 1);

    // What the link cannot take closes it, unanswered.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The notice differs from the accepted one above only by its missing line feed. The last case
    // is 65536 bytes with no $ among them.
    const Case cases[] = {
        {"two keep-alives in one arrival", kKeepAlive + kKeepAlive},
        {"a notice without its last character", "ABC$"},
        {"text without a $", QByteArray(64 * 1024, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServicePeer other(port);
        ASSERT_TRUE(other.greeted());
        other.socket.write(c.bytes);
        EXPECT_TRUE(other.closedByProgram());
        EXPECT_EQ(other.received, "?");
    }
    // Waited for, because the link may notice a close later than the peer does. The connection
    // left is the first peer's.
    EXPECT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == 1; }));
}

TEST_F(HL7LinkTest, OnlyThisUsersOrTheOfficesServiceUsersClientsMayConnect)
{
    StartHL7();
    // The real owner of a connection of this test's own.
    {
        ServicePeer mine(port);
        EXPECT_TRUE(mine.greeted());
    }
    // Any user but the one running the test: adding a fixed number other than zero cannot give the
    // same identifier back.
    const uid_t stranger = ::getuid() + 4242;
    // The reader holds a reference to the local stranger, so it must not outlive this test; the
    // last line replaces it with an empty one.
    HL7Link().SetPeerUidReader([&](qintptr) { return std::optional<uid_t>(stranger); });
    auto intruder = std::make_unique<ServicePeer>(port);
    EXPECT_TRUE(intruder->closedByProgram());
    EXPECT_TRUE(intruder->received.isEmpty());
    SendToHL7Service(QStringLiteral("STOP!!!"));
    EXPECT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == 0; }));

    // Unknown owners are refused too.
    HL7Link().SetPeerUidReader([](qintptr) { return std::optional<uid_t>(); });
    ServicePeer unknown(port);
    EXPECT_TRUE(unknown.closedByProgram());

    // The office names the service's user: its client is taken.
    SetSettingOf(QStringLiteral("HL7"), QStringLiteral("ServiceUser"), QString::number(stranger));
    // Started again so that the new setting, a user number written as text, is in force before the
    // client connects.
    StartHL7();
    HL7Link().SetPeerUidReader([&](qintptr) { return std::optional<uid_t>(stranger); });
    ServicePeer service(port);
    ASSERT_TRUE(service.greeted());
    SendToHL7Service(QStringLiteral("STOP!!!"));
    EXPECT_TRUE(WaitFor([&] { return service.received == "?STOP!!!"; }));
    HL7Link().SetPeerUidReader({});
}

TEST_F(HL7LinkTest, AConnectionIdleForTheIdleTimeIsClosed)
{
    SetSettingOf(QStringLiteral("HL7"), QStringLiteral("IdleSeconds"), QStringLiteral("60"));
    const std::unique_ptr<ServicePeer> idle = startAndConnect();
    const std::unique_ptr<ServicePeer> alive = std::make_unique<ServicePeer>(port);
    ASSERT_TRUE(alive->greeted());
    // Traced with the limit of 60: at 45 seconds neither is due. The keep-alive starts alive's
    // count again, so 20 seconds later idle stands at 65 and is closed while alive stands at 20.
    // Another 45 brings alive to 65, and it goes too.
    clock().advanceSeconds(45);
    ASSERT_TRUE(alive->sendAndSync({}));
    clock().advanceSeconds(20);
    EXPECT_TRUE(idle->closedByProgram());
    EXPECT_EQ(alive->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(HL7Link().OpenConnections(), 1);
    clock().advanceSeconds(45);
    EXPECT_TRUE(alive->closedByProgram());
    EXPECT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == 0; }));
}

TEST_F(HL7LinkTest, AClientThatReadsNothingIsClosedBeforeWhatWaitsForItGrowsPastTheBound)
{
    const std::unique_ptr<ServicePeer> peer = startAndConnect();
    // The peer stops reading; what it is sent fills the system's buffers, then the program's.
    peer->socket.setReadBufferSize(1);
    // With a read buffer of one byte, Qt stops taking data from the system once that byte is held.
    // The peer's own handler has to be cut off as well, or it would empty the buffer and reading
    // would go on.
    QObject::disconnect(&peer->socket, &QTcpSocket::readyRead, nullptr, nullptr);
    const QByteArray big(HL7ServiceLink::kMaxUnsent / 4, 'S');
    int sent = 0;
    // Each send is a quarter of the bound, so it is crossed only when several sends wait together.
    // The limit of 2000 sends, about 500 times the bound, ends the loop if the connection is not
    // closed.
    for (; sent < 2000 && HL7Link().OpenConnections() == 1; ++sent) {
        HL7Link().Send(big);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(HL7Link().OpenConnections(), 0) << "after " << sent << " sends";
    EXPECT_LT(sent, 2000);
}

TEST_F(HL7LinkTest, StopGoesToTheNewestConnectionStillOpen)
{
    const std::unique_ptr<ServicePeer> first = startAndConnect();
    auto second = std::make_unique<ServicePeer>(port);
    ASSERT_TRUE(second->greeted());
    SendToHL7Service(QStringLiteral("STOP!!!"));
    ASSERT_TRUE(WaitFor([&] { return second->received == "?STOP!!!"; }));
    // The first hears nothing: a keep-alive's answer is all it gets.
    ASSERT_TRUE(first->sendAndSync({}));
    // The bytes of one connection arrive in order, so a STOP!!! sent to the first peer would stand
    // before this answer.
    EXPECT_EQ(first->received, "?" + kAnswer);

    second->socket.disconnectFromHost();
    // The link must have seen the second one leave before the next send, or it could still pick it
    // as the newest.
    ASSERT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == 1; }));
    SendToHL7Service(QStringLiteral("GO!!!"));
    EXPECT_TRUE(WaitFor([&] { return first->received == "?" + kAnswer + "GO!!!"; }));

    // Nobody connected: nothing happens.
    first->socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == 0; }));
    SendToHL7Service(QStringLiteral("STOP!!!"));
    EXPECT_TRUE(hl7->errors.reports.empty());
}

TEST_F(HL7LinkTest, AtMostSixteenConnectionsStayOpen)
{
    StartHL7();
    std::vector<std::unique_ptr<ServicePeer>> peers;
    // Keeping the peers in the vector keeps their connections open; a peer destroyed at the end of
    // its turn would free its place.
    for (int i = 0; i < HL7ServiceLink::kMaxConnections; ++i) {
        peers.push_back(std::make_unique<ServicePeer>(port));
        ASSERT_TRUE(peers.back()->greeted()) << i;
    }
    ServicePeer extra(port);
    EXPECT_TRUE(extra.closedByProgram());
    EXPECT_TRUE(extra.received.isEmpty());
    EXPECT_EQ(HL7Link().OpenConnections(), HL7ServiceLink::kMaxConnections);
    // One closing makes room again.
    peers.front()->socket.disconnectFromHost();
    // A place is free only once the link has seen the close, so a client connecting sooner could
    // be refused.
    ASSERT_TRUE(WaitFor([] { return HL7Link().OpenConnections() == HL7ServiceLink::kMaxConnections - 1; }));
    ServicePeer next(port);
    EXPECT_TRUE(next.greeted());
}

TEST_F(HL7LinkTest, APortThatCannotBeUsedIsToldOnceAndMessagesStillGoOut)
{
    QTcpServer busy;
    // Port 0 lets the system pick a free port. busy holds it until the test ends, so the link's
    // own listen on it fails.
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    struct Case {
        const char* name;
        QString setting;
        const char* told;
    };
    // 13x shows that the whole text must be a number, 70000 lies above 65535, and 0 is refused
    // although a socket would take it to mean any free port.
    const Case cases[] = {
        {"a port in use", QString::number(busy.serverPort()), "Port "},
        {"no number", QStringLiteral("13x"), "is not a port number from 1 to 65535"},
        {"out of range", QStringLiteral("70000"), "is not a port number from 1 to 65535"},
        {"zero", QStringLiteral("0"), "is not a port number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        SetSettingOf(QStringLiteral("HL7"), QStringLiteral("Port"), c.setting);
        StartHL7();
        // The flag is on although nothing listens: writing files depends on the flag, not on the
        // listener.
        EXPECT_TRUE(gHL7On);
        EXPECT_FALSE(HL7Link().CVSocket.isListening());
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().title, "HL7");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_TRUE(dialogs->last().text.contains(QString::fromLatin1(c.told))) << dialogs->last().text.toStdString();
        EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("still written")));
    }
    // The files are written all the same.
    addPatient(1234, "Ann", "Lee");
    WritePatientHL7(1234, QStringList(20));
    EXPECT_EQ(hl7->outboundFiles().size(), 1);
}

TEST_F(HL7LinkTest, AnEmptyPortSettingIsTheServicesDefault)
{
    SetSettingOf(QStringLiteral("HL7"), QStringLiteral("Port"), QString());
    StartHL7();
    // Checked outside the branches below, since gListenPort holds the chosen port whether or not
    // the listen succeeded.
    EXPECT_EQ(gListenPort, "13666");
    // Another program may hold that port on this machine: then it is told.
    if (HL7Link().CVSocket.isListening())
        EXPECT_EQ(HL7Link().CVSocket.serverPort(), 13666);
    else
        EXPECT_EQ(dialogs->asked().size(), 1u);
}
