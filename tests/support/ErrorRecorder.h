#pragma once
// Error reports for tests: an ErrorRecorder takes every report that
// ReportError makes while it lives, instead of the error dialog. A report made
// while no recorder is installed fails the running test.
#include "core/ErrorReporting.h"

#include <QStringList>
#include <vector>

class ErrorRecorder final : public ErrorDisplay {
public:
    ErrorRecorder();   // installs itself
    ~ErrorRecorder() override;  // restores the display it replaced

    std::vector<ErrorReport> reports;
    const ErrorReport& last() const;
    QStringList messages() const;
    void clear() { reports.clear(); }

    void showError(const ErrorReport& report) override;

private:
    ErrorDisplay* m_previous;
};

// Installed by the test main for the whole run: a test that means to see the
// error dialog itself calls SetDefaultErrorDisplay(nullptr) and restores this
// afterwards.
void InstallUnexpectedErrorCheck();
