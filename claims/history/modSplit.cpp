#include "claims/history/modSplit.h"

#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/MainTimers.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_map>
#include <unordered_set>

// --- the rules without the database ------------------------------------------------------------

QString CompanionClaimID(const QString& claimId)
{
    if (claimId.size() == 8)
        return QLatin1Char('7') + claimId.right(7);
    if (claimId.size() < 8)
        return claimId.rightJustified(8, QLatin1Char('7'));
    return claimId;
}

qint64 CompanionClaimID(qint64 claimId)
{
    return CompanionClaimID(QString::number(claimId)).toLongLong();
}

bool IsSplitCandidateBatch(const QString& batchId)
{
    if (batchId == QLatin1String("000000000000"))
        return true;
    const QString word = batchId.trimmed().toLower();
    return word == QLatin1String("direct") || word == QLatin1String("thirdparty");
}

bool IsSplitLine(const QVariant& serviceCode, SplitPass pass)
{
    const QString code = FieldText(serviceCode);
    return !code.isEmpty() && code.back() == (pass == SplitPass::Technical ? QLatin1Char('B') : QLatin1Char('C'));
}

QString ProviderOfEntry(const QString& entry)
{
    const qsizetype cut = entry.indexOf(QLatin1String(" - "));
    return cut < 0 ? entry : entry.left(cut);
}

std::optional<SplitRule> ParseSplitRule(const QString& value)
{
    SplitRule rule;
    qsizetype at = value.indexOf(QLatin1Char('!'));
    if (at < 0) {
        at = value.indexOf(QLatin1Char('$'));
        if (at < 0)
            return std::nullopt;
        rule.pass = SplitPass::Professional;
    }
    rule.source = value.left(at);
    rule.target = value.mid(at + 1);
    return rule;
}

std::vector<SplitRule> ReadSplitRules()
{
    std::vector<SplitRule> rules;
    for (int n = 1;; ++n) {
        const QString value = GetSetting(AppName(), QStringLiteral("Split"), QStringLiteral("Split") + QString::number(n));
        if (value.isEmpty())
            break;
        if (std::optional<SplitRule> rule = ParseSplitRule(value))
            rules.push_back(*rule);
    }
    return rules;
}

std::optional<SplitFileRule> ParseSplitFileLine(const QString& line)
{
    if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
        return std::nullopt;
    const qsizetype first = line.indexOf(QLatin1Char('!'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('!'), first + 1);
    if (second < 0)
        return std::nullopt;
    return SplitFileRule{line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1)};
}

void CheckSplitRule(const QString&, const QString&, const QString&)
{
    // The pairs the options dialog lists are stored by its own grid; a pair
    // is neither stored here nor refused for chaining with another rule.
}

// --- one claim at a time ------------------------------------------------------------------------

namespace {

// The split takes these batches; the rows are then checked with IsSplitCandidateBatch.
const QString kCandidateBatches =
    QStringLiteral("BatchID In ('000000000000', 'Direct', ' Direct', 'thirdparty', ' thirdparty')");
// The columns a companion copies from its source claim.
const QString kCopiedColumns = QStringLiteral(
    "PayProg, ThirdPartyID, PatientID, HealthNum, VersionCode, DOB, FName, LName, Sex, Province, RefDoc, "
    "FacilityNum, AdmitDate, RefLab, ManualReview, RegNum, DateCreated, SLI, SplitFlag");

struct SplitClaim {
    qint64 id = 0;
    QString acctNum;
    QString patient;
};

struct LineRow {
    qint64 rowid = 0;
    QVariant code;
    QVariant placer;
};

// The claim when it is (still) a candidate of the source provider; unmarked
// adds that the automatic split has not handled it.
std::optional<SplitClaim> ReadCandidate(qint64 id, const QString& source, bool unmarked)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, AcctNum, PatientID From claims Where ClaimID = ? "
                                                    "And DoctorID = ?") +
                                         (unmarked ? QStringLiteral(" And SplitFlag = 0") : QString()),
                                     QVariantList{id, source}, dao::dbOpenForwardOnly);
    if (rs->EOF_() || !IsSplitCandidateBatch(FieldText(rs->Fields(0))))
        return std::nullopt;
    return SplitClaim{id, FieldText(rs->Fields(1)), FieldText(rs->Fields(2))};
}

