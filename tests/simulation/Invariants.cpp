// What an office relies on, checked after every step against the ledger.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/RepairPlaceholders.h"
#include "submission/modBatch.h"
#include "tests/simulation/Office.h"

#include <set>

namespace {

// The rows of a statement, each as its columns' values.
std::vector<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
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
             "Select I.ClaimID, I.ItemID, C.AcctNum, C.BatchID, I.ServiceCode, I.FeeSubm, I.Status, I.FeePaid "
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
        items[{s.claim, s.item}] = s;
    }
    return items;
}

QStringList Office::checkInvariants()
{
    QStringList problems;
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
                const auto patient = Rows(QStringLiteral("Select LName From patients Where PatientID=?"), {claims[0][3]});
                if (patient.empty() || IsLostInRepair(patient[0][0]))
                    problems << QStringLiteral("1: %1 bills account %2 for patient %3, who is %4")
                                    .arg(name, c.acct, claims[0][3].toString(),
                                         patient.empty() ? QStringLiteral("not on file") : QStringLiteral("a placeholder"));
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
            for (const QVariantList& r : Rows(QStringLiteral("Select AcctNum From claims Where BatchID=?"), {batchID}))
                if (!inFile.count(r[0].toString()))
                    problems << QStringLiteral("1: account %1 is marked with batch %2 of %3, which does not bill it")
                                    .arg(r[0].toString(), batchID, name);
        }
    }
}

