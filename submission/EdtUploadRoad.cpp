/*
 * Runs one modem session from start to finish: it swaps the caller's main panel for the progress
 * panel, dials, logs on in two stages, sends files, logs out, hangs up and swaps the panels back.
 * RunEdtUploadRoad frames the session with the caller's hooks and the error handling, RunSession
 * performs the steps on the frmEDT form, and both fill one EdtUploadOutcome, which
 * EdtUploadResultText turns into the closing message. What differs between callers arrives through
 * the EdtUploadRoad structure, so the steps hold no SQL of their own. DistinctFileNames is a query
 * helper that a caller can use for its waitingFiles hook.
 */
#include "submission/EdtUploadRoad.h"

#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/EdtPanel.h"
#include "submission/frmEDT.h"

#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Both counts passed in are at least 1: sent is tested above 0 first, and a file that failed is
// what cleared noFailure. So 1 gives "1 file was" and 3 gives "3 files were".
QString Files(long n)
{
    return QString::number(n) + (n > 1 ? QStringLiteral(" files were") : QStringLiteral(" file was"));
}

// The session blocks the calling thread, so pending events are handled here to let the new text
// appear before the next long step.
void Progress(const EdtUploadRoad& road, const QString& text)
{
    road.panel->SetProgress(text);
    DoEvents();
}

void ShowMainPanel(const EdtUploadRoad& road)
{
    road.panel->hide();
    road.mainPanel->show();
}

// Steps 3 to 8 of the road on the loaded session form.
void RunSession(const EdtUploadRoad& road, frmEDT& edt, EdtUploadOutcome& out)
{
    // Nothing has been dialed yet, so this exit needs no hang-up. noFailure stays false and the
    // reason reaches the user through the result text.
    if (!edt.LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission"))) {
        out.reason = QStringLiteral("EDT Setup is not complete.") + kCrLf +
                     QStringLiteral("(Go to More -> System Functions -> EDT Setup") + kCrLf + QStringLiteral("to complete it.)");
        return;
    }
    Progress(road, QStringLiteral("Dialing..."));
    // Each stage runs only when the one before it succeeded, and a stage that returns false falls
    // through to the hang-up at the end.
    if (!edt.Dial()) {
        out.reason = QStringLiteral("Reason: ") + edt.sEDTError;
    } else {
        Progress(road, QStringLiteral("Logging on to DataPac..."));
        if (!edt.LogonDataPac()) {
            out.reason = QStringLiteral("Could not log on to Bell DataPac.") + kCrLf + kCrLf + QStringLiteral("Reason: ") +
                         edt.sEDTError + kCrLf + kCrLf +
                         QStringLiteral("Check the DataPac (NUI) UserID and password settings,") + kCrLf +
                         QStringLiteral("or try again later.");
        } else {
            Progress(road, QStringLiteral("Logging on to GONet..."));
            if (!edt.LogonGoNet(road.doctorID)) {
                out.reason = QStringLiteral("Could not log on to GONet (") + road.doctorID + QStringLiteral(").") + kCrLf +
                             edt.sEDTError + kCrLf + kCrLf + QStringLiteral("Check the GONet UserID and password,") +
                             kCrLf + QStringLiteral("or try again later.");
            } else {
                // QString::remove edits in place, so it works on a copy and the form keeps its
                // message as received.
                road.panel->txtMessage->setPlainText(QString(edt.sOHIPMessage).remove(QLatin1Char('\r')));
                road.panel->ShowMessageArea(true);
                // True from logon onward until a waiting file fails. With no files waiting it
                // stays true while sent is 0, which is why the result text tests both.
                out.noFailure = true;
                const auto upload = [&](const QString& name) {
                    Progress(road, QStringLiteral("Uploading '") + name + QStringLiteral("' ..."));
                    // folderOf is asked only for waiting files; a file named by the caller comes
                    // from road.folder.
                    const QString folder = road.folderOf && road.fileName.isEmpty() ? road.folderOf(name) : road.folder;
                    return road.validation ? edt.UploadFile_OBEC(folder, name) : edt.UploadFile(folder, name);
                };
                if (!road.fileName.isEmpty()) {
                    if (upload(road.fileName))
                        out.tried = out.sent = 1;
                } else {
                    // The list is fetched once, before the first upload, so the rows that
                    // recordSent changes do not alter the loop.
                    for (const QString& name : road.waitingFiles()) {
                        ++out.tried;
                        if (upload(name)) {
                            // The file counts as sent only after its record is stored. An
                            // exception from the hook ends the run through the handler in
                            // RunEdtUploadRoad.
                            road.recordSent(name);
                            ++out.sent;
                        } else {
                            // One failure does not stop the loop; the remaining files are still
                            // tried.
                            out.noFailure = false;
                        }
                    }
                }
                Progress(road, QStringLiteral("Logging out..."));
                edt.Logout();
                out.loggedOut = true;
            }
        }
    }
    Progress(road, QStringLiteral("Hanging up..."));
    // Not logged out means that the dial or one of the logons failed. A validation run skips this
    // box and relies on the result message, if the caller wants one.
    if (!out.loggedOut && !road.validation)
        MsgBox(QStringLiteral("Can not establish connection at the moment"));
    // A line left open after a failed dial or logon would keep the modem off hook.
    edt.HangUp();
}

}  // namespace

