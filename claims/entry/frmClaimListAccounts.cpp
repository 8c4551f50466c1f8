// The account buttons of the claim lists: closing accounts, deleting pending
// claims, editing one, and resubmitting outstanding or rejected claims. Each
// account of a multiple selection is done in its own transaction: a failure
// undoes that account only, is reported naming it and ends the run.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/PercentFees.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RepairPlaceholders.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modUpgrade.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/modBatch.h"

namespace {

struct Range {
    int first = 0;
    int last = 0;
};

Range SelectedRange(const FlexGrid& grid)
{
    return {std::min(grid.Row(), grid.RowSel()), std::min(std::max(grid.Row(), grid.RowSel()), grid.Rows() - 1)};
}

bool OneAccount(const FlexGrid& grid, const Range& range, int keyCol)
{
    const QString first = grid.TextMatrix(range.first, keyCol);
    for (int r = range.first + 1; r <= range.last; ++r)
        if (grid.TextMatrix(r, keyCol) != first)
            return false;
    return true;
}

bool AskNoDefault(const QString& prompt, const QString& title)
{
    return MsgBox(prompt, vbYesNo | vbQuestion | vbDefaultButton2, title) == vbYes;
}

// What the office is told of the placeholders a resubmission left out.
QString LostClaimsLeftOut(const QStringList& accounts)
{
    return (accounts.size() == 1 ? QStringLiteral("This account is a placeholder of a claim lost in a repair of the "
                                                  "database; it was not resubmitted:")
                                 : QStringLiteral("These accounts are placeholders of claims lost in a repair of the "
                                                  "database; they were not resubmitted:")) +
           QStringLiteral("\r\n\r\n") + accounts.join(QStringLiteral("\r\n")) +
           (accounts.size() == 1 ? QStringLiteral("\r\n\r\nPlease enter what it billed again from the chart.")
                                 : QStringLiteral("\r\n\r\nPlease enter what they billed again from the charts."));
}

// The account cell of a list row, or the claim number where it is empty.
QString AccountOrClaim(const FlexGrid& grid, int row)
{
    const QString account = grid.TextMatrix(row, claimlists::kAccountCol).trimmed();
    return account.isEmpty() ? QStringLiteral("claim ") + grid.TextMatrix(row, grid.Cols() - 1) : account;
}

// A claim's batch begins with "0" only while it is pending.
bool IsPendingBatch(const QVariant& batch)
{
    return FieldText(batch).startsWith(QLatin1Char('0'));
}

}  // namespace

// --- closing accounts ------------------------------------------------------------------------------

void frmClaim::cmdCloseAcct2_Click()
{
    CloseAccounts(*gridOutstanding, *txtFind2);
}

void frmClaim::cmdCloseAcct3_Click()
{
    CloseAccounts(*gridRejected, *txtFind3);
}

