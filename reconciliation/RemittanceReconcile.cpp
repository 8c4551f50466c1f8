#include "reconciliation/RemittanceReconcile.h"

#include "core/Conversions.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modUpgrade.h"
#include "platform/db/Dao.h"
#include "reconciliation/MinistryFiles.h"
#include "reconciliation/ReceiveHelpers.h"
#include "reconciliation/RemittanceAdvice.h"
#include "submission/modBatch.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {

constexpr int kStatusRejected = 1;
constexpr int kStatusPaid = 2;
constexpr int kStatusClosed = 3;
constexpr qsizetype kRaSize = 250;  // claims.RA

std::function<void(int)>& itemHook()
{
    static std::function<void(int)> hook;
    return hook;
}


// A service item of a claim as the matching sees it.
struct ServiceItem {
    long itemID = 0;
    QString code;              // null when the column is
    bool codeNull = true;
    QDate date;                // invalid: null, or a time other than midnight
    std::optional<Currency> feeSubm;
    std::optional<int> status;
    std::optional<Currency> feePaid;
    const RaItem* takenBy = nullptr;  // the line of this advice that took it last
    // The line of the claim header whose very service (date, code and fee) it
    // is: no other line of the header takes it at another fee or code.
    const RaItem* heldFor = nullptr;
    // The claim's provider's fee modifier: the preparation stored the fee the
    // file billed at that percentage (at 0 % every fee is 0.00 and tells nothing).
    std::optional<long> modifier;

    bool open() const { return status && *status != kStatusPaid && *status != kStatusClosed; }
    bool hasCode(const QString& c) const { return !codeNull && SameDbText(code, c); }
    bool hasFee(const Currency& billed) const
    {
        return feeSubm && (*feeSubm == billed || (modifier && *modifier > 0 && *feeSubm == ModifiedFee(billed, *modifier)));
    }
    QString suffix() const { return code.mid(4, 1); }
};

struct AccountClaim {
    long claimID = 0;
    QString ra;
    QString mohClaim;
    std::vector<ServiceItem> items;
    // Pending (or held back by a preparation) again since it was sent: a
    // payment takes it out, back into the batch it was sent in last.
    bool waiting = false;
    QString acctNum;
    QString allBatches;
};

// A service of the line's date and code that was paid or closed before and
// that no line of this advice took: the one the line pays again.
const ServiceItem* SettledLike(const AccountClaim& claim, const RaItem& line)
{
    for (const ServiceItem& x : claim.items)
        if (!x.takenBy && x.date == line.dServiceDate && x.hasCode(line.sServiceCode) &&
            (x.status == kStatusPaid || x.status == kStatusClosed))
            return &x;
    return nullptr;
}

std::optional<Currency> money(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return Currency::fromVariant(v);
}


// The claim's list of remittance advice files with this one added: "name!"
// at the end, the oldest names dropped while the list would not fit.
std::optional<QString> withFileName(const QString& list, const QString& name)
{
    const QStringList entries = list.split(QLatin1Char('!'), Qt::SkipEmptyParts);
    if (entries.contains(name))
        return std::nullopt;
    QString result = list + name + QLatin1Char('!');
    if (result.size() <= kRaSize)
        return result;
    QStringList kept = entries;
    while (!kept.isEmpty() && (kept.join(QLatin1Char('!')).size() + 1 + name.size() + 1) > kRaSize)
        kept.removeFirst();
    result = kept.isEmpty() ? QString() : kept.join(QLatin1Char('!')) + QLatin1Char('!');
    result += name + QLatin1Char('!');
    if (result.size() > kRaSize)
        return std::nullopt;  // a name longer than the list itself cannot be kept
    return result;
}

class Reconciler {
public:
    // Under the write lock: whether items has ErrorList stays as found.
    Reconciler(const QString& fileName, bool autoSplit)
        : m_fileName(fileName), m_autoSplit(autoSplit), m_errorList(ErrorListCleared()), m_feeBilled(HasFeeBilledColumn())
    {
    }

