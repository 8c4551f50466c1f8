#include "tests/support/WindowManagerSession.h"

#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

void EndProcess(std::unique_ptr<QProcess>& process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// Whether process has ended; its state alone is only brought up to date by
// an event loop, which these waits do not run.
bool Ended(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

// The last lines of a log, for a message.
QString TailOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll()).trimmed().right(300);
}

QProcessEnvironment DisplayEnvironment(const QString& display, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    // The manager's own settings and sessions stay in the case's folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/wm-config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/wm-cache"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    return env;
}

// Notes each mouse event the program handles, so that a paced drag lets the
// program take each step before the next.
class PointerEvents final : public QObject {
public:
    PointerEvents() { qApp->installEventFilter(this); }
    ~PointerEvents() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress ||
            e->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(e);
            m_seen.emplace_back(e->type(), mouse->globalPosition().toPoint());
        }
        return false;
    }
    // Forgets what was seen, and looks first again: a filter installed since
    // (the window's own drag watch) may take the events it sees.
    void forget()
    {
        m_seen.clear();
        qApp->installEventFilter(this);
    }
    bool seen(QEvent::Type type, QPoint at) const
    {
        return std::find(m_seen.begin(), m_seen.end(), std::pair(type, at)) != m_seen.end();
    }

private:
    std::vector<std::pair<QEvent::Type, QPoint>> m_seen;
};

QStringList MoveArgs(QPoint at)
{
    return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
}

// Presses the left button at `from` (on the screen), moves the pointer by `by`
// in `steps` with the button held, and lets it go; false when xdotool failed.
// Paced, the program has handled each step before the next is made; queued,
// the whole drag is made before the program handles any of it, as on a
// machine too busy to keep up.
bool drag(QPoint from, QPoint by, int steps, bool queued)
{
    if (queued) {
        QStringList args = MoveArgs(from);
        args << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int i = 1; i <= steps; ++i)
            args << MoveArgs(from + by * i / steps);
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        // The tool's run lets no event of the program run.
        return !WindowManagerSession::tool(QStringLiteral("xdotool"), args).isNull();
    }
    PointerEvents events;
    QPoint pointer = QCursor::pos();
    const auto step = [&](const QStringList& args, QEvent::Type type, QPoint at) {
        events.forget();
        if (WindowManagerSession::tool(QStringLiteral("xdotool"), args).isNull())
            return false;
        // A move to where the pointer already is makes no event.
        if (type != QEvent::MouseMove || at != pointer)
            (void)QTest::qWaitFor([&] { return events.seen(type, at); }, kGenerousWaitMs);
        pointer = at;
        return true;
    };
    bool ok = step(MoveArgs(from), QEvent::MouseMove, from) &&
              step({QStringLiteral("mousedown"), QStringLiteral("1")}, QEvent::MouseButtonPress, from);
    QPoint at = from;
    for (int i = 1; ok && i <= steps; ++i) {
        at = from + by * i / steps;
        ok = step(MoveArgs(at), QEvent::MouseMove, at);
    }
    return step({QStringLiteral("mouseup"), QStringLiteral("1")}, QEvent::MouseButtonRelease, at) && ok;
}

// The window's frame on the screen once it has come within a few pixels of
// `wanted` (the manager's last configure arrives a little later), or where it
// stands when it never does.
QPoint placeNear(const QWidget& window, QPoint wanted)
{
    const auto place = [&] { return window.frameGeometry().topLeft(); };
    (void)QTest::qWaitFor([&] { return (place() - wanted).manhattanLength() <= 4; }, kGenerousWaitMs);
    return place();
}

}  // namespace

