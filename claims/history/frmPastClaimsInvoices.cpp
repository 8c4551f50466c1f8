// The past-claims window's invoices to third parties: the invoice box's list
// and keys, Invoice (print or reprint) and Invoice Paid.
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/PickListEntries.h"
#include "claims/history/Invoices.h"
#include "claims/history/frmPastClaims.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

// Refills the invoice list with the numbers that begin with the box's text plus c, the character
// about to be typed. With b set the list is closed before the refill and pulled down again
// afterwards. With "10" in the box and "5" pressed, the pattern is 105*.
void frmPastClaims::FillInv(bool b, const QString& c)
{
    const QString prefix = txtInv.Text().trimmed() + c;
    QStringList numbers;
    {
        // The typed text stands for itself in the pattern.
        auto rs = OpenMainRecordset(QStringLiteral("Select InvoiceNum From Invoices Where InvoiceNum Like '") +
                                        LiteralLikeText(QuoteSql(prefix)) + QStringLiteral("*'"),
                                    dao::dbOpenForwardOnly);
        // The numbers are read completely before the list is cleared, so a failing query leaves
        // the box as it was.
        for (; !rs->EOF_(); rs->MoveNext())
            numbers << FieldText(rs->Fields(0));
    }
    // Clearing and refilling may disturb the box's text, so it is kept and put back at the end. It
    // goes back without c: the key itself is still to be typed by the box.
    const QString text = txtInv.Text();
    txtInv.Clear();
    // A blank entry heads the list, so the user can choose no invoice.
    txtInv.AddItem(QStringLiteral(" "));
    if (b)
        txtInv.DoCloseUp();
    txtInv.Refresh();
    for (const QString& n : numbers)
        txtInv.AddItem(n);
    txtInv.SetText(text);
    if (b) {
        txtInv.DoPullDown();
        txtInv.Refresh();
    }
}

void frmPastClaims::txtInv_KeyPress(short& KeyAscii)
{
    try {
        // Enter runs the search instead of being typed; KeyAscii set to 0 marks a key as used up,
        // here and below.
        if (KeyAscii == vbKeyReturn) {
            KeyAscii = 0;
            DisplayClaims(false);
            return;
        }
        const int index = txtInv.ListIndex();
        // With nothing selected the index is -1, so "+" moves to entry 0.
        if (KeyAscii == kKeyPlus && index < txtInv.ListCount() - 1) {
            KeyAscii = 0;
            txtInv.SetListIndex(index + 1);
            return;
        }
        // From entry 0 "-" goes to -1, which clears the selection. With nothing selected the test
        // fails and "-" is typed as an ordinary character.
        if (KeyAscii == kKeyMinus && index >= 0) {
            KeyAscii = 0;
            txtInv.SetListIndex(index - 1);
            return;
        }
        // Any other key refills the list for the text it makes, and is typed.
        FillInv(true, QString(QChar(KeyAscii)));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("txtInv_KeyPress"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("txtInv_KeyPress"));
    }
}

void frmPastClaims::cmdInvDrop_Click()
{
    fraDocSel.setVisible(!fraDocSel.isVisible());
}

void frmPastClaims::cmdLInv_Click()
{
    // The answer is kept and acted on only after the third-party test, so a missing third party is
    // reported whether or not the filters passed.
    const bool ok = CheckFilters();
    if (txtThirdParty.Text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("Please select a Third Party"), vbExclamation, QStringLiteral("Error"));
        return;
    }
    if (!ok)
        return;
    try {
        ListPrintArguments a;
        a.where = BuildFilterWhere();
        a.orderBy = QStringLiteral("Order By ") + sOrderBy;
        a.title = ReportTitle();
        a.mode = 1;
        // The flag and the invoice box's text are what set this call apart from the one in
        // cmdPrint_Click; the filter, sort order, title and mode are built the same way.
        a.invoiceFlag = true;
        a.invoiceBox = txtInv.Text();
        ListClaims(a);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdLInv_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdLInv_Click"));
    }
}

void frmPastClaims::cmdMark_Click()
{
    // Access is tested before anything else, so a user without it learns nothing about the invoice
    // number and changes nothing.
    if (!HasAccess(0)) {
        ShowAccessDenied(0);
        return;
    }
    const QString number = txtInv.Text();
    if (number.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("Please Select an Invoice."), vbExclamation);
        return;
    }
    const QString title = QStringLiteral("Invoice Paid");
    // Stays outside the try because the refresh and the closing message depend on it after the
    // work is done.
    long closed = 0;
    try {
        // The whole number: a beginning of it may be another invoice's.
        const std::optional<qint64> id = invoices::InvoiceIdOf(*gMainDb, number);
        // An unknown number ends here, before the question, so the user is not asked to confirm
        // something that cannot be done.
        if (!id) {
            MsgBox(QStringLiteral("No invoice is numbered \"") + number + QStringLiteral("\".\r\nNothing was marked paid."),
                   vbExclamation, title);
            return;
        }
        if (MsgBox(QStringLiteral("All items of the claims on invoice ") + number +
                       QStringLiteral(" will be marked fully paid,\r\nand their accounts will be closed.\r\n\r\n"
                                      "Are you sure?"),
                   vbYesNo | vbQuestion, title) != vbYes)
            return;
        closed = invoices::CloseInvoicePaid(*id);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdMark_Click"));
        return;
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdMark_Click"));
        return;
    }
    // The lists are reloaded only if a claim was really closed, and before the message, so the
    // window behind it already shows the new state.
    if (closed > 0) {
        DisplayClaims(false);
        ReloadClaimLists();
    }
    MsgBox(closed == 0 ? QStringLiteral("No claim is on invoice ") + number + QStringLiteral(".\r\nNothing was marked paid.")
           : closed == 1
               ? QStringLiteral("The claim on invoice ") + number + QStringLiteral(" is closed as paid.")
               : QStringLiteral("The %1 claims on invoice ").arg(closed) + number + QStringLiteral(" are closed as paid."),
           vbInformation, title);
}
