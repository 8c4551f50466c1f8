#pragma once
// The HL7 interface's tests: a fresh database in the test's program folder,
// the interface on (gHL7On) with a fresh link, no service process running,
// the errors recorded, and recording printers for invoices and bag labels.
#include "core/ProgramState.h"
#include "core/modSettings.h"
#include "exchange/HL7ServiceLink.h"
#include "exchange/modHL7.h"
#include "platform/ProcessList.h"
#include "tests/appointments/AppointmentsDbFixture.h"
#include "patients/printing/BagLabel.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/Waits.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <optional>

struct PrintedInvoice {
    long claimID;
    long invType;
    bool operator==(const PrintedInvoice&) const = default;
};

struct PrintedBag {
    QString patient;     // gBagPatientID at the call
    bool recordMode;     // gBagFromClaim at the call
    QString placer;
};

// The interface's state for one test: on, fresh, no service process, errors
// and prints recorded.
class HL7Environment {
public:
    explicit HL7Environment(const QString& home) : m_home(home)
    {
        SetSettingsAppName();  // the main window's timers read gAppName's settings
        ResetHL7Interface();
        gHL7On = true;
        SetProcessListSource([this] { return processes; });
        HL7Printers printers;
        printers.invoice = [this](long claimID, long invType) { invoices.push_back({claimID, invType}); };
        printers.bagLabel = [this](const QDate&, const QString&, const QString&, const QString& placer) {
            bags.push_back({gBagPatientID.toString(), gBagFromClaim, placer});
            return bagPrints;
        };
        SetHL7Printers(printers);
    }
    ~HL7Environment()
    {
        ResetHL7Interface();
        gHL7On = false;
        SetProcessListSource(nullptr);
        SetHL7Printers({});
    }

    QString outboundFolder() const { return m_home + QStringLiteral("HL7Outbound"); }
    // Every file of the outbound folder, hidden ones too, by name.
    QStringList outboundFiles() const
    {
        return QDir(outboundFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray outbound(const QString& name) const
    {
        QFile file(outboundFolder() + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    ErrorRecorder errors;
    std::vector<ProcessEntry> processes;
    std::vector<PrintedInvoice> invoices;
    std::vector<PrintedBag> bags;
    bool bagPrints = true;

private:
    QString m_home;
};

inline void SetOption(const QString& key, const QString& value)
{
    SaveSetting(AppName(), QStringLiteral("Options"), key, value);
}
inline void SetSettingOf(const QString& section, const QString& key, const QString& value)
{
    SaveSetting(AppName(), section, key, value);
}
inline QString SettingOf(const QString& section, const QString& key)
{
    return GetSetting(AppName(), section, key, QStringLiteral("<none>"));
}

// A port nothing listens on now, found by the system.
inline quint16 FreePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Lets events run until the condition holds; false when it never does.
template <class Condition>
bool WaitFor(Condition condition)
{
    return QTest::qWaitFor(condition, kGenerousWaitMs);
}

class HL7Test : public AppointmentsDbTest {
protected:
    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        hl7 = std::make_unique<HL7Environment>(home());
    }
    void TearDown() override
    {
        hl7.reset();
        AppointmentsDbTest::TearDown();
    }
    std::unique_ptr<HL7Environment> hl7;
};

// A peer playing the HL7 service: connects and keeps everything it receives.
class ServicePeer {
public:
    explicit ServicePeer(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            received += socket.readAll();
            if (onReceived)
                onReceived();
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Connected and greeted.
    bool greeted()
    {
        return QTest::qWaitFor([this] { return received.startsWith('?'); }, kGenerousWaitMs);
    }
    // Writes bytes as one arrival and waits until the program has taken it.
    bool send(const QByteArray& bytes)
    {
        const int before = HL7Link().Arrivals();
        socket.write(bytes);
        return QTest::qWaitFor([&] { return HL7Link().Arrivals() > before; }, kGenerousWaitMs);
    }
    // Sends the bytes (when any), then a keep-alive of its own, and waits for
    // its answer, so everything before it was read and the link is still up.
    bool sendAndSync(const QByteArray& bytes)
    {
        if (!bytes.isEmpty() && !send(bytes))
            return false;
        const qsizetype before = received.size();
        socket.write(QByteArray(1, char(254)));
        return QTest::qWaitFor([&] { return received.size() > before && received.endsWith(char(255)); }, kGenerousWaitMs);
    }
    bool closedByProgram()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, kGenerousWaitMs);
    }

    QTcpSocket socket;
    QByteArray received;
    std::function<void()> onReceived;
};
