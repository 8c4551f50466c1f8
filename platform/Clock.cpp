/*
 * Supplies the time and drives timers through one replaceable clock. The free functions look up
 * CurrentClock() at each call, whereas a ClockTimer binds to the clock in force when it is
 * constructed and reports its interval and enabled changes to that one. The system clock answers
 * by starting or stopping the timer's QTimer; a ManualClock notes a due tick and fires the timer
 * from advance(). Both routes end in fire(), which emits timeout().
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <algorithm>

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 tickMs() const override { return m_elapsed.elapsed(); }
    void timerChanged(ClockTimer* t) override
    {
        // An interval of zero means off here, whereas a QTimer started with zero would fire on
        // every pass of the event loop.
        if (t->m_enabled && t->m_interval > 0)
            t->m_qtimer.start(t->m_interval);
        else
            t->m_qtimer.stop();
    }
    void timerGone(ClockTimer*) override {}
    void idle(int maxMs) override { wait(maxMs, QEventLoop::AllEvents); }
    void idleWithoutSockets(int maxMs) override { wait(maxMs, QEventLoop::ExcludeSocketNotifiers); }

private:
    static void wait(int maxMs, QEventLoop::ProcessEventsFlags flags)
    {
        // Runs what is already queued without blocking; the wait below follows even if this call
        // handled something.
        QCoreApplication::processEvents(flags);
        // Block until an event arrives, at most maxMs: a single-shot timer
        // wakes the dispatcher when nothing else does.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(std::max(0, maxMs));
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    QElapsedTimer m_elapsed;
};

namespace {
Clock* g_clock = nullptr;
}

Clock& SystemClockInstance()
{
    static SystemClock clock;
    return clock;
}

Clock& CurrentClock()
{
    return g_clock ? *g_clock : SystemClockInstance();
}

void SetClock(Clock* clock)
{
    g_clock = clock;
}

QDateTime Now() { return CurrentClock().now(); }
QDate Today() { return CurrentClock().today(); }
qint64 TickCount() { return CurrentClock().tickMs(); }
void IdleWait(int maxMs) { CurrentClock().idle(maxMs); }
void IdleWaitWithoutSockets(int maxMs) { CurrentClock().idleWithoutSockets(maxMs); }

ManualClock::ManualClock(const QDateTime& start) : m_now(start) {}

ManualClock::~ManualClock()
{
    // Timers may outlive this clock, and their destructors call m_clock, so they are handed to the
    // system clock. They stay unarmed there until setInterval or setEnabled is called again.
    for (ClockTimer* t : m_timers)
        t->m_clock = &SystemClockInstance();
}

void ManualClock::setNow(const QDateTime& when)
{
    m_now = when;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 end = m_tick + ms;
    for (;;) {
        ClockTimer* next = nullptr;
        // The scan restarts on each pass because a handler may add, remove or change timers. On
        // equal due ticks the one registered first wins.
        for (ClockTimer* t : m_timers)
            if (t->m_enabled && t->m_interval > 0 && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        // A handler that advanced the clock itself can leave another timer's due tick in the past;
        // the clamp fires it now with no step back.
        const qint64 step = std::max<qint64>(0, next->m_due - m_tick);
        m_tick += step;
        m_now = m_now.addMSecs(step);
        // Rescheduled before firing, so that a handler which changes the interval or disables the
        // timer has the last word. With an interval of 1000, advance(2500) fires at 1000 and 2000
        // and then moves on to 2500.
        next->m_due = m_tick + next->m_interval;
        next->fire();
        QCoreApplication::processEvents();
    }
    // A handler that waited itself may have moved the clock past the end;
    // time never runs backwards.
    if (end > m_tick) {
        m_now = m_now.addMSecs(end - m_tick);
        m_tick = end;
    }
    QCoreApplication::processEvents();
}

void ManualClock::timerChanged(ClockTimer* t)
{
    if (std::find(m_timers.begin(), m_timers.end(), t) == m_timers.end())
        m_timers.push_back(t);
    // Any change of interval or enabled state starts a full new period from the current tick.
    t->m_due = m_tick + t->m_interval;
}

void ManualClock::timerGone(ClockTimer* t)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), t), m_timers.end());
}

ClockTimer::ClockTimer(QObject* parent) : QObject(parent), m_clock(&CurrentClock())
{
    connect(&m_qtimer, &QTimer::timeout, this, &ClockTimer::fire);
}

ClockTimer::~ClockTimer()
{
    m_clock->timerGone(this);
}

void ClockTimer::setInterval(int ms)
{
    m_interval = ms;
    rearm();
}

void ClockTimer::setEnabled(bool on)
{
    m_enabled = on;
    rearm();
}

void ClockTimer::rearm()
{
    m_clock->timerChanged(this);
}

void ClockTimer::fire()
{
    Q_EMIT timeout();
}
