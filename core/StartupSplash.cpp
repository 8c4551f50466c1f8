/*
 * Shows a small frameless status window during start-up and lets free functions change its text
 * without holding the object. The constructor puts its window in g_splash and remembers the one
 * before; the destructor puts that one back, so nested splashes must end in reverse order. A step
 * stores its text, shows the window if it is hidden and paints it. A wait replaces the text for a
 * time, and its end brings the step's text back. An event filter on the application hides the
 * window when another one opens.
 */
#include "core/StartupSplash.h"

#include "core/AppVersion.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

class StartupSplash::Window final : public QFrame {
public:
    Window()
        : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("StartupSplash"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        QPalette look = palette();
        look.setColor(QPalette::Window, VbColorToQColor(vbButtonFace));
        look.setColor(QPalette::WindowText, VbColorToQColor(vbButtonText));
        setPalette(look);
        setAutoFillBackground(true);

        m_name.setText(ProductName());
        m_name.setFont(DesignFont(QStringLiteral("Tahoma"), 14.25, true));
        m_version.setText(QStringLiteral("Version ") + ProductVersion());
        m_version.setFont(DefaultDesignFont());
        m_status.setFont(DefaultDesignFont());
        m_status.setTextFormat(Qt::PlainText);
        for (QLabel* label : {&m_name, &m_version, &m_status})
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->setSpacing(6);
        layout->addWidget(&m_name);
        layout->addWidget(&m_version);
        layout->addSpacing(8);
        layout->addWidget(&m_status);

        setFixedSize(360, 130);
        // The fixed size must be set before this, as rect() takes part in the centring: on a
        // 1920x1080 screen at (0,0) the corner goes to (959,539) - (179,64) = (780,475).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - rect().center());
        if (qApp)
            qApp->installEventFilter(this);
    }

    // Shows the step's text, and the window again where another one hid it.
    void step(const QString& text)
    {
        // Kept apart from the label, so that endWait can restore it after a wait has overwritten
        // the label. A new step also ends a wait still open, which makes a late endWait do
        // nothing.
        m_step = text;
        m_waiting = false;
        if (isVisible()) {
            setStatus(text);
            m_status.repaint();
            return;
        }
        show();
        setStatus(text);
        // Events from the window system only: a peer's command waits for the
        // program to be ready.
        PaintBeforeWaiting(this, 1000, true);
    }

    void wait(const QString& text)
    {
        // Set even while the window is hidden, so the status text stays current although nothing
        // is painted.
        m_waiting = true;
        setStatus(text);
        if (isVisible())
            m_status.repaint();
    }

    void endWait()
    {
        if (!m_waiting)
            return;
        m_waiting = false;
        setStatus(m_step);
        if (isVisible())
            m_status.repaint();
    }

    QString status() const { return m_status.text(); }

    static std::function<void(const QString&)>& watch()
    {
        static std::function<void(const QString&)> call;
        return call;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the other window is on the screen: a window manager may keep
        // a splash above every other window.
        if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            // Child widgets get show events too, the splash's own labels among them; only a
            // top-level window other than a tooltip hides the splash.
            if (widget->isWindow() && widget->windowType() != Qt::ToolTip)
                hide();
        }
        return false;
    }

private:
    void setStatus(const QString& text)
    {
        // A repeated text is dropped here, so the watch hears changes only.
        if (m_status.text() == text)
            return;
        m_status.setText(text);
        if (watch())
            watch()(text);
    }

    // Members that are also children of the window: they are destroyed before the QFrame base and
    // leave its child list then, so Qt does not delete them a second time.
    QLabel m_name{this};
    QLabel m_version{this};
    QLabel m_status{this};
    QString m_step;
    bool m_waiting = false;
};

namespace {

StartupSplash::Window* g_splash = nullptr;

}  // namespace

QString StartingProgramText()
{
    return QStringLiteral("Starting ") + ProductName() + QStringLiteral("...");
}

StartupSplash::StartupSplash()
{
    // Without an application (a tool) there is nothing to show.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_window = std::make_unique<Window>();
    m_outer = g_splash;
    if (m_outer)
        m_outer->hide();
    // A plain pointer without ownership; m_window keeps the object alive, and the destructor must
    // take the pointer back before that ends.
    g_splash = m_window.get();
    g_splash->step(StartingProgramText());
}

StartupSplash::~StartupSplash()
{
    if (!m_window)
        return;
    // The outer splash becomes current again but stays hidden until its next step shows it.
    if (g_splash == m_window.get())
        g_splash = m_outer;
    m_window->hide();
}

void ShowStartupStep(const QString& text)
{
    if (g_splash)
        g_splash->step(text);
}

void ShowStartupWait(const QString& text)
{
    if (g_splash)
        g_splash->wait(text);
}

void EndStartupWait()
{
    if (g_splash)
        g_splash->endWait();
}

bool StartupSplashShowing()
{
    return g_splash && g_splash->isVisible();
}

QString StartupStatusText()
{
    return g_splash ? g_splash->status() : QString();
}

void SetStartupStatusWatch(std::function<void(const QString& text)> watch)
{
    StartupSplash::Window::watch() = std::move(watch);
}
