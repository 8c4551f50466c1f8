#pragma once
// Starting other programs: always a program and an argument list, never a
// shell, and the child gets no standard input. Tests install a fake runner
// that records what was asked.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// A child whose standard input and output are a serial line's descriptor.
class LineProcess {
public:
    virtual ~LineProcess() = default;
    // False once the child has ended.
    virtual bool running() = 0;
    // Its exit code once ended; -1 when it was killed or did not exit normally.
    virtual int exitCode() const = 0;
    // Bytes the child has read and written so far: grows while it works.
    virtual qint64 progress() = 0;
    // Ends the child and waits for it.
    virtual void kill() = 0;
};

struct ProcessResult {
    bool started = false;   // false: the program could not be started at all
    bool timedOut = false;
    int exitCode = -1;
    QByteArray output;      // standard output and standard error, merged
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs to the end (or the time-out, when the child is killed).
    virtual ProcessResult run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
    // As run, but output holds only the chosen streams (both: merged in the
    // order written); the others are discarded. Fakes get run by default.
    virtual ProcessResult runCapturing(const QString& program, const QStringList& arguments, int timeoutMs,
                                       bool standardOutput, bool standardError)
    {
        return run(program, arguments, timeoutMs);
    }
    // Starts and lets go.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Opens a file or address with the desktop's handler.
    virtual bool openWithDesktop(const QString& pathOrUrl) = 0;
    // Starts the program in the folder with the line's descriptor as standard
    // input and output and standard error discarded; nullptr when it cannot start.
    virtual std::unique_ptr<LineProcess> startOnLine(const QString& program, const QStringList& arguments, int lineFd,
                                                     const QString& folder);
};

ProcessRunner& Processes();
void SetProcessRunner(ProcessRunner* runner);  // not owned; nullptr restores the real one
