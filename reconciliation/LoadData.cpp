#include "reconciliation/LoadData.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "reconciliation/RemittancePrint.h"
#include "reconciliation/RemittanceReconcile.h"
#include "reconciliation/frmEnrolSumm.h"
#include "reconciliation/frmView.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

class WaitCursor {
public:
    WaitCursor() { if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Release(); }
    void Release()
    {
        if (m_set && qGuiApp)
            QGuiApplication::restoreOverrideCursor();
        m_set = false;
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = true;
};

void setLabel(QLabel* label, const QString& text)
{
    if (label)
        label->setText(text);
}

void readRemittance(const LoadDataInputs& in, MinistryFileReader& file, LoadDataResult& result)
{
    auto ra = std::make_unique<RemittanceAdvice>();
    ra->sFileName = result.sFileName;
    ra->sGroupNum = RemittanceGroupNumber(result.sFileName);
    ra->bPrintEntire = in.bPrintEntire;
    ra->bPrintRejected = in.bPrintRejected;
    ra->bPrintSubtotals = gPrintRASubtotals;
    ra->bNoReconcile = in.bNoReconcile;

    const bool complete = ReadRemittanceAdvice(file, *ra, in.lblCount);
    file.Close();
    // The paper shows the file as read, whatever the claims make of it.
    PrintRemittanceAdvice(*ra);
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
        }
    }
    result.remittance = std::move(ra);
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
    result.kind = MinistryFileKindOf(result.sFileName);

    MinistryFileReader file;
    try {
        if (!file.Open(in.sFilePath)) {
            MsgBox(QStringLiteral("Could not open file ") + in.sFilePath, vbExclamation, QStringLiteral("Error"));
            return result;
        }
        result.bOpened = true;
        WaitCursor busy;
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
            busy.Release();
            frmEnrolSumm& report = FormInstance<frmEnrolSumm>();
            report.ProcessFile(result.sMarkedName);
            report.Show(vbModal);
            UnloadForm<frmEnrolSumm>();
            return result;
        }
        case MinistryFileKind::Responses:
        case MinistryFileKind::BatchEdit:
        case MinistryFileKind::ErrorReport:
            // Read by their own readers; the caller learns the kind.
            file.Close();
            return result;
        }
        setLabel(in.lblWait, QString());
        setLabel(in.lblCount, QStringLiteral("Finished"));
        if (result.remittance)
            showViewer(*result.remittance);
    } catch (const AppError& e) {
        file.Close();
        UnloadForm<frmView>();
        UnloadForm<frmEnrolSumm>();
        result.remittance.reset();
        if (e.number() == 57) {
            MsgBox(QStringLiteral("This diskette is defective.\r\n\r\nCall your local Ministry of Health\r\noffice for a replacement disk."),
                   vbCritical, QStringLiteral("Disk Error"));
        } else {
            ReportError(e, QStringLiteral("LoadData\r\nFile: ") + result.sFileName + QStringLiteral("\r\nLines read: ")
                               + QString::number(gLinesRead));
        }
    } catch (const std::exception& e) {
        file.Close();
        UnloadForm<frmView>();
        UnloadForm<frmEnrolSumm>();
        result.remittance.reset();
        ReportError(e, QStringLiteral("LoadData\r\nFile: ") + result.sFileName + QStringLiteral("\r\nLines read: ")
                           + QString::number(gLinesRead));
    }
    return result;
}