    // The claims with the accounting number of this claim header, each item
    // held for the line of the header (lines) that bills its very service.
    void LoadAccount(const RaClaim& header, const std::vector<const RaItem*>& lines);
    // False when the account has claims but none matched the item or had it
    // settled: the item is then reconciled by hand. paidBefore: no open item
    // matched, and one already paid has the item's date, code and fee.
    bool Apply(const RaItem& item, bool& paidBefore);
    // Writes the claims' new RA lists and claim numbers, one statement a claim,
    // and takes the claims paid while waiting to be sent again out of the pending ones.
    void WriteClaims();
    const std::vector<RaTakenOut>& TakenOut() const { return m_takenOut; }
    // The lines whose item a later line of their claim header took: unknown
    // now, or paying again a like service paid or closed before.
    const std::vector<const RaItem*>& Displaced() const { return m_displaced; }
    const std::vector<const RaItem*>& DisplacedPaidAgain() const { return m_displacedPaidAgain; }

private:
    // What a claim's row receives. Kept until the end, since most claims
    // change both with their first item: one statement instead of two.
    struct ClaimChange {
        QString ra;
        QString mohClaim;
        bool raChanged = false;
        bool mohChanged = false;
        bool takenOut = false;
        QVariant batch;  // where a claim taken out goes: Null when no batch of it is recorded
    };
    ClaimChange& changeOf(long claimID);

    ServiceItem* match(AccountClaim& claim, const RaItem& item);
    std::optional<long> modifierOf(const QString& doctorID);
    // The claim's RA list names this file; this reading put it there.
    bool listsFileName(const AccountClaim& claim) const
    {
        return claim.ra.split(QLatin1Char('!'), Qt::SkipEmptyParts).contains(m_fileName);
    }
    bool addedHere(const AccountClaim& claim) const
    {
        const auto change = m_changes.constFind(claim.claimID);
        return change != m_changes.cend() && change->raChanged;
    }
    void writeItem(AccountClaim& claim, ServiceItem& si, const RaItem& item);
    void passToCompanions(const AccountClaim& claim, const ServiceItem& matched, const RaItem& item);
    void takeOut(const AccountClaim& claim);
    void release(const RaItem& line, const AccountClaim& claim)
    {
        LineAnswer& answer = answerOf(line);
        if (--answer.items > 0 || answer.settled)
            return;
        (SettledLike(claim, line) ? m_displacedPaidAgain : m_displaced).push_back(&line);
    }

    // What a line of the claim header found: the items it holds, and whether
    // one of its services was settled before.
    struct LineAnswer {
        int items = 0;
        bool settled = false;
    };
    LineAnswer& answerOf(const RaItem& line) { return m_answers[size_t(&line - m_firstLine)]; }
    const RaItem* m_firstLine = nullptr;  // of the claim header; its lines follow it in the file
    std::vector<LineAnswer> m_answers;
    std::vector<const RaItem*> m_displaced, m_displacedPaidAgain;

    QString m_fileName;
    bool m_autoSplit;
    QString m_errorList;       // what clears an error report's whole list beside Errors, where kept
    bool m_feeBilled;          // items keeps the fees billed
    std::vector<AccountClaim> m_claims;
    QString m_claimNum;        // the ministry's, of the claim header
    QHash<long, ClaimChange> m_changes;
    std::vector<long> m_changed;  // the claims of m_changes, in the order they changed
    QHash<QString, std::optional<long>> m_modifiers;  // of each provider met
    std::vector<RaTakenOut> m_takenOut;
};

std::optional<long> Reconciler::modifierOf(const QString& doctorID)
{
    const auto known = m_modifiers.constFind(doctorID);
    if (known != m_modifiers.cend())
        return *known;
    std::optional<long> modifier;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Modifier FROM doctors WHERE DoctorID = ?"), {doctorID},
                                     dao::dbOpenForwardOnly);
    if (!rs->EOF_()) {
        // A modifier that is no number bills at the full fee.
        const QString text = rs->Fields(0).toString().trimmed();
        bool number = false;
        text.toLong(&number);
        if (number)
            modifier = FeeModifier(text);
    }
    m_modifiers.insert(doctorID, modifier);
    return modifier;
}

Reconciler::ClaimChange& Reconciler::changeOf(long claimID)
{
    auto it = m_changes.find(claimID);
    if (it == m_changes.end()) {
        m_changed.push_back(claimID);
        it = m_changes.insert(claimID, ClaimChange());
    }
    return *it;
}

