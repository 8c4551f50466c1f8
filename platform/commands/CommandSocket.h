#pragma once
// The local socket through which the sibling requisition program on this
// workstation sends its commands. A frame is a 32-bit kind and a 32-bit
// length, both little-endian, then that many bytes; only kind 3 carries a
// command, whose text is the bytes before the first zero byte. The socket is
// the user's own (in the runtime folder, user-only), and a peer of another
// user is refused. Each connection carries one frame: a command, whose answer,
// when there is one, goes back on it as a frame of the same form; a frame of
// another kind, or one too long, ends the connection and runs nothing.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

inline constexpr quint32 kCommandFrameKind = 3;
// The receive buffer: a frame's bytes fill it, the command is what stands
// before its first zero byte (the buffer's own zeros end a shorter one).
inline constexpr quint32 kCommandBufferBytes = 255;
// The longest command: the buffer less its closing zero.
inline constexpr quint32 kMaxCommandBytes = kCommandBufferBytes - 1;
inline constexpr int kCommandFrameHeader = 8;

// "corvantile-commands" in the user's runtime folder.
QString CommandSocketPath();

// What the bytes received so far on a connection hold.
struct CommandFrame {
    enum Status { Incomplete, Command, Ignored, Refused };
    Status status = Incomplete;
    QByteArray text;      // Command: the bytes before the first zero byte
    qsizetype used = 0;   // bytes the frame took (Command and Ignored)
};
// Reads the first frame of buffer. A frame longer than the receive buffer,
// or one that fills it without a zero byte, is refused whole, never cut into
// a command; a kind other than 3 is Ignored.
CommandFrame ReadCommandFrame(const QByteArray& buffer);
// A frame of kind 3 carrying text and a closing zero byte.
QByteArray CommandFrameOf(const QByteArray& text);

// The user id of the process at the other end of a connected socket; nullopt
// when it cannot be read. SO_PEERCRED unless a test installs another reader.
using PeerUidReader = std::function<std::optional<uid_t>(qintptr descriptor)>;
void SetPeerUidReader(PeerUidReader reader);  // empty restores SO_PEERCRED

// One connection's command, handed to the receiver; Reply writes a frame back,
// Close ends the connection (also done when the last copy is dropped).
class CommandConnection {
public:
    explicit CommandConnection(QLocalSocket* socket);
    void Reply(const QByteArray& text) const;
    void Close() const;

private:
    struct Closer;
    std::shared_ptr<Closer> m_socket;
};

class CommandServer : public QObject {
    Q_OBJECT
public:
    explicit CommandServer(QObject* parent = nullptr);
    ~CommandServer() override;

    // Listens at CommandSocketPath(), replacing a socket file a crashed
    // instance left; false when it cannot.
    bool Listen();
    void Close();
    bool IsListening() const;

    // Each accepted command's text (bytes, before the first zero byte).
    std::function<void(const QByteArray& text, const CommandConnection& connection)> onCommand;

    // Takes in, without running the event loop, what arrived while the
    // program was busy without events (a copy of the database): connections
    // made meanwhile are accepted and the frames waiting on them reach
    // onCommand now, each once.
    void TakeInArrived();

private:
    void AcceptPending();
    void ReadFrom(QLocalSocket* socket);
    std::unique_ptr<QLocalServer> m_server;
    // Accepted connections whose frame has not come whole yet.
    std::vector<QPointer<QLocalSocket>> m_reading;
};
