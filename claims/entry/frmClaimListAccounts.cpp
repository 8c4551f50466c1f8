// The account buttons of the claim lists: closing accounts, deleting pending
// claims, editing one, and resubmitting outstanding or rejected claims. Each
// account of a multiple selection is done in its own transaction: a failure
// undoes that account only, is reported naming it and ends the run.
#include "claims/entry/ClaimChecks.h"
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/HeaderRules.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"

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

#include <set>

namespace {

// Both ends are grid rows and both are included.
struct Range {
    int first = 0;
    int last = 0;
};

// Row is where the selection began and RowSel where it ended, so dragging upwards gives them in
// reverse: 7 and 4 become rows 4 to 7. Only the last row is capped to the grid, which is why the
// callers check Row against Rows first.
Range SelectedRange(const FlexGrid& grid)
{
    return {std::min(grid.Row(), grid.RowSel()), std::min(std::max(grid.Row(), grid.RowSel()), grid.Rows() - 1)};
}

// The caller chooses what counts as one account: closing compares claim numbers, while deleting
// and resubmitting compare the account column. A single selected row is always one account, since
// the loop does not run.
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
    // The second button, No, is the default, so pressing Enter by habit does not confirm.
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
    // The last column of these lists holds the claim number, the same one the buttons use as their
    // key.
    const QString account = grid.TextMatrix(row, claimlists::kAccountCol).trimmed();
    return account.isEmpty() ? QStringLiteral("claim ") + grid.TextMatrix(row, grid.Cols() - 1) : account;
}

// A claim's batch begins with "0" only while it is pending.
bool IsPendingBatch(const QVariant& batch)
{
    return FieldText(batch).startsWith(QLatin1Char('0'));
}

