/*
 * Drives one QSerialPort synchronously for callers that poll it. The setters store port number and
 * settings; setPortOpen(true) turns them into a device path and line parameters, after which
 * output queues bytes, waitUntilSent drains them and input collects what has arrived. A carrier
 * change is noticed only inside carrierDetect, which compares a fresh reading with m_lastCarrier
 * and calls onComm. Failures leave through RaiseError, whose code separates a bad value, an
 * unavailable device and an I/O error.
 */
#include "platform/serial/ModemLine.h"

#include "platform/AppError.h"

#include <QSerialPort>
#include <QSocketNotifier>
#include <QStringList>

namespace {

const QString kSource = QStringLiteral("ModemLine");
constexpr long kErrInvalidProperty = 380;
constexpr long kErrDeviceUnavailable = 68;
constexpr long kErrDeviceIO = 57;

// Not owned, so an installed source has to stay alive until it is replaced or no line reads
// carrier any more.
CarrierSource* gCarrierOverride = nullptr;

bool realCarrier(QSerialPort& port)
{
    const QSerialPort::PinoutSignals pins = port.pinoutSignals();
    return pins.testFlag(QSerialPort::DataCarrierDetectSignal);
}

}  // namespace

void SetCarrierSource(CarrierSource* source)
{
    gCarrierOverride = source;
}

bool ParseLineSettings(const QString& text, LineSettings& out)
{
    // Empty parts are kept: "9600,,8,1" still has four parts and falls at the parity test, while
    // "9600,n,8" falls at the count.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const qint32 speed = parts[0].trimmed().toInt(&ok);
    if (!ok || speed <= 0)
        return false;
    const QString parity = parts[1].trimmed().toLower();
    // contains looks for a substring, so without the length test "ne" would pass as a parity.
    if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity))
        return false;
    const int dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        return false;
    // Compared as text because 1.5 is no integer; "2.0" is therefore refused.
    const QString stop = parts[3].trimmed();
    int stopBits = 0;
    if (stop == QLatin1String("1"))
        stopBits = 1;
    else if (stop == QLatin1String("2"))
        stopBits = 2;
    else if (stop == QLatin1String("1.5"))
        stopBits = 15;
    else
        return false;
    // Written only after all four parts have passed, so a failed parse leaves out untouched.
    // "57600,N,8,1" gives {57600, 'n', 8, 1}.
    out = {speed, parity.at(0).toLatin1(), dataBits, stopBits};
    return true;
}

ModemLine::ModemLine() : m_serial(std::make_unique<QSerialPort>()) {}

ModemLine::~ModemLine() = default;

void ModemLine::setDeviceResolver(std::function<QString(int)> resolver)
{
    m_resolver = std::move(resolver);
}

void ModemLine::setPortNumber(int port)
{
    if (port < 1 || port > 255)
        RaiseError(kErrInvalidProperty, QStringLiteral("Invalid property value"), kSource);
    m_port = port;
}

void ModemLine::setSettings(const QString& settings)
{
    // Parsed only to refuse bad text. The text itself is kept and parsed again when the port
    // opens.
    LineSettings parsed;
    if (!ParseLineSettings(settings, parsed))
        RaiseError(kErrInvalidProperty, QStringLiteral("Invalid property value"), kSource);
    m_settings = settings.trimmed();
}

QString ModemLine::devicePath() const
{
    // Ports count from 1 but the ttyS devices from 0, so port 1 without a resolver is /dev/ttyS0.
    if (m_resolver)
        return m_resolver(m_port);
    return QStringLiteral("/dev/ttyS") + QString::number(m_port - 1);
}

bool ModemLine::portOpen() const
{
    return m_serial->isOpen();
}

