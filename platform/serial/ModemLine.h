#pragma once
// The modem line of the EDT session and the synchronisation: one serial port,
// opened by number, with the operations the session engine polls. Text goes
// over the line as Latin-1, one byte a character.
//
// Qt reports no change of the carrier-detect line, so the line reads carrier
// detect whenever the engine asks for it and raises the communication events
// itself: 5 on every change of the line, then 1007 when carrier was lost.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;

// Where carrier detect comes from. The real source reads the port's modem
// lines; a pseudo-terminal has none, so tests install their own.
class CarrierSource {
public:
    virtual ~CarrierSource() = default;
    virtual bool carrierDetect(QSerialPort& port) = 0;
};
// Installs a source for every line (not owned); nullptr restores the port's own lines.
void SetCarrierSource(CarrierSource* source);

// Communication event codes.
enum ModemEvent : int { comEvCD = 5, comEventCDLost = 1007 };

class ModemLine {
public:
    ModemLine();
    ~ModemLine();
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    // The device of port n; without one, /dev/ttyS(n-1).
    void setDeviceResolver(std::function<QString(int port)> resolver);

    int portNumber() const { return m_port; }
    void setPortNumber(int port);
    // "speed,parity,data bits,stop bits", as "57600,n,8,1". AppError 380 when
    // the text is not such settings; they apply at the next open.
    void setSettings(const QString& settings);
    QString settings() const { return m_settings; }

    bool portOpen() const;
    // AppError 68 when the port cannot be opened; closing a closed port is nothing.
    void setPortOpen(bool open);

    // Reads the line; a change raises the events. False while the port is closed.
    bool carrierDetect();
    // The state of the latest read, without reading again.
    bool lastCarrier() const { return m_lastCarrier; }

    // Sends "ATDT..." as given, followed by a carriage return.
    void dial(const QString& text);
    // Queues the text unchanged.
    void output(const QString& text);
    // Characters queued but not yet handed to the device.
    qint64 outBufferCount() const;
    // Blocks, without window events, until the output has left or msecs have
    // passed; AppError 57 when the device takes nothing.
    void waitUntilSent(int msecs = 30000);
    // Everything received since the last read; empty when nothing came.
    // AppError 57 when the device cannot be read.
    QString input();

    // The open port's descriptor, for a program that works the line itself; -1 when closed.
    int descriptor() const;
    // While a program works the line, the port must not take its bytes in the
    // background; reading again after the program resumes it.
    void setBackgroundReading(bool on);

    // Raised with the event code, from within carrierDetect.
    std::function<void(int code)> onComm;

private:
    QString devicePath() const;
    std::unique_ptr<QSerialPort> m_serial;
    std::function<QString(int)> m_resolver;
    int m_port = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    bool m_lastCarrier = false;
};

// The parts of a settings text; false when it is not one.
struct LineSettings {
    qint32 speed = 0;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;  // 1, 2, or 15 for one and a half
};
bool ParseLineSettings(const QString& text, LineSettings& out);