void frmClaim::CloseAccounts(FlexGrid& grid, CoolBox& findBox)
{
    if (RefusedBelowMaster(QStringLiteral("You may not close an account unless you have [Master] access.")))
        return;
    const auto reload = [&] {
        if (&grid == gridOutstanding)
            LoadOutstandingClaims();
        else
            LoadRejectedClaims();
        findBox.SetFocus();
    };
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    const int idCol = grid.Cols() - 1;
    const Range range = SelectedRange(grid);
    const QString title = QStringLiteral("Close Account");
    if (OneAccount(grid, range, idCol)) {
        try {
            const qlonglong claimId = grid.TextMatrix(grid.Row(), idCol).toLongLong();
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where ClaimID=? And BatchID<>?"),
                                             QVariantList{claimId, kPendingBatchID});
            if (rs->EOF_()) {
                MsgBox(QStringLiteral("This account is no longer in the list: it was changed at another "
                                      "workstation.\r\nNothing was closed."),
                       vbInformation, title);
                reload();
                return;
            }
            rs->Close();
            auto items = gMainDb->OpenRecordset(QStringLiteral("Select Status From items Where ClaimID=? Order By ItemID"),
                                                QVariantList{claimId});
            const bool open = !items->EOF_() && NullToLong(items->Fields(0)) == 0;
            items->Close();
            const QString prefix = open ? QStringLiteral("This account has not been reconciled yet.\r\n\r\n") : QString();
            if (!AskNoDefault(prefix + QStringLiteral("Are you sure you want to close this account?"), title))
                return;
            gMainDb->Execute(QStringLiteral("Update items Set Status=3 Where ClaimID=?"), {claimId}, gExecOptions);
        } catch (const std::exception& e) {
            ReportError(e);
        }
        reload();
        return;
    }
    if (!AskNoDefault(QStringLiteral("You have selected multiple accounts.\r\nAre you sure you want to close all of them?"),
                      title))
        return;
    for (int r = range.first; r <= range.last; ++r) {
        try {
            WriteTransaction trans(*gMainDb);
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, BatchID From claims Where ClaimID=?"),
                                             QVariantList{grid.TextMatrix(r, idCol).toLongLong()});
            if (!rs->EOF_() && !IsPendingBatch(rs->Fields(1))) {
                const QVariant claimId = rs->Fields(0);
                rs->Close();
                gMainDb->Execute(QStringLiteral("Update items Set Status=3 Where ClaimID=?"), {claimId},
                                 dao::dbFailOnError);
            }
            trans.Commit();
        } catch (const std::exception& e) {
            ReportError(e, QStringLiteral("Account ") + grid.TextMatrix(r, claimlists::kAccountCol) +
                               QStringLiteral(" was not closed; the accounts after it were left as they were."));
            break;
        }
    }
    reload();
}

// --- deleting pending claims ------------------------------------------------------------------------

void frmClaim::cmdDelete_Click()
{
    if (RefusedBelowMaster(QStringLiteral("You may not delete claims unless you have [Master] access.")))
        return;
    FlexGrid& grid = *gridPending;
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    const int accountCol = claimlists::kPendingAccountCol;
    const Range range = SelectedRange(grid);
    if (OneAccount(grid, range, accountCol)) {
        short key = 46, shift = 0;
        gridPending_KeyDown(key, shift);
        return;
    }
    if (!AskNoDefault(QStringLiteral("You have selected multiple accounts.\r\nThis will delete all of them.\r\n\r\n"
                                     "Are you sure?"),
                      QStringLiteral("Delete")))
        return;
    for (int r = range.first; r <= range.last; ++r) {
        const QString account = grid.TextMatrix(r, accountCol);
        try {
            DeletePendingClaimOf(account);
        } catch (const std::exception& e) {
            ReportError(e, QStringLiteral("Account ") + account +
                               QStringLiteral(" was not deleted; the accounts after it were left as they were."));
            break;
        }
    }
    LoadPendingClaims();
}

// --- resubmitting -------------------------------------------------------------------------------------

void frmClaim::cmdResubmit2_Click()
{
    Resubmit(*gridOutstanding);
}

void frmClaim::cmdResubmit3_Click()
{
    Resubmit(*gridRejected);
}

void frmClaim::Resubmit(FlexGrid& grid)
{
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    const int idCol = grid.Cols() - 1;
    const Range range = SelectedRange(grid);
    if (OneAccount(grid, range, claimlists::kAccountCol)) {
        ResubmitOneAccount(grid);
        return;
    }
    if (!AskNoDefault(QStringLiteral("You have selected multiple accounts.\r\nThis will resubmit all of them without "
                                     "making any changes."),
                      QStringLiteral("Resubmit")))
        return;
    const QString where = &grid == gridOutstanding ? OutstandingWhere() : RejectedWhere();
    QStringList lost;
    for (int r = range.first; r <= range.last; ++r) {
        try {
            if (!ResubmitClaim(grid.TextMatrix(r, idCol).toLongLong(), where) && !lost.contains(AccountOrClaim(grid, r)))
                lost << AccountOrClaim(grid, r);
        } catch (const std::exception& e) {
            ReportError(e, QStringLiteral("Account ") + grid.TextMatrix(r, claimlists::kAccountCol) +
                               QStringLiteral(" was not resubmitted; the accounts after it were left as they were."));
            break;
        }
    }
    if (!lost.isEmpty())
        MsgBox(LostClaimsLeftOut(lost), vbExclamation, QStringLiteral("Resubmit"));
    if (&grid == gridOutstanding)
        LoadOutstandingClaims();
    else
        LoadRejectedClaims();
}

