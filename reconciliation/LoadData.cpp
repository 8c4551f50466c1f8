/*
 * Takes one ministry file from its path to its viewer: LoadData derives the names and the kind,
 * opens the file, and hands the open reader to the routine for that kind. Remittances, error
 * reports and validation responses are read to the end or to a failed check before the claims,
 * items or patients are touched. Those routines leave what they read and the outcome flags in a
 * shared LoadDataResult, from which the viewer is then chosen. Errors thrown on the way end in
 * LoadData, which releases the file, print job and windows before it tells the user.
 */
#include "reconciliation/LoadData.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "printing/modPrint.h"
#include "reconciliation/BatchEdit.h"
#include "reconciliation/RemittancePrint.h"
#include "reconciliation/RemittanceReconcile.h"
#include "reconciliation/frmEnrolSumm.h"
#include "reconciliation/frmView.h"
#include "reconciliation/frmViewBatchEdit.h"
#include "reconciliation/frmViewError.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

namespace {

// Shows the wait cursor for the life of the object. Qt stacks override cursors, so the one set
// must be restored exactly once, even when an exception ends the scope.
class LoadWaitCursor {
public:
    LoadWaitCursor() { if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~LoadWaitCursor() { Release(); }
    void Release()
    {
        if (m_set && qGuiApp)
            QGuiApplication::restoreOverrideCursor();
        // Cleared so that the destructor does not pop a second cursor after an early Release.
        m_set = false;
    }
    // A copy would restore the same cursor twice.
    LoadWaitCursor(const LoadWaitCursor&) = delete;
    LoadWaitCursor& operator=(const LoadWaitCursor&) = delete;

private:
    bool m_set = true;
};

void setLabel(QLabel* label, const QString& text)
{
    // The labels are optional; a null one is skipped.
    if (label)
        label->setText(text);
}

// Reads, prints, then reconciles; the advice goes to the result even when a check stopped the
// reading, so that the viewer can show it.
void readRemittance(const LoadDataInputs& in, MinistryFileReader& file, LoadDataResult& result)
{
    auto ra = std::make_unique<RemittanceAdvice>();
    ra->sFileName = result.sFileName;
    // Characters 3 up to the dot, kept only when there are four: "PA1234.567" gives "1234",
    // "PA123456.567" gives "0000". A name with no dot from the third character on raises an error
    // before any line is read.
    ra->sGroupNum = RemittanceGroupNumber(result.sFileName);
    ra->bPrintEntire = in.bPrintEntire;
    ra->bPrintRejected = in.bPrintRejected;
    ra->bPrintSubtotals = gPrintRASubtotals;
    ra->bNoReconcile = in.bNoReconcile;

    const bool complete = ReadRemittanceAdvice(file, *ra, in.lblCount);
    // The records are in ra by now, so the file is not held open while printing or while a message
    // waits.
    file.Close();
    // The paper shows the file as read, whatever the claims make of it.
    PrintRemittanceAdvice(*ra);
    if (!complete)
        MsgBox(ra->sNotice, vbExclamation, QStringLiteral("Remittance Advice"));
    // A reading that was stopped must not reach the claims.
    if (complete) {
        if (in.bNoReconcile) {
            ra->outcome = RaOutcome::NotReconciled;
        } else {
            setLabel(in.lblCount, QStringLiteral("Reconciling..."));
            ReconcileRemittanceAdvice(*ra);
            if (ra->outcome == RaOutcome::AlreadyApplied)
                MsgBox(QStringLiteral("This remittance advice was already reconciled on ") + FormatShortDate(ra->dAppliedOn.date())
                           + QStringLiteral(".\r\nIt is shown without changing any claim."),
                       vbInformation, QStringLiteral("Remittance Advice"));
            else if (!ra->paidAgain.empty())
                MsgBox(PaidAgainNotice(*ra), vbExclamation, QStringLiteral("Remittance Advice"));
            // Tested apart from the chain above, so this notice can follow either of the other
            // two.
            if (!ra->takenOut.empty())
                MsgBox(TakenOutNotice(*ra), vbExclamation, QStringLiteral("Remittance Advice"));
        }
    }
    // With bNoReconcile set the outcome is NotReconciled, so the file does not count as read
    // through although its reading was complete.
    result.bReadThrough = ra->outcome == RaOutcome::Applied || ra->outcome == RaOutcome::AlreadyApplied
                          || ra->outcome == RaOutcome::NothingToApply;
    result.bRefused = !complete;
    // Comes last: ra is null after the move, and the flags above are taken from it.
    result.remittance = std::move(ra);
}

void readErrorReport(const LoadDataInputs& in, MinistryFileReader& file, LoadDataResult& result)
{
    auto er = std::make_unique<EdtErrorReport>();
    er->sFileName = result.sFileName;
    // Keeps the case and the marks: "!eb1234.001" stays so here, while sFileName is "EB1234.001".
    er->sPrintName = MinistryFileNameAsGiven(in.sFilePath);
    // Either print choice prints the report; there is no separate form for rejected items.
    er->bPrint = in.bPrintEntire || in.bPrintRejected;
    const bool complete = ReadErrorReport(file, *er, in.lblCount);
    file.Close();
    PrintErrorReport(*er);
    // Tests the notice and not complete, so a report read to its end can also carry one.
    if (!er->sNotice.isEmpty())
        MsgBox(er->sNotice, vbExclamation, QStringLiteral("EDT Error Report"));
    if (complete) {
        MarkErrorReport(*er);
        if (er->outcome == ErOutcome::AlreadyApplied)
            MsgBox(QStringLiteral("This error report was already read on ") + FormatShortDate(er->dAppliedOn.date())
                       + QStringLiteral(".\r\nIt is shown without marking any item again."),
                   vbInformation, QStringLiteral("EDT Error Report"));
    }
    result.bReadThrough = er->outcome == ErOutcome::Marked || er->outcome == ErOutcome::AlreadyApplied
                          || er->outcome == ErOutcome::NothingToMark;
    result.bRefused = !complete;
    result.errorReport = std::move(er);
}

// Nothing is stored, so the reader's answer alone settles both flags, which are always opposite.
void readBatchEdit(MinistryFileReader& file, LoadDataResult& result)
{
    result.bReadThrough = ReadBatchEdit(file, result.batches);
    result.bRefused = !result.bReadThrough;
    file.Close();
}

void readResponses(const LoadDataInputs& in, MinistryFileReader& file, LoadDataResult& result)
{
    auto vr = std::make_unique<ValidationResponses>();
    const bool complete = ReadValidationResponses(file, *vr, in.lblCount);
    file.Close();
    // Patients are touched only after a complete reading. The count of unmatched numbers is told
    // only when the file was not applied before.
    if (complete) {
        StoreValidationResponses(result.sFileName, *vr);
        if (vr->outcome == ResponsesOutcome::AlreadyApplied)
            MsgBox(QStringLiteral("This validation response file was already read on ") + FormatShortDate(vr->dAppliedOn.date())
                       + QStringLiteral(".\r\nNo patient was changed."),
                   vbInformation, QStringLiteral("Validation Responses"));
        else if (vr->lUnmatched > 0)
            MsgBox(QString::number(vr->lUnmatched)
                       + (vr->lUnmatched == 1 ? QStringLiteral(" health number") : QStringLiteral(" health numbers"))
                       + QStringLiteral(" in this file matched no patient.\r\nThe other responses were stored."),
                   vbInformation, QStringLiteral("Validation Responses"));
    }
    result.bReadThrough = vr->outcome == ResponsesOutcome::Stored || vr->outcome == ResponsesOutcome::AlreadyApplied;
    result.bRefused = !complete;
    result.responses = std::move(vr);
}

// Show is modal and returns when the window closes; only then is the form unloaded, so the next
// report starts with a fresh one.
void showErrorViewer(const EdtErrorReport& er)
{
    frmViewError& view = FormInstance<frmViewError>();
    view.Fill(er);
    view.tabErrors.SetTab(0);
    view.SetWindowState(vbMaximized);
    view.Show(vbModal);
    UnloadForm<frmViewError>();
}

void showBatchEditViewer(const LoadDataResult& result)
{
    frmViewBatchEdit& view = FormInstance<frmViewBatchEdit>();
    view.AddCols(result.batches);
    view.sFileName = result.sFileName;
    view.Show(vbModal);
    UnloadForm<frmViewBatchEdit>();
}

// After an error exit: no job left open, no window left loaded.
void releaseAfterFailure(MinistryFileReader& file, LoadDataResult& result)
{
    file.Close();
    // An error in the middle of printing leaves a document open, which would otherwise run into
    // the next job.
    if (PrnDC && PrnDC->inDocument())
        EndPrintNoFooter();
    UnloadForm<frmView>();
    UnloadForm<frmViewError>();
    UnloadForm<frmViewBatchEdit>();
    UnloadForm<frmEnrolSumm>();
    result.remittance.reset();
    result.errorReport.reset();
    // The error may come after the flags were set, for example from a viewer, so they are taken
    // back. bUnreadable is left to the caller.
    result.bReadThrough = false;
    result.bRefused = false;
}

void showViewer(const RemittanceAdvice& ra)
{
    frmView& view = FormInstance<frmView>();
    view.Fill(ra);
    view.SSTab1.SetTab(0);
    view.SetWindowState(vbMaximized);
    view.Show(vbModal);
    UnloadForm<frmView>();
}

}  // namespace

LoadDataResult LoadData(const LoadDataInputs& in)
{
    LoadDataResult result;
    result.sMarkedName = MarkedMinistryFileName(in.sFilePath);
    result.sFileName = MinistryFileName(in.sFilePath);
    // The kind follows from the first letter, so the name without its leading marks must be used.
    result.kind = MinistryFileKindOf(result.sFileName);

    // Declared outside the try so that the handlers can still close it.
    MinistryFileReader file;
    try {
        if (!file.Open(in.sFilePath)) {
            // A file there that will not open (its permissions, the device)
            // is named with the system's reason.
            result.bUnreadable = QFileInfo(in.sFilePath).isFile();
            MsgBox(QStringLiteral("Could not open file ") + in.sFilePath
                       + (result.bUnreadable ? QStringLiteral("\r\n") + file.ErrorString() : QString()),
                   vbExclamation, QStringLiteral("Error"));
            return result;
        }
        result.bOpened = true;
        // Must be taken now, as Close sets the size back to 0.
        result.lSize = file.Size();
        // Lives inside the try, so on an error the cursor is restored before a handler shows its
        // message.
        LoadWaitCursor busy;
        setLabel(in.lblWait, QStringLiteral("Please Wait"));
        switch (result.kind) {
        case MinistryFileKind::Remittance:
            readRemittance(in, file, result);
            break;
        case MinistryFileKind::Unknown:
            file.Close();
            MsgBox(QStringLiteral("This file does not appear\r\nto be a valid OHIP file.\r\n\r\n(File name: ") + in.sFilePath
                       + QLatin1Char(')'),
                   vbExclamation, QStringLiteral("Error"));
            return result;
        case MinistryFileKind::Enrolment: {
            file.Close();
            // The report window is modal and the user works in it, so the wait cursor has to go
            // first.
            busy.Release();
            frmEnrolSumm& report = FormInstance<frmEnrolSumm>();
            report.ProcessFile(result.sMarkedName);
            // Reached only if ProcessFile did not throw.
            result.bReadThrough = true;
            report.Show(vbModal);
            UnloadForm<frmEnrolSumm>();
            return result;
        }
        case MinistryFileKind::ErrorReport:
            readErrorReport(in, file, result);
            break;
        case MinistryFileKind::BatchEdit:
            readBatchEdit(file, result);
            break;
        case MinistryFileKind::Responses:
            readResponses(in, file, result);
            break;
        }
        setLabel(in.lblWait, QString());
        setLabel(in.lblCount, QStringLiteral("Finished"));
        // Validation responses have no viewer; their messages were shown while they were stored.
        if (result.remittance)
            showViewer(*result.remittance);
        else if (result.errorReport)
            showErrorViewer(*result.errorReport);
        else if (result.kind == MinistryFileKind::BatchEdit)
            showBatchEditViewer(result);
    } catch (const AppError& e) {
        releaseAfterFailure(file, result);
        // 57 is the number the reader raises when the device fails during a read; other errors go
        // to the general report.
        if (e.number() == 57) {
            result.bUnreadable = true;
            MsgBox(QStringLiteral("This diskette is defective.\r\n\r\nCall your local Ministry of Health\r\noffice for a replacement disk."),
                   vbCritical, QStringLiteral("Disk Error"));
        } else {
            ReportError(e, QStringLiteral("LoadData\r\nFile: ") + result.sFileName + QStringLiteral("\r\nLines read: ")
                               + QString::number(gLinesRead));
        }
    } catch (const std::exception& e) {
        releaseAfterFailure(file, result);
        ReportError(e, QStringLiteral("LoadData\r\nFile: ") + result.sFileName + QStringLiteral("\r\nLines read: ")
                           + QString::number(gLinesRead));
    }
    return result;
}
