// The History page of the patient window: every billed item of the shown
// patient, and the deletion of a claim from it.
#include "claims/details/frmClaimDetails.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/ClaimCategories.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "patients/ServiceHistory.h"
#include "patients/frmPatients.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <algorithm>

// Lists the billed items of the shown patient in a grid and runs the claim actions on its current
// row. LoadServiceHistory fills the grid, with HistoryStatusWord wording the status, or shows a
// message in its place. Resubmit, delete and details take the account number from column 1 of the
// current row, so that column must stay where it is. After a deletion or a reported change the
// history is loaded again and the claim lists are refreshed.
QString HistoryStatusWord(const QVariant& status, const QString& batchID)
{
    if (status.isNull())
        return QString();
    bool number = false;
    const long value = status.toString().toLong(&number);
    // A status that is not a whole number is shown as stored.
    if (!number)
        return status.toString();
    switch (value) {
    case 0:
        // Status 0 is split by the batch: a BatchID such as "012" gives "Pend.", while "12" or an
        // empty one gives "Outst.".
        return batchID.startsWith(QLatin1Char('0')) ? QStringLiteral("Pend.") : QStringLiteral("Outst.");
    case 1:
        return QStringLiteral("Reject");
    case 2:
    case 4:
        return QStringLiteral("Paid");
    case 3:
        return QStringLiteral("Closed");
    default:
        return status.toString();
    }
}

namespace {
QString CellText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}
}  // namespace

// The grid with its patient labels and the message label exclude each other. Callers that pass
// false set the message text first.
void frmPatients::ShowHistoryGrid(bool bVisible)
{
    gridHistory->setVisible(bVisible);
    for (QLabel* l : {lblHistID, txtHistID, lblHistName, txtHistName, lblHistDOB, txtHistDOB, lblHistHCN, txtHistHCN})
        l->setVisible(bVisible);
    lblNoHistory->setVisible(!bVisible);
}

void frmPatients::LoadServiceHistory()
{
    FlexGrid& grid = *gridHistory;
    // The old lines go before any check, leaving one blank row under the header. A refusal or a
    // failed query therefore leaves no account of an earlier patient behind the hidden grid for
    // the claim buttons to act on.
    grid.SetRows(2);
    for (int c = 0; c < grid.Cols(); ++c)
        grid.SetTextMatrix(1, c, QString());
    // Levels up to 2 may see the history; level 2 can still lose the claim buttons through
    // ApplyBSEditRule.
    if (gAccessLevel > 2) {
        lblNoHistory->setText(QStringLiteral("You cannot access this feature.\r\n\r\nTo log in with a different "
                                             "(higher level) password,\r\npress F12 in the main menu."));
        ShowHistoryGrid(false);
        return;
    }
    if (!Editing) {
        lblNoHistory->setText(QStringLiteral("Please select a patient first on the 'General' page."));
        ShowHistoryGrid(false);
        return;
    }
    // Rows are collected first and the recordset is released at the end of the block, so an error
    // while reading comes before redraw is switched off.
    std::vector<QStringList> rows;
    {
        // Each item is one row, so an account with three items appears three times with the same
        // number. The inner join leaves out claims without items. The order of the selected fields
        // matters, as they are read by position below.
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select C.DoctorID, C.AcctNum, C.PayProg, I.ServiceCode, I.DiagCode, I.ServiceDate, "
                           "I.FeeSubm, I.FeePaid, I.Status, C.BatchID From claims As C Inner Join items As I On "
                           "C.ClaimID = I.ClaimID Where C.PatientID = ? "
                           "Order By I.ServiceDate Desc, I.ClaimID, I.ItemID"),
            QVariantList{txtFields[boxPatientID].Text().trimmed().toLongLong()}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant type = rs->Fields(2);
            rows.push_back({CellText(rs->Fields(0)), CellText(rs->Fields(1)),
                            type.isNull() ? QString() : PayProgShortName(PayProgIndex(type.toString())),
                            CellText(rs->Fields(3)), CellText(rs->Fields(4)),
                            rs->Fields(5).isNull() ? QString() : FormatShortDate(rs->Fields(5)),
                            FormatCurrency(NullToCurrency(rs->Fields(6))),
                            FormatCurrency(NullToCurrency(rs->Fields(7))),
                            HistoryStatusWord(rs->Fields(8), CellText(rs->Fields(9)))});
        }
    }
    if (rows.empty()) {
        lblNoHistory->setText(QStringLiteral("This patient has no previous service history."));
        ShowHistoryGrid(false);
        return;
    }
    grid.SetRedraw(false);
    // Only the header stays, so AddItem starts at row 1. Tabs separate the cells, which puts each
    // list in the grid's column order.
    grid.SetRows(1);
    for (const QStringList& cells : rows)
        grid.AddItem(cells.join(QLatin1Char('\t')));
    grid.SetRedraw(true);
    // Row 1 exists here because an empty result has already returned.
    grid.SetRow(1);
    txtHistID->setText(txtFields[boxPatientID].Text());
    txtHistName->setText(PersonName(txtFields[boxFName].Text(), txtFields[boxLName].Text(), false));
    txtHistDOB->setText(txtFields[boxDOB].Text());
    txtHistHCN->setText(txtFields[boxHealthNum].Text() + QLatin1Char(' ') + txtFields[boxVersionCode].Text());
    ShowHistoryGrid(true);
}

