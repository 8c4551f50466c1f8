#pragma once
// The command window over a fresh template with the patient window's helpers,
// a private runtime folder for the command socket, and a client that talks to
// the socket as the requisition program does.
#include "exchange/frmInvis.h"
#include "platform/commands/CommandSocket.h"
#include "tests/patients/PatientsFixture.h"
#include "tests/support/RuntimeFolder.h"
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QtEndian>
#include <memory>

class CommandWindowTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        runtime = std::make_unique<PrivateRuntimeFolder>(path(QStringLiteral("runtime")));
    }
    void TearDown() override
    {
        UnhookCommandWindow();
        SetPeerUidReader({});
        frmInvis::onShowAppointmentFind = {};
        frmInvis::onFindPatientAppointments = {};
        frmInvis::onFocusAppointmentBook = {};
        runtime.reset();
        PatientsTest::TearDown();
    }

    // Runs events until done holds; false when it never does.
    template <typename Done>
    static bool pumpUntil(Done&& done)
    {
        const QDeadlineTimer deadline(kGenerousWaitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static QByteArray frame(quint32 kind, const QByteArray& bytes)
    {
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(kind, header.data());
        qToLittleEndian<quint32>(quint32(bytes.size()), header.data() + 4);
        return header + bytes;
    }

    // A connection of the requisition program: what it sends, what comes back
    // until the window closes the connection.
    struct Client {
        std::unique_ptr<QLocalSocket> socket = std::make_unique<QLocalSocket>();
        QByteArray received;
        bool connect()
        {
            QObject::connect(socket.get(), &QLocalSocket::readyRead, [this] { received += socket->readAll(); });
            socket->connectToServer(CommandSocketPath());
            return socket->waitForConnected(2000);
        }
        void send(const QByteArray& bytes)
        {
            socket->write(bytes);
            socket->flush();
        }
        bool closed() const { return socket->state() == QLocalSocket::UnconnectedState; }
    };

    // Sends one frame on a new connection and waits until it is closed; the
    // bytes that came back.
    QByteArray exchange(const QByteArray& bytes)
    {
        Client client;
        EXPECT_TRUE(client.connect());
        client.send(bytes);
        EXPECT_TRUE(pumpUntil([&] { return client.closed(); }));
        return client.received;
    }
    QByteArray command(const QByteArray& text) { return exchange(frame(3, text)); }

    std::unique_ptr<PrivateRuntimeFolder> runtime;
};