// The claim's lines, the first line first.
std::vector<LineRow> ReadLines(qint64 claimId)
{
    std::vector<LineRow> lines;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select rowid, ServiceCode, PlacerID From items Where ClaimID = ? Order By ItemID, rowid"),
        QVariantList{claimId}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        lines.push_back({rs->Fields(0).toLongLong(), rs->Fields(1), rs->Fields(2)});
    return lines;
}

bool FromOrder(const std::vector<LineRow>& lines)
{
    return !lines.empty() && !FieldText(lines.front().placer).isEmpty();
}

enum class Companion {
    Own,      // the claim is its own companion
    Present,  // a companion of this claim's patient, still open
    Missing,  // to be inserted
    Taken,    // the number belongs to a claim of another patient or a batch the split does not take
};

Companion CompanionOf(const SplitClaim& source, qint64 companion)
{
    if (companion == source.id)
        return Companion::Own;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, PatientID From claims Where ClaimID = ?"),
                                     QVariantList{companion}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return Companion::Missing;
    if (!IsSplitCandidateBatch(FieldText(rs->Fields(0))) || FieldText(rs->Fields(1)) != source.patient)
        return Companion::Taken;
    return Companion::Present;
}

void InsertCompanion(const SplitClaim& source, qint64 companion, const QString& provider)
{
    // Read at each insert: the office may switch it between runs.
    const bool ownAccount =
        GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("ClaimAccount")) == QLatin1String("1");
    const QString account =
        ownAccount ? source.acctNum : QString::number(companion).rightJustified(8, QLatin1Char('0'));
    gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, ") + kCopiedColumns +
                         QStringLiteral(") Select ?, BatchID, ?, ?, ") + kCopiedColumns +
                         QStringLiteral(" From claims Where ClaimID = ?"),
                     QVariantList{companion, account, provider, source.id}, dao::dbFailOnError);
}

// Appends the line after the companion's highest ItemID; false when the line
// is no longer on the claim it was read from.
bool MoveLine(qint64 rowid, qint64 fromClaim, qint64 companion)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Max(ItemID) From items Where ClaimID = ?"),
                                     QVariantList{companion}, dao::dbOpenForwardOnly);
    const qint64 next = (rs->EOF_() || rs->Fields(0).isNull() ? 0 : rs->Fields(0).toLongLong()) + 1;
    rs->Close();
    gMainDb->Execute(QStringLiteral("Update items Set ClaimID = ?, ItemID = ? Where rowid = ? And ClaimID = ?"),
                     QVariantList{companion, next, rowid, fromClaim}, dao::dbFailOnError);
    return gMainDb->RecordsAffected() == 1;
}

void MarkSplit(qint64 claimId)
{
    gMainDb->Execute(QStringLiteral("Update claims Set SplitFlag = True Where ClaimID = ?"), QVariantList{claimId},
                     dao::dbFailOnError);
}

struct Candidate {
    qint64 id = 0;
    // For rule mode: some line carries a placer identifier. The split of the
    // claim checks its first line; claims from no order, the most, are passed
    // by without a transaction.
    bool mayBeFromOrder = false;
};

