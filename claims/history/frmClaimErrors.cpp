/*
 * Keeps refused claims in a grid until the user moves each into the claim window, drops it or
 * prints the list. The grid is the only store here: row 0 is the header and each later row is one
 * claim, read by the Column values. Editing copies a row into frmClaim and then goes through the
 * delete handler, so a row leaves the list by one path, and the window closes with the last one.
 * Form_Load sets up the grid, so rows can be added only after it has run.
 */
#include "claims/history/frmClaimErrors.h"

#include "claims/entry/frmClaim.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QLocale>
#include <algorithm>

namespace {

constexpr int kButtonTop = 120, kButtonWidth = 1125, kButtonHeight = 345;
constexpr int kGridTop = 600;
// A floor for both grid dimensions: with a ScaleHeight of 1000 the space below the buttons is 1000
// - 600 = 400, and the grid still gets 1200.
constexpr int kMinimumSize = 1200;

// Header text and width of one column; the entries of kColumns must stay in the order of
// frmClaimErrors::Column, since Form_Load indexes them by it.
struct ColumnLook {
    const char* header;
    int width;
};
// The grid's default width cuts a ten-digit health number and a telephone
// number; those two are wide enough for them.
constexpr ColumnLook kColumns[frmClaimErrors::colCount] = {
    {"Problem", 2100},  {"Patient ID", 900}, {"First Name", 1500}, {"Last Name", 1500}, {"Health Card", 1200},
    {"Phone", 1350},     {"Serv.", 810},      {"ns", 450},          {"Diag.", 810},      {"Serv. Date", 1500},
    {"Ref. Doc.", 1200}, {"Fac. Num.", 1200}, {"Admit Date", 1500},
};

}  // namespace

frmClaimErrors::frmClaimErrors(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmClaimErrors"));
    SetCaption(QStringLiteral("Claim Errors"));
    SetBorderStyle(vbSizable);
    int left = 120;
    for (QPushButton* b : {&cmdEdit, &cmdDelete, &cmdPrint, &cmdClose}) {
        MoveTwips(b, left, kButtonTop, kButtonWidth, kButtonHeight);
        b->setAutoDefault(false);
        // The step is the button width of 1125 plus a gap of 75, which puts the buttons at 120,
        // 1320, 2520 and 3720.
        left += 1200;
    }
    SetCancelButton(&cmdClose);
    gridClaims.Move(0, kGridTop);
    connect(&cmdEdit, &QPushButton::clicked, this, &frmClaimErrors::cmdEdit_Click);
    connect(&cmdDelete, &QPushButton::clicked, this, &frmClaimErrors::cmdDelete_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmClaimErrors::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmClaimErrors::cmdClose_Click);
}

void frmClaimErrors::Form_Load()
{
    gridClaims.SetCols(colCount);
    // Only the header row remains, so the first claim added becomes row 1; the handlers take a row
    // below 1 as no claim.
    gridClaims.SetRows(1);
    gridClaims.SetFixedRows(1);
    gridClaims.SetFixedCols(0);
    gridClaims.SetAllowUserResizing(flexResizeBoth);
    // Flat header lines in the colour of the other lines.
    gridClaims.SetGridLinesFixed(1);
    gridClaims.SetBackColor(gFieldColor);
    gridClaims.SetBackColorFixed(gHeaderColor);
    gridClaims.SetBackColorSel(gSelectColor);
    gridClaims.SetForeColorSel(0);
    gridClaims.SetFocusRect(0);
    gridClaims.SetSelectionMode(flexSelectionByRow);
    gridClaims.SetRowHeight(0, 510);
    for (int c = 0; c < colCount; ++c) {
        gridClaims.SetTextMatrix(0, c, QLatin1String(kColumns[c].header));
        gridClaims.SetColWidth(c, kColumns[c].width);
    }
    SetWindowState(vbMaximized);
}

void frmClaimErrors::Form_Activate()
{
    SelectCurrentRow();
}

// Stretches the selection from the first to the last column of the current row. It is called
// whenever the current row may have changed without a click: on activation and after a row was
// removed.
void frmClaimErrors::SelectCurrentRow()
{
    gridClaims.SetCol(0);
    gridClaims.SetRowSel(gridClaims.Row());
    gridClaims.SetColSel(colCount - 1);
}

void frmClaimErrors::Form_Resize()
{
    if (WindowState() == vbMinimized)
        return;
    gridClaims.Move(0, kGridTop, std::max(kMinimumSize, ScaleWidth()),
                    std::max(kMinimumSize, ScaleHeight() - kGridTop));
}

// Asks only when the window's own close box is used. An Unload from the code, as in cmdClose_Click
// or after the last row is deleted, passes without a question.
void frmClaimErrors::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    if (UnloadMode != vbFormControlMenu)
        return;
    const int answer = MsgBox(QStringLiteral("You still have some claims with errors.\r\n"
                                             "You will lose them if you close this window.\r\n\r\nAre you sure?"),
                              vbYesNo | vbExclamation, QStringLiteral("Claims"));
    if (answer != vbYes)
        Cancel = 1;
}

// --- buttons -------------------------------------------------------------------------------