void Reconciler::WriteClaims()
{
    for (long claimID : m_changed) {
        const ClaimChange& c = m_changes[claimID];
        if (c.raChanged && c.mohChanged)
            gMainDb->Execute(QStringLiteral("UPDATE claims SET RA = ?, MOHClaim = ? WHERE ClaimID = ?"),
                             {c.ra, c.mohClaim, qlonglong(claimID)}, dao::dbFailOnError);
        else if (c.raChanged)
            gMainDb->Execute(QStringLiteral("UPDATE claims SET RA = ? WHERE ClaimID = ?"), {c.ra, qlonglong(claimID)},
                             dao::dbFailOnError);
        else if (c.mohChanged)
            gMainDb->Execute(QStringLiteral("UPDATE claims SET MOHClaim = ? WHERE ClaimID = ?"), {c.mohClaim, qlonglong(claimID)},
                             dao::dbFailOnError);
        if (c.takenOut) {
            gMainDb->Execute(QStringLiteral("UPDATE claims SET BatchID = ? WHERE ClaimID = ? AND BatchID IN (?, ?)"),
                             {c.batch, qlonglong(claimID), kPendingBatchID, kParkedBatchID}, dao::dbFailOnError);
            // Its fees wait unchanged by the modifier: they are what it bills when sent again.
            if (m_feeBilled)
                gMainDb->Execute(QStringLiteral("UPDATE items SET FeeBilled = FeeSubm WHERE ClaimID = ?"), {qlonglong(claimID)},
                                 dao::dbFailOnError);
        }
    }
}

void Reconciler::LoadAccount(const RaClaim& header, const std::vector<const RaItem*>& lines)
{
    m_claims.clear();
    m_firstLine = lines.empty() ? nullptr : lines.front();
    m_answers.assign(lines.size(), LineAnswer());
    m_claimNum = header.ClaimNum();
    // Every claim of the account with its items, in one pass.
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("SELECT c.ClaimID, c.RA, c.MOHClaim, i.ItemID, i.ServiceCode, i.ServiceDate, i.FeeSubm, i.Status, "
                       "i.FeePaid, c.BatchID, c.AllBatches, c.AcctNum, c.DoctorID FROM claims AS c LEFT JOIN items "
                       "AS i ON c.ClaimID = i.ClaimID WHERE c.AcctNum = ? ORDER BY c.ClaimID, i.ItemID"),
        {header.AcctNum()}, dao::dbOpenForwardOnly);
    std::optional<long> modifier;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const long claimID = NullToLong(rs->Fields(0));
        if (m_claims.empty() || m_claims.back().claimID != claimID) {
            const QString batch = rs->Fields(9).toString();
            m_claims.push_back({claimID, rs->Fields(1).toString(), rs->Fields(2).toString(), {},
                                batch == kPendingBatchID || batch == kParkedBatchID, rs->Fields(11).toString(),
                                rs->Fields(10).toString()});
            modifier = modifierOf(rs->Fields(12).toString());
            // An earlier claim header of the file changed it, still unwritten.
            const auto changed = m_changes.constFind(claimID);
            if (changed != m_changes.cend()) {
                if (changed->raChanged)
                    m_claims.back().ra = changed->ra;
                if (changed->mohChanged)
                    m_claims.back().mohClaim = changed->mohClaim;
            }
        }
        const QVariant itemID = rs->Fields(3);
        if (itemID.isNull())
            continue;  // a claim without items
        ServiceItem si;
        si.itemID = NullToLong(itemID);
        const QVariant code = rs->Fields(4);
        si.codeNull = code.isNull();
        si.code = code.toString();
        si.date = DateOnly(rs->Fields(5));
        si.feeSubm = money(rs->Fields(6));
        const QVariant status = rs->Fields(7);
        if (!status.isNull())
            si.status = int(NullToLong(status));
        si.feePaid = money(rs->Fields(8));
        si.modifier = modifier;
        m_claims.back().items.push_back(std::move(si));
    }
    // A line that bills a service as stored takes it, before another line of
    // the header takes it for a service whose fee or line is not as stored.
    for (AccountClaim& claim : m_claims)
        for (const RaItem* line : lines)
            for (const bool unpaid : {true, false}) {
                const auto held = std::find_if(claim.items.begin(), claim.items.end(), [&](const ServiceItem& x) {
                    return !x.heldFor && x.date == line->dServiceDate && (!unpaid || x.status == 0) && x.open() &&
                           x.hasFee(line->cSubmitted) && x.hasCode(line->sServiceCode);
                });
                if (held != claim.items.end()) {
                    held->heldFor = line;
                    break;
                }
            }
}

