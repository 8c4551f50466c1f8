#pragma once
// Two modems and the telephone line between them, for two programs on two
// pseudo-terminals (one of them may live in another process). A thread
// stands for both modems in real time: "ATDT..." on one side gives "RING"
// on the other, repeated every two seconds until that side sends "ATA";
// then both sides get "CONNECT", the carrier comes up and every byte is
// relayed as it comes. Dropping the relay is a lost line: the carrier goes
// and nothing more passes.
//
// The carrier is kept in a small file both processes read, so a program in
// another process sees the same line (ModemPairCarrier).
#include "platform/serial/ModemLine.h"
#include "tests/support/FakeModem.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class ModemPair {
public:
    // carrierFile: the file holding "1" while the call is up.
    explicit ModemPair(const QString& carrierFile);
    ~ModemPair();
    ModemPair(const ModemPair&) = delete;
    ModemPair& operator=(const ModemPair&) = delete;

    const QString& slavePath(int side) const { return m_side[side].pty.slavePath(); }
    // The line goes dead once this many bytes have been relayed while
    // connected (0: never).
    void dropAfter(qint64 bytes) { m_dropAfter = bytes; }
    void drop();
    bool dropped() const { return m_dropped; }
    qint64 relayed() const { return m_relayed; }
    // What each side sent while in command mode, control characters as #nn.
    QString commands(int side) const;

private:
    struct Side {
        PtyPair pty;
        QByteArray command;
        QString commands;
    };
    void run();
    void commandByte(int side, char c);
    void write(int side, const QByteArray& bytes);
    void setCarrier(bool on);

    Side m_side[2];
    QString m_carrierFile;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dropped{false};
    std::atomic<qint64> m_relayed{0};
    std::atomic<qint64> m_dropAfter{0};
    mutable std::mutex m_mutex;
    bool m_online = false;
    int m_caller = -1;
    qint64 m_nextRingMs = 0;
};

// Carrier detect read from a ModemPair's carrier file.
class ModemPairCarrier final : public CarrierSource {
public:
    explicit ModemPairCarrier(const QString& carrierFile);
    ~ModemPairCarrier() override;
    bool carrierDetect(QSerialPort& port) override;

private:
    QString m_file;
};
