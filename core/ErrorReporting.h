#pragma once
// The one error reporter, the progress window, the common yes/no question and
// the help file. Every procedure that traps its failures catches at its
// boundary and hands the error to ReportError with its context name as details.
#include "platform/AppError.h"

#include <QString>
#include <exception>

class QWidget;

// Numbers with a fixed meaning in the reporter.
enum ReportedErrorNumber : long {
    errSilent = 20000,          // never reported
    errDialogCancelled = 32755, // the user cancelled a file, printer or colour chooser
    errNoDefaultPrinter = 20526,
};

// Reports the error in the error dialog (modal) unless it is one of the silent
// numbers. details, when given, can be unfolded below the message; callers pass
// their context name ("SaveClaim") and, where useful, the statement or record.
// Never throws.
void ReportError(const AppError& error, const QString& details = {});
// Any other exception: reported with number 5 (invalid procedure call) and
// its what() text as description.
void ReportError(const std::exception& error, const QString& details = {});

// The message the error dialog shows for an error: the description without its
// final ".", then " (" number "/" source ")"; a negative number as eight
// upper-case hexadecimal digits. The fixed text for errNoDefaultPrinter.
QString ErrorMessageText(long number, const QString& description, const QString& source);

// What a report shows, handed to the display in force.
struct ErrorReport {
    long number = 0;
    QString message;   // as ErrorMessageText composes it
    QString details;   // empty: none given
};

// Where reports are shown: frmError unless a test installed another display.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    // Shows the report and returns once the user has closed it.
    virtual void showError(const ErrorReport& report) = 0;
};
// Installs a display (not owned); nullptr restores the default display.
void SetErrorDisplay(ErrorDisplay* display);
// The display installed, or nullptr for the default display.
ErrorDisplay* CurrentErrorDisplay();
// The display used while none is installed: frmError, unless another is set
// here (test programs set one that fails a test on an unexpected report).
void SetDefaultErrorDisplay(ErrorDisplay* display);

// Loads and shows frmWorking (modeless); max 0 or below shows only the
// caption. Advance it with FormInstance<frmWorking>().StepOne() or StepTo(),
// and end it with UnloadForm<frmWorking>(), also on the failure path.
void ShowProgress(long min, long max, const QString& caption, int modality = 0);

// Yes/No question with the question icon, titled "Question"; true for Yes.
bool AskYesNo(const QString& prompt, int style = 0);

// The user's guide: its first page's name, and its full path beside the
// program's executable (the guide ships with the program, wherever the
// program folder of the data is).
QString HelpFileName();
QString HelpFilePath();
// Opens the guide in the desktop's browser; a missing file or browser is
// told to the user in a message naming the file.
void ShowHelp(QWidget* owner = nullptr);
