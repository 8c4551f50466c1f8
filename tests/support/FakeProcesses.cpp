/*
 * Stands in for the process runner while it lives and notes each start in calls before the answer
 * is chosen, so onRun already finds its own call there.
 */
#include "tests/support/FakeProcesses.h"

FakeProcesses::FakeProcesses() { SetProcessRunner(this); }
FakeProcesses::~FakeProcesses() { SetProcessRunner(nullptr); }

// The timeout is neither recorded nor applied.
ProcessResult FakeProcesses::run(const QString& program, const QStringList& arguments, int)
{
    calls.push_back({QStringLiteral("run"), program, arguments});
    if (onRun)
        return onRun(program, arguments);
    ProcessResult r;
    r.started = true;
    r.exitCode = 0;
    return r;
}

bool FakeProcesses::startDetached(const QString& program, const QStringList& arguments)
{
    calls.push_back({QStringLiteral("detached"), program, arguments});
    return detachedResult;
}

bool FakeProcesses::openWithDesktop(const QString& pathOrUrl)
{
    calls.push_back({QStringLiteral("open"), pathOrUrl, {}});
    return openResult;
}
