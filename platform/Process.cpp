#include "platform/Process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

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

QtProcessRunner g_real;
ProcessRunner* g_runner = nullptr;

} // namespace

ProcessRunner& Processes()
{
    return g_runner ? *g_runner : g_real;
}

void SetProcessRunner(ProcessRunner* runner)
{
    g_runner = runner;
}
