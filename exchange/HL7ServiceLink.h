#pragma once
// The local TCP link with the outside HL7 service: the program listens on the
// loopback address, the service connects, is greeted with "?", sends
// keep-alives (byte 254, answered by 255) and notices ended by "$" and one
// more character, and is told "STOP!!!" and "GO!!!" around the completion of
// the claims it created.
//
// TCP keeps no message boundaries: each connection buffers what arrives and
// takes whole units from its front (TakeHL7Units), so a notice split over two
// reads, or two keep-alives in one, keep a healthy link open.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

class HL7ServiceLink : public QObject {
    Q_OBJECT
public:
    // Connections kept open at once; a further one is closed at once.
    static constexpr int kMaxConnections = 16;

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

    void CVSocket_ConnectionRequest();
    void CVSocket_DataArrival(QTcpSocket* socket);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray received;
    };
    void Drop(QTcpSocket* socket);
    Connection* Find(QTcpSocket* socket);

    std::vector<Connection> m_connections;  // oldest first
};

// The program's one link, made on first use.
HL7ServiceLink& HL7Link();
