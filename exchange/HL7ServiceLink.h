#pragma once
// The local TCP link with the outside HL7 service: the program listens on the
// loopback address, the service connects, is greeted with "?", sends
// keep-alives (byte 254, answered by 255) and notices ended by "$" and one
// more character, and is told "STOP!!!" and "GO!!!" around the completion of
// the claims it created.
//
// Only a process of this workstation's user, or of the user the office names
// for the service (setting HL7/ServiceUser), may connect: anyone else could
// take the "STOP!!!" meant for the service. Each arrival of bytes is judged
// whole (ClassifyHL7Arrival); a connection that sends nothing for the idle
// time, or leaves more than kMaxUnsent bytes of what it was sent unread, is
// closed.
#include "platform/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

class HL7ServiceLink : public QObject {
    Q_OBJECT
public:
    // Connections kept open at once; a further one is closed at once.
    static constexpr int kMaxConnections = 16;
    // What may wait to be sent to one connection.
    static constexpr qint64 kMaxUnsent = 64 * 1024;
    // The idle time unless set (HL7/IdleSeconds).
    static constexpr int kDefaultIdleSeconds = 300;

    explicit HL7ServiceLink(QObject* parent = nullptr);
    ~HL7ServiceLink() override;

    // The listener (element 0 of the old control array).
    QTcpServer CVSocket;

    // Listens on 127.0.0.1 at port; false with the reason when the port is
    // taken or cannot be used.
    bool Listen(quint16 port, QString* reason);
    // Closes the listener; the connections stay.
    void CloseListener();
    // Closes every connection as well (the program ends).
    void CloseAll();

    // One write to the newest connection still open; nothing when there is none.
    void Send(const QByteArray& bytes);
    int OpenConnections() const;
    // Arrivals judged so far, on every connection.
    int Arrivals() const { return m_arrivals; }

    // The user whose service may connect besides this workstation's own.
    void SetServiceUser(std::optional<uid_t> uid) { m_serviceUser = uid; }
    // A connection that sends nothing for this long is closed.
    void SetIdleSeconds(int seconds);
    // The owner of a connection's other end; the kernel's socket table
    // unless a test installs another reader (empty restores it).
    void SetPeerUidReader(std::function<std::optional<uid_t>(qintptr descriptor)> reader);

    void CVSocket_ConnectionRequest();
    void CVSocket_DataArrival(QTcpSocket* socket);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        qint64 lastHeard = 0;  // TickCount of its connection or last arrival
    };
    bool MayConnect(QTcpSocket* socket) const;
    // Writes to a connection; one that leaves too much unread is closed.
    void Write(QTcpSocket* socket, const QByteArray& bytes);
    void WatchIdle();
    void CloseIdle();
    void Drop(QTcpSocket* socket);
    Connection* Find(QTcpSocket* socket);

    std::vector<Connection> m_connections;  // oldest first
    std::optional<uid_t> m_serviceUser;
    std::function<std::optional<uid_t>(qintptr)> m_peerUid;
    qint64 m_idleMs = qint64(kDefaultIdleSeconds) * 1000;
    // Made anew by CloseAll, so that it runs on the clock then in force.
    std::unique_ptr<ClockTimer> m_idleCheck;
    int m_arrivals = 0;
};

// The program's one link, made on first use.
HL7ServiceLink& HL7Link();