// Runs again on each click and row change, since the answer depends on the current row. Unless the
// option is "1" and the level is exactly 2, it leaves the buttons as they are.
void frmPatients::ApplyBSEditRule()
{
    const bool restricted =
        GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BSEdit")) == QLatin1String("1") &&
        gAccessLevel == 2;
    if (!restricted)
        return;
    const FlexGrid& grid = *gridHistory;
    // Column 2 holds the short name written by LoadServiceHistory, so the two texts compared below
    // must match that wording. A row outside the grid gives an empty type, which counts as
    // allowed.
    const QString type = grid.Row() >= 0 && grid.Row() < grid.Rows() ? grid.TextMatrix(grid.Row(), 2).trimmed()
                                                                     : QString();
    const bool allowed = type != QLatin1String("Direct") && type != QLatin1String("3rd.P.");
    for (QPushButton* b : {&cmdResubmit, &cmdDeleteClaim, &cmdClaimDetails})
        b->setEnabled(allowed);
}

void frmPatients::gridHistory_Click()
{
    ApplyBSEditRule();
}

void frmPatients::gridHistory_RowColChange()
{
    ApplyBSEditRule();
}

// A double click brings no position, so the press before it records the column and whether it fell
// below the header for gridHistory_DblClick.
void frmPatients::gridHistory_MouseDown(short&, short&, float& X, float& Y)
{
    const FlexGrid& grid = *gridHistory;
    int col = 0;
    // Steps right while the pointer is past the next column's left edge. With edges at 0, 60 and
    // 150, X = 100 stops in column 1, and X = 400 ends in column 2, the last.
    while (col < grid.Cols() - 1 && X > grid.ColPos(col + 1))
        ++col;
    m_histPressCol = col;
    m_histPressBelowHeader = Y > grid.RowHeight(0);
}

void frmPatients::gridHistory_DblClick()
{
    if (m_histPressBelowHeader)
        return;
    // A second double click on the same header reverses the direction; another column starts
    // ascending. The initial -1 matches no column, so the first sort is ascending.
    if (m_histPressCol == m_histSortCol) {
        m_histSortAscending = !m_histSortAscending;
    } else {
        m_histSortCol = m_histPressCol;
        m_histSortAscending = true;
    }
    FlexGrid& grid = *gridHistory;
    std::vector<QStringList> lines;
    // Whole rows are sorted, so each account number stays with its own line.
    for (int r = 1; r < grid.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << grid.TextMatrix(r, c);
        lines.push_back(std::move(cells));
    }
    const int col = m_histSortCol;
    const bool ascending = m_histSortAscending;
    std::stable_sort(lines.begin(), lines.end(), [col, ascending](const QStringList& a, const QStringList& b) {
        // Both directions compare strictly, as the sort requires, and equal cells keep their
        // earlier order. Sorting by one column and then another therefore leaves the first order
        // within equal values of the second.
        const int order = QString::compare(a[col], b[col], Qt::CaseSensitive);
        return ascending ? order < 0 : order > 0;
    });
    grid.SetRedraw(false);
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            grid.SetTextMatrix(r, c, lines[size_t(r - 1)][c]);
    grid.SetRedraw(true);
    // Stretches the selection across the full width of the row.
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
}