ServiceItem* Reconciler::match(AccountClaim& claim, const RaItem& item)
{
    const Currency& s = item.cSubmitted;
    const QString& code = item.sServiceCode;
    // Two lines of one advice for two like services of a claim pay one each:
    // an item an earlier line of this advice took is matched again only
    // where no other fits. An unpaid item goes before one rejected earlier,
    // so that a payment for one of two like services, the other refused,
    // pays the one still awaiting its answer.
    for (ServiceItem& si : claim.items)
        if (si.heldFor == &item && si.open())
            return &si;
    for (const bool again : {false, true}) {
        const auto first = [&](auto&& test) -> ServiceItem* {
            for (const bool unpaid : {true, false}) {
                for (ServiceItem& si : claim.items) {
                    const bool heldForAnother = si.heldFor && si.heldFor != &item && !si.takenBy;
                    if (si.date == item.dServiceDate && (si.takenBy != nullptr) == again && (!unpaid || si.status == 0) &&
                        !heldForAnother && test(si))
                        return &si;
                }
            }
            return nullptr;
        };
        if (ServiceItem* si = first([&](const ServiceItem& x) { return x.hasFee(s) && x.open() && x.hasCode(code); }))
            return si;
        // The very service (its fee and code) paid or closed before: the line
        // pays it again, and is listed so; another like service open at
        // another fee is not what it billed. One paid by an earlier line of
        // this advice is another service of that fee.
        for (const ServiceItem& x : claim.items)
            if (!again && !x.takenBy && x.date == item.dServiceDate && x.hasFee(s) && x.hasCode(code) &&
                (x.status == kStatusPaid || x.status == kStatusClosed))
                return nullptr;
        if (ServiceItem* si = first([&](const ServiceItem& x) { return x.open() && x.hasCode(code); }))
            return si;
        if (ServiceItem* si = first([&](const ServiceItem& x) { return x.open() && x.hasFee(s); }))
            return si;
    }
    return nullptr;
}

bool Reconciler::Apply(const RaItem& item, bool& paidBefore)
{
    // No claim carries the number: nothing to reconcile here.
    bool found = m_claims.empty();
    bool matchedOpen = false, settledPaid = false;
    for (AccountClaim& claim : m_claims) {
        ServiceItem* si = match(claim, item);
        // A rejected item changes again only when paid more than before;
        // one an error report rejected was paid nothing.
        const auto changes = [&item](const ServiceItem& x) {
            return (x.status && *x.status == 0) ||
                   (x.status && *x.status == kStatusRejected && item.cPaid > x.feePaid.value_or(Currency()));
        };
        // An item an earlier line of this advice answered, that this line
        // leaves as it is, is not this line's service: the line has none here.
        if (si && si->takenBy && !changes(*si))
            si = nullptr;
        if (!si) {
            // Paid or closed earlier with this fee and code: nothing to do. A
            // paid or closed one whose fee the office changed since is that
            // service still, not an unknown one. One answered by an earlier
            // line of this advice was not settled before it. Paid by an
            // earlier reading of a file of this name (a copy cut short, then
            // the whole one), it was not paid twice.
            const bool byThisName = listsFileName(claim) && !addedHere(claim);
            const ServiceItem* earlier = nullptr;
            for (const ServiceItem& x : claim.items)
                if (!earlier && !x.takenBy && x.date == item.dServiceDate && x.hasFee(item.cSubmitted) &&
                    x.hasCode(item.sServiceCode) && !x.open())
                    earlier = &x;
            if (!earlier)
                earlier = SettledLike(claim, item);
            if (earlier) {
                found = true;
                answerOf(item).settled = true;
                // Closed by the office is settled too: money for it is news.
                const ServiceItem& x = *earlier;
                settledPaid = settledPaid ||
                              (!byThisName && x.status == kStatusPaid && x.feePaid && x.feePaid->raw() > 0) ||
                              x.status == kStatusClosed;
            }
            continue;
        }
        found = true;
        matchedOpen = true;
        // Paying more, the line takes the item from the earlier line of this
        // advice that answered it, which is left without a service of its own.
        if (si->takenBy)
            release(*si->takenBy, claim);
        si->takenBy = &item;
        ++answerOf(item).items;
        if (const std::optional<QString> list = withFileName(claim.ra, m_fileName)) {
            ClaimChange& change = changeOf(claim.claimID);
            change.ra = *list;
            change.raChanged = true;
            claim.ra = *list;
        }
        if (!changes(*si))
            continue;
        writeItem(claim, *si, item);
        if (m_autoSplit)
            passToCompanions(claim, *si, item);
        if (claim.waiting && (*si->status == kStatusPaid || item.cPaid.raw() > 0))
            takeOut(claim);
    }
    // A payment for a service paid before: the ministry may have paid twice.
    paidBefore = !matchedOpen && settledPaid && item.cPaid.raw() > 0;
    return found;
}

