/*
 * Accepts local connections, checks who owns the other end, greets them and keeps them in one list
 * until they close, fall silent or stop reading. Socket signals lead to CVSocket_DataArrival and
 * Drop, while a timer leads to CloseIdle. Replies, greetings and Send go out through Write, which
 * may itself drop the connection, so no list iterator or Connection pointer may be used after it.
 * Drop may be called twice for one socket, as the list decides whether anything is left to do.
 */
#include "exchange/HL7ServiceLink.h"

#include "exchange/HL7Rules.h"
#include "platform/PeerUser.h"

#include <QHostAddress>
#include <algorithm>
#include <unistd.h>

namespace {

// How often idle connections are looked for.
constexpr int kIdleCheckMs = 1000;

}  // namespace

HL7ServiceLink::HL7ServiceLink(QObject* parent) : QObject(parent)
{
    connect(&CVSocket, &QTcpServer::newConnection, this, &HL7ServiceLink::CVSocket_ConnectionRequest);
    WatchIdle();
}

HL7ServiceLink::~HL7ServiceLink()
{
    CloseAll();
}

bool HL7ServiceLink::Listen(quint16 port, QString* reason)
{
    // QTcpServer refuses to listen while it already listens, so a change of port needs the old
    // listener closed first.
    CloseListener();
    // Only this workstation's service may connect.
    if (CVSocket.listen(QHostAddress::LocalHost, port))
        return true;
    if (reason)
        *reason = CVSocket.errorString();
    return false;
}

void HL7ServiceLink::CloseListener()
{
    CVSocket.close();
}

void HL7ServiceLink::CloseAll()
{
    CloseListener();
    std::vector<Connection> connections;
    // The list is emptied before any socket is aborted, so code reached meanwhile finds no
    // connection that is half closed.
    connections.swap(m_connections);
    WatchIdle();
    for (Connection& c : connections) {
        if (!c.socket)
            continue;
        // Cutting the signals first keeps abort from calling Drop through disconnected.
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
}

void HL7ServiceLink::SetIdleSeconds(int seconds)
{
    // Zero or a negative number selects the default. Widening before the multiplication keeps
    // large settings from overflowing int, and open connections are judged by the new time at the
    // next check.
    m_idleMs = qint64(seconds > 0 ? seconds : kDefaultIdleSeconds) * 1000;
}

void HL7ServiceLink::SetPeerUidReader(std::function<std::optional<uid_t>(qintptr)> reader)
{
    m_peerUid = std::move(reader);
}

void HL7ServiceLink::Send(const QByteArray& bytes)
{
    // New connections are appended, so the search runs from the back. It must return right after
    // Write, which may erase the element the iterator stands on.
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        QTcpSocket* socket = it->socket;
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            Write(socket, bytes);
            return;
        }
    }
}

int HL7ServiceLink::OpenConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const Connection& c) {
        return c.socket && c.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

bool HL7ServiceLink::MayConnect(QTcpSocket* socket) const
{
    const qintptr descriptor = socket->socketDescriptor();
    const std::optional<uid_t> uid = m_peerUid ? m_peerUid(descriptor) : LoopbackPeerUid(descriptor);
    // An owner that cannot be determined is refused.
    return uid && (*uid == ::getuid() || (m_serviceUser && *uid == *m_serviceUser));
}

void HL7ServiceLink::CVSocket_ConnectionRequest()
{
    // One signal may stand for several waiting connections, so the queue is read until it is
    // empty.
    while (QTcpSocket* socket = CVSocket.nextPendingConnection()) {
        if (int(m_connections.size()) >= kMaxConnections || !MayConnect(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The entry must exist before the greeting, because Write can only drop a listed socket.
        m_connections.push_back({socket, TickCount()});
        m_idleCheck->setEnabled(true);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { CVSocket_DataArrival(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        Write(socket, "?");
    }
}

void HL7ServiceLink::CVSocket_DataArrival(QTcpSocket* socket)
{
    Connection* c = Find(socket);
    if (!c)
        return;
    const QByteArray arrival = socket->readAll();
    if (arrival.isEmpty())
        return;
    ++m_arrivals;
    // Set before any reply, since c may dangle once Write has dropped the connection. Only
    // received bytes count; sending does not prolong the connection.
    c->lastHeard = TickCount();
    switch (ClassifyHL7Arrival(arrival)) {
    case HL7Arrival::KeepAlive:
        Write(socket, QByteArray(1, char(255)));
        break;
    case HL7Arrival::Answer:
    case HL7Arrival::Notice:
        break;
    case HL7Arrival::Close:
        socket->disconnectFromHost();
        // With nothing left to send the socket may close at once, and the disconnected signal may
        // already have dropped it; Drop then finds no entry. The pointer still holds because
        // deletion waits for the event loop.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            Drop(socket);
        break;
    }
}

void HL7ServiceLink::Write(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    socket->flush();
    // After the flush, this is what the system has not yet taken.
    if (socket->bytesToWrite() > kMaxUnsent) {
        // A peer that does not read what it is sent would make the program hold it all.
        socket->abort();
        Drop(socket);
    }
}

void HL7ServiceLink::CloseIdle()
{
    const qint64 now = TickCount();
    // Collected first, because Drop erases from the list being walked.
    std::vector<QTcpSocket*> idle;
    for (const Connection& c : m_connections)
        if (c.socket && now - c.lastHeard >= m_idleMs)
            idle.push_back(c.socket);
    for (QTcpSocket* socket : idle) {
        socket->abort();
        Drop(socket);
    }
    if (m_connections.empty())
        m_idleCheck->setEnabled(false);
}

void HL7ServiceLink::WatchIdle()
{
    m_idleCheck = std::make_unique<ClockTimer>();
    m_idleCheck->setInterval(kIdleCheckMs);
    connect(m_idleCheck.get(), &ClockTimer::timeout, this, &HL7ServiceLink::CloseIdle);
}

HL7ServiceLink::Connection* HL7ServiceLink::Find(QTcpSocket* socket)
{
    for (Connection& c : m_connections)
        if (c.socket == socket)
            return &c;
    return nullptr;
}

void HL7ServiceLink::Drop(QTcpSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const Connection& c) { return c.socket == socket; });
    if (it == m_connections.end())
        return;
    // Erasing first makes a repeated call return above. The deletion is deferred because Drop can
    // run inside one of the socket's own signals.
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

HL7ServiceLink& HL7Link()
{
    // Never deleted, so the destructor does not run at program exit; closing the connections then
    // takes a call of CloseAll.
    static HL7ServiceLink* link = new HL7ServiceLink();
    return *link;
}
