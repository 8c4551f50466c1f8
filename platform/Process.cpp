#include "platform/Process.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QFile>
#include <csignal>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <memory>
#include <vector>

namespace {

class QtProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs) override
    {
        return runCapturing(program, arguments, timeoutMs, true, true);
    }

    ProcessResult runCapturing(const QString& program, const QStringList& arguments, int timeoutMs,
                               bool standardOutput, bool standardError) override
    {
        ProcessResult result;
        QProcess p;
        if (standardOutput && standardError) {
            p.setProcessChannelMode(QProcess::MergedChannels);
        } else {
            p.setProcessChannelMode(QProcess::SeparateChannels);
            if (!standardOutput)
                p.setStandardOutputFile(QProcess::nullDevice());
            if (!standardError)
                p.setStandardErrorFile(QProcess::nullDevice());
            p.setReadChannel(standardOutput ? QProcess::StandardOutput : QProcess::StandardError);
        }
        p.setInputChannelMode(QProcess::ManagedInputChannel);
        p.start(program, arguments, QIODevice::ReadOnly);
        if (!p.waitForStarted(10000))
            return result;
        result.started = true;
        p.closeWriteChannel();
        if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
            result.timedOut = true;
            p.kill();
            p.waitForFinished(2000);
        }
        result.output = p.readAll();
        result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return result;
    }

    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        QProcess p;
        p.setProgram(program);
        p.setArguments(arguments);
        p.setStandardInputFile(QProcess::nullDevice());
        return p.startDetached();
    }

    bool openWithDesktop(const QString& pathOrUrl) override
    {
        const QUrl url = pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl)
                                                                  : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
        // The desktop's opener hands the file to its handler and ends, or ends
        // with an error where the desktop has none; started detached, as the
        // toolkit starts it, that error would pass for success. An opener
        // still running after a few seconds runs the handler itself (a desktop
        // of no known kind), and is let go.
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return QDesktopServices::openUrl(url);
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
        if (!process->waitForStarted(5000))
            return false;
        if (waitWhilePainting(*process))
            return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return true;
    }

private:
    static constexpr int kOpenerSettleMs = 5000;

    // Where no desktop session is known, the opener runs the handler itself
    // and is waited the whole time: the windows keep painting meanwhile, with
    // the hourglass, and take no keys or clicks. True when it ended.
    static bool waitWhilePainting(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        QEventLoop loop;
        QTimer settle;
        settle.setSingleShot(true);
        QObject::connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (gui)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        settle.start(kOpenerSettleMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (gui)
            QGuiApplication::restoreOverrideCursor();
        return process.state() == QProcess::NotRunning;
    }
};

// The child talks to pipes and a thread of ours moves the bytes between them
// and the line. The transfer programs flush their terminal as they exit,
// which on some lines throws away their last bytes before the far end has
// read them; a pipe has nothing to flush, and the thread passes every byte on.
class SpawnedLineProcess final : public LineProcess {
public:
    SpawnedLineProcess(pid_t pid, int lineFd, int toChild, int fromChild)
        : m_pid(pid), m_line(lineFd), m_toChild(toChild), m_fromChild(fromChild)
    {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_relay = std::thread([this] { relay(); });
    }
    ~SpawnedLineProcess() override { kill(); }
    bool running() override
    {
        if (m_pid < 0)
            return false;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0)
            return true;
        m_exit = done == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        // Its last bytes reach the line before the caller takes the line back.
        stopRelay(false);
        return false;
    }
    int exitCode() const override { return m_exit; }
    qint64 progress() override
    {
        if (m_pid < 0)
            return m_progress;
        QFile io(QStringLiteral("/proc/") + QString::number(m_pid) + QStringLiteral("/io"));
        if (!io.open(QIODevice::ReadOnly))
            return m_progress;
        qint64 total = 0;
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:") || line.startsWith("wchar:"))
                total += line.mid(6).trimmed().toLongLong();
        m_progress = total;
        return total;
    }
    void kill() override
    {
        if (m_pid >= 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            m_exit = -1;
        }
        stopRelay(true);
    }

private:
    // Writes all of data to fd, waiting while a non-blocking line is full;
    // false when fd is gone or the child was killed.
    bool writeAll(int fd, const char* data, ssize_t size)
    {
        while (size > 0 && !m_stop) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n > 0) {
                data += n;
                size -= n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                return false;
            }
        }
        return size == 0;
    }

    void relay()
    {
        // A child gone mid-write gives EPIPE here, not a signal for the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        char buffer[65536];
        bool lineToChild = true;
        for (;;) {
            pollfd fds[3] = {{m_fromChild, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {lineToChild ? m_line : -1, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents) {
                const ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
                if (n <= 0) {
                    if (n < 0 && (errno == EINTR || errno == EAGAIN))
                        continue;
                    return;  // the child has closed its output: it is done
                }
                if (!writeAll(m_line, buffer, n))
                    return;
                continue;  // the child's output first, the wake-up after it
            }
            if (fds[1].revents)
                return;
            if (fds[2].revents) {
                const ssize_t n = ::read(m_line, buffer, sizeof buffer);
                if (n > 0 && !writeAll(m_toChild, buffer, n))
                    lineToChild = false;  // the child stopped reading
                else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    lineToChild = false;
            }
        }
    }

    // After the child has ended, the thread empties the child's output onto
    // the line and stops at its end; kill() stops it at once.
    void stopRelay(bool now)
    {
        if (!m_relay.joinable())
            return;
        if (now) {
            m_stop = true;
            if (m_wake[1] >= 0)
                (void)!::write(m_wake[1], "x", 1);
        }
        m_relay.join();
        for (int* fd : {&m_toChild, &m_fromChild, &m_wake[0], &m_wake[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    pid_t m_pid;
    int m_line;
    int m_toChild;
    int m_fromChild;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_relay;
    int m_exit = -1;
    qint64 m_progress = 0;
};

QtProcessRunner g_real;
ProcessRunner* g_runner = nullptr;

} // namespace

std::unique_ptr<LineProcess> ProcessRunner::startOnLine(const QString& program, const QStringList& arguments, int lineFd,
                                                     const QString& folder)
{
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || lineFd < 0)
        return nullptr;
    std::vector<QByteArray> args{QFile::encodeName(path)};
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);

    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return nullptr;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = -1;
    extern char** environ;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (rc != 0) {
        ::close(input[1]);
        ::close(output[0]);
        return nullptr;
    }
    return std::make_unique<SpawnedLineProcess>(pid, lineFd, input[1], output[0]);
}

ProcessRunner& Processes()
{
    return g_runner ? *g_runner : g_real;
}

void SetProcessRunner(ProcessRunner* runner)
{
    g_runner = runner;
}