void frmPatients::cmdResubmit_Click()
{
    const FlexGrid& grid = *gridHistory;
    if (grid.Row() <= 0 || grid.Row() >= grid.Rows())
        return;
    const QString account = grid.TextMatrix(grid.Row(), 1);
    // Stays empty when no claim has this account, which is handled apart from a failed query: the
    // failure is reported and ends here.
    std::optional<qlonglong> claimId;
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where AcctNum = ?"),
                                         QVariantList{account}, dao::dbOpenForwardOnly);
        if (!rs->EOF_() && !rs->Fields(0).isNull())
            claimId = rs->Fields(0).toLongLong();
        rs->Close();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdResubmit_Click"));
        return;
    }
    frmClaim& claim = FormInstance<frmClaim>();
    if (!claimId) {
        // Claim entry says that there is no such account.
        claim.ClearPage();
        claim.LookupByAccountNumber(account, QString());
        claim.Show();
        return;
    }
    // As the claim lists resubmit one account: at what its lines billed, paid lines named first.
    if (claim.ResubmitStoredClaim(*claimId, account, QString()))
        claim.Show();
}

// Deletes the whole account, so every history row with that number goes, not just the selected
// one.
void frmPatients::cmdDeleteClaim_Click()
{
    try {
        const FlexGrid& grid = *gridHistory;
        if (grid.Row() <= 0 || grid.Row() >= grid.Rows())
            return;
        const QString account = grid.TextMatrix(grid.Row(), 1);
        // The blank row left by an empty history has no account, and stops here before the
        // question is asked.
        if (account.isEmpty())
            return;
        if (MsgBox(QStringLiteral("This will permanently delete account ") + account +
                       QStringLiteral(".\r\nAre you sure?"),
                   vbYesNo | vbQuestion, QStringLiteral("Delete Account")) != vbYes)
            return;
        {
            // Items and claim go together: a claim never loses only its lines.
            WriteTransaction trans(*gMainDb);
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where AcctNum = ?"),
                                             QVariantList{account}, dao::dbOpenForwardOnly);
            if (!rs->EOF_() && !rs->Fields(0).isNull()) {
                const QVariant claimID = rs->Fields(0);
                // The identifier has been copied, so the reading recordset is closed before the
                // deletes start.
                rs.reset();
                // With dbFailOnError a failed delete raises an error, so Commit is reached only
                // after both statements succeeded.
                const long options = gExecOptions | dao::dbFailOnError;
                // Items go first because they refer to the claim by its ClaimID.
                gMainDb->Execute(QStringLiteral("Delete From items Where ClaimID = ?"), QVariantList{claimID},
                                 options);
                gMainDb->Execute(QStringLiteral("Delete From claims Where ClaimID = ?"), QVariantList{claimID},
                                 options);
                trans.Commit();
            }
        }
        // Both reloads wait until the transaction's block has ended, so they read the final state.
        LoadServiceHistory();
        ReloadClaimLists();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdDeleteClaim_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdDeleteClaim_Click"));
    }
}

void frmPatients::cmdClaimDetails_Click()
{
    try {
        const FlexGrid& grid = *gridHistory;
        if (grid.Row() <= 0 || grid.Row() >= grid.Rows())
            return;
        const QString account = grid.TextMatrix(grid.Row(), 1);
        frmClaimDetails& details = FormInstance<frmClaimDetails>();
        details.LoadClaim(account);
        // Keeps the History page when this window is activated again after the dialog closes.
        iOpeningPage = -1;
        details.Show(vbModal);
        // "6" is a change too: every item paid or the claim marked paid.
        const int result = details.Tag().toInt();
        // The result was read from the dialog's tag just before, as the form is not to be used
        // after unloading. A tag that is not a number gives 0 and reloads nothing.
        UnloadForm<frmClaimDetails>();
        if (result == 1 || result == 6) {
            LoadServiceHistory();
            ReloadClaimLists();
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("cmdClaimDetails_Click"));
    }
}
