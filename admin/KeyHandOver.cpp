/*
 * Holds back key events with an event filter on the whole application and replays them into one
 * widget. StartKeyHandOver creates a KeyHolder, and g_holder points to the one still waiting; its
 * filter and its timer watch for whatever finishes the wait, and each such case leads to End. End
 * takes effect once: it stops the filter and the timer, delivers or drops the held keys and
 * schedules the object's deletion.
 */
#include "admin/KeyHandOver.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

constexpr int kHandOverWaitMs = 2000;

class KeyHolder final : public QObject {
public:
    KeyHolder(QWidget* target, const QString& first) : m_target(target)
    {
        for (const QChar c : first) {
            // The key code ignores the case of a letter and the modifier carries it: 'b' and 'B'
            // both give Key_A + 1, the second with Shift. Other characters use their own code, as
            // '5' does for Key_5.
            const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
            const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            m_held.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods, QString(c)));
            m_held.push_back(std::make_unique<QKeyEvent>(QEvent::KeyRelease, key, mods, QString(c)));
        }
        m_timer.setInterval(kHandOverWaitMs);
        connect(&m_timer, &ClockTimer::timeout, this, [this] { End(true); });
        m_timer.setEnabled(true);
        qApp->installEventFilter(this);
    }
    ~KeyHolder() override { qApp->removeEventFilter(this); }

    void End(bool deliver);
    bool Done() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool TargetReady() const
    {
        return m_target && m_target->isVisible() && m_target->hasFocus() && m_target->window()->isActiveWindow();
    }
    QPointer<QWidget> m_target;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    ClockTimer m_timer;
    bool m_shown = false;
    bool m_done = false;
};

KeyHolder* g_holder = nullptr;

void KeyHolder::End(bool deliver)
{
    if (m_done)
        return;
    // Set before the keys go out, so a nested End returns at once and KeyHandOverActive already
    // answers false during delivery.
    m_done = true;
    qApp->removeEventFilter(this);
    m_timer.setEnabled(false);
    if (deliver && m_target && m_target->isVisible()) {
        for (const auto& key : m_held)
            QCoreApplication::sendEvent(m_target, key.get());
    }
    m_held.clear();
    // A delivered key may itself start a new hand-over; the pointer then belongs to the new holder
    // and must stay.
    if (g_holder == this)
        g_holder = nullptr;
    // Ends from inside its own filter or timer: gone once they have returned.
    deleteLater();
}

bool KeyHolder::eventFilter(QObject* watched, QEvent* e)
{
    if (m_done)
        return false;
    if (!m_target) {
        End(false);
        return false;
    }
    const QWidget* window = m_target->window();
    switch (e->type()) {
    case QEvent::Show:
        if (watched == window)
            m_shown = true;
        break;
    case QEvent::Hide:
        // Counts only after a show was seen here, so hiding a window that has not come up yet
        // drops nothing.
        if (watched == window && m_shown)
            End(false);
        break;
    case QEvent::FocusIn:
        // After the activation has run its course: a refused window hides first.
        if (watched == m_target)
            QMetaObject::invokeMethod(
                this, [this] { if (!m_done && TargetReady()) End(true); }, Qt::QueuedConnection);
        break;
    case QEvent::MouseButtonPress:
        End(true);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A window hands its keys to its focus widget, where they are held.
        if (!watched->isWidgetType())
            break;
        // A key can reach the box before the queued call from FocusIn runs. The held keys are
        // delivered first, then false lets this one through, which keeps the typing order.
        if (watched == m_target && TargetReady()) {
            End(true);
            return false;
        }
        // The original event does not outlive its dispatch, so a copy is kept; true stops the
        // original.
        m_held.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(e->clone())));
        return true;
    default:
        break;
    }
    return false;
}

}  // namespace

void StartKeyHandOver(QWidget* target, const QString& first)
{
    CancelKeyHandOver();
    if (target)
        g_holder = new KeyHolder(target, first);
}

void CancelKeyHandOver()
{
    if (g_holder)
        g_holder->End(false);
}

bool KeyHandOverActive()
{
    return g_holder && !g_holder->Done();
}