WindowManagerSession::WindowManagerSession(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    for (const char* needed : {"Xvfb", "openbox", "xdotool", "xprop", "wmctrl"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed (./dev setup installs it)").arg(QLatin1String(needed));
            return;
        }
    // A pair that failed is started again, on the display a new server picks.
    // The bound of all tries is that of a whole case.
    const QDeadlineTimer deadline(3 * kGenerousWaitMs);
    QStringList failures;
    for (int attempt = 1; attempt <= 3 && !deadline.hasExpired(); ++attempt) {
        QString why;
        if (startPair(attempt, deadline, &why))
            return;
        failures << why;
    }
    m_skipReason = failures.join(QStringLiteral("; then "));
}

bool WindowManagerSession::startPair(int attempt, const QDeadlineTimer& deadline, QString* why)
{
    m_display.clear();
    m_manager.reset();
    // Xvfb picks a free display itself and writes its number once it listens.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing reads the servers' chatter while a case runs: in a pipe it would
    // fill up and stop the server in the middle of the case.
    const QString serverLog = m_folder + QStringLiteral("/xvfb-%1.log").arg(attempt);
    const QString managerLog = m_folder + QStringLiteral("/openbox-%1.log").arg(attempt);
    m_server->setStandardErrorFile(serverLog);
    // -noreset: by default the server starts over when its last client
    // leaves, and drops every connection not yet set up then; the manager's,
    // when a probe had just left, so the manager could not open the display.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const auto fail = [&](const QString& what) {
        *why = what + QStringLiteral(": ") + TailOf(managerLog) + QStringLiteral(" / ") + TailOf(serverLog);
        EndProcess(m_manager);
        EndProcess(m_server);
        return false;
    };
    QByteArray number;
    while (!number.contains('\n') && !deadline.hasExpired() && !Ended(*m_server)) {
        m_server->waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return fail(QStringLiteral("Xvfb did not start"));
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    const QProcessEnvironment env = DisplayEnvironment(m_display, m_folder);

    // What xprop answers on the display about the manager's check window; a
    // null string when it does not answer.
    const auto probe = [&] {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!xprop.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 1, kGenerousWaitMs))) ||
            xprop.exitStatus() != QProcess::NormalExit) {
            xprop.kill();
            xprop.waitForFinished(1000);
            return QString();
        }
        return QString::fromLocal8Bit(xprop.readAllStandardOutput() + xprop.readAllStandardError()).trimmed();
    };
    // The manager starts on a display that answers, and from our own server:
    // one that ended has left its number to whatever takes it next.
    QString answer;
    while (!deadline.hasExpired() && !Ended(*m_server)) {
        answer = probe();
        if (answer.contains(QLatin1String("_NET_SUPPORTING_WM_CHECK")) && !Ended(*m_server))
            break;
        answer.clear();
        QThread::msleep(20);
    }
    if (answer.isEmpty())
        return fail(QStringLiteral("Xvfb on %1 did not answer").arg(m_display));

    m_manager = std::make_unique<QProcess>();
    m_manager->setProcessEnvironment(env);
    m_manager->setProcessChannelMode(QProcess::MergedChannels);
    m_manager->setStandardOutputFile(managerLog);
    m_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The manager is ready once it names itself on the root window. A server
    // and manager starting beside a loaded disk can stall for long.
    while (!deadline.hasExpired() && !Ended(*m_manager) && !Ended(*m_server)) {
        answer = probe();
        if (answer.contains(QLatin1String("window id")))
            return true;
        if (answer.isNull())
            answer = QStringLiteral("xprop did not answer");
        QThread::msleep(50);
    }
    return fail(QStringLiteral("openbox did not start on %1 (%2; xprop: %3)")
                    .arg(m_display,
                         Ended(*m_server)    ? QStringLiteral("the server ended")
                         : Ended(*m_manager) ? QStringLiteral("the manager ended")
                                             : QStringLiteral("no answer in time"),
                         answer));
}

WindowManagerSession::~WindowManagerSession()
{
    EndProcess(m_manager);
    EndProcess(m_server);
}

WindowManagerSession::Inside WindowManagerSession::runInside(const QString& test) const
{
    // A whole case of many waits, each of which may take long on a busy machine.
    constexpr int timeoutMs = 5 * kGenerousWaitMs;
    Inside result;
    if (!started())
        return result;
    QProcessEnvironment env = DisplayEnvironment(m_display, m_folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    if (!run.waitForFinished(timeoutMs)) {
        run.kill();
        run.waitForFinished(5000);
        result.output = QString::fromLocal8Bit(run.readAll()) + QStringLiteral("\n(stopped after %1 ms)").arg(timeoutMs);
        return result;
    }
    result.output = QString::fromLocal8Bit(run.readAll());
    result.passed = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                    result.output.contains(QLatin1String("[  PASSED  ] 1 test"));
    return result;
}

bool WindowManagerSession::inside()
{
    return !qEnvironmentVariableIsEmpty(kInsideVariable);
}

QString WindowManagerSession::tool(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start(program, args);
    if (!run.waitForFinished(timeoutMs) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        run.kill();
        run.waitForFinished(1000);
        return {};
    }
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

void WindowManagerSession::expectDragsMoveBy(const QWidget& window, const std::vector<Drag>& drags)
{
    for (const Drag& d : drags) {
        const QPoint before = window.frameGeometry().topLeft();
        ASSERT_TRUE(drag(before + d.at, d.by, d.steps, d.queued)) << d.where << ": xdotool failed";
        const QPoint after = placeNear(window, before + d.by);
        EXPECT_LE((after - (before + d.by)).manhattanLength(), 4)
            << d.where << ": from " << before.x() << "," << before.y() << " by " << d.by.x() << "," << d.by.y()
            << " came to " << after.x() << "," << after.y();
        if (const QScreen* screen = window.screen()) {
            EXPECT_TRUE(screen->geometry().contains(window.frameGeometry())) << d.where << ": off the screen";
        }
    }
}

QString WindowManagerSession::unlikeOnScreen(QWidget& window)
{
    // The share of the window's pixels the screen shows as it draws them
    // (a caret or a hover may differ between the two reads).
    const auto shownShare = [&window] {
        QScreen* screen = window.screen();
        if (!screen || window.size().isEmpty())
            return 0.0;
        const QRect area(window.mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), window.size());
        const QImage shown = screen->grabWindow(0).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
        const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != drawn.size())
            return 0.0;
        qint64 alike = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            for (int x = 0; x < drawn.width(); ++x)
                alike += std::abs(qRed(a[x]) - qRed(b[x])) <= 16 && std::abs(qGreen(a[x]) - qGreen(b[x])) <= 16 &&
                         std::abs(qBlue(a[x]) - qBlue(b[x])) <= 16;
        }
        return double(alike) / (double(drawn.width()) * drawn.height());
    };
    double share = 0;
    if (QTest::qWaitFor([&] { return (share = shownShare()) >= 0.9; }, kGenerousWaitMs))
        return {};
    return QStringLiteral("the screen shows %2 % of the pixels of %1 as it draws them")
        .arg(window.objectName().isEmpty() ? QString::fromLatin1(window.metaObject()->className()) : window.objectName())
        .arg(int(share * 100));
}