EdtResultText EdtUploadResultText(const EdtUploadOutcome& outcome)
{
    // Full success needs at least one file sent and no failure. Five files give "All 5 files were
    // submitted successfully."; three tried and two sent give "2 files were submitted
    // successfully," and "1 file was not submitted."
    if (outcome.sent > 0 && outcome.noFailure) {
        const QString subject = outcome.sent == 1   ? QStringLiteral("The file was")
                                : outcome.sent == 2 ? QStringLiteral("Both files were")
                                                    : QStringLiteral("All ") + QString::number(outcome.sent) +
                                                          QStringLiteral(" files were");
        return {subject + QStringLiteral(" submitted successfully."), true};
    }
    const QString first = outcome.sent > 0 ? Files(outcome.sent) + QStringLiteral(" submitted successfully,") + kCrLf +
                                                 Files(outcome.tried - outcome.sent) + QStringLiteral(" not submitted.")
                                           : QStringLiteral("No files were submitted.");
    return {first + kCrLf + kCrLf + outcome.reason + kCrLf + kCrLf + QStringLiteral("Would you like to view the log file?"),
            false};
}

EdtUploadOutcome RunEdtUploadRoad(const EdtUploadRoad& road)
{
    EdtUploadOutcome out;
    // The one session form belongs to the session holding the line: taking it
    // would close that session's port under it.
    if (ModemSessionBusy()) {
        // Returned before any panel is touched or any hook is called.
        out.refused = true;
        return out;
    }
    road.mainPanel->hide();
    road.panel->SetProgress(QStringLiteral("Initializing..."));
    road.panel->ShowMessageArea(false);
    road.panel->txtMessage->clear();
    road.panel->show();
    DoEvents();
    try {
        // Inside the try, so a hook that raises is reported and the main panel comes back.
        if (road.beforeSession)
            road.beforeSession();
        RunSession(road, FormInstance<frmEDT>(), out);
        UnloadForm<frmEDT>();
        ShowMainPanel(road);
        if (road.afterSession)
            road.afterSession();
    } catch (const std::exception& e) {
        // An exception from beforeSession comes before the form is loaded and one from
        // afterSession after it is unloaded, hence the test.
        if (IsLoaded<frmEDT>())
            UnloadForm<frmEDT>();
        ShowMainPanel(road);
        ReportError(e, road.errorContext);
        // The error has already been shown, so the result message is skipped.
        out.failed = true;
        return out;
    }
    if (!road.showResult)
        return out;
    const EdtResultText result = EdtUploadResultText(out);
    if (result.success) {
        MsgBox(result.text, vbInformation, QStringLiteral("Finished"));
    } else if (MsgBox(result.text, vbExclamation | vbYesNo | vbDefaultButton2, QStringLiteral("Finished")) == vbYes) {
        const QString log = GetAppPath() + QStringLiteral("EDT-LOG.HTM");
        if (!Processes().openWithDesktop(log))
            MsgBox(QStringLiteral("No program could be started to show ") + log, vbExclamation,
                   QStringLiteral("Finished"));
    }
    return out;
}

QStringList DistinctFileNames(const QString& sql, const QVariantList& values)
{
    // Null and empty names are dropped and a repeat keeps its first place: A, Null, B, A gives A,
    // B.
    auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenSnapshot);
    QStringList files;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QVariant field = rs->Fields(0);
        const QString name = field.isNull() ? QString() : field.toString();
        if (!name.isEmpty() && !files.contains(name))
            files << name;
    }
    return files;
}
