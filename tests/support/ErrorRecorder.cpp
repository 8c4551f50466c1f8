/*
 * Swaps the program's error display for one that keeps the reports, and sets a default display
 * that turns a report into a test failure.
 */
#include "tests/support/ErrorRecorder.h"

#include <gtest/gtest.h>

namespace {

class UnexpectedErrors final : public ErrorDisplay {
public:
    void showError(const ErrorReport& report) override
    {
        ADD_FAILURE() << "unexpected error report: " << report.message.toStdString()
                      << (report.details.isEmpty() ? "" : " [" + report.details.toStdString() + "]");
    }
};

}  // namespace

ErrorRecorder::ErrorRecorder() : m_previous(CurrentErrorDisplay())
{
    SetErrorDisplay(this);
}

ErrorRecorder::~ErrorRecorder()
{
    // Recorders must end in reverse order of their making: an outer one destroyed first would be
    // installed again here by the inner, as a dangling pointer.
    SetErrorDisplay(m_previous);
}

const ErrorReport& ErrorRecorder::last() const
{
    // Static, so the reference returned stays valid when there is no report.
    static const ErrorReport none;
    if (reports.empty()) {
        ADD_FAILURE() << "no error was reported";
        return none;
    }
    return reports.back();
}

QStringList ErrorRecorder::messages() const
{
    QStringList list;
    for (const ErrorReport& r : reports)
        list << r.message;
    return list;
}

void ErrorRecorder::showError(const ErrorReport& report)
{
    reports.push_back(report);
}

void InstallUnexpectedErrorCheck()
{
    static UnexpectedErrors check;
    SetDefaultErrorDisplay(&check);
}
