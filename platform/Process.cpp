#include "platform/Process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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
        return QDesktopServices::openUrl(url);
    }
};

class SpawnedLineProcess final : public LineProcess {
public:
    explicit SpawnedLineProcess(pid_t pid) : m_pid(pid) {}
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
        if (m_pid < 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_exit = -1;
    }

private:
    pid_t m_pid;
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lineFd, 0);
    posix_spawn_file_actions_adddup2(&actions, lineFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = -1;
    extern char** environ;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return nullptr;
    return std::make_unique<SpawnedLineProcess>(pid);
}

ProcessRunner& Processes()
{
    return g_runner ? *g_runner : g_real;
}

void SetProcessRunner(ProcessRunner* runner)
{
    g_runner = runner;
}
