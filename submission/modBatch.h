#pragma once
// The rules of a batch preparation that need no window: batch identifiers,
// the provider's fee modifier and the claim file's way into place.
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QFile;

namespace dao {
class Database;
}

// The pending value of claims.BatchID, and the one an older preparation left
// on claims it held back by date and did not restore.
inline const QString kPendingBatchID = QStringLiteral("000000000000");
inline const QString kParkedBatchID = QStringLiteral("111111111111");

// A batch identifier a preparation gave (twelve digits, neither of the two above).
bool IsPreparedBatchID(const QString& batchID);

// "?,?,..." for an In list of count bound values.
QString ParameterMarks(qsizetype count);

// The next batch identifier: today ("YYYYMMDD") and a four-digit sequence that
// goes on from the last four digits of the highest identifier (9999 is
// followed by 0001; "0001" when there is none), skipping those taken. nullopt
// when all 9999 are taken for today.
std::optional<QString> NextBatchID(const QString& today, const QString& highestBatchID,
                                   const std::function<bool(const QString&)>& taken);
// The same on the batches table of db, going on after the last identifier it
// ever gave (kept beside the rows, so a reversed or deleted batch's
// identifier is not given again); a number a claim still carries is taken
// too. Run in the write transaction that records the batch.
QString TakeBatchID(dao::Database& db, const QString& today);

// The Modifier value the build reads as no modifier.
inline constexpr long kNoModifier = -1;
// A provider's Modifier as a whole percentage: nullopt for none (Null, empty
// or -1). A text with a fraction rounds half to even; one that is not a number
// raises error 13.
std::optional<long> FeeModifier(const QVariant& modifier);
// The stored fee after the modifier: a fee of at most 0.50 in size stays;
// otherwise fee x percent / 100 rounded to cents, halves away from zero.
Currency ModifiedFee(const Currency& fee, long percent);
// A claim none of whose fees the modifier changes: one of its codes has "99"
// as its second and third characters or begins with "E40".
bool IsModifierExemptCode(const QString& serviceCode);

// Applies the modifier of the first doctor (by DoctorID) of doctorIDs to the
// items of the claims of those doctors that carry batchID. Runs in the
// caller's transaction; failures go to the caller.
void ApplyFeeModifier(dao::Database& db, const QString& batchID, const QStringList& doctorIDs);

// Keeps in items.FeeBilled the fee each line of the claims of batchID bills
// in the claim file, before the modifier changes FeeSubm. Adds the column to
// a database that lacks it. Runs in the caller's transaction.
void KeepBilledFees(dao::Database& db, const QString& batchID);

// A line of a sent claim and the fee it billed: known when the preparation
// kept it, or when the modifier cannot have changed the stored fee (a line
// without a code or a fee, a claim the modifier leaves alone, one billed to
// the patient or a third party).
struct BilledLine {
    QVariant itemID;
    QString code;
    QVariant serviceDate;
    QVariant feeSubm;
    std::optional<QVariant> billed;  // nullopt: not known
};
// The claim's lines in ItemID order, as the claim form shows them.
std::vector<BilledLine> ReadBilledLines(dao::Database& db, long claimID);
// "A007A of 2024/03/01" of each line whose billed fee is not known.
QStringList LinesNotKnown(const std::vector<BilledLine>& lines);
// Puts back in FeeSubm the fee each line of the claim billed, whatever the
// provider's modifier is now. When the fee of a line is not known: for a
// provider with a modifier (LeaveClaim) nothing is written and those lines
// are answered (as LinesNotKnown gives them); for one without (KeepLine) the
// line keeps its stored fee.
enum class FeeNotKnown { LeaveClaim, KeepLine };
QStringList RestoreBilledFees(dao::Database& db, long claimID, FeeNotKnown notKnown = FeeNotKnown::LeaveClaim);
// A line the ministry paid (Status 2) or the office closed (3), as the office
// is told of it: "A007A of 2024/03/01, paid $33.70" or "..., closed".
QString SettledLineText(const QString& code, const QVariant& serviceDate, long status, const QVariant& feePaid);
// Those lines of the claim, in ItemID order: sending it again bills them again.
QStringList SettledLines(dao::Database& db, long claimID);

// What the office is told of claims left as they were because what their
// lines billed is not known: the heading, then one "account: lines" each.
QString BilledFeesNotKnownNotice(const QString& heading, const QStringList& accountLines);

// A claim file takes no name that a batches row holds: its batches are sent
// again and reversed by that file, and workstations count their files each
// on their own. The first counter from `from` on whose name (nameOf) no row
// holds; nullopt when each of the thousand names is held.
std::optional<long> FreeClaimFileCounter(dao::Database& db, long from, const std::function<QString(long)>& nameOf);

// The names a claim file can have, as a pattern to match (no anchors): H,
// the month's letter, the group or provider number, the counter.
QString ClaimFileNamePattern();

// The claim file reaches its own name only for a committed batch. It is
// written as <name>.part; the transaction that records its batches renames it
// <name>.<first BatchID>.part before it commits, and the move to <name>
// follows the commit. A preparation killed on the way leaves one of the two.
QString ClaimFileWritingName(const QString& fileName);
QString ClaimFileCommittingName(const QString& fileName, const QString& batchID);
// Creates file (a writing name in its folder) as a new file and locks it for
// as long as it is open, under that name and the ones it is renamed to, so
// that FinishClaimFileMoves of another workstation sharing the folder leaves
// it alone (and its start a re-send's copy, RemoveSubmissionLeftovers).
// Busy: another preparation writes a file of that name.
enum class WritingFile { Opened, Busy, Failed };
WritingFile OpenClaimFileWriting(QFile& file);
// Puts right what a killed preparation left in folder (ending in "/"): a
// claim file waiting under the name of a batch that db holds with that file
// name is moved to its own name (replacing an older file of that name), every
// other claim file under a temporary name is removed; one that a preparation
// holds open (OpenClaimFileWriting) is left to it. The files put in place.
// AppError 75 when a file can be neither moved nor removed.
QStringList FinishClaimFileMoves(dao::Database& db, const QString& folder);
// Moves from to to, replacing a file there; errno on failure, else 0.
int ReplaceFile(const QString& from, const QString& to);
