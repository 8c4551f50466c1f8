#pragma once
// A modem and the host behind it, in the test process, on a pseudo-terminal.
//
// The slave end stands for COM3 (setting Ports/COM3); the fake keeps its own
// descriptor of the slave open, so hanging up never tears the pair down. The
// fake runs on the clock's timers: each time the clock moves it works through
// its script rows whose turn has come. Every exchange is synchronous: it
// reads what the program wrote before it decides (past a row's deadline it
// waits a bounded real time for the bytes), and after writing waits until the
// slave shows them readable, so virtual time never overtakes the kernel's
// delivery.
#include "platform/Clock.h"
#include "platform/serial/ModemLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class PtyPair {
public:
    PtyPair();  // both ends raw; fails the test when no pair can be made
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    int master() const { return m_master; }
    int slave() const { return m_slave; }
    const QString& slavePath() const { return m_slavePath; }
    // Bytes written by the program, waited for up to realMs; appends to buf.
    void readMaster(QByteArray& buf, int realMs);
    // Writes to the program and waits until the slave shows the bytes.
    bool writeToSlave(const QByteArray& bytes);
    // Bytes the program could read now.
    int slaveReadable() const;
    // The far end goes away: the program's reads fail from now on.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// One script row.
struct ModemStep {
    enum Kind { Expect, Reply, Carrier, Silence };
    Kind kind;
    QByteArray bytes;     // Expect, Reply
    bool on = false;      // Carrier
    // Silence: virtual time that passes. Expect: the deadline from the row's
    // start; without one the row waits as long as the script runs.
    qint64 ms = 0;

    static ModemStep expect(const QByteArray& b, qint64 byMs = 0) { return {Expect, b, false, byMs}; }
    static ModemStep reply(const QByteArray& b) { return {Reply, b, false, 0}; }
    static ModemStep carrier(bool on) { return {Carrier, {}, on, 0}; }
    static ModemStep silence(qint64 ms) { return {Silence, {}, false, ms}; }
};

class FakeModem final : public CarrierSource {
public:
    // Installs itself as the carrier source of every line and maps COM3 to
    // the pty's slave in the settings of the test's program folder.
    explicit FakeModem(Clock& clock);
    ~FakeModem() override;

    FakeModem& then(const ModemStep& step);
    FakeModem& expect(const QByteArray& b, qint64 byMs = 0) { return then(ModemStep::expect(b, byMs)); }
    FakeModem& reply(const QByteArray& b) { return then(ModemStep::reply(b)); }
    FakeModem& carrier(bool on) { return then(ModemStep::carrier(on)); }
    FakeModem& silence(qint64 ms) { return then(ModemStep::silence(ms)); }

    // Answers to "ATDT<number>\r": each expects the dial, waits afterMs and answers.
    FakeModem& connects(const QString& number, qint64 afterMs = 2000);
    FakeModem& answers(const QString& number, const QByteArray& answer, qint64 afterMs);

    // The carrier as the program reads it.
    bool carrierDetect(QSerialPort& port) override;
    void setCarrier(bool on) { m_carrier = on; }
    bool carrierOn() const { return m_carrier; }

    // Both directions: "> " bytes the program sent, "< " bytes the fake sent,
    // "~ carrier on/off", control characters as #nn.
    const QStringList& transcript() const { return m_transcript; }
    // Script rows that failed (bytes not received, or late).
    const QStringList& failures() const { return m_failures; }
    bool done() const { return m_steps.empty(); }
    // Everything the program sent.
    const QByteArray& received() const { return m_all; }
    const PtyPair& pty() const { return m_pty; }
    void closeMaster() { m_pty.closeMaster(); }

private:
    void pump();
    void note(const QString& prefix, const QByteArray& bytes);
    void takeIn(const QByteArray& fresh);
    Clock& m_clock;
    PtyPair m_pty;
    std::unique_ptr<ClockTimer> m_timer;
    std::deque<ModemStep> m_steps;
    qint64 m_rowStart = -1;
    bool m_carrier = false;
    bool m_pumping = false;
    bool m_awaitRead = false;  // a reply the program has not read yet
    QByteArray m_pending;  // received, not yet matched
    QByteArray m_all;
    QStringList m_transcript;
    QStringList m_failures;
};