void ModemLine::setPortOpen(bool open)
{
    if (!open) {
        if (m_serial->isOpen())
            m_serial->close();
        // Reset without raising events: closing the port here is not reported as a lost carrier.
        m_lastCarrier = false;
        return;
    }
    if (m_serial->isOpen())
        return;
    LineSettings s;
    // The result can be ignored, since m_settings holds either the default or a text that
    // setSettings has already parsed.
    ParseLineSettings(m_settings, s);
    m_serial->setPortName(devicePath());
    const auto unavailable = [this] {
        // Copied first, because close() resets the error string.
        const QString why = m_serial->errorString();
        m_serial->close();
        RaiseError(kErrDeviceUnavailable, QStringLiteral("Device unavailable (") + why + QStringLiteral(")"), kSource);
    };
    if (!m_serial->open(QIODevice::ReadWrite))
        unavailable();
    const QSerialPort::Parity parity = s.parity == 'e'   ? QSerialPort::EvenParity
                                       : s.parity == 'o' ? QSerialPort::OddParity
                                       : s.parity == 'm' ? QSerialPort::MarkParity
                                       : s.parity == 's' ? QSerialPort::SpaceParity
                                                         : QSerialPort::NoParity;
    const QSerialPort::StopBits stop = s.stopBits == 2    ? QSerialPort::TwoStop
                                       : s.stopBits == 15 ? QSerialPort::OneAndHalfStop
                                                          : QSerialPort::OneStop;
    // These are applied to the open port, so a refused value shows only now. Closing again keeps
    // portOpen() false after a failed open.
    if (!m_serial->setBaudRate(s.speed) || !m_serial->setParity(parity) ||
        !m_serial->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) || !m_serial->setStopBits(stop)) {
        m_serial->close();
        RaiseError(kErrInvalidProperty, QStringLiteral("Invalid property value"), kSource);
    }
    // What came in before this open belongs to no one.
    m_serial->clear(QSerialPort::Input);
    m_serial->clearError();
    // Starting from false makes the first carrierDetect raise event 5 if carrier is already there.
    m_lastCarrier = false;
}

bool ModemLine::carrierDetect()
{
    if (!m_serial->isOpen())
        return false;
    const bool now = gCarrierOverride ? gCarrierOverride->carrierDetect(*m_serial) : realCarrier(*m_serial);
    if (now != m_lastCarrier) {
        // Stored before the callbacks, so a handler that calls lastCarrier() or carrierDetect()
        // sees the new state and does not raise the same change twice.
        m_lastCarrier = now;
        if (onComm) {
            onComm(comEvCD);
            if (!now)
                onComm(comEventCDLost);
        }
    }
    return now;
}

void ModemLine::dial(const QString& text)
{
    output(text + QLatin1Char('\r'));
    waitUntilSent();
}

void ModemLine::output(const QString& text)
{
    if (!m_serial->isOpen())
        RaiseError(kErrDeviceUnavailable, QStringLiteral("Device unavailable (the port is closed)"), kSource);
    const QByteArray bytes = text.toLatin1();
    if (!bytes.isEmpty() && m_serial->write(bytes) != bytes.size())
        RaiseError(kErrDeviceIO, QStringLiteral("Device I/O error (") + m_serial->errorString() + QStringLiteral(")"),
                   kSource);
}

qint64 ModemLine::outBufferCount() const
{
    return m_serial->isOpen() ? m_serial->bytesToWrite() : 0;
}

void ModemLine::waitUntilSent(int msecs)
{
    // Qt's wait blocks in the port alone: no window events run meanwhile.
    while (m_serial->isOpen() && m_serial->bytesToWrite() > 0) {
        // One wait may hand over only part of the queue, hence the loop until nothing is left.
        if (!m_serial->waitForBytesWritten(msecs))
            RaiseError(kErrDeviceIO, QStringLiteral("Device I/O error (") + m_serial->errorString() + QStringLiteral(")"),
                       kSource);
    }
}

QString ModemLine::input()
{
    if (!m_serial->isOpen())
        return {};
    // Takes in what the device holds now, without waiting for the event loop.
    while (m_serial->waitForReadyRead(0)) {
    }
    // A silent device ends the loop above with a timeout, so TimeoutError is no failure. Error and
    // text are saved before clearError wipes them, and received bytes win: they are returned even
    // if an error came with them.
    const QSerialPort::SerialPortError error = m_serial->error();
    const QString why = m_serial->errorString();
    m_serial->clearError();
    const QByteArray bytes = m_serial->readAll();
    if (bytes.isEmpty() && error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
        RaiseError(kErrDeviceIO, QStringLiteral("Device I/O error (") + why + QStringLiteral(")"), kSource);
    return QString::fromLatin1(bytes);
}

int ModemLine::descriptor() const
{
    return m_serial->isOpen() ? int(m_serial->handle()) : -1;
}

void ModemLine::setBackgroundReading(bool on)
{
    // Leaving out socket notifiers from an event wait is not honoured by every
    // event dispatcher, so the port's own read notifier is switched instead.
    for (QSocketNotifier* notifier : m_serial->findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read)
            notifier->setEnabled(on);
}