void frmClaim::ResubmitOneAccount(FlexGrid& grid)
{
    std::optional<long> modifier;
    try {
        auto claim = gMainDb->OpenRecordset(QStringLiteral("Select LName From claims Where ClaimID=?"),
                                            QVariantList{grid.TextMatrix(grid.Row(), grid.Cols() - 1).toLongLong()});
        if (!claim->EOF_() && IsLostInRepair(claim->Fields(0))) {
            claim->Close();
            MsgBox(LostClaimsLeftOut({AccountOrClaim(grid, grid.Row())}), vbExclamation, QStringLiteral("Resubmit"));
            return;
        }
        claim->Close();
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, DoctorID From claims Where AcctNum=?"),
                                         QVariantList{grid.TextMatrix(grid.Row(), claimlists::kAccountCol)});
        if (!rs->EOF_() && !IsPendingBatch(rs->Fields(0))) {
            const QString doctor = FieldText(rs->Fields(1));
            rs->Close();
            if (const std::optional<ProviderForFees> p = ReadProviderForFees(doctor))
                modifier = p->modifier;
        }
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    if (!onLookupByClaimID)
        return;
    const bool loaded = onLookupByClaimID(grid.TextMatrix(grid.Row(), grid.Cols() - 1),
                                          grid.TextMatrix(grid.Row(), claimlists::kBatchIdCol));
    // Lines are repriced only on the claim just loaded, never on what the page held before.
    if (!loaded || !modifier)
        return;
    for (int i = 0; i < iLineCount; ++i)
        if (!txtServiceCode[i].Text().trimmed().isEmpty())
            LookupLineFees(i, 100);
}

bool frmClaim::ResubmitClaim(qlonglong claimId, const QString& listWhere)
{
    WriteTransaction trans(*gMainDb);
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select BatchID, DoctorID, LName, PayProg From claims Where ClaimID=?"), QVariantList{claimId});
    if (rs->EOF_() || IsPendingBatch(rs->Fields(0)))
        return true;
    if (IsLostInRepair(rs->Fields(2)))
        return false;
    const QString doctor = FieldText(rs->Fields(1));
    // A Direct or Third Party claim never waits for the ministry: pending, the
    // next preparation would mark it with a batch that does not bill it.
    const QString batchID = BatchIdFor(FieldText(rs->Fields(3)));
    rs->Close();
    const std::optional<ProviderForFees> provider = ReadProviderForFees(doctor);
    if (provider && provider->modifier) {
        struct Line {
            QVariant itemId, code, numServ;
        };
        std::vector<Line> lines;
        auto items = gMainDb->OpenRecordset(
            QStringLiteral("Select I.ItemID, I.ServiceCode, I.NumServ From items I,Claims C Where I.ClaimID=C.ClaimID "
                           "And I.ClaimID=? And ") +
                listWhere + QStringLiteral(" Order By I.ItemID"),
            QVariantList{claimId});
        for (; !items->EOF_(); items->MoveNext())
            lines.push_back({items->Fields(0), items->Fields(1), items->Fields(2)});
        items->Close();
        for (const Line& line : lines) {
            // No schedule fee (not in the table, or a suffix without a column) counts as 0.
            const Currency fee = ScheduleFee(FieldText(line.code), provider->specCode).value_or(Currency());
            const QVariant feeSubm = line.numServ.isNull()
                                         ? QVariant()
                                         : ScaleRounded(fee, NullToLong(line.numServ), 1).toVariant();
            gMainDb->Execute(QStringLiteral("Update items Set FeeSubm=? Where ClaimID=? And ItemID=?"),
                             {feeSubm, claimId, line.itemId}, dao::dbFailOnError);
        }
        RecalcPercentFees(long(claimId));
    }
    gMainDb->Execute(QStringLiteral("Update claims Set BatchID=?, DateCreated=? Where ClaimID=?"),
                     {batchID, Today(), claimId}, dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Update items Set FeePaid=Null, Status=0, Errors=Null") +
                         ErrorListCleared() + QStringLiteral(" Where ClaimID=?"),
                     {claimId},
                     dao::dbFailOnError);
    trans.Commit();
    return true;
}
