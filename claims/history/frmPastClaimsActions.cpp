// The past-claims window's actions on a result: the by-patient grid and its
// report, the labels, Print, Claim Details and the rejected-lines summary.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/PickListEntries.h"
#include "claims/history/PastClaimsReports.h"
#include "claims/history/frmPastClaims.h"
#include "claims/history/frmPastClaimsReject.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modUpgrade.h"
#include "patients/PatientHistoryPage.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/AddressLabels.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "printing/modPrintLabelText.h"

using namespace pastclaims;

namespace {

// The patient's own columns a chart label carries, in PrintPatientLabel's order
// (the health number and its version joined).
const QString kChartLabelColumns = QStringLiteral(
    "P.PatientID,P.HealthNum,P.VersionCode,P.FName,P.LName,P.DOB,P.Sex,P.Address,P.City,P.Province,P.PostalCode,"
    "P.Country,P.HPhone,P.WPhone,P.RefDoc,P.FamDoc");
// The text ends in "And ", so a condition has to follow it directly, and both label queries append
// BuildFilterWhere() there. The join gives one row per item: a patient with three matching items
// comes back three times, which the label code has to allow for.
const QString kPatientJoin = QStringLiteral(
    " From patients P,Claims C,Items I Where P.PatientID=C.PatientID And C.ClaimID=I.ClaimID And ");

// The data rows of a grid; with columns, only those cells are read (the others empty).
std::vector<QStringList> DataRows(const FlexGrid& grid, std::initializer_list<int> columns = {})
{
    std::vector<QStringList> rows;
    // With no rows at all, Rows() - 1 is -1, which as a size_t would ask for an enormous
    // reservation; the max turns it into 0.
    rows.reserve(size_t(std::max(0, grid.Rows() - 1)));
    for (int r = 1; r < grid.Rows(); ++r) {
        QStringList cells;
        if (columns.size() == 0) {
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
        } else {
            // The row is padded to the grid's full width first, so a cell keeps its grid column as
            // its index. Asking for columns 1 and 3 of a five-column grid gives "", cell 1, "",
            // cell 3, "", and the reader can go on using the lineCol constants.
            for (int c = 0; c < grid.Cols(); ++c)
                cells << QString();
            for (int c : columns)
                if (c < grid.Cols())
                    cells[c] = grid.TextMatrix(r, c);
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace

// --- the by-patient grid and its report ---------------------------------------------------------

void frmPastClaims::FillPatientGrid()
{
    // The by-patient grid is worked out from the rows already in gridClaims, not from a new query,
    // so gridClaims must be filled first. Both catch blocks swallow the error without a message.
    try {
        // Cutting the grid to its header row drops the patients of the previous search before new
        // ones are loaded.
        gridPatClaims.SetRows(1);
        const char* const headers[] = {"Pat.ID", "Patient Name", "Last Serv.", "Date", "Period Fees", "Paid"};
        // The second bound is the length of the headers array; a grid with more columns must not
        // read past its end.
        for (int c = 0; c < gridPatClaims.Cols() && c < 6; ++c)
            gridPatClaims.SetTextMatrix(0, c, QLatin1String(headers[c]));
        FormatGridHeader(&gridPatClaims, false);
        gridPatClaims.LoadTexts(gridPatClaims.Cols(),
                                PatientRows(DataRows(gridClaims, {lineColPatientID, lineColPatientName, lineColServiceCode,
                                                                  lineColServiceDate, lineColFee, lineColPaid})));
    } catch (const AppError&) {
        // The rows built so far stay.
    } catch (const std::exception&) {
    }
}

// The pastclaims:: qualifier is needed: inside the class the bare name finds this method, which
// takes no arguments and hides the free function.
QString frmPastClaims::ReportTitle() const
{
    return pastclaims::ReportTitle(txtStatus.Text(), txtBatchID.Text(), txtDate[0].Text(), txtDate[1].Text());
}

void frmPastClaims::PrintPatientSummary(const QString& title)
{
    // Prints what gridPatClaims holds at this moment, without a query. The cells are joined by
    // tabs in grid order, so the AddColumn calls must stay in the order of the headings
    // FillPatientGrid sets: ID, patient, service, date, fee, paid.
    try {
        const std::vector<QStringList> rows = DataRows(gridPatClaims);
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        PrnDC = PrinterSetupDC;
        BeginPrint(QString());
        ApplyPrintSettings();
        AddColumn(QStringLiteral("Pat. ID"), 130, 1, 0);
        AddColumn(QStringLiteral("Patient"), 240, 0, 190);
        AddColumn(QStringLiteral("Service"), 80, 0);
        AddColumn(QStringLiteral("Date"), 120, 1);
        AddColumn(QStringLiteral("Period Fee"), 120, 1);
        AddColumn(QStringLiteral("Paid"), 120, 1);
        PrnTitle = title + QStringLiteral(" by Patient");
        for (const QStringList& row : rows)
            PrintRow(row.join(QLatin1Char('\t')));
        // The totals come from the same copied rows that were just printed, so the grand total
        // agrees with the lines above it.
        const PatientTotals totals = SumPatientRows(rows);
        PrintRule(PrnRuleHeight);
        // The four texts of the closing line share one height. PrnY is remembered here and put
        // back before each further PrintText; otherwise a text that moved PrnY on would push the
        // next one down the page.
        const long y = PrnY;
        PrintText(QString::number(rows.size()) + QStringLiteral(" unique patients found."), 0, 0);
        PrnY = y;
        PrintText(QStringLiteral("Grand Total:"), 0, 500);
        PrnY = y;
        PrintText(FormatCurrency(totals.fee), 1, 750);
        PrnY = y;
        // Just beyond the Paid column's edge, as the report has always stood.
        PrintText(FormatCurrency(totals.paid), 1, 872);
        EndPrint();
    } catch (const AppError& e) {
        // The print job is abandoned before the error is reported, so no half-built report is left
        // open behind the message.
        AbortPrint();
        ReportError(e, QStringLiteral("PrintPatientSummary"));
    } catch (const std::exception& e) {
        AbortPrint();
        ReportError(e, QStringLiteral("PrintPatientSummary"));
    }
}

// --- labels ----------------------------------------------------------------------------------------

void frmPastClaims::cmdLabels_Click()
{
    // The list takes the focus last, because losing it is what closes the list again. Row 0 is
    // selected beforehand, so Enter works at once and stands for the mailing labels.
    lstLabels.show();
    lstLabels.raise();
    lstLabels.setCurrentRow(0);
    lstLabels.setFocus();
}

void frmPastClaims::lstLabels_DblClick()
{
    // The choice is read before the focus moves, since moving it runs lstLabels_LostFocus and
    // hides the list. DoEvents then lets the window repaint before a possibly long print. With
    // nothing selected currentRow() is -1, and neither kind of label is printed.
    const int choice = lstLabels.currentRow();
    cmdLabels.setFocus();
    lstLabels.hide();
    DoEvents();
    if (choice == 0)
        PrintSearchMailingLabels();
    else if (choice == 1)
        PrintSearchChartLabels();
}

void frmPastClaims::lstLabels_KeyPress(short& KeyAscii)
{
    // Enter does the same as a double-click; setting KeyAscii to 0 keeps the key from being
    // handled further.
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        lstLabels_DblClick();
    }
}

void frmPastClaims::lstLabels_LostFocus()
{
    lstLabels.hide();
}

void frmPastClaims::PrintSearchMailingLabels()
{
    // Two conditions come before printing: the filter boxes must pass CheckFilters, and one of the
    // two result grids must be showing.
    if (!CheckFilters())
        return;
    if (!gridClaims.isVisible() && !gridPatClaims.isVisible())
        return;
    // Declared outside the try so that the handlers can report the statement. It is still empty if
    // building the filter is what failed.
    QString sql;
    try {
        // The identifier last keeps one patient's rows together, so namesakes get one label each.
        sql = QStringLiteral("Select P.PatientID,P.FName,P.LName,P.Address,P.City,P.Province,P.PostalCode,C.DoctorID,"
                             "I.ServiceCode,I.DiagCode") +
              kPatientJoin + BuildFilterWhere() + QStringLiteral(" Order By P.LName,P.FName,P.PatientID");
        PrintMailingLabels(sql);
    } catch (const AppError& e) {
        ReportError(e, sql);
    } catch (const std::exception& e) {
        ReportError(e, sql);
    }
}

void frmPastClaims::PrintSearchChartLabels()
{
    QString sql;
    try {
        // Only two of the window's sort orders, patient number and last name, can be used here;
        // any other falls back to the last name. Duplicates are recognised by comparing
        // neighbouring rows, so the order has to bring a patient's rows together.
        QString order = (sOrderBy == QLatin1String("PatientID") || sOrderBy == QLatin1String("LName"))
                            ? QStringLiteral("P.") + sOrderBy
                            : QStringLiteral("P.LName");
        // The patient number breaks ties between equal names. Without it two namesakes, 12 and 40,
        // could arrive as 12, 40, 12 and get three labels; ordered 12, 12, 40 they get two.
        if (order != QLatin1String("P.PatientID"))
            order += QStringLiteral(",P.PatientID");
        sql = QStringLiteral("Select ") + kChartLabelColumns + kPatientJoin + BuildFilterWhere() +
              QStringLiteral(" Order By ") + order;
        // Read whole before the first label: a label program lets events run.
        std::vector<QStringList> labels;
        {
            auto rs = OpenMainRecordset(sql, dao::dbOpenForwardOnly);
            QString previous;
            bool first = true;
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString id = FieldText(rs->Fields(0));
                // The flag is needed because previous starts out empty: a first row with an empty
                // identifier would otherwise look like a repeat and lose its label.
                if (first || id != previous) {
                    QStringList f;
                    // Sixteen is the number of columns in kChartLabelColumns. A column added or
                    // moved there must be matched here and in the f[] positions passed to
                    // PrintPatientLabel.
                    for (int c = 0; c < 16; ++c)
                        f << FieldText(rs->Fields(c));
                    labels.push_back(std::move(f));
                }
                previous = id;
                first = false;
            }
        }
        // Sixteen fields become fifteen arguments, as f[1] and f[2], the health number and version
        // code, are joined with a space.
        for (const QStringList& f : labels)
            PrintPatientLabel(f[0], f[1] + QLatin1Char(' ') + f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                              f[11], f[12], f[13], f[14], f[15]);
        MsgBox(QStringLiteral("Printed ") + QString::number(labels.size()) + QStringLiteral(" chart labels."),
               vbInformation);
    } catch (const AppError& e) {
        ReportError(e, sql);
    } catch (const std::exception& e) {
        ReportError(e, sql);
    }
}

// --- Print and Claim Details -----------------------------------------------------------------------

void frmPastClaims::cmdPrint_Click()
{
    if (!CheckFilters())
        return;
    const QString title = ReportTitle();
    // With the by-patient box ticked, the grid's own rows are printed and the method ends.
    // Otherwise ListClaims gets the filter and sort order as text and prints the lines from those.
    if (chkPat.isChecked()) {
        PrintPatientSummary(title);
        return;
    }
    try {
        ListPrintArguments a;
        a.where = BuildFilterWhere();
        a.orderBy = QStringLiteral("Order By ") + sOrderBy;
        a.title = title;
        a.mode = 1;
        // Blanks alone in the third-party box do not count as a third party, so they leave the
        // grouping off.
        a.thirdPartyGrouping = !txtThirdParty.Text().trimmed().isEmpty();
        a.allProviders = txtDoctor.Text() == kAllDoctorsEntry;
        ListClaims(a);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdPrint_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdPrint_Click"));
    }
}

void frmPastClaims::cmdClaimDetails_Click()
{
    if (gridClaims.isVisible())
        OpenClaimDetails();
    else if (gridPatClaims.isVisible())
        OpenPatientHistory();
}

void frmPastClaims::OpenClaimDetails()
{
    try {
        const int row = gridClaims.Row();
        // Row 0 is the header, and a grid without a selection may report a row outside the data;
        // both end here quietly.
        if (row < 1 || row >= gridClaims.Rows())
            return;
        const QString account = gridClaims.TextMatrix(row, 1);
        frmClaimDetails& details = FormInstance<frmClaimDetails>();
        details.LoadClaim(account);
        // The modal Show returns only once the dialog is finished. Its outcome is left in Tag,
        // which has to be read before UnloadForm gives the form up. A Tag that is not a number
        // reads as 0 and causes no refresh.
        details.Show(vbModal);
        // "6" is a change too: every line paid or the claim marked paid.
        const int result = details.Tag().toInt();
        UnloadForm<frmClaimDetails>();
        if (result == 1 || result == 6) {
            DisplayClaims(false);
            ReloadClaimLists();
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdClaimDetails_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdClaimDetails_Click"));
    }
}

void frmPastClaims::OpenPatientHistory()
{
    try {
        const int row = gridPatClaims.Row();
        if (row < 1 || row >= gridPatClaims.Rows())
            return;
        const QString patientId = gridPatClaims.TextMatrix(row, 0);
        // The cell goes on as a patient number only if it consists of digits; an empty or other
        // text opens nothing.
        if (patientId.isEmpty() || !IsAllDigits(patientId))
            return;
        ShowPatientHistoryPage(patientId);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdClaimDetails_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdClaimDetails_Click"));
    }
}

// --- the rejected-lines summary ----------------------------------------------------------------------

void frmPastClaims::cmdShowReject_Click()
{
    // Collected fully before the window is touched. If the query or a row fails, the method
    // returns from the handler, so a partly counted summary is not shown.
    std::vector<RejectRow> rows;
    try {
        // The filter values travel beside the SQL as bound values. CountRejectLine is handed the
        // rows gathered so far with one line's error text and fee, so the grouping happens here in
        // memory and not in the query.
        const BoundStatement s = RejectSummaryStatement(Filters(), ShownErrorsColumn(QStringLiteral("I")));
        auto rs = gMainDb->OpenRecordset(s.sql, s.values, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            CountRejectLine(rows, FieldText(rs->Fields(0)), NullToCurrency(rs->Fields(1)));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdShowReject_Click"));
        return;
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdShowReject_Click"));
        return;
    }
    frmPastClaimsReject& summary = FormInstance<frmPastClaimsReject>();
    summary.Fill(rows);
    // The window may already be open behind others, so showing it is not enough; it is also raised
    // and activated.
    summary.Show();
    summary.raise();
    summary.activateWindow();
}
