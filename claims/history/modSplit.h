#pragma once
// The technical and professional split: lines whose code ends in "B"
// (technical) or "C" (professional) move from a provider's waiting claims to
// companion claims of another provider, by hand (frmSplitAndStart) or every
// minute by the rules kept in the settings section Split or in the file
// SplitSQL.txt of the database folder (AutoSplitClaims).
//
// A companion claim is numbered after its source claim (CompanionClaimID) and
// copies the source's header; a moved line keeps every column but ClaimID and
// ItemID, which becomes one more than the companion's highest. Each source
// claim is split in one write transaction (its companion, its moves, its mark
// and, by hand, its removal once empty), so a failure leaves it whole.
#include "claims/entry/ClaimWriter.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class MainTimers;

// The companion claims' key range.
constexpr qint64 kCompanionKeyFirst = kSplitKeyBase;
constexpr qint64 kCompanionKeyLast = kSplitKeyBase + 9999999;

// The companion of a claim: "7" and the last seven digits of an eight-digit
// identifier, a shorter one filled with "7"s in front to eight digits, a
// longer one itself. A companion (eight digits beginning with 7) is its own.
QString CompanionClaimID(const QString& claimId);
qint64 CompanionClaimID(qint64 claimId);
// The batches the split takes: pending, or billed to the patient or a third
// party and so never submitted ("Direct", "thirdparty", blanks around them
// and either case).
bool IsSplitCandidateBatch(const QString& batchId);

enum class SplitPass { Technical, Professional };
// A line of the pass: its code ends in exactly "B" (technical) or "C"
// (professional); an empty or Null code never is.
bool IsSplitLine(const QVariant& serviceCode, SplitPass pass);
// The provider of a pick-list entry ("DoctorID - FName LName"): the text
// before its first " - ", or the whole text.
QString ProviderOfEntry(const QString& entry);

// One value of the settings section Split: source "!" target moves technical
// lines, source "$" target professional ones ("!" decides when both appear).
struct SplitRule {
    SplitPass pass = SplitPass::Technical;
    QString source;
    QString target;  // the whole text after the separator
    QString targetProvider() const { return ProviderOfEntry(target); }
};
std::optional<SplitRule> ParseSplitRule(const QString& value);
// Split1, Split2, ... up to the first empty value, read now; values that are
// no rule are left out.
std::vector<SplitRule> ReadSplitRules();

// A line of SplitSQL.txt: source "!" target "!" condition on items, the
// condition being the whole rest of the line. nullopt for a comment (first
// character "#"), a blank line and a line with fewer than two "!".
struct SplitFileRule {
    QString source, target, condition;
};
std::optional<SplitFileRule> ParseSplitFileLine(const QString& line);

// What the split of a provider's claims did.
struct SplitOutcome {
    long moved = 0;    // lines moved (a companion's own lines renumbered count too)
    long clashes = 0;  // claims left whole: their companion number belongs to another claim
};
// The split by hand: every candidate claim of the source provider (a pending,
// direct or third-party claim) gives its lines of the pass to its companion,
// inserted for the target when missing; a source claim left without lines is
// deleted. A failure rolls back the claim it met and reaches the caller, the
// claims before it staying split.
SplitOutcome SplitProviderClaims(const QString& source, const QString& target, SplitPass pass);

// One run of the automatic split: rule mode (the settings' rules, claims from
// an order only) or, with Options/SplitSQL "1", file mode (SplitSQL.txt), then
// the repair of companions without a provider. Shows nothing and raises
// nothing: a failure ends the run, an unreadable rules file too. A call made
// while a run lets window events through returns at once.
void AutoSplitClaims();
// Called by the options dialog for each pair it lists; it stores no rule (the
// options dialog's grid writes them) and changes nothing.
void CheckSplitRule(const QString& source, const QString& technicalTarget, const QString& professionalTarget);
// Gives the main window's split timer its run.
void InstallAutoSplit(MainTimers* timers);
