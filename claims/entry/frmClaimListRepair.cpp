// The pending list's split repair buttons ("C" and "B"), what the claim form
// hands the split dialog, the split dialog's opening, and the lists' prints
// through the claims report printer.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/PickListEntries.h"
#include "claims/entry/SplitRepair.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmSplitAndStart.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/controls/Twips.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

void frmClaim::ShowWaitPanel(bool visible)
{
    // The panel is made the first time it is needed and then reused. The form is its parent, so Qt
    // deletes it together with the form.
    if (!Picture1) {
        Picture1 = new QLabel(QStringLiteral("Please Wait... This may take several minutes."), this);
        Picture1->setObjectName(QStringLiteral("Picture1"));
        Picture1->setAlignment(Qt::AlignCenter);
        Picture1->setFrameStyle(QFrame::Box | QFrame::Plain);
        Picture1->setAutoFillBackground(true);
        MoveTwips(Picture1, 1800, 2760, 4800, 900);
    }
    Picture1->setVisible(visible);
    if (visible) {
        // The panel is lifted above the form's other controls and painted at once. A normal update
        // would wait for the event loop, which the repair about to start keeps busy.
        Picture1->raise();
        Picture1->repaint();
    }
}

// Runs one of the two repairs, AddB for true and AddC for false, behind the wait panel, and
// reports how many claims were corrected.
void frmClaim::RunSplitRepair(bool addB)
{
    ShowWaitPanel(true);
    long added = 0;
    try {
        // The callback lets waiting window events through while the repair works, so that the form
        // keeps painting.
        added = splitrepair::RepairSplitLines(addB ? splitrepair::Repair::AddB : splitrepair::Repair::AddC,
                                              [] { DoEvents(); });
    } catch (const std::exception& e) {
        // The panel is taken down before the error is shown, so that it does not ask the user to
        // wait behind the message.
        ShowWaitPanel(false);
        ReportError(e);
    }
    ShowWaitPanel(false);
    MsgBox(QStringLiteral("A Total of ") + QString::number(added) + QStringLiteral(" Claims were Corrected."),
           vbInformation);
    // The list was read before the repair, so its rows and totals are loaded again.
    LoadPendingClaims();
}

void frmClaim::cmdInspect_Click()
{
    RunSplitRepair(true);
}

void frmClaim::cmdInspectB_Click()
{
    RunSplitRepair(false);
}

// Returns one entry for each doctor, as the ID, a dash and the name: DoctorID 7 becomes "7 - FName
// LName". The query has no order, so the entries come as the database gives them.
QStringList frmClaim::SplitProviderEntries()
{
    QStringList entries;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors"), dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        entries << FieldText(rs->Fields(0)) + QStringLiteral(" - ") + FieldText(rs->Fields(1)) + QLatin1Char(' ') +
                       FieldText(rs->Fields(2));
    return entries;
}

void frmClaim::cmdSplitAndStart_Click()
{
    frmSplitAndStart& dialog = FormInstance<frmSplitAndStart>();
    dialog.cboForDoc.Clear();
    try {
        // The doctors are read in full before the first entry is added, so a failed query leaves
        // all three boxes without new entries. The error is reported and the dialog still opens.
        for (const QString& entry : SplitProviderEntries())
            for (CoolBox* box : {&dialog.cboForDoc, &dialog.cboDoc[0], &dialog.cboDoc[1]})
                box->AddItem(entry);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdSplitAndStart_Click"));
    }
    dialog.Show(vbModal, this);
    // Show returns when the modal dialog is closed. The dialog may have unloaded itself by then,
    // so it is unloaded here only if it is still there.
    if (IsLoaded<frmSplitAndStart>())
        UnloadForm<frmSplitAndStart>();
}

// Builds the print's condition and order from the same functions and fields that load the list, so
// paper and screen agree on filter and sorting. With sPendingOrder holding "LName", for example,
// the order becomes "Order By LName".
ListPrintArguments frmClaim::PrintArgumentsOf(int tab) const
{
    ListPrintArguments a;
    const QString today = FormatShortDate(QVariant(Today()));
    switch (tab) {
    case tabPending:
        a.where = PendingWhere();
        a.orderBy = QStringLiteral("Order By ") + sPendingOrder;
        a.title = QStringLiteral("Pending claims as of ") + today;
        a.allProviders = txtDoctor1->Text() == kAllDoctorsEntry;
        break;
    case tabOutstanding:
        a.where = OutstandingWhere();
        a.orderBy = QStringLiteral("Order By ") + sOutstandingOrder;
        a.title = QStringLiteral("Outstanding claims as of ") + today;
        // Follows the same test as LoadOutstandingClaims, so the print groups by third party
        // exactly when the list is laid out for a single one.
        a.thirdPartyGrouping = claimlists::IsSingleThirdParty(txtClaimType2->Text());
        a.allProviders = txtDoctor2->Text() == kAllDoctorsEntry;
        break;
    // Every tab other than pending and outstanding lands here; the print buttons pass tabRejected.
    default:
        a.where = RejectedWhere();
        a.orderBy = QStringLiteral("Order By ") + sRejectedOrder;
        a.title = QStringLiteral("Rejected claims as of ") + today;
        a.showErrors = true;
        a.allProviders = txtDoctor3->Text() == kAllDoctorsEntry;
        break;
    }
    return a;
}

void frmClaim::cmdPrintPending_Click()
{
    ListClaims(PrintArgumentsOf(tabPending));
}

void frmClaim::cmdPrintOutstanding_Click()
{
    ListClaims(PrintArgumentsOf(tabOutstanding));
}

void frmClaim::cmdPrintRejected_Click()
{
    ListClaims(PrintArgumentsOf(tabRejected));
}