void Reconciler::writeItem(AccountClaim& claim, ServiceItem& si, const RaItem& item)
{
    const bool explained = item.sExplCode == QLatin1String("55") || item.sExplCode == QLatin1String("66");
    const int status = item.cBilled <= item.cPaid || explained ? kStatusPaid : kStatusRejected;
    if (item.bAdjusted) {
        gMainDb->Execute(QStringLiteral("UPDATE items SET Status = ?, FeePaid = ?, Errors = ?, FeeSubm = ?") + m_errorList
                             + QStringLiteral(" WHERE ClaimID = ? AND ItemID = ?"),
                         {status, item.cPaid.toVariant(), item.sExplCode.text(), item.cBilled.toVariant(), qlonglong(claim.claimID),
                          qlonglong(si.itemID)},
                         dao::dbFailOnError);
        si.feeSubm = item.cBilled;
    } else {
        gMainDb->Execute(QStringLiteral("UPDATE items SET Status = ?, FeePaid = ?, Errors = ?") + m_errorList
                             + QStringLiteral(" WHERE ClaimID = ? AND ItemID = ?"),
                         {status, item.cPaid.toVariant(), item.sExplCode.text(), qlonglong(claim.claimID), qlonglong(si.itemID)},
                         dao::dbFailOnError);
    }
    si.status = status;
    si.feePaid = item.cPaid;
    // The items of a claim carry one claim number: written once.
    if (claim.mohClaim != m_claimNum) {
        ClaimChange& change = changeOf(claim.claimID);
        change.mohClaim = m_claimNum;
        change.mohChanged = true;
        claim.mohClaim = m_claimNum;
    }
}

void Reconciler::takeOut(const AccountClaim& claim)
{
    ClaimChange& change = changeOf(claim.claimID);
    if (change.takenOut)
        return;
    change.takenOut = true;
    const QStringList sent = claim.allBatches.split(QLatin1Char('!'), Qt::SkipEmptyParts);
    if (!sent.isEmpty())
        change.batch = sent.last().trimmed();
    m_takenOut.push_back({claim.acctNum, change.batch.toString()});
}

void Reconciler::passToCompanions(const AccountClaim& claim, const ServiceItem& matched, const RaItem& item)
{
    const QString suffix = matched.suffix();
    for (AccountClaim& other : m_claims) {
        if (other.claimID == claim.claimID)
            continue;
        for (ServiceItem& x : other.items) {
            if (x.codeNull || !x.status || *x.status != 0 || x.date != item.dServiceDate
                || x.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
                continue;
            gMainDb->Execute(QStringLiteral("UPDATE items SET Status = ?, Errors = ?") + m_errorList
                                 + QStringLiteral(" WHERE ClaimID = ? AND ItemID = ?"),
                             {*matched.status, item.sExplCode.text(), qlonglong(other.claimID), qlonglong(x.itemID)},
                             dao::dbFailOnError);
            x.status = matched.status;
        }
    }
}

}  // namespace

void SetReconcileItemHook(std::function<void(int)> hook)
{
    itemHook() = std::move(hook);
}

QString PaidAgainNotice(const RemittanceAdvice& ra)
{
    if (ra.paidAgain.empty())
        return QString();
    constexpr size_t kListed = 20;
    QStringList lines;
    for (size_t k = 0; k < ra.paidAgain.size() && k < kListed; ++k) {
        const RaItem& item = ra.items[size_t(ra.paidAgain[k])];
        lines << QStringLiteral("Account ") + ra.ClaimOf(item).AcctNum() + QStringLiteral(", ") + item.sServiceCode.text() +
                     QStringLiteral(" of ") + item.ServiceDateText() + QStringLiteral(": paid ") +
                     FormatAsCurrency(item.cPaid);
    }
    if (ra.paidAgain.size() > kListed)
        lines << QStringLiteral("and %1 more").arg(ra.paidAgain.size() - kListed);
    return QString::number(ra.paidAgain.size()) +
           (ra.paidAgain.size() == 1 ? QStringLiteral(" line of this remittance advice pays a service")
                                     : QStringLiteral(" lines of this remittance advice pay services")) +
           QStringLiteral(" already paid; no claim was changed for them:\r\n\r\n") + lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\nThe ministry may have paid twice: please check them against the earlier payment.");
}