// "account: lines" of one account of a multiple selection.
QString AccountWithLines(const QString& account, const QStringList& lines)
{
    return account + QStringLiteral(": ") + lines.join(QStringLiteral("; "));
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

// Closing sets the status of every line of a claim to 3. One claim is checked again and may bring
// up a warning, while several are confirmed once and then closed row by row.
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
    // Row 0 is the heading, and a row past the end means nothing is selected.
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    const int idCol = grid.Cols() - 1;
    const Range range = SelectedRange(grid);
    const QString title = QStringLiteral("Close Account");
    if (OneAccount(grid, range, idCol)) {
        try {
            const qlonglong claimId = grid.TextMatrix(grid.Row(), idCol).toLongLong();
            // The list may be older than the database, so the claim is looked up again. One that
            // is gone or has become pending since is not closed, and the list is reloaded to show
            // the present state.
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
            // The first line by ItemID stands for the whole claim: a status of 0 there adds the
            // warning to the question. A claim without lines gets no warning.
            const bool open = !items->EOF_() && NullToLong(items->Fields(0)) == 0;
            items->Close();
            const QString prefix = open ? QStringLiteral("This account has not been reconciled yet.\r\n\r\n") : QString();
            if (!AskNoDefault(prefix + QStringLiteral("Are you sure you want to close this account?"), title))
                return;
            gMainDb->Execute(QStringLiteral("Update items Set Status=3 Where ClaimID=?"), {claimId}, gExecOptions);
        } catch (const std::exception& e) {
            ReportError(e);
        }
        // The list is reloaded after a failure too. Only answering No leaves it as it was.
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
            // A claim that is gone or pending by now is passed over without a message, and the run
            // goes on with the next row.
            if (!rs->EOF_() && !IsPendingBatch(rs->Fields(1))) {
                // The number is copied before the recordset closes, because the update below still
                // needs it.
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
        // A single account goes through the list's own key handler, so the button and the keyboard
        // share one way of deleting, with whatever that handler asks. The handler takes its
        // arguments by reference, hence the variables.
        short key = 46, shift = 0;
        gridPending_KeyDown(key, shift);
        return;
    }
    if (!AskNoDefault(QStringLiteral("You have selected multiple accounts.\r\nThis will delete all of them.\r\n\r\n"
                                     "Are you sure?"),
                      QStringLiteral("Delete")))
        return;
    // The grid is reloaded only after the loop, so the row numbers of the range stay valid while
    // claims are being deleted.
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

// One account is opened on the claim form, where the office can change it before saving. Several
// are rewritten in the database without being opened. For those, everything is asked before the
// first write, so Cancel leaves all of them untouched.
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
    // Lines already paid go to the ministry again only when the office says so.
    std::set<qlonglong> settled;
    bool settledToo = false;
    try {
        QStringList named;
        for (int r = range.first; r <= range.last; ++r) {
            const qlonglong claimId = grid.TextMatrix(r, idCol).toLongLong();
            // A claim found in more than one selected row is named only once in the question.
            if (settled.count(claimId))
                continue;
            const QStringList lines = SettledLines(*gMainDb, long(claimId));
            if (lines.isEmpty())
                continue;
            settled.insert(claimId);
            named << AccountWithLines(AccountOrClaim(grid, r), lines);
        }
        if (!named.isEmpty()) {
            const int answer = MsgBox(
                QStringLiteral("These accounts have lines already paid or closed:\r\n\r\n") +
                    named.join(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\n\r\nResubmitting sends those lines to the ministry again.\r\n"
                                   "Yes resubmits these accounts with the others.\r\n"
                                   "No leaves these accounts as they are and resubmits the others.\r\n"
                                   "Cancel resubmits nothing."),
                vbYesNoCancel | vbQuestion | vbDefaultButton3, QStringLiteral("Resubmit"));
            // Any answer other than Yes or No ends the run, not just Cancel.
            if (answer != vbYes && answer != vbNo)
                return;
            settledToo = answer == vbYes;
        }
    } catch (const std::exception& e) {
        // If the paid lines cannot be read, nothing is resubmitted, since the office could not be
        // asked about them.
        ReportError(e, QStringLiteral("Resubmit"));
        return;
    }
    // Claims left out are gathered by reason and shown after the loop, so no message interrupts
    // the run between two accounts.
    QStringList lost, notKnown, meanwhile;
    for (int r = range.first; r <= range.last; ++r) {
        const qlonglong claimId = grid.TextMatrix(r, idCol).toLongLong();
        if (!settledToo && settled.count(claimId))
            continue;
        try {
            // The second argument is true only for a claim the office was shown and said Yes to.
            // If claim 12 was in the question and claim 13 was paid just afterwards, 12 is
            // resubmitted and 13 comes back as SettledMeanwhile.
            const ResubmitOutcome outcome = ResubmitClaim(claimId, settledToo && settled.count(claimId));
            const QString account = AccountOrClaim(grid, r);
            const QString named = AccountWithLines(account, outcome.lines);
            if (outcome.kind == ResubmitOutcome::LostInRepair && !lost.contains(account))
                lost << account;
            else if (outcome.kind == ResubmitOutcome::FeesNotKnown && !notKnown.contains(named))
                notKnown << named;
            else if (outcome.kind == ResubmitOutcome::SettledMeanwhile && !meanwhile.contains(named))
                meanwhile << named;
        } catch (const std::exception& e) {
            ReportError(e, QStringLiteral("Account ") + grid.TextMatrix(r, claimlists::kAccountCol) +
                               QStringLiteral(" was not resubmitted; the accounts after it were left as they were."));
            break;
        }
    }
    // These notices also appear when a failure ended the loop early, for the accounts handled
    // before it.
    if (!lost.isEmpty())
        MsgBox(LostClaimsLeftOut(lost), vbExclamation, QStringLiteral("Resubmit"));
    if (!notKnown.isEmpty())
        MsgBox(BilledFeesNotKnownNotice(QStringLiteral("These accounts were not resubmitted:"), notKnown), vbExclamation,
               QStringLiteral("Resubmit"));
    if (!meanwhile.isEmpty())
        MsgBox(QStringLiteral("These accounts were not resubmitted: lines of them were paid or closed at another "
                              "workstation meanwhile:\r\n\r\n") +
                   meanwhile.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n\r\nSelect them again to resubmit them all the same."),
               vbExclamation, QStringLiteral("Resubmit"));
    if (&grid == gridOutstanding)
        LoadOutstandingClaims();
    else
        LoadRejectedClaims();
}

// Works on the grid's current row, even where the selection covers several rows of the same
// account.
void frmClaim::ResubmitOneAccount(FlexGrid& grid)
{
    ResubmitStoredClaim(grid.TextMatrix(grid.Row(), grid.Cols() - 1).toLongLong(), AccountOrClaim(grid, grid.Row()),
                        grid.TextMatrix(grid.Row(), claimlists::kBatchIdCol));
}

// Opens a stored claim on the form to be resubmitted. True means it was loaded, and the
// resubmission itself comes with the office's save. False means it was not opened: a placeholder,
// a failed read, a No to the question or a lookup that did not succeed.
bool frmClaim::ResubmitStoredClaim(qlonglong claimId, const QString& shownAs, const QString& batchId)
{
    // Both stay false when the claim is not found, so no paid lines are looked up and no fee is
    // replaced further down.
    bool sent = false, ministry = false;
    std::optional<long> modifier;
    QStringList settled;
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select LName, BatchID, DoctorID, PayProg From claims Where ClaimID=?"),
                                         QVariantList{claimId});
        if (!rs->EOF_() && IsLostInRepair(rs->Fields(0))) {
            rs->Close();
            MsgBox(LostClaimsLeftOut({shownAs}), vbExclamation, QStringLiteral("Resubmit"));
            return false;
        }
        if (!rs->EOF_()) {
            // Only a claim that has left the pending state has billed fees to bring back. A
            // pending one is opened with the fees it was stored with.
            sent = !IsPendingBatch(rs->Fields(1));
            ministry = IsMinistryClaimType(FieldText(rs->Fields(3)));
            const QString doctor = FieldText(rs->Fields(2));
            rs->Close();
            if (sent)
                if (const std::optional<ProviderForFees> p = ReadProviderForFees(doctor))
                    modifier = p->modifier;
        }
        // The save bills the patient or a third party again, never the ministry.
        if (ministry)
            settled = SettledLines(*gMainDb, long(claimId));
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
    if (!settled.isEmpty() &&
        MsgBox(QStringLiteral("These lines of account ") + shownAs +
                   QStringLiteral(" were already paid or closed:\r\n\r\n") + settled.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n\r\nSaving the claim sends them to the ministry again: delete them on the claim "
                                  "form unless they are to be billed again.\r\n\r\nOpen the claim to resubmit it?"),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Resubmit")) != vbYes)
        return false;
    // The lookup fills the line cells, so it has to succeed before any of them is read or repriced
    // below.
    if (!onLookupByClaimID || !onLookupByClaimID(QString::number(claimId), batchId))
        return false;
    // Lines are repriced only on the claim just loaded, never on what the page held before.
    if (!sent)
        return true;
    std::vector<BilledLine> billed;
    try {
        billed = ReadBilledLines(*gMainDb, long(claimId));
    } catch (const std::exception& e) {
        // After a failed read the list stays empty, so each line is then treated as one whose
        // billed fee is not known.
        ReportError(e, QStringLiteral("Resubmit"));
    }
    // Each line at the fee it billed, whatever the modifier is now. One whose
    // billed fee is not known: at the schedule's, and named, for a provider
    // with a modifier; as stored for one without.
    const bool modified = modifier && *modifier != kNoModifier;
    QStringList schedule;
    bool shown = false;
    for (int i = 0; i < iLineCount; ++i) {
        if (txtServiceCode[i].Text().trimmed().isEmpty())
            continue;
        if (size_t(i) < billed.size() && billed[size_t(i)].billed) {
            ShowStoredFee(i, NullToCurrency(*billed[size_t(i)].billed), StoredServices(txtNumServ[i].Text()));
            shown = true;
        } else if (modified) {
            LookupLineFees(i, 100);
            schedule << txtServiceCode[i].Text() + QStringLiteral(" of ") + txtServiceDate[i].Text();
            shown = true;
        }
    }
    if (shown)
        ForgetTypedPremiums(iLineCount);
    if (!schedule.isEmpty())
        MsgBox(QStringLiteral("The fee these lines billed is not known (they were sent before the program kept it, or "
                              "their fee was changed by hand since); they show the schedule fee:\r\n\r\n") +
                   schedule.join(QStringLiteral("\r\n")) +
                   QStringLiteral("\r\n\r\nPlease check their fees before saving the claim."),
               vbExclamation, QStringLiteral("Resubmit"));
    return true;
}

// Puts a sent claim back to be billed again, all in one transaction. Each check that refuses the
// claim returns before Commit, so nothing written up to then is kept. The outcome tells Resubmit
// which notice the claim belongs in.
frmClaim::ResubmitOutcome frmClaim::ResubmitClaim(qlonglong claimId, bool settledToo)
{
    WriteTransaction trans(*gMainDb);
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select BatchID, DoctorID, LName, PayProg From claims Where ClaimID=?"), QVariantList{claimId});
    // This also covers a claim selected in two rows: the first pass may have made it pending, and
    // the second then leaves it alone. The empty result is the same as the one for success, so the
    // caller names neither.
    if (rs->EOF_() || IsPendingBatch(rs->Fields(0)))
        return {};
    if (IsLostInRepair(rs->Fields(2)))
        return {ResubmitOutcome::LostInRepair, {}};
    const QString doctor = FieldText(rs->Fields(1));
    // A Direct or Third Party claim never waits for the ministry: pending, the
    // next preparation would mark it with a batch that does not bill it.
    const QString batchID = BatchIdFor(FieldText(rs->Fields(3)));
    rs->Close();
    // Paid or closed since the office was asked, at another workstation: not without its word.
    if (!settledToo) {
        // The check is repeated inside the transaction because the reset below wipes the paid
        // amounts and statuses of all the claim's lines.
        const QStringList settled = SettledLines(*gMainDb, long(claimId));
        if (!settled.isEmpty())
            return {ResubmitOutcome::SettledMeanwhile, settled};
    }
    // What the lines billed, whatever the modifier is now; not known: left for the office under a modifier.
    const std::optional<ProviderForFees> provider = ReadProviderForFees(doctor);
    // A provider who is not found, or who has no modifier on record, counts as having none.
    const bool modified = provider && provider->modifier && *provider->modifier != kNoModifier;
    // LeaveClaim gives up the whole claim when a line's billed fee is not known, and KeepLine lets
    // such a line keep its stored fee. Any lines returned stop the resubmission, and fees already
    // restored are undone with the transaction.
    const QStringList unknown =
        RestoreBilledFees(*gMainDb, long(claimId), modified ? FeeNotKnown::LeaveClaim : FeeNotKnown::KeepLine);
    if (!unknown.isEmpty())
        return {ResubmitOutcome::FeesNotKnown, unknown};
    // The new batch and the reset of the lines belong together: committed alone, this update would
    // leave a claim in its new batch with lines still marked paid or rejected.
    gMainDb->Execute(QStringLiteral("Update claims Set BatchID=?, DateCreated=? Where ClaimID=?"),
                     {batchID, Today(), claimId}, dao::dbFailOnError);
    // Every line goes back to unpaid with status 0, including those paid or closed before.
    // ErrorListCleared is joined directly to the Set list, so any text it returns must begin with
    // its own comma.
    gMainDb->Execute(QStringLiteral("Update items Set FeePaid=Null, Status=0, Errors=Null") +
                         ErrorListCleared() + QStringLiteral(" Where ClaimID=?"),
                     {claimId},
                     dao::dbFailOnError);
    trans.Commit();
    return {};
}
