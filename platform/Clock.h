#pragma once
// Today, now and the monotonic tick come from one clock. Tests install a
// ManualClock and advance it; ClockTimer fires on whichever clock is in force,
// so timer-driven behaviour (15:30 windows, day changes, waits) is testable
// without sleeping.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <vector>

class ClockTimer;

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic clock; only differences are meaningful.
    virtual qint64 tickMs() const = 0;
    QDate today() const { return now().date(); }
    QTime time() const { return now().time(); }

    // Timer bookkeeping: the system clock drives timers by QTimer, a manual
    // clock fires them itself when advanced.
    virtual void timerChanged(ClockTimer* timer) = 0;
    virtual void timerGone(ClockTimer* timer) = 0;

    // One turn of a waiting loop: lets pending events run and waits at most
    // maxMs for more. A manual clock lets that much time pass instead, so wait
    // loops end in tests without sleeping.
    virtual void idle(int maxMs) = 0;
    // As idle, but a descriptor's readiness is left alone: while another
    // program works a line, the line's own reader must not take its bytes.
    virtual void idleWithoutSockets(int maxMs) { idle(maxMs); }
};

Clock& SystemClockInstance();
// The clock in force.
Clock& CurrentClock();
// Installs a clock (not owned); nullptr restores the system clock. Timers
// created before the switch stay with the clock they were created on.
void SetClock(Clock* clock);

// Short forms used everywhere.
QDateTime Now();
QDate Today();
qint64 TickCount();
// One turn of a waiting loop on the clock in force (see Clock::idle).
void IdleWait(int maxMs);
void IdleWaitWithoutSockets(int maxMs);

// A clock that stands still until told to move. Advancing fires due timers in
// time order, each as often as it falls due, and lets queued events run.
class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    ~ManualClock() override;
    QDateTime now() const override { return m_now; }
    qint64 tickMs() const override { return m_tick; }
    void setNow(const QDateTime& when);  // moves wall time only; ticks do not jump
    void advance(qint64 ms);
    void advanceSeconds(double seconds) { advance(qint64(seconds * 1000)); }

    void timerChanged(ClockTimer* timer) override;
    void timerGone(ClockTimer* timer) override;
    void idle(int maxMs) override { advance(maxMs); }

private:
    QDateTime m_now;
    qint64 m_tick = 1000000;
    std::vector<ClockTimer*> m_timers;
};

// VB's Timer control: Interval in milliseconds, Enabled, Timer event.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Tick at which the manual clock fires next.
    qint64 dueTick() const { return m_due; }

Q_SIGNALS:
    void timeout();

private:
    friend class ManualClock;
    friend class SystemClock;
    void rearm();
    void fire();
    Clock* m_clock;
    QTimer m_qtimer;
    int m_interval = 0;
    bool m_enabled = false;
    qint64 m_due = 0;
};