void frmClaimErrors::cmdEdit_Click()
{
    const int row = gridClaims.Row();
    if (row < 1)
        return;
    try {
        const auto cell = [this, row](int column) { return gridClaims.TextMatrix(row, column); };
        frmClaim& claim = FormInstance<frmClaim>();
        claim.Show();
        claim.tabClaims.SetTab(frmClaim::tabEntry);
        // The page is cleared before any field is filled; done later it would wipe what was
        // copied.
        claim.ClearPage();
        bool isNumber = false;
        // A patient ID counts only when it is a whole number other than zero: "1234" is looked up,
        // while "", "0" or "12A" falls back to the names and health card of the row.
        const qint64 patientId = cell(colPatientID).trimmed().toLongLong(&isNumber);
        if (isNumber && patientId != 0) {
            claim.txtPatientID->SetText(cell(colPatientID).trimmed());
            claim.LookupPatientByIDNumber();
        } else {
            claim.txtFName->SetText(cell(colFirstName));
            claim.txtLName->SetText(cell(colLastName));
            claim.txtHealthNum->SetText(cell(colHealthCard));
        }
        claim.txtServiceCode[0].SetText(cell(colService));
        claim.txtDiagCode[0].SetText(cell(colDiag));
        claim.txtNumServ[0].SetText(cell(colNumServ));
        claim.txtServiceDate[0].SetText(cell(colServiceDate));
        short first = 0;
        claim.txtServiceCode_LostFocus(first);
        // An empty referring doctor, facility or admit date is not copied, so it does not
        // overwrite what the claim window holds after the patient lookup.
        if (!cell(colRefDoc).isEmpty()) {
            claim.txtRefDoc->SetText(cell(colRefDoc));
            claim.BringUpRefDoc();
        }
        if (!cell(colFacility).isEmpty())
            claim.txtFacility->SetText(cell(colFacility));
        if (!cell(colAdmitDate).isEmpty())
            claim.txtAdmit->SetText(cell(colAdmitDate));
    } catch (const AppError& e) {
        // The row stays, so that the claim is not lost.
        ReportError(e, QStringLiteral("Edit Claim"));
        return;
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Edit Claim"));
        return;
    }
    // Reached only when no step above threw. The current row is still the edited one, and deleting
    // it also closes this window if it was the last claim.
    cmdDelete_Click();
}

void frmClaimErrors::cmdDelete_Click()
{
    try {
        const int row = gridClaims.Row();
        if (row < 1)
            return;
        // Rows counts the header too, so 2 means one claim is left; the window then closes instead
        // of showing an empty list.
        if (gridClaims.Rows() <= 2) {
            Unload();
            return;
        }
        gridClaims.RemoveItem(row);
        SelectCurrentRow();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Delete Claim"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Delete Claim"));
    }
}

void frmClaimErrors::cmdPrint_Click()
{
    try {
        // These print settings are shared with other jobs, so each is set here and not left as the
        // last job had it.
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = false;
        PrnTitle.clear();
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Claim Errors"));
        ApplyPrintSettings();
        // The page opens in the body font, so that its number is not set in the heading's.
        NewPage();
        PrnFontSize = gPrintHeaderFontSize;
        // A new PrnFontSize takes effect on the text only through SetPrintFont, hence the pair of
        // lines at each change of size.
        SetPrintFont();
        PrintText(QStringLiteral("Claim Errors"), 2);
        PrnFontSize = gPrintFontSize;
        SetPrintFont();
        PrintText(QStringLiteral("During Palm HotSync"), 2);
        PrintText(QStringLiteral("Date: ") + QLocale().toString(Today(), QLocale::LongFormat), 2);
        PrnY += PrnLineHeight;

        // Four columns without headings hold two label and value pairs side by side; their widths
        // add up to 1000.
        AddColumn(QString(), 150, 0);
        AddColumn(QString(), 400, 0);
        AddColumn(QString(), 250, 0);
        AddColumn(QString(), 200, 0);
        // PrintRow takes a row as one TAB-separated string, so all four cells are passed even when
        // the right-hand pair is empty.
        const auto row = [](const QString& a, const QString& b, const QString& c, const QString& d) {
            PrintRow(QStringList{a, b, c, d}.join(QLatin1Char('\t')));
        };
        const int rows = gridClaims.Rows();
        for (int r = 1; r < rows; ++r) {
            const auto cell = [this, r](int c) { return gridClaims.TextMatrix(r, c); };
            PrintRule(PrnRuleHeight);
            PrintText(QStringLiteral("Problem: ") + cell(colProblem), 0);
            row(QStringLiteral("Patient ID"), cell(colPatientID), QStringLiteral("Service Code"), cell(colService));
            row(QStringLiteral("First Name"), cell(colFirstName), QStringLiteral("Number of Services"),
                cell(colNumServ));
            row(QStringLiteral("Last Name"), cell(colLastName), QStringLiteral("Diagnostic Code"), cell(colDiag));
            row(QStringLiteral("Health Num."), cell(colHealthCard), QStringLiteral("Service Date"),
                cell(colServiceDate));
            if (!cell(colPhone).isEmpty())
                row(QStringLiteral("Phone"), cell(colPhone), QString(), QString());
            if (!cell(colRefDoc).isEmpty())
                row(QStringLiteral("Ref. Doc."), cell(colRefDoc), QString(), QString());
            // The facility and admit date share a row, which is printed when either has a value.
            if (!cell(colFacility).isEmpty() || !cell(colAdmitDate).isEmpty())
                row(QStringLiteral("Fac. Num."), cell(colFacility), QStringLiteral("Admit Date"), cell(colAdmitDate));
        }
        PrintRule(PrnRuleHeight);
        // The header row is not an error: a grid of 4 rows prints "3 error(s).".
        PrintText(QString::number(rows - 1) + QStringLiteral(" error(s)."), 0);
        EndPrint();
    } catch (const AppError& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        // Reported after the open document has been ended; an error raised before one was begun
        // has nothing to end.
        ReportError(e, QStringLiteral("Print Claim Errors"));
    } catch (const std::exception& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Claim Errors"));
    }
}

void frmClaimErrors::cmdClose_Click()
{
    Unload();
}
