/*
 * Receives framed commands on a local socket and hands them to onCommand with a connection for the
 * answer. AcceptPending checks the peer's user id, then ReadFrom gathers bytes in a property of
 * the socket until ReadCommandFrame finds a whole frame, and either aborts the connection or
 * passes the command on. m_reading holds the accepted sockets still short of a frame, which
 * TakeInArrived polls when no event loop runs. A reader set by SetPeerUidReader counts only for
 * connections accepted afterwards.
 */
#include "platform/commands/CommandSocket.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

PeerUidReader& ActivePeerUidReader()
{
    static PeerUidReader reader;
    return reader;
}

std::optional<uid_t> SystemPeerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

const char* const kBufferProperty = "cvCommandBytes";

}  // namespace

QString CommandSocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/corvantile-commands");
}

CommandFrame ReadCommandFrame(const QByteArray& buffer)
{
    CommandFrame frame;
    if (buffer.size() < kCommandFrameHeader)
        return frame;
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    const quint32 kind = qFromLittleEndian<quint32>(bytes);
    const quint32 length = qFromLittleEndian<quint32>(bytes + 4);
    // Tested before the body is awaited, so a length of 300 is refused on the eight header bytes
    // alone.
    if (length > kCommandBufferBytes) {
        frame.status = CommandFrame::Refused;
        return frame;
    }
    if (buffer.size() < kCommandFrameHeader + qsizetype(length))
        return frame;
    frame.used = kCommandFrameHeader + qsizetype(length);
    if (kind != kCommandFrameKind) {
        frame.status = CommandFrame::Ignored;
        return frame;
    }
    QByteArray text = buffer.mid(kCommandFrameHeader, length);
    // A shorter body needs no zero byte and is then taken whole; one of exactly 255 bytes must
    // contain one.
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0) {
        text.truncate(zero);
    } else if (length == kCommandBufferBytes) {
        frame.status = CommandFrame::Refused;
        return frame;
    }
    frame.status = CommandFrame::Command;
    frame.text = text;
    return frame;
}

QByteArray CommandFrameOf(const QByteArray& text)
{
    QByteArray frame(kCommandFrameHeader, '\0');
    auto* bytes = reinterpret_cast<uchar*>(frame.data());
    qToLittleEndian<quint32>(kCommandFrameKind, bytes);
    // The length counts the closing zero: "OK" gives 3 and a frame of 11 bytes.
    qToLittleEndian<quint32>(quint32(text.size() + 1), bytes + 4);
    frame += text;
    frame += '\0';
    return frame;
}

void SetPeerUidReader(PeerUidReader reader)
{
    ActivePeerUidReader() = std::move(reader);
}

// Shared by the copies of a CommandConnection, so a receiver that keeps a copy can answer later.
// The pointer turns null once the socket is deleted, and Reply and Close then do nothing.
struct CommandConnection::Closer {
    QPointer<QLocalSocket> socket;
    void close() const
    {
        if (!socket)
            return;
        // Written answers are still sent before the connection ends.
        socket->disconnectFromServer();
        socket->deleteLater();
    }
    ~Closer() { close(); }
};

CommandConnection::CommandConnection(QLocalSocket* socket) : m_socket(std::make_shared<Closer>())
{
    m_socket->socket = socket;
}

void CommandConnection::Reply(const QByteArray& text) const
{
    // An answer to a peer that has already hung up is dropped without notice.
    if (m_socket->socket && m_socket->socket->state() == QLocalSocket::ConnectedState) {
        m_socket->socket->write(CommandFrameOf(text));
        m_socket->socket->flush();
    }
}

void CommandConnection::Close() const
{
    m_socket->close();
}

CommandServer::CommandServer(QObject* parent) : QObject(parent) {}

CommandServer::~CommandServer()
{
    Close();
}

bool CommandServer::Listen()
{
    if (IsListening())
        return true;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = CommandSocketPath();
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CommandServer::AcceptPending);
    return true;
}

void CommandServer::Close()
{
    if (!m_server)
        return;
    // Read first, because closing the server clears its name.
    const QString path = m_server->fullServerName();
    m_server->close();
    m_server.reset();
    QLocalServer::removeServer(path);
}

bool CommandServer::IsListening() const
{
    return m_server && m_server->isListening();
}

void CommandServer::AcceptPending()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            return;
        // The server is the socket's parent at first; without one the socket outlives Close, so a
        // command still being handled can be answered.
        socket->setParent(nullptr);
        const PeerUidReader& reader = ActivePeerUidReader();
        const std::optional<uid_t> uid = reader ? reader(socket->socketDescriptor())
                                                : SystemPeerUid(socket->socketDescriptor());
        // A peer whose id cannot be read is turned away as well.
        if (!uid || *uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        m_reading.emplace_back(socket);
        // No later readyRead would announce bytes that came before the signal was connected.
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    }
}

void CommandServer::TakeInArrived()
{
    // Each turn accepts one connection the system holds; the bound only keeps
    // a flood from holding the program here.
    for (int turn = 0; turn < 256 && IsListening(); ++turn) {
        bool none = false;
        // This emits newConnection, so AcceptPending runs inside the call; a command handled there
        // may close the server, hence the IsListening test on each turn.
        m_server->waitForNewConnection(0, &none);
        if (none)
            break;
    }
    // Reading emits readyRead at once, which reads the frame and may end the list's entry.
    const std::vector<QPointer<QLocalSocket>> reading = m_reading;
    // Walks a copy, since ReadFrom erases from m_reading while this loop runs.
    for (const QPointer<QLocalSocket>& socket : reading)
        if (socket && socket->state() == QLocalSocket::ConnectedState)
            socket->waitForReadyRead(0);
}

void CommandServer::ReadFrom(QLocalSocket* socket)
{
    // A frame may come in pieces: after 5 bytes of an 11-byte frame these are kept, and the next 6
    // complete it.
    const QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const CommandFrame frame = ReadCommandFrame(buffer);
    if (frame.status == CommandFrame::Incomplete) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // Removed before onCommand runs, so a TakeInArrived called from the receiver does not poll
    // this socket again.
    std::erase_if(m_reading, [socket](const QPointer<QLocalSocket>& s) { return !s || s == socket; });
    switch (frame.status) {
    case CommandFrame::Incomplete:
        return;
    case CommandFrame::Refused:
    case CommandFrame::Ignored:
        socket->abort();
        socket->deleteLater();
        return;
    case CommandFrame::Command:
        break;
    }
    // One frame a connection: nothing more is read from it.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->setProperty(kBufferProperty, QVariant());
    // Unless the receiver keeps a copy, this is the last one and the connection closes when the
    // method returns, also when no onCommand is set.
    const CommandConnection connection(socket);
    if (onCommand)
        onCommand(frame.text, connection);
}