QString TakenOutNotice(const RemittanceAdvice& ra)
{
    if (ra.takenOut.empty())
        return QString();
    QStringList lines;
    for (const RaTakenOut& t : ra.takenOut)
        lines << QStringLiteral("Account ") + t.acctNum +
                     (t.batch.isEmpty() ? QStringLiteral(", without a batch (none of it is recorded)")
                                        : QStringLiteral(", back in batch ") + t.batch);
    const bool one = ra.takenOut.size() == 1;
    return (one ? QStringLiteral("1 claim this remittance advice pays was waiting to be sent again (resubmitted or "
                                 "reversed after it was sent). It was taken out of the pending claims")
                : QString::number(ra.takenOut.size()) +
                      QStringLiteral(" claims this remittance advice pays were waiting to be sent again (resubmitted or "
                                     "reversed after they were sent). They were taken out of the pending claims")) +
           QStringLiteral(", so that what the ministry paid is not billed again:\r\n\r\n") +
           lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\nA line the ministry did not pay stays in the outstanding or rejected list, to be "
                          "resubmitted from there.");
}

void ReconcileRemittanceAdvice(RemittanceAdvice& ra)
{
    ra.unknown.clear();
    ra.paidAgain.clear();
    ra.takenOut.clear();
    if (ra.items.empty()) {
        ra.outcome = RaOutcome::NothingToApply;
        return;
    }
    EnsureMinistryFilesTable();
    const bool autoSplit = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoSplit")) == QLatin1String("1");
    const QString kind = QString::fromLatin1(kMinistryFileRemittance);
    // Before the write lock: the digest's thread may not have finished.
    const QByteArray digest = ra.digest.Result();
    try {
        WriteTransaction trans(*gMainDb);
        if (const std::optional<QDateTime> when = MinistryFileAppliedOn(kind, digest)) {
            trans.Rollback();
            ra.outcome = RaOutcome::AlreadyApplied;
            ra.dAppliedOn = *when;
            ra.sNotice = QStringLiteral("No claim was changed: this remittance advice was reconciled on ")
                + FormatShortDate(when->date()) + QLatin1Char('.');
            return;
        }
        Reconciler reconciler(ra.sFileName, autoSplit);
        int loadedClaim = -1;
        const std::function<void(int)> hook = itemHook();
        for (int i = 0; i < int(ra.items.size()); ++i) {
            if (hook)
                hook(i);
            const RaItem& item = ra.items[size_t(i)];
            if (item.iClaim != loadedClaim) {
                std::vector<const RaItem*> lines;
                for (size_t j = size_t(i); j < ra.items.size() && ra.items[j].iClaim == item.iClaim; ++j)
                    lines.push_back(&ra.items[j]);
                reconciler.LoadAccount(ra.ClaimOf(item), lines);
                loadedClaim = item.iClaim;
            }
            bool paidBefore = false;
            if (!reconciler.Apply(item, paidBefore))
                ra.unknown.push_back(i);
            else if (paidBefore)
                ra.paidAgain.push_back(i);
        }
        reconciler.WriteClaims();
        for (const RaItem* line : reconciler.Displaced())
            ra.unknown.push_back(int(line - ra.items.data()));
        for (const RaItem* line : reconciler.DisplacedPaidAgain())
            ra.paidAgain.push_back(int(line - ra.items.data()));
        std::sort(ra.unknown.begin(), ra.unknown.end());
        std::sort(ra.paidAgain.begin(), ra.paidAgain.end());
        RecordMinistryFile(ra.sFileName, kind, digest);
        trans.Commit();
        ra.takenOut = reconciler.TakenOut();
    } catch (...) {
        ra.unknown.clear();
        ra.paidAgain.clear();
        throw;
    }
    ra.outcome = RaOutcome::Applied;
}
