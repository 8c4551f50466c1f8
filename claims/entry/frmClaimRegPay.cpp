// The Claim Details buttons of the outstanding and rejected lists: the
// details dialog for the list's current claim, and what each list does after it.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/frmClaim.h"
#include "core/ErrorReporting.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>

namespace {

// The claim identifier of the grid's current row (its last column), or
// nothing when no row below the header is current.
std::optional<QString> CurrentClaimID(const FlexGrid& grid)
{
    // Row 0 is the header. With Rows() at 5, rows 1 to 4 are accepted, and -1, 0 and 5 give
    // nothing. A grid without columns is refused because its last column would be -1.
    if (grid.Row() <= 0 || grid.Row() >= grid.Rows() || grid.Cols() == 0)
        return std::nullopt;
    return grid.TextMatrix(grid.Row(), grid.Cols() - 1).trimmed();
}

}  // namespace

void frmClaim::ConnectClaimDetails()
{
    connect(cmdRegPay2, &QPushButton::clicked, this, &frmClaim::cmdRegPay2_Click);
    connect(cmdRegPay3, &QPushButton::clicked, this, &frmClaim::cmdRegPay3_Click);
}

void frmClaim::cmdRegPay2_Click()
{
    try {
        const std::optional<QString> claimId = CurrentClaimID(*gridOutstanding);
        if (!claimId)
            return;
        frmClaimDetails& details = FormInstance<frmClaimDetails>();
        details.LoadClaimByClaim(*claimId);
        // The claim form is hidden while the modal dialog is up and comes back before the result
        // is handled.
        Hide();
        details.Show(vbModal);
        Show();
        // The claim number, pay program and result are copied out before the dialog is unloaded,
        // because its members must not be read after that.
        const long shownClaim = details.lClaimID;
        const QString payProg = details.sPayProg;
        const int result = details.Tag().toInt();
        UnloadForm<frmClaimDetails>();
        QCoreApplication::processEvents();
        AfterOutstandingDetails(shownClaim, payProg, result);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmClaim::AfterOutstandingDetails(long claimId, const QString& payProg, int result)
{
    // Result 2 leaves the list as it is. Every other result reloads it, including 0, which toInt
    // gives for a tag that is not a number.
    if (result == 2)
        return;
    const bool billedOutside = payProg.startsWith(QLatin1Char('T')) || payProg.startsWith(QLatin1Char('D'));
    if (billedOutside && (result == 1 || result == 6)) {
        // A pay program starting with T or D and result 1 or 6 get here. Mode 0 prints unasked,
        // mode 1 asks, and any other mode prints nothing. "HCP - P" skips all of this.
        bool print = false;
        switch (gPrintReceiptMode) {
        case 0:
            print = true;
            break;
        case 1:
            print = MsgBox(QStringLiteral("Would you like a receipt to be printed?"),
                           vbYesNo | vbQuestion | vbDefaultButton1, QStringLiteral("Print Receipt")) == vbYes;
            break;
        default:
            break;
        }
        if (print)
            PrintInvoice(claimId, 1);
    }
    LoadOutstandingClaims();
}

void frmClaim::cmdRegPay3_Click()
{
    try {
        const std::optional<QString> claimId = CurrentClaimID(*gridRejected);
        if (!claimId)
            return;
        frmClaimDetails& details = FormInstance<frmClaimDetails>();
        details.LoadClaimByClaim(*claimId);
        details.Show(vbModal);
        const int result = details.Tag().toInt();
        // Unlike the outstanding list, this one is reloaded for results 1 and 6 alone, and the
        // claim form stays on screen behind the dialog.
        if (result == 1 || result == 6)
            LoadRejectedClaims();
        UnloadForm<frmClaimDetails>();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}
