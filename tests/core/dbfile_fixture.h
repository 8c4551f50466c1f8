#pragma once
// Shared fixture of the database-file tests: a program folder holding a copy
// of the built template (or a database made from a Jet script), opened as the
// main database, with the error reporter and the program's end recorded.
#include "core/ErrorReporting.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QString>
#include <memory>
#include <vector>

namespace dao {
class Database;
}

// Records every report instead of showing the error dialog.
class RecordedErrors final : public ErrorDisplay {
public:
    RecordedErrors() { SetErrorDisplay(this); }
    ~RecordedErrors() override { SetErrorDisplay(nullptr); }
    void showError(const ErrorReport& report) override { reports.push_back(report); }
    std::vector<ErrorReport> reports;
};

// Thrown by the recorded exit so that the code after the message never runs.
struct ProgramEnded {
    int code;
};

class DbFileTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The template the build made.
    static QString templatePath();
    // Copies the template to the program folder as name and returns its path.
    QString copyTemplate(const QString& name = QStringLiteral("medical.mdb"));
    // Makes a database at path from a Jet script (notes "--", statements ending in ";").
    static std::shared_ptr<dao::Database> createFromScript(const QString& path, const QString& scriptPath);
    // Opens path as gMainDb.
    void openAsMain(const QString& path);

    // The exit seam records the request and throws ProgramEnded.
    std::vector<int> exits;
    RecordedErrors errors;
    std::unique_ptr<ScriptedDialogs> dialogs;
};
