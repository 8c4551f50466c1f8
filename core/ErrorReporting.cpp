/*
 * Turns errors into one message for the user and holds a few shared dialogs: progress, yes/no
 * question and help. Both ReportError overloads end in report(), which drops the silent numbers,
 * composes the text with ErrorMessageText and passes it to the display in force. The two display
 * pointers are plain globals that own nothing, so a display must outlive its time in them.
 */
#include "core/ErrorReporting.h"

#include "core/frmError.h"
#include "core/frmWorking.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <new>

namespace {

ErrorDisplay* g_display = nullptr;
ErrorDisplay* g_defaultDisplay = nullptr;

void showInErrorDialog(const ErrorReport& report)
{
    frmError dialog;
    dialog.Load();
    dialog.SetMessage(report.message);
    const bool hasDetails = !report.details.isEmpty();
    dialog.cmdDetails.setEnabled(hasDetails);
    if (hasDetails)
        dialog.txtDetails.setPlainText(report.details);
    dialog.Show(vbModal);
    dialog.Unload();
}

// Lets the user install or choose a default printer: the desktop's printer
// settings, else the print server's own pages.
void openPrinterSettings()
{
    // A false return means the settings program did not start; only then is the print server's
    // local page tried, and its result is ignored.
    if (Processes().startDetached(QStringLiteral("system-config-printer"), {}))
        return;
    Processes().openWithDesktop(QStringLiteral("http://localhost:631/printers/"));
}

void report(long number, const QString& description, const QString& source, const QString& details)
{
    // Returning here also skips the printer settings below. Zero stands for no error at all.
    if (number == 0 || number == errSilent || number == errDialogCancelled)
        return;
    ErrorReport shown;
    shown.number = number;
    shown.message = ErrorMessageText(number, description, source);
    shown.details = details;
    // Reporting an error must never raise a second one.
    try {
        // Chosen afresh for each report: an installed display wins over the default one, and
        // frmError is built only when both pointers are null.
        if (ErrorDisplay* display = g_display ? g_display : g_defaultDisplay)
            display->showError(shown);
        else
            showInErrorDialog(shown);
    } catch (...) {
    }
    // Runs after the message, so the user has read it before the settings open, and even when
    // showing it failed, because each step has its own catch.
    if (number == errNoDefaultPrinter) {
        try {
            openPrinterSettings();
        } catch (...) {
        }
    }
}

}  // namespace

QString ErrorMessageText(long number, const QString& description, const QString& source)
{
    if (number == errNoDefaultPrinter)
        return QStringLiteral("There is no default printer ") + QStringLiteral("on your system.");
    QString text = description;
    // Takes off one full stop at most: "Disk full." with number 61 and source "Corvantile" becomes
    // "Disk full (61/Corvantile)".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // The cast keeps the low 32 bits, so -2147467259 is shown as 80004005; zeros pad shorter
    // values to eight digits.
    const QString shownNumber = number < 0
        ? QStringLiteral("%1").arg(quint32(number), 8, 16, QLatin1Char('0')).toUpper()
        : QString::number(number);
    return text + QStringLiteral(" (") + shownNumber + QLatin1Char('/') + source + QLatin1Char(')');
}

void ReportError(const AppError& error, const QString& details)
{
    report(error.number(), error.description(), error.source(), details);
}

void ReportError(const std::exception& error, const QString& details)
{
    // Tested first so that an AppError caught as a plain std::exception keeps its own number,
    // description and source instead of falling through to the general case.
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) {
        ReportError(*appError, details);
        return;
    }
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        report(7, QStringLiteral("Out of memory"), QStringLiteral("Corvantile"), details);
        return;
    }
    report(vbErrInvalidCall, QString::fromLocal8Bit(error.what()), QStringLiteral("Corvantile"), details);
}

void SetErrorDisplay(ErrorDisplay* display)
{
    g_display = display;
}

ErrorDisplay* CurrentErrorDisplay()
{
    return g_display;
}

void SetDefaultErrorDisplay(ErrorDisplay* display)
{
    g_defaultDisplay = display;
}

void ShowProgress(long min, long max, const QString& caption, int modality)
{
    frmWorking& working = FormInstance<frmWorking>();
    working.Min = double(min);
    working.Value = double(min);
    working.Max = double(max);
    if (max > 0) {
        working.StepTo(double(min));
        working.lblPercent.setVisible(true);
        working.lblProgBar.setVisible(true);
    } else {
        working.lblPercent.setVisible(false);
        working.lblProgBar.setVisible(false);
    }
    working.lblCaption.setText(caption);
    working.Show(modality);
    // Lets the window paint before the caller starts work that blocks the event loop. Other
    // pending events run here too, so callers must be ready for handlers firing inside this call.
    DoEvents();
}

bool AskYesNo(const QString& prompt, int style)
{
    // Extra style bits are added to the fixed ones. Any result other than Yes counts as false.
    return MsgBox(prompt, vbYesNo | vbQuestion | style, QStringLiteral("Question")) == vbYes;
}

QString HelpFileName()
{
    return QStringLiteral("help/index.html");
}

QString HelpFilePath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + HelpFileName();
}

void ShowHelp(QWidget* owner)
{
    const QString path = HelpFilePath();
    if (!QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("The help file ") + path + QStringLiteral(" was not found."), vbExclamation);
        return;
    }
    if (!Processes().openWithDesktop(path))
        MsgBox(QStringLiteral("The help file ") + path
                   + QStringLiteral(" could not be opened. No program to show it is installed."),
               vbExclamation);
}