// The candidate claims of the source, fixed before any is split.
std::vector<Candidate> ReadCandidates(const QString& source, bool forRules)
{
    std::vector<Candidate> candidates;
    const QString sql =
        forRules ? QStringLiteral("Select C.ClaimID, C.BatchID, Exists (Select * From items As I Where I.ClaimID = "
                                  "C.ClaimID And I.PlacerID <> '') From claims As C Where C.DoctorID = ? And "
                                  "C.SplitFlag = 0 And C.") +
                       kCandidateBatches + QStringLiteral(" Order By C.ClaimID")
                 : QStringLiteral("Select ClaimID, BatchID From claims Where DoctorID = ? And ") + kCandidateBatches +
                       QStringLiteral(" Order By ClaimID");
    auto rs = gMainDb->OpenRecordset(sql, QVariantList{source}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        if (IsSplitCandidateBatch(FieldText(rs->Fields(1))))
            candidates.push_back({rs->Fields(0).toLongLong(), forRules && rs->Fields(2).toLongLong() != 0});
    return candidates;
}

bool ProviderExists(const QString& provider)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID = ?"),
                                     QVariantList{provider}, dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

struct ClaimOutcome {
    long moved = 0;
    bool clash = false;
};

ClaimOutcome SplitClaimByHand(qint64 id, const QString& source, const QString& target, SplitPass pass)
{
    WriteTransaction trans(*gMainDb);
    const std::optional<SplitClaim> claim = ReadCandidate(id, source, false);
    if (!claim)
        return {};
    const std::vector<LineRow> lines = ReadLines(id);
    std::vector<qint64> moving;
    for (const LineRow& line : lines)
        if (IsSplitLine(line.code, pass))
            moving.push_back(line.rowid);
    if (moving.empty())
        return {};
    const qint64 companion = CompanionClaimID(id);
    const Companion state = CompanionOf(*claim, companion);
    if (state == Companion::Taken)
        return {0, true};
    if (state == Companion::Missing)
        InsertCompanion(*claim, companion, target);
    for (const qint64 rowid : moving)
        MoveLine(rowid, id, companion);
    // Only a claim this run emptied: one without lines may be another
    // workstation's, its lines not written yet.
    if (state != Companion::Own && moving.size() == lines.size())
        gMainDb->Execute(QStringLiteral("Delete From claims Where ClaimID = ?"), QVariantList{id}, dao::dbFailOnError);
    trans.Commit();
    return {long(moving.size()), false};
}

// What the split of an order claim writes, worked out from the rows as they
// are: nothing when the claim is no (longer a) candidate, came from no order,
// or its companion number is taken.
struct OrderClaimWork {
    std::optional<SplitClaim> claim;
    std::vector<qint64> moving;
    qint64 companion = 0;
    Companion state = Companion::Own;  // nothing to move: no companion is needed
    bool writes = false;
};

OrderClaimWork OrderClaimWorkOf(qint64 id, const SplitRule& rule)
{
    OrderClaimWork w;
    w.claim = ReadCandidate(id, rule.source, true);
    if (!w.claim)
        return w;
    const std::vector<LineRow> lines = ReadLines(id);
    if (!FromOrder(lines))
        return w;
    for (const LineRow& line : lines)
        if (IsSplitLine(line.code, rule.pass))
            w.moving.push_back(line.rowid);
    w.companion = CompanionClaimID(id);
    if (!w.moving.empty()) {
        w.state = CompanionOf(*w.claim, w.companion);
        if (w.state == Companion::Taken)
            return w;
    }
    w.writes = true;
    return w;
}

// Whether the claim was marked or changed.
bool SplitOrderClaim(qint64 id, const SplitRule& rule)
{
    // Worked out first without the lock: a claim with nothing to write takes none.
    if (!OrderClaimWorkOf(id, rule).writes)
        return false;
    WriteTransaction trans(*gMainDb);
    const OrderClaimWork w = OrderClaimWorkOf(id, rule);
    if (!w.writes)
        return false;
    // Marked first, so the companion inserted below copies the mark.
    MarkSplit(id);
    if (w.state == Companion::Missing)
        InsertCompanion(*w.claim, w.companion, rule.targetProvider());
    for (const qint64 rowid : w.moving)
        MoveLine(rowid, id, w.companion);
    trans.Commit();
    return true;
}

// --- rule mode, file mode and the repair ------------------------------------------------------

void RunRuleMode(const std::vector<SplitRule>& rules)
{
    bool changed = false;
    // A source's candidates are read once a run: the split of each claim
    // checks again, under the lock, that an earlier rule has not marked it.
    std::map<QString, std::vector<Candidate>> candidatesOf;
    for (const SplitRule& rule : rules) {
        if (!ProviderExists(rule.source))
            continue;
        const QString key = rule.source.toCaseFolded();
        auto it = candidatesOf.find(key);
        if (it == candidatesOf.end())
            it = candidatesOf.emplace(key, ReadCandidates(rule.source, true)).first;
        for (const Candidate& c : it->second)
            if (c.mayBeFromOrder && SplitOrderClaim(c.id, rule))
                changed = true;
    }
    // No events run between the passes, so one refresh shows them all; a tick
    // that changed nothing leaves the list (and the user's place in it) alone.
    if (changed)
        FormInstance<frmClaim>().LoadPendingClaims();
}

// What one rule line of the file selected: each line's claim in the order
// the statement gave them, with the lines of each claim.
struct SelectedClaim {
    qint64 id = 0;
    std::vector<qint64> rowids;
};

// What the selected lines of one claim make the split write, worked out from
// the rows as they are: nothing when the claim does not qualify, its
// companion number is taken, or none of its lines is still on it and no mark
// is due.
struct SelectedWork {
    std::optional<SplitClaim> claim;
    qint64 companion = 0;
    Companion state = Companion::Own;
    std::vector<qint64> moving;  // the selected lines still on the claim
    bool mark = false;           // the claim's first line after the moves comes from an order
    bool writes() const { return claim && state != Companion::Taken && (!moving.empty() || mark); }
};

SelectedWork SelectedWorkOf(const SelectedClaim& selected, const SplitFileRule& rule, bool markAfter)
{
    SelectedWork w;
    w.claim = ReadCandidate(selected.id, rule.source, true);
    if (!w.claim)
        return w;
    w.companion = CompanionClaimID(selected.id);
    w.state = CompanionOf(*w.claim, w.companion);
    if (w.state == Companion::Taken)
        return w;
    // Lines moved since the selection, by another workstation, are left alone.
    std::vector<LineRow> staying = ReadLines(selected.id);
    const std::unordered_set<qint64> chosen(selected.rowids.begin(), selected.rowids.end());
    for (const LineRow& line : staying)
        if (chosen.count(line.rowid))
            w.moving.push_back(line.rowid);
    std::erase_if(staying, [&chosen](const LineRow& line) { return chosen.count(line.rowid) > 0; });
    w.mark = markAfter && FromOrder(staying);
    return w;
}

// Moves the selected lines of one claim when it qualifies.
void SplitSelectedLines(const SelectedClaim& selected, const SplitFileRule& rule, bool markAfter,
                        std::optional<qint64>& lastCompanion)
{
    // Worked out first without the lock: a claim with nothing to write takes none.
    if (!SelectedWorkOf(selected, rule, markAfter).writes())
        return;
    WriteTransaction trans(*gMainDb);
    const SelectedWork w = SelectedWorkOf(selected, rule, markAfter);
    if (!w.writes())
        return;
    if (!w.moving.empty()) {
        if (w.state == Companion::Missing)
            InsertCompanion(*w.claim, w.companion, rule.target);
        for (const qint64 rowid : w.moving)
            if (MoveLine(rowid, selected.id, w.companion))
                lastCompanion = w.companion;
    }
    if (w.mark)
        MarkSplit(selected.id);
    trans.Commit();
}

// The unmarked candidates of the source: a selected line of any other claim stays where it is.
std::unordered_set<qint64> UnmarkedCandidates(const QString& source)
{
    std::unordered_set<qint64> ids;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, BatchID From claims Where DoctorID = ? And "
                                                    "SplitFlag = 0 And ") +
                                         kCandidateBatches,
                                     QVariantList{source}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        if (IsSplitCandidateBatch(FieldText(rs->Fields(1))))
            ids.insert(rs->Fields(0).toLongLong());
    return ids;
}

