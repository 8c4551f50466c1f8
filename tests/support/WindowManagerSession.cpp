#include "tests/support/WindowManagerSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <QThread>
#include <algorithm>

namespace {

constexpr int kStartMs = 15000;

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

// Presses the left button at `from` (on the screen), moves the pointer by `by`
// in `steps` with the button held, and lets it go, letting the program's
// events run after each step; false when xdotool failed.
bool drag(QPoint from, QPoint by, int steps)
{
    const auto step = [](const QStringList& args) {
        const bool ok = !WindowManagerSession::tool(QStringLiteral("xdotool"), args).isNull();
        QTest::qWait(30);
        return ok;
    };
    const auto moveTo = [&](QPoint at) {
        return step({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    };
    bool ok = moveTo(from) && step({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; ok && i <= steps; ++i)
        ok = moveTo(from + by * i / steps);
    return step({QStringLiteral("mouseup"), QStringLiteral("1")}) && ok;
}

// The window's frame on the screen once it has come within a few pixels of
// `wanted` (the manager's last configure arrives a little later), or where it
// stands after a few seconds.
QPoint placeNear(const QWidget& window, QPoint wanted)
{
    const auto place = [&] { return window.frameGeometry().topLeft(); };
    (void)QTest::qWaitFor([&] { return (place() - wanted).manhattanLength() <= 4; }, 3000);
    return place();
}

}  // namespace

WindowManagerSession::WindowManagerSession(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    for (const char* needed : {"Xvfb", "openbox", "xdotool", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed (./dev setup installs it)").arg(QLatin1String(needed));
            return;
        }

    // Xvfb picks a free display itself and writes its number once it listens.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    const QDeadlineTimer serverDeadline(kStartMs);
    while (!number.contains('\n') && !serverDeadline.hasExpired() && m_server->state() != QProcess::NotRunning) {
        m_server->waitForReadyRead(int(std::max<qint64>(1, serverDeadline.remainingTime())));
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_skipReason = QStringLiteral("Xvfb did not start: %1")
                           .arg(QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed().right(300));
        EndProcess(m_server);
        return;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    const QProcessEnvironment env = DisplayEnvironment(m_display, m_folder);
    m_manager = std::make_unique<QProcess>();
    m_manager->setProcessEnvironment(env);
    m_manager->setProcessChannelMode(QProcess::MergedChannels);
    m_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The manager is ready once it names itself on the root window.
    const QDeadlineTimer managerDeadline(kStartMs);
    while (!managerDeadline.hasExpired() && m_manager->state() != QProcess::NotRunning) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (probe.waitForFinished(5000) && probe.readAllStandardOutput().contains("window id"))
            return;
        QThread::msleep(50);
    }
    m_skipReason = QStringLiteral("openbox did not start on %1: %2")
                       .arg(m_display, QString::fromLocal8Bit(m_manager->readAll()).trimmed().right(300));
    EndProcess(m_manager);
    EndProcess(m_server);
}

WindowManagerSession::~WindowManagerSession()
{
    EndProcess(m_manager);
    EndProcess(m_server);
}

WindowManagerSession::Inside WindowManagerSession::runInside(const QString& test) const
{
    constexpr int timeoutMs = 120000;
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
        ASSERT_TRUE(drag(before + d.at, d.by, d.steps)) << d.where << ": xdotool failed";
        const QPoint after = placeNear(window, before + d.by);
        EXPECT_LE((after - (before + d.by)).manhattanLength(), 4)
            << d.where << ": from " << before.x() << "," << before.y() << " by " << d.by.x() << "," << d.by.y()
            << " came to " << after.x() << "," << after.y();
        if (const QScreen* screen = window.screen()) {
            EXPECT_TRUE(screen->geometry().contains(window.frameGeometry())) << d.where << ": off the screen";
        }
    }
}
