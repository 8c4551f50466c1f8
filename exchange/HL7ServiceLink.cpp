#include "exchange/HL7ServiceLink.h"

#include "exchange/HL7Rules.h"

#include <QHostAddress>
#include <algorithm>

HL7ServiceLink::HL7ServiceLink(QObject* parent) : QObject(parent)
{
    connect(&CVSocket, &QTcpServer::newConnection, this, &HL7ServiceLink::CVSocket_ConnectionRequest);
}

HL7ServiceLink::~HL7ServiceLink()
{
    CloseAll();
}

bool HL7ServiceLink::Listen(quint16 port, QString* reason)
{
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
    connections.swap(m_connections);
    for (Connection& c : connections) {
        if (!c.socket)
            continue;
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
}

void HL7ServiceLink::Send(const QByteArray& bytes)
{
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        QTcpSocket* socket = it->socket;
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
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

void HL7ServiceLink::CVSocket_ConnectionRequest()
{
    while (QTcpSocket* socket = CVSocket.nextPendingConnection()) {
        if (int(m_connections.size()) >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.push_back({socket, {}});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { CVSocket_DataArrival(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        socket->write("?");
        socket->flush();
    }
}

void HL7ServiceLink::CVSocket_DataArrival(QTcpSocket* socket)
{
    Connection* c = Find(socket);
    if (!c)
        return;
    c->received += socket->readAll();
    const HL7Units taken = TakeHL7Units(c->received);
    for (HL7Unit unit : taken.units)
        if (unit == HL7Unit::KeepAlive)
            socket->write(QByteArray(1, char(255)));
    socket->flush();
    if (taken.close) {
        // Answers already written still go out before the close.
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            Drop(socket);
    }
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
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

HL7ServiceLink& HL7Link()
{
    static HL7ServiceLink* link = new HL7ServiceLink();
    return *link;
}