// A companion that received lines is marked when its first line comes from an order.
bool CompanionMarkDue(qint64 companion)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where ClaimID = ? And SplitFlag = 0"),
                                     QVariantList{companion}, dao::dbOpenForwardOnly);
    return !rs->EOF_() && FromOrder(ReadLines(companion));
}

void RunFileRule(const SplitFileRule& rule, std::optional<qint64>& lastCompanion)
{
    std::vector<SelectedClaim> claims;
    qint64 lastClaim = 0;
    try {
        // The condition is the office's own text. The layer translates exactly
        // one statement, this select, and refuses anything after a ";", so a
        // condition can read but never write.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select rowid, ClaimID From items where ") + rule.condition,
                                         dao::dbOpenForwardOnly);
        std::unordered_map<qint64, size_t> position;
        for (; !rs->EOF_(); rs->MoveNext()) {
            lastClaim = rs->FieldInteger(1).value_or(0);
            const auto [it, added] = position.try_emplace(lastClaim, claims.size());
            if (added)
                claims.push_back(SelectedClaim{lastClaim, {}});
            claims[it->second].rowids.push_back(rs->FieldInteger(0).value_or(0));
        }
    } catch (const AppError&) {
        return;  // a condition the engine refuses: the line is skipped
    }
    const std::unordered_set<qint64> candidates = UnmarkedCandidates(rule.source);
    for (const SelectedClaim& claim : claims)
        if (candidates.count(claim.id))
            SplitSelectedLines(claim, rule, claim.id == lastClaim, lastCompanion);
    if (lastCompanion && CompanionMarkDue(*lastCompanion)) {
        WriteTransaction trans(*gMainDb);
        if (CompanionMarkDue(*lastCompanion)) {
            MarkSplit(*lastCompanion);
            trans.Commit();
        }
    }
}

