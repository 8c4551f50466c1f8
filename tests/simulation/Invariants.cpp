// What an office relies on, checked after every step against the ledger.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/RepairPlaceholders.h"
#include "submission/modBatch.h"
#include "tests/simulation/Office.h"

#include <QRegularExpression>
#include <map>
#include <set>
#include <tuple>

std::vector<QVariantList> Rows(const QString& sql, const QVariantList& values)
{
    std::vector<QVariantList> rows;
    auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        QVariantList row;
        for (int c = 0; c < rs->FieldCount(); ++c)
            row << rs->Fields(c);
        rows.push_back(row);
    }
    return rows;
}

long CountOf(const QString& sql, const QVariantList& values)
{
    const auto rows = Rows(sql, values);
    return rows.empty() || rows[0].isEmpty() ? 0 : NullToLong(rows[0][0]);
}

namespace {

qint64 Cents(const QVariant& money)
{
    return NullToCurrency(money).raw() / 100;
}

bool WholeCents(const QVariant& money)
{
    return NullToCurrency(money).raw() % 100 == 0;
}

// A BatchID that names a batch (not pending, parked, direct or third party).
bool IsSentBatch(const QString& batch)
{
    return batch.size() == 12 && batch != kPendingBatchID && batch != kParkedBatchID &&
           batch.at(0).isDigit() && !claimlists::IsDirectOrThirdPartyBatch(batch);
}

QString DayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

std::map<std::pair<long, long>, Office::ItemState> Office::readItems() const
{
    std::map<std::pair<long, long>, ItemState> items;
    for (const QVariantList& r : Rows(QStringLiteral(
             "Select I.ClaimID, I.ItemID, C.AcctNum, C.BatchID, I.ServiceCode, I.FeeSubm, I.Status, I.FeePaid, I.ServiceDate "
             "From items I Inner Join claims C On I.ClaimID = C.ClaimID"))) {
        ItemState s;
        s.claim = NullToLong(r[0]);
        s.item = NullToLong(r[1]);
        s.acct = r[2].toString();
        s.batch = r[3].toString();
        s.code = r[4].toString().trimmed();
        s.feeNull = r[5].isNull();
        s.feeCents = Cents(r[5]);
        s.status = r[6].isNull() ? -1 : int(NullToLong(r[6]));
        s.paidNull = r[7].isNull();
        s.paidCents = Cents(r[7]);
        s.date = ToDate(r[8]).value_or(QDate());
        items[{s.claim, s.item}] = s;
    }
    return items;
}

QStringList Office::checkInvariants()
{
    QStringList problems;
    m_after = readItems();
    checkFilesPrepared(problems);
    checkBilledOnce(problems);
    checkLists(problems);
    checkAnswer(problems);
    checkNumbers(problems);
    checkSentFees(problems);
    checkSaved(problems);
    return problems;
}

// 1. Every line a claim file bills is billed at the fee stored for it when
// its claim was marked with that batch, in whole cents, above zero, for a
// real patient.
void Office::checkFilesPrepared(QStringList& problems)
{
    for (const Sending& s : ledger.sendings)
        if (s.step == m_step && !s.problem.isEmpty())
            problems << QStringLiteral("1: the copy of %1 sent is malformed: %2").arg(s.name, s.problem);
    for (size_t index : m_preparedNow) {
        const PreparedFile& file = ledger.files[index];
        const QString& name = file.name;
        const ClaimFileRead read = ReadClaimFileBytes(file.bytes);
        if (!read.problem.isEmpty()) {
            problems << QStringLiteral("1: the claim file %1 is malformed: %2").arg(name, read.problem);
            continue;
        }
        if (file.batchIDs.size() != qsizetype(read.batches.size())) {
            problems << QStringLiteral("1: the claim file %1 holds %2 batches, %3 recorded")
                            .arg(name).arg(read.batches.size()).arg(file.batchIDs.size());
            continue;
        }
        for (size_t b = 0; b < read.batches.size(); ++b) {
            const QString batchID = file.batchIDs[qsizetype(b)];
            std::set<QString> inFile;
            for (const FileClaim& c : read.batches[b].claims) {
                inFile.insert(c.acct);
                const auto claims = Rows(QStringLiteral("Select C.ClaimID, C.HealthNum, C.LName, C.PatientID, D.Modifier "
                                                        "From claims C Left Join doctors D On C.DoctorID = D.DoctorID "
                                                        "Where C.AcctNum=? And C.BatchID=?"),
                                         {c.acct, batchID});
                if (claims.size() != 1) {
                    problems << QStringLiteral("1: %1 bills account %2 in batch %3, which %4 claims carry")
                                    .arg(name, c.acct, batchID).arg(claims.size());
                    continue;
                }
                const long claimID = NullToLong(claims[0][0]);
                if (IsLostInRepair(claims[0][2]))
                    problems << QStringLiteral("1: %1 bills account %2, a repair's placeholder").arg(name, c.acct);
                // A claim holds what the file bills of its patient: one whose
                // chart a repair lost (a placeholder patient) is billed as it stands.
                const auto patient = Rows(QStringLiteral("Select LName From patients Where PatientID=?"), {claims[0][3]});
                if (patient.empty())
                    problems << QStringLiteral("1: %1 bills account %2 for patient %3, who is not on file")
                                    .arg(name, c.acct, claims[0][3].toString());
                if (!c.payProg.startsWith(QLatin1String("RMB")) && c.health != claims[0][1].toString().trimmed())
                    problems << QStringLiteral("1: %1 bills account %2 under health number %3, the claim holds %4")
                                    .arg(name, c.acct, c.health, claims[0][1].toString());
                const std::optional<long> modifier = claims[0][4].toString().trimmed().isEmpty()
                                                         ? std::nullopt
                                                         : std::optional<long>(claims[0][4].toString().toLong());
                const auto items = Rows(QStringLiteral("Select ItemID, ServiceCode, FeeSubm, NumServ, ServiceDate From "
                                                       "items Where ClaimID=? And ServiceCode Is Not Null And "
                                                       "Trim(ServiceCode)<>'' Order By ItemID"),
                                        {qlonglong(claimID)});
                if (items.size() != c.lines.size()) {
                    problems << QStringLiteral("1: %1 bills %2 lines of account %3, which holds %4")
                                    .arg(name).arg(c.lines.size()).arg(c.acct).arg(items.size());
                    continue;
                }
                for (size_t k = 0; k < items.size(); ++k) {
                    const FileLine& l = c.lines[k];
                    const QVariantList& i = items[k];
                    const QString where = QStringLiteral("%1: account %2 line %3 (%4)").arg(name, c.acct).arg(k + 1).arg(l.code);
                    if (l.feeCents <= 0)
                        problems << QStringLiteral("1: %1 billed at %2 cents").arg(where).arg(l.feeCents);
                    if (!WholeCents(i[2]))
                        problems << QStringLiteral("1: %1 stored at %2, not whole cents").arg(where, NullToCurrency(i[2]).toFixed(4));
                    const Currency billed = Currency::fromCents(l.feeCents);
                    const Currency stored = NullToCurrency(i[2]);
                    const bool asModified = modifier && ModifiedFee(billed, *modifier) == stored;
                    if (stored != billed && !asModified)
                        problems << QStringLiteral("1: %1 billed at %2, stored at %3").arg(where, billed.toFixed(2), stored.toFixed(2));
                    if (i[1].toString().trimmed() != l.code || ToDate(i[4]).value_or(QDate()) != l.date ||
                        (i[3].isNull() ? 1 : NullToLong(i[3])) != l.count)
                        problems << QStringLiteral("1: %1 billed as %2 x%3 of %4, stored as %5 x%6 of %7")
                                        .arg(where, l.code).arg(l.count).arg(DayText(l.date), i[1].toString(), i[3].toString(),
                                                                               DayText(ToDate(i[4]).value_or(QDate())));
                }
            }
            // A claim without a line (its lines lost in a repair) takes the
            // batch with no records, and is written down in HeadersNoItems.txt.
            const QByteArray noItems = readFile(path(QStringLiteral("HeadersNoItems.txt")));
            for (const QVariantList& r : Rows(QStringLiteral("Select C.AcctNum, (Select Count(*) From items I Where "
                                                             "I.ClaimID = C.ClaimID) From claims C Where C.BatchID=?"),
                                              {batchID}))
                if (!inFile.count(r[0].toString()) &&
                    !(NullToLong(r[1]) == 0 && noItems.contains(r[0].toString().toLatin1())))
                    problems << QStringLiteral("1: account %1 is marked with batch %2 of %3, which does not bill it "
                                               "(it bills %4)")
                                    .arg(r[0].toString(), batchID, name,
                                         QStringList(inFile.begin(), inFile.end()).join(QLatin1Char(',')));
        }
    }
}

// 2. No service is billed in two files the program holds as sent and not
// reversed; a line billed before goes again only through a re-submission
// the office asked for, and then only once.
void Office::checkBilledOnce(QStringList& problems)
{
    // Held as sent: the claims of a batch recorded; of a batch whose row is
    // gone (deleted by hand, or reversed but for a repair's placeholders),
    // the claims that still carry it.
    std::set<QString> live;
    for (const QVariantList& r : Rows(QStringLiteral("Select BatchID From batches")))
        live.insert(r[0].toString());
    std::map<QString, std::set<QString>> carriers;
    for (const QVariantList& r : Rows(QStringLiteral("Select BatchID, AcctNum From claims")))
        carriers[r[0].toString()].insert(r[1].toString());
    // (account, code, date, n-th such line of its claim) -> the steps that billed it
    std::map<std::tuple<QString, QString, QDate, int>, std::vector<std::pair<int, QString>>> billed;
    for (PreparedFile& file : ledger.files) {
        for (size_t b = 0; b < file.batches.size() && b < size_t(file.batchIDs.size()); ++b) {
            const QString& batchID = file.batchIDs[qsizetype(b)];
            const auto carried = carriers.find(batchID);
            if (!live.count(batchID) && carried == carriers.end())
                file.gone.insert(b);
            if (file.gone.count(b))
                continue;
            for (const FileClaim& c : file.batches[b].claims) {
                if (!live.count(batchID) && !carried->second.count(c.acct))
                    continue;
                std::map<std::pair<QString, QDate>, int> seen;
                for (const FileLine& l : c.lines) {
                    const int n = seen[{l.code, l.date}]++;
                    billed[{c.acct, l.code, l.date, n}].push_back({file.step, batchID});
                }
            }
        }
    }
    for (auto& [key, steps] : billed) {
        if (steps.size() < 2)
            continue;
        std::sort(steps.begin(), steps.end());
        const std::vector<int>& asked = ledger.resubmissions[std::get<0>(key)];
        size_t used = 0;
        for (size_t k = 1; k < steps.size(); ++k) {
            while (used < asked.size() && asked[used] < steps[k - 1].first)
                ++used;
            if (used < asked.size() && asked[used] < steps[k].first) {
                ++used;
                continue;
            }
            problems << QStringLiteral("2: account %1, %2 of %3 is billed by batch %4 (step %5) and again by batch %6 "
                                       "(step %7) without a re-submission between")
                            .arg(std::get<0>(key), std::get<1>(key), DayText(std::get<2>(key)), steps[k - 1].second)
                            .arg(steps[k - 1].first)
                            .arg(steps[k].second)
                            .arg(steps[k].first);
        }
    }
}

// 3. Every line is in exactly one list, its state agreeing with that list;
// every claim held as sent went out in the last copy of its file that was sent,
// or in an earlier one, the ministry's advice having answered it.
void Office::checkLists(QStringList& problems)
{
    const auto keys = [](const QString& where) {
        std::set<std::pair<long, long>> set;
        for (const QVariantList& r : Rows(QStringLiteral("Select I.ClaimID, I.ItemID From items I, Claims C Where "
                                                         "I.ClaimID=C.ClaimID And ") + where))
            set.insert({NullToLong(r[0]), NullToLong(r[1])});
        return set;
    };
    const QString all = QStringLiteral("All doctors");
    const std::set<std::pair<long, long>> lists[] = {
        keys(claimlists::Condition(claimlists::List::Pending, all, QString())),
        keys(claimlists::Condition(claimlists::List::Outstanding, all, QString())),
        keys(claimlists::Condition(claimlists::List::Rejected, all, QString())),
        keys(QStringLiteral("I.Status In (2, 3) And (C.BatchID<>'000000000000' Or C.BatchID Is Null)")),
    };
    const auto& items = m_after;
    for (const auto& [key, s] : items) {
        int in = 0;
        for (const auto& list : lists)
            in += int(list.count(key));
        if (in != 1)
            problems << QStringLiteral("3: account %1 line %2 (status %3, batch %4) is in %5 lists")
                            .arg(s.acct).arg(s.item).arg(s.status).arg(s.batch).arg(in);
        // A rejected line reversed keeps its answer until it is sent again.
        if (s.batch == kPendingBatchID && s.status != 0 && s.status != 1)
            problems << QStringLiteral("3: account %1 is pending with line %2 in status %3").arg(s.acct).arg(s.item).arg(s.status);
    }
    for (const QVariantList& r : Rows(QStringLiteral("Select C.AcctNum, C.LName From claims C Where Not Exists "
                                                     "(Select * From items I Where I.ClaimID = C.ClaimID)")))
        if (!IsLostInRepair(r[1]) && !ledger.linesLostTold.count(r[0].toString()))
            problems << QStringLiteral("3: account %1 has no line and shows in no list").arg(r[0].toString());

    // Sent: in the last copy of its file that went out (or an earlier, answered), or its batch shown as unsent.
    std::map<QString, QVariantList> batches;
    for (const QVariantList& r : Rows(QStringLiteral("Select BatchID, FileName, SubmitDate From batches")))
        batches[r[0].toString()] = r;
    std::map<QString, const Sending*> lastSent;
    for (const Sending& s : ledger.sendings)
        lastSent[s.name] = &s;
    std::set<QString> reported;
    std::map<const Sending*, std::set<QString>> carried;  // the accounts each copy carries, gathered once
    for (const auto& [key, s] : items) {
        if (!IsSentBatch(s.batch) || reported.count(s.acct))
            continue;
        const auto b = batches.find(s.batch);
        if (b == batches.end())
            continue;
        const QString file = b->second[1].toString();
        const auto latest = ledger.latest.find(file);
        const auto sent = lastSent.find(file);
        const bool sentSince = latest != ledger.latest.end() && sent != lastSent.end() &&
                               sent->second->step >= ledger.files[latest->second].step;
        if (!sentSince) {
            if (!b->second[2].isNull()) {
                problems << QStringLiteral("3: account %1 is held as sent in %2 (dated %3), which never went out")
                                .arg(s.acct, file, b->second[2].toString());
                reported.insert(s.acct);
            }
            continue;
        }
        const auto accountsOf = [&carried](const Sending* copy) -> const std::set<QString>& {
            std::set<QString>& accounts = carried[copy];
            if (accounts.empty())
                for (const FileBatch& fb : copy->batches)
                    for (const FileClaim& c : fb.claims)
                        accounts.insert(c.acct);
            return accounts;
        };
        if (accountsOf(sent->second).count(s.acct))
            continue;
        // Re-submitted, left out of its file sent again, then paid by the advice
        // of a copy that carried it: the claim goes back into the batch it was
        // last sent in, and an earlier copy of that file is the one that went.
        bool carriedBefore = false, advised = false;
        for (const Sending& copy : ledger.sendings) {
            carriedBefore = carriedBefore || (copy.name == file && accountsOf(&copy).count(s.acct));
            advised = advised || copy.advised.count(s.acct);
        }
        if (!(carriedBefore && advised)) {
            problems << QStringLiteral("3: account %1 is held as sent in batch %2, but the last copy of %3 sent (step %4) "
                                       "does not carry it")
                            .arg(s.acct, s.batch, file)
                            .arg(sent->second->step);
            reported.insert(s.acct);
        }
    }
}

// 4. Every line of a remittance advice read is matched to one item, or
// listed as paying a service already paid, or listed as unknown where no
// item of that patient, date and code exists.
void Office::checkAnswer(QStringList& problems)
{
    // An error report: each line it refuses marks its item rejected with the
    // ministry's code, or is named to the office.
    // An item answered before this report (paid, closed or rejected by an
    // earlier answer) keeps what it holds: a copy sent again is refused as
    // one the ministry has, and the office's record of it stands.
    const QString told = m_errorMessages.join(QLatin1Char('\n'));
    std::map<std::tuple<QString, QString, QDate>, QStringList> refused;  // the codes of each service's lines
    for (const ErrorLine& l : m_errorLines)
        refused[{l.acct, l.code, l.date}] << l.error;
    for (const ErrorLine& l : m_errorLines) {
        QStringList& codes = refused[{l.acct, l.code, l.date}];
        if (codes.isEmpty())
            continue;
        const auto items = Rows(QStringLiteral("Select I.ClaimID, I.ItemID, I.Status, I.Errors From items I, claims C "
                                               "Where I.ClaimID=C.ClaimID And C.AcctNum=? And I.ServiceCode=? "
                                               "And I.ServiceDate=?"),
                                {l.acct, l.code, l.date});
        int answered = 0;
        for (const QVariantList& m : items) {
            const auto b = m_before.find({NullToLong(m[0]), NullToLong(m[1])});
            const bool before = b != m_before.end() && b->second.status > 0;
            bool marked = false;
            for (const QString& code : codes)
                marked = marked || (NullToLong(m[2]) == 1 && m[3].toString().contains(code));
            answered += before || marked;
        }
        // "Unknown item" names the line of the file and its service, not the account.
        const bool unknownTold = told.contains(QStringLiteral("Unknown item")) &&
                                 told.contains(QStringLiteral("Serv.Code: ") + l.code);
        // An account no claim carries any more (purged, deleted) is shown in the report's lines only.
        const bool noClaim =
            CountOf(QStringLiteral("Select Count(*) From claims Where AcctNum=?"), {l.acct}) == 0;
        // More lines refuse a service than the claim holds like it (the office
        // deleted one after sending): each one held rejected, the rest change nothing.
        const bool allAnswered = !items.empty() && answered == qsizetype(items.size());
        // No item of that date (a repair lost it): the refusal goes to a like
        // item of the claim, whatever its date. Where the office deleted the
        // service instead, every like item may be held by a line of its own
        // date or answered before: nothing is left for it, as with more
        // lines of a date than items.
        bool likeMarked = false;
        if (items.empty()) {
            const auto like = Rows(QStringLiteral("Select I.ClaimID, I.ItemID, I.Status, I.Errors From items I, claims C "
                                                  "Where I.ClaimID=C.ClaimID And C.AcctNum=? And I.ServiceCode=?"),
                                   {l.acct, l.code});
            bool allHeld = !like.empty();
            for (const QVariantList& m : like) {
                const auto b = m_before.find({NullToLong(m[0]), NullToLong(m[1])});
                allHeld = allHeld && (NullToLong(m[2]) == 1 || (b != m_before.end() && b->second.status > 0));
                for (const QString& code : codes)
                    likeMarked = likeMarked || (NullToLong(m[2]) == 1 && m[3].toString().contains(code));
            }
            likeMarked = likeMarked || allHeld;
        }
        if (answered < codes.size() && !allAnswered && !likeMarked && !told.contains(l.acct) && !unknownTold && !noClaim)
            problems << QStringLiteral("4: %1 refuses account %2, %3 of %4 (%5), yet no item of it is rejected and the "
                                       "office was not told")
                            .arg(m_answerFile, l.acct, l.code, DayText(l.date), codes.join(QLatin1Char(',')));
        codes.clear();
    }
    if (!m_answerRead)
        return;
    const auto& after = m_after;
    if (m_answerAppliedBefore) {
        for (const auto& [key, s] : after) {
            const auto b = m_before.find(key);
            if (b != m_before.end() && (b->second.status != s.status || b->second.paidCents != s.paidCents))
                problems << QStringLiteral("4: %1 %2, yet account %3 line %4 changed")
                                .arg(m_answerFile, m_answerUnread.isEmpty() ? QStringLiteral("was reconciled before") : m_answerUnread, s.acct)
                                .arg(s.item);
        }
        return;
    }
    std::set<std::pair<long, long>> taken;
    const QString paidAgain = m_paidAgainShown.join(QLatin1Char('\n'));
    // The rows of the Unknown Items page, by account, code, amounts billed and paid, and date.
    std::multiset<std::tuple<QString, QString, qint64, qint64, QDate>> unknownRows;
    const auto cents = [](const QString& cell) {
        QString digits = cell;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const bool negative = cell.contains(QLatin1Char('(')) || cell.contains(QLatin1Char('-'));
        return negative ? -digits.toLongLong() : digits.toLongLong();
    };
    for (const QString& row : m_unknownShown) {
        const QStringList cells = row.split(QLatin1Char('|'));
        unknownRows.insert({cells.value(1), cells.value(2), cents(cells.value(3)), cents(cells.value(4)),
                            QDate::fromString(cells.value(5), QStringLiteral("yyyy/MM/dd"))});
    }
    std::vector<const AnswerLine*> unknownLines, toMatch;
    // "N lines of this remittance advice pay services already paid": the
    // notice names twenty and counts the rest ("and M more").
    int unnamedPaidAgain = 0;
    const QRegularExpressionMatch more = QRegularExpression(QStringLiteral("\\band (\\d+) more\\b")).match(paidAgain);
    if (more.hasMatch())
        unnamedPaidAgain = more.captured(1).toInt();
    // The services the notice names, each "Account A, CODE of yyyy/mm/dd: paid $N".
    std::multiset<std::tuple<QString, QString, QDate, qint64>> namedPaidAgain;
    static const QRegularExpression namedLine(QStringLiteral("^Account (\\S+), (\\S+) of (\\S+): paid (.+)$"),
                                              QRegularExpression::MultilineOption);
    for (auto it = namedLine.globalMatch(paidAgain); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        namedPaidAgain.insert({m.captured(1), m.captured(2), QDate::fromString(m.captured(3), QStringLiteral("yyyy/MM/dd")),
                               cents(m.captured(4))});
    }
    for (const AnswerLine& l : m_answerLines) {
        // The page shows the amount billed as adjusted: the payment, where it fell short by less than 5 %.
        auto row = unknownRows.find({l.acct, l.code, l.submittedCents, l.paidCents, l.date});
        if (row == unknownRows.end())
            row = unknownRows.find({l.acct, l.code, l.paidCents, l.paidCents, l.date});
        if (row != unknownRows.end()) {
            unknownRows.erase(row);
            unknownLines.push_back(&l);
            continue;
        }
        if (const auto named = namedPaidAgain.find({l.acct, l.code, l.date, l.paidCents}); named != namedPaidAgain.end()) {
            namedPaidAgain.erase(named);
            continue;
        }
        // A line for an account no claim carries (another program's, or a
        // claim deleted since) is shown among the accepted or rejected lines.
        if (CountOf(QStringLiteral("Select Count(*) From claims Where AcctNum=?"), {l.acct}) == 0)
            continue;
        toMatch.push_back(&l);
    }
    // The lines after the step by their service (account, code, date), each in the order of its key.
    using Line = std::pair<const std::pair<long, long>, ItemState>;
    std::map<std::tuple<QString, QString, QDate>, std::vector<const Line*>> byService;
    for (const Line& line : after)
        byService[{line.second.acct, line.second.code, line.second.date}].push_back(&line);
    const auto sameService = [&byService](const AnswerLine& l) {
        const auto found = byService.find({l.acct, l.code, l.date});
        return found == byService.end() ? std::vector<const Line*>() : found->second;
    };
    // An item the line wrote (paid as it says), then one it left as it was:
    // rejected before and paid no more by the line.
    const auto take = [&](const AnswerLine& l, bool written) {
        for (const Line* line : sameService(l)) {
            const auto& [key, s] = *line;
            if (taken.count(key))
                continue;
            const auto b = m_before.find(key);
            if (b == m_before.end())
                continue;
            const ItemState& was = b->second;
            const bool fits =
                written ? (was.status == 0 || was.status == 1) && (s.status == 1 || s.status == 2) && !s.paidNull &&
                              s.paidCents == l.paidCents
                        : was.status == 1 && s.status == 1 && s.paidCents == was.paidCents &&
                              l.paidCents <= (was.paidNull ? 0 : was.paidCents);
            if (fits) {
                taken.insert(key);
                return true;
            }
        }
        return false;
    };
    std::vector<const AnswerLine*> left;
    for (const AnswerLine* l : toMatch)
        if (!take(*l, true))
            left.push_back(l);
    for (const AnswerLine* line : left) {
        const AnswerLine& l = *line;
        bool matched = take(l, false);
        // Nothing paid for a service paid or closed before: settled, nothing to tell.
        for (const Line* line : sameService(l)) {
            const auto& [key, s] = *line;
            if (matched || l.paidCents > 0)
                continue;
            const auto b = m_before.find(key);
            matched = b != m_before.end() && (b->second.status == 2 || b->second.status == 3) &&
                      s.status == b->second.status;
        }
        // Past the services the notice names, it counts the rest.
        for (const Line* line : sameService(l)) {
            const auto& [key, s] = *line;
            if (matched || unnamedPaidAgain <= 0 || l.paidCents <= 0)
                continue;
            const auto b = m_before.find(key);
            if (b != m_before.end() && (b->second.status == 2 || b->second.status == 3)) {
                matched = true;
                --unnamedPaidAgain;
            }
        }
        if (!matched)
            problems << QStringLiteral("4: %1: account %2, %3 of %4 paid %5 matched no item and was not listed")
                            .arg(m_answerFile, l.acct, l.code, DayText(l.date))
                            .arg(Currency::fromCents(l.paidCents).toFixed(2));
    }
    if (!problems.isEmpty() && qEnvironmentVariableIsSet("CV_SIM_DUMP")) {
        problems << QStringLiteral("(the notice of services paid before: %1)").arg(paidAgain);
        for (const AnswerLine& l : m_answerLines)
            problems << QStringLiteral("(line: %1 %2 %3 billed %4 paid %5 %6)")
                            .arg(l.acct, l.code, DayText(l.date))
                            .arg(l.submittedCents)
                            .arg(l.paidCents)
                            .arg(l.expl);
    }
    // Unknown only where the account holds no item of that date and code
    // that another line of the advice did not take.
    for (const AnswerLine* l : unknownLines) {
        for (const Line* line : sameService(*l)) {
            const auto& [key, s] = *line;
            if (taken.count(key))
                continue;
            problems << QStringLiteral("4: %1: account %2, %3 of %4 paid %5 is listed as unknown, yet the account has "
                                       "that service (line %6)")
                            .arg(m_answerFile, l->acct, l->code, DayText(l->date))
                            .arg(Currency::fromCents(l->paidCents).toFixed(2))
                            .arg(s.item);
            taken.insert(key);
            break;
        }
    }
}

// 5. A new patient, claim and invoice takes a number above every number any
// earlier state of the database held.
void Office::checkNumbers(QStringList& problems)
{
    struct Kind {
        const char* what;
        QString sql;
        long Marks::*mark;
        std::set<long> Ledger::*seen;
    };
    const Kind kinds[] = {
        {"patient", QStringLiteral("Select PatientID From patients"), &Marks::patient, &Ledger::patientsSeen},
        {"claim", QStringLiteral("Select ClaimID From claims Where ClaimID < 70000000"), &Marks::claim, &Ledger::claimsSeen},
        {"invoice", QStringLiteral("Select InvoiceNum From Invoices"), &Marks::invoice, &Ledger::invoicesSeen},
    };
    for (const Kind& k : kinds) {
        std::set<long> now;
        for (const QVariantList& r : Rows(k.sql))
            now.insert(NullToLong(r[0]));
        long& mark = ledger.marks.*k.mark;
        // New: not held after the step before (a number deleted and taken again is new too).
        std::set<long>& seen = ledger.*k.seen;
        if (m_restoredNow)
            seen = now;
        long highest = mark;
        for (long id : now) {
            if (!seen.count(id) && id <= mark)
                problems << QStringLiteral("5: a new %1 took number %2, not above %3, which the database held before")
                                .arg(QLatin1String(k.what))
                                .arg(id)
                                .arg(mark);
            highest = std::max(highest, id);
        }
        mark = highest;
        seen = std::move(now);
    }
    // A batch identifier names one batch: the ministry's answers, the claims'
    // history of batches and a reversal find it by that name.
    for (size_t index : m_preparedNow) {
        const PreparedFile& file = ledger.files[index];
        for (const QString& id : file.batchIDs) {
            const auto [given, isNew] = ledger.batchesGiven.emplace(id, file.step);
            if (!isNew && given->second != file.step)
                problems << QStringLiteral("5: a new batch of %1 took identifier %2, given at step %3 before")
                                .arg(file.name, id)
                                .arg(given->second);
        }
    }
}

// 6. A line that was sent or paid keeps its stored fee unless the office
// changed that very line, or the fee modifier's rule applied it at submission.
void Office::checkSentFees(QStringList& problems)
{
    const auto& after = m_after;
    std::map<std::pair<long, long>, qint64> kept;
    for (const auto& [key, s] : after) {
        const bool sent = IsSentBatch(s.batch) || s.status == 2 || s.status == 3;
        if (!sent)
            continue;
        const auto was = ledger.sentFees.find(key);
        // A premium below a changed line follows it by the rule.
        const bool premiumRepriced = ledger.repriced.count(s.claim) &&
                                     std::find(m_premiums.begin(), m_premiums.end(), s.code) != m_premiums.end();
        if (was != ledger.sentFees.end() && was->second != s.feeCents && !ledger.changedByOffice.count(key) &&
            !ledger.rewritten.count(s.claim) && !premiumRepriced && !m_restoredNow)
            problems << QStringLiteral("6: account %1 line %2 (%3) was sent at %4 and is now stored at %5")
                            .arg(s.acct)
                            .arg(s.item)
                            .arg(s.code, Currency::fromCents(was->second).toFixed(2), Currency::fromCents(s.feeCents).toFixed(2));
        kept[key] = s.feeCents;
    }
    ledger.sentFees = std::move(kept);
}

// 7. After a save that said nothing, the claim's lines are what was typed and shown.
void Office::checkSaved(QStringList& problems)
{
    if (!m_saved)
        return;
    const auto claims = Rows(QStringLiteral("Select ClaimID, HealthNum, VersionCode, BatchID From claims Where AcctNum=? "
                                            "Order By ClaimID Desc"),
                             {m_saved->acct});
    if (claims.empty()) {
        problems << QStringLiteral("7: the save named account %1, which is not stored").arg(m_saved->acct);
        return;
    }
    const QString health = claims[0][1].toString().trimmed(), version = claims[0][2].toString().trimmed();
    if (health != m_saved->health.trimmed() || version.compare(m_saved->version.trimmed(), Qt::CaseInsensitive) != 0)
        problems << QStringLiteral("7: account %1 was saved showing health number %2 %3 and is stored with %4 %5")
                        .arg(m_saved->acct, m_saved->health, m_saved->version, health, version);
    // A preparation of the same step (at this desk, the save made at the
    // other) may have marked the claim since and applied the fee modifier:
    // its lines then hold what the file billed.
    bool marked = false;
    for (size_t index : m_preparedNow)
        marked = marked || ledger.files[index].batchIDs.contains(claims[0][3].toString());
    const auto items = Rows(QStringLiteral("Select ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate%1 From items Where "
                                           "ClaimID=? Order By ItemID")
                                .arg(marked ? QStringLiteral(", FeeBilled") : QString()),
                            {claims[0][0]});
    QStringList stored, shown;
    for (const QVariantList& i : items)
        stored << QStringList{i[0].toString().trimmed(), i[1].toString().trimmed(), QString::number(NullToLong(i[2])),
                              NullToCurrency(marked && !i[5].isNull() ? i[5] : i[3]).toFixed(2),
                              DayText(ToDate(i[4]).value_or(QDate()))}
                      .join(QLatin1Char('|'));
    for (const OfficeLine& l : m_saved->lines) {
        const std::optional<Currency> fee = TryParseLineFee(l.fee);
        const QDate date = ParseDate(l.date).value_or(QDate());
        shown << QStringList{l.code.trimmed().toUpper(), l.diag.trimmed(),
                             l.count.trimmed().isEmpty() ? QStringLiteral("1") : QString::number(l.count.toLong()),
                             fee ? fee->toFixed(2) : l.fee, date.isValid() ? DayText(date) : l.date}
                     .join(QLatin1Char('|'));
    }
    if (stored != shown)
        problems << QStringLiteral("7: account %1 was saved showing\n    %2\n  and is stored as\n    %3")
                        .arg(m_saved->acct, shown.join(QStringLiteral("\n    ")), stored.join(QStringLiteral("\n    ")));
}

