#pragma once
// A process runner for tests: records every start and answers from a table.
#include "platform/Process.h"

#include <functional>
#include <vector>

class FakeProcesses final : public ProcessRunner {
public:
    struct Call {
        QString kind;  // "run", "detached", "open"
        QString program;
        QStringList arguments;
    };
    FakeProcesses();   // installs itself
    ~FakeProcesses() override;

    std::vector<Call> calls;
    // Answer for run(); default: started, exit 0, no output.
    std::function<ProcessResult(const QString&, const QStringList&)> onRun;
    bool openResult = true;
    bool detachedResult = true;

    ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    bool openWithDesktop(const QString& pathOrUrl) override;
};