// 2. No service is billed in two files the program holds as sent and not
// reversed; a line billed before goes again only through a re-submission
// the office asked for, and then only once.
void Office::checkBilledOnce(QStringList& problems)
{
    std::set<QString> live;
    for (const QVariantList& r : Rows(QStringLiteral("Select BatchID From batches")))
        live.insert(r[0].toString());
    // (account, code, date, n-th such line of its claim) -> the steps that billed it
    std::map<std::tuple<QString, QString, QDate, int>, std::vector<std::pair<int, QString>>> billed;
    for (const PreparedFile& file : ledger.files) {
        for (size_t b = 0; b < file.batches.size() && b < size_t(file.batchIDs.size()); ++b) {
            const QString& batchID = file.batchIDs[qsizetype(b)];
            if (!live.count(batchID))
                continue;
            for (const FileClaim& c : file.batches[b].claims) {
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
// every claim held as sent went out in the last copy of its file that was sent.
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
    const auto items = readItems();
    for (const auto& [key, s] : items) {
        int in = 0;
        for (const auto& list : lists)
            in += int(list.count(key));
        if (in != 1)
            problems << QStringLiteral("3: account %1 line %2 (status %3, batch %4) is in %5 lists")
                            .arg(s.acct).arg(s.item).arg(s.status).arg(s.batch).arg(in);
        if (s.batch == kPendingBatchID && s.status != 0)
            problems << QStringLiteral("3: account %1 is pending with line %2 in status %3").arg(s.acct).arg(s.item).arg(s.status);
    }
    for (const QVariantList& r : Rows(QStringLiteral("Select C.AcctNum, C.LName From claims C Where Not Exists "
                                                     "(Select * From items I Where I.ClaimID = C.ClaimID)")))
        if (!IsLostInRepair(r[1]))
            problems << QStringLiteral("3: account %1 has no line and shows in no list").arg(r[0].toString());

    // Sent: in the last copy of its file that went out, or its batch shown as unsent.
    std::map<QString, QVariantList> batches;
    for (const QVariantList& r : Rows(QStringLiteral("Select BatchID, FileName, SubmitDate From batches")))
        batches[r[0].toString()] = r;
    std::map<QString, const Sending*> lastSent;
    for (const Sending& s : ledger.sendings)
        lastSent[s.name] = &s;
    std::set<QString> reported;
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
        bool found = false;
        for (const FileBatch& fb : sent->second->batches)
            for (const FileClaim& c : fb.claims)
                found = found || c.acct == s.acct;
        if (!found) {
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
    if (!m_answerRead)
        return;
    const auto after = readItems();
    if (m_answerAppliedBefore) {
        for (const auto& [key, s] : after) {
            const auto b = m_before.find(key);
            if (b != m_before.end() && (b->second.status != s.status || b->second.paidCents != s.paidCents))
                problems << QStringLiteral("4: %1 was reconciled before, yet account %2 line %3 changed")
                                .arg(m_answerFile, s.acct).arg(s.item);
        }
        return;
    }
    std::set<std::pair<long, long>> taken;
    const QString paidAgain = m_paidAgainShown.join(QLatin1Char('\n'));
    for (const AnswerLine& l : m_answerLines) {
        const QString what = QStringLiteral("%1: account %2, %3 of %4 paid %5")
                                 .arg(m_answerFile, l.acct, l.code, DayText(l.date))
                                 .arg(Currency::fromCents(l.paidCents).toFixed(2));
        bool unknown = false;
        for (const QString& row : m_unknownShown) {
            const QStringList cells = row.split(QLatin1Char('|'));
            unknown = unknown || (cells.value(1) == l.acct && cells.value(2) == l.code);
        }
        if (unknown) {
            const auto same = Rows(QStringLiteral("Select Count(*) From items I, claims C Where I.ClaimID=C.ClaimID And "
                                                  "C.HealthNum=? And I.ServiceCode=? And I.ServiceDate=?"),
                                   {l.health, l.code, l.date});
            if (!l.health.isEmpty() && NullToLong(same[0][0]) > 0)
                problems << QStringLiteral("4: %1 is listed as unknown, yet the patient has that service").arg(what);
            continue;
        }
        if (paidAgain.contains(QStringLiteral("Account ") + l.acct + QStringLiteral(", ") + l.code))
            continue;
        bool matched = false;
        for (const auto& [key, s] : after) {
            if (s.acct != l.acct || s.code != l.code || taken.count(key))
                continue;
            const auto date = Rows(QStringLiteral("Select ServiceDate From items Where ClaimID=? And ItemID=?"),
                                   {qlonglong(s.claim), qlonglong(s.item)});
            if (ToDate(date[0][0]).value_or(QDate()) != l.date)
                continue;
            const auto b = m_before.find(key);
            const bool wasOpen = b != m_before.end() && (b->second.status == 0 || b->second.status == 1);
            if (wasOpen && (s.status == 1 || s.status == 2) && !s.paidNull &&
                (s.paidCents == l.paidCents || (b->second.status == 1 && s.paidCents >= l.paidCents))) {
                taken.insert(key);
                matched = true;
                break;
            }
        }
        if (!matched)
            problems << QStringLiteral("4: %1 matched no item and was not listed").arg(what);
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
        seen.insert(now.begin(), now.end());
    }
}

// 6. A line that was sent or paid keeps its stored fee unless the office
// changed that very line, or the fee modifier's rule applied it at submission.
void Office::checkSentFees(QStringList& problems)
{
    const auto after = readItems();
    std::map<std::pair<long, long>, qint64> kept;
    for (const auto& [key, s] : after) {
        const bool sent = IsSentBatch(s.batch) || s.status == 2 || s.status == 3;
        if (!sent)
            continue;
        const auto was = ledger.sentFees.find(key);
        if (was != ledger.sentFees.end() && was->second != s.feeCents && !ledger.changedByOffice.count(key) &&
            !ledger.rewritten.count(s.claim))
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
    const auto claims = Rows(QStringLiteral("Select ClaimID From claims Where AcctNum=? Order By ClaimID Desc"), {m_saved->acct});
    if (claims.empty()) {
        problems << QStringLiteral("7: the save named account %1, which is not stored").arg(m_saved->acct);
        return;
    }
    const auto items = Rows(QStringLiteral("Select ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate From items Where "
                                           "ClaimID=? Order By ItemID"),
                            {claims[0][0]});
    QStringList stored, shown;
    for (const QVariantList& i : items)
        stored << QStringList{i[0].toString().trimmed(), i[1].toString().trimmed(), QString::number(NullToLong(i[2])),
                              NullToCurrency(i[3]).toFixed(2), DayText(ToDate(i[4]).value_or(QDate()))}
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