// The file's lines, read whole so that it is closed before any rule runs;
// nullopt when it cannot be read.
std::optional<QStringList> ReadRulesFile()
{
    return ReadDatabaseFolderLines(QStringLiteral("SplitSQL.txt"));
}

// False when the rules file cannot be read.
bool RunFileMode()
{
    const std::optional<QStringList> lines = ReadRulesFile();
    if (!lines)
        return false;
    std::optional<qint64> lastCompanion;
    for (const QString& line : *lines) {
        if (const std::optional<SplitFileRule> rule = ParseSplitFileLine(line))
            RunFileRule(*rule, lastCompanion);
        DoEvents();
        // The events may have closed the database.
        if (!gMainDb)
            return false;
    }
    return true;
}

// The provider a companion of this account takes: the target of the last
// rule whose source is the provider of the first claim of the account that
// has one; empty for none.
QString RepairTarget(const QVariant& account, const std::vector<SplitRule>& rules)
{
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select DoctorID From claims Where AcctNum = ? And DoctorID <> '' Order By ClaimID"),
        QVariantList{account}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return {};
    const QString provider = FieldText(rs->Fields(0));
    rs->Close();
    QString target;
    for (const SplitRule& rule : rules)
        if (rule.source.compare(provider, Qt::CaseInsensitive) == 0)
            target = rule.targetProvider();
    return target;
}

// Companions left without a provider take the target of the rules whose
// source is the provider of the claim with the same account number.
void RepairCompanionProviders(const std::vector<SplitRule>& rules)
{
    std::vector<std::pair<qint64, QVariant>> orphans;
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, AcctNum From claims Where ClaimID Between ? "
                                                        "And ? And DoctorID = '' Order By ClaimID"),
                                         QVariantList{kCompanionKeyFirst, kCompanionKeyLast}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            orphans.emplace_back(rs->Fields(0).toLongLong(), rs->Fields(1));
    }
    for (const auto& [id, account] : orphans) {
        // Worked out first without the lock: a companion no rule repairs takes none.
        if (account.isNull() || RepairTarget(account, rules).isEmpty())
            continue;
        WriteTransaction trans(*gMainDb);
        const QString target = RepairTarget(account, rules);
        if (target.isEmpty())
            continue;
        gMainDb->Execute(QStringLiteral("Update claims Set DoctorID = ? Where ClaimID = ? And DoctorID = ''"),
                         QVariantList{target, id}, dao::dbFailOnError);
        trans.Commit();
    }
}

bool gAutoSplitRunning = false;

}  // namespace

SplitOutcome SplitProviderClaims(const QString& source, const QString& target, SplitPass pass)
{
    SplitOutcome outcome;
    for (const Candidate& c : ReadCandidates(source, false)) {
        const ClaimOutcome done = SplitClaimByHand(c.id, source, target, pass);
        outcome.moved += done.moved;
        outcome.clashes += done.clash ? 1 : 0;
    }
    return outcome;
}

void AutoSplitClaims()
{
    // File mode lets events through, and with them the next tick.
    if (gAutoSplitRunning || !gMainDb)
        return;
    gAutoSplitRunning = true;
    try {
        const std::vector<SplitRule> rules = ReadSplitRules();
        bool modeDone = true;
        if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("SplitSQL")) == QLatin1String("1"))
            modeDone = RunFileMode();
        else
            RunRuleMode(rules);
        if (modeDone)
            RepairCompanionProviders(rules);
    } catch (...) {
        // The run ends here; what it committed stays, the next tick starts again.
    }
    gAutoSplitRunning = false;
}

void InstallAutoSplit(MainTimers* timers)
{
    if (timers)
        timers->onAutoSplit = [] { AutoSplitClaims(); };
}
