#include "core/RepairPlaceholders.h"

#include "core/WriteTransaction.h"
#include "core/modSettings.h"
#include "core/modSql.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The tables other than owner that carry column, as the schema names them.
QStringList HoldersOf(dao::Database& db, const QString& column, const QString& owner)
{
    QStringList tables;
    for (const dao::TableDef& def : db.TableDefs()) {
        if (def.IsSystem() || def.Name.compare(owner, Qt::CaseInsensitive) == 0 || def.Name.contains(QLatin1Char(']')))
            continue;
        if (def.FindField(column))
            tables << def.Name;
    }
    return tables;
}

// What the repair could not read of table; nothing where it met no damage.
const dao::UnreadRows* UnreadOf(const std::optional<dao::UnreadTables>& unread, const QString& table)
{
    if (!unread)
        return nullptr;
    for (const auto& [name, rows] : *unread)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return &rows;
    return nullptr;
}

// Whether the repair could not read the rowid.
bool IsUnread(const dao::UnreadRows* rows, qint64 rowid)
{
    return rows && std::any_of(rows->stretches.begin(), rows->stretches.end(), [rowid](const auto& stretch) {
               return rowid >= stretch.first && rowid <= stretch.second;
           });
}

// Whether owner's record under number may be one the repair lost: without
// word of what the repair read (unread), any; else only where it could not
// read owner's rowids, which are its numbers. A number the salvage read past
// had no record in the damaged file (deleted by the office, a row left
// behind): bringing it back would make up a record.
bool MayBeLost(const std::optional<dao::UnreadTables>& unread, const QString& owner, qint64 number)
{
    return !unread || IsUnread(UnreadOf(unread, owner), number);
}

// The numbers above 0 that the holders' column carries and no row of owner
// has as its key, where the repair may have lost that record, with how many
// rows of each holder carry one of them.
std::set<qint64> MissingNumbers(dao::Database& db, const QString& column, const QString& owner,
                                const std::optional<dao::UnreadTables>& unread, std::map<QString, long>* rows)
{
    std::set<qint64> missing;
    for (const QString& table : HoldersOf(db, column, owner)) {
        auto rs = db.OpenRecordset(QStringLiteral("Select T.[%1], Count(*) From [%2] As T Left Join [%3] As O On "
                                                  "O.[%1] = T.[%1] Where T.[%1] > 0 And O.[%1] Is Null Group By T.[%1]")
                                       .arg(column, table, owner),
                                   QVariantList{}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const qint64 number = rs->Fields(0).toLongLong();
            if (number <= 0 || !MayBeLost(unread, owner, number))
                continue;  // not a number at all, or no record the repair lost
            missing.insert(number);
            (*rows)[table] += rs->Fields(1).toInt();
        }
    }
    return missing;
}

bool Exists(dao::Database& db, const QString& sql, const QVariant& key)
{
    auto rs = db.OpenRecordset(sql, QVariantList{key}, dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

// The batch of a lost claim, kept only where it was submitted: a claim that
// waits (for the submission, the split, the HL7 completion) is never taken
// up by them, for what it holds is lost.
QVariant SubmittedBatch(const QVariant& traced)
{
    static const QRegularExpression submitted(QStringLiteral("^\\d{12}$"));
    const QString batch = traced.toString();
    if (!submitted.match(batch).hasMatch() || batch == QLatin1String("000000000000") ||
        batch == QLatin1String("111111111111"))
        return {};
    return batch;
}

QString Counted(long n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The tables whose rows the office knows by a name of their own, in the
// order they are told.
const struct {
    const char* table;
    const char* one;
    const char* many;
} kRowWords[] = {
    {"claims", "claim", "claims"},
    {"items", "service line", "service lines"},
    {"appointments", "appointment", "appointments"},
    {"patientprofiles", "profile line", "profile lines"},
};

int RankOf(const QString& table)
{
    int rank = 0;
    for (const auto& w : kRowWords) {
        if (table.compare(QLatin1String(w.table), Qt::CaseInsensitive) == 0)
            return rank;
        ++rank;
    }
    return rank;
}

QString RowsInWords(const QString& table, long n)
{
    for (const auto& w : kRowWords)
        if (table.compare(QLatin1String(w.table), Qt::CaseInsensitive) == 0)
            return Counted(n, w.one, w.many);
    return Counted(n, "row", "rows") + QStringLiteral(" of the table ") + table;
}

QString ReferencesInWords(const std::map<QString, long>& rows)
{
    std::vector<std::pair<QString, long>> ordered(rows.begin(), rows.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return RankOf(a.first) < RankOf(b.first); });
    QStringList parts;
    for (const auto& [table, n] : ordered)
        parts << RowsInWords(table, n);
    if (parts.size() > 1)
        return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
    return parts.join(QString());
}

// The invoice numbers (IDs) that the claims' invoice lists ("3!7!") name and
// no row of Invoices has, and how many claims name one of them.
std::set<qint64> MissingInvoices(dao::Database& db, long* claims)
{
    std::set<qint64> known, missing;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select ID From Invoices"), QVariantList{}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            known.insert(rs->Fields(0).toLongLong());
    }
    auto rs = db.OpenRecordset(QStringLiteral("Select InvoiceNum From claims Where InvoiceNum Like '*!*'"), QVariantList{},
                               dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        bool counted = false;
        for (const QString& entry : rs->Fields(0).toString().split(QLatin1Char('!'), Qt::SkipEmptyParts)) {
            bool number = false;
            const qint64 id = entry.trimmed().toLongLong(&number);
            if (!number || id <= 0 || known.count(id))
                continue;
            missing.insert(id);
            if (!counted)
                ++*claims;
            counted = true;
        }
    }
    return missing;
}

// What the damaged file's indexes still named of the lost rows of table, by
// rowid, which is the table's number (PatientID, ClaimID).
const std::map<qint64, QVariantMap>& TracedRows(const dao::LostRowTraces& traces, const QString& table)
{
    static const std::map<qint64, QVariantMap> none;
    for (const auto& [name, rows] : traces)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return rows;
    return none;
}

// The traced numbers that no row of owner has, added to missing; how many
// were not there already (numbers nothing else carries: the newest patients,
// claims without a line).
long AddTracedNumbers(dao::Database& db, const std::map<qint64, QVariantMap>& traced, const QString& column,
                      const QString& owner, std::set<qint64>& missing)
{
    long added = 0;
    const QString sql = QStringLiteral("Select [%1] From [%2] Where [%1] = ?").arg(column, owner);
    for (const auto& row : traced) {
        const qint64 id = row.first;
        if (id > 0 && !missing.count(id) && !Exists(db, sql, id)) {
            missing.insert(id);
            ++added;
        }
    }
    return added;
}

// A traced text as its column may hold it; Null when the traces lack it.
QVariant TracedText(const QVariantMap& traced, const char* column, int size)
{
    const QString text = traced.value(QLatin1String(column)).toString().trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text.left(size));
}

// The name the lost patient bore, for the office to find the chart by:
// "Last, First" in the first-name column, the last name being the mark.
QVariant TracedPatientName(const QVariantMap& traced)
{
    const QString last = TracedText(traced, "LName", 50).toString();
    const QString first = TracedText(traced, "FName", 50).toString();
    const QString name = last.isEmpty() || first.isEmpty() ? last + first : last + QStringLiteral(", ") + first;
    return name.isEmpty() ? QVariant() : QVariant(name.left(50));
}

bool HasTable(dao::Database& db, const QString& name)
{
    for (const dao::TableDef& def : db.TableDefs())
        if (def.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The lowest number up to high that unread rows may have borne above
// highest; none where every unread stretch lies below it or past high.
std::optional<qint64> FirstLostAbove(const dao::UnreadRows* rows, qint64 highest, qint64 low, qint64 high)
{
    std::optional<qint64> first;
    if (!rows)
        return first;
    for (const auto& [from, to] : rows->stretches)
        if (to > highest && from <= high)
            first = std::min(first.value_or(high), std::max(from, low));
    return first;
}

// The lost numbers' floor. Numbers are given one above the highest, so the
// rows lost above it bore the numbers next to it, save those of rows deleted
// in between: room is left for as many again. Uncounted, a thousand numbers
// are left, or a tenth of those below, where that is more.
qint64 FloorOver(qint64 highest, long unnamed, qint64 high)
{
    const auto roundUp = [](qint64 n, qint64 step) { return (n + step - 1) / step * step; };
    const qint64 floor = unnamed >= 0 ? roundUp(highest + 2 * qint64(unnamed), 100)
                                      : roundUp(highest + std::max<qint64>(1000, highest / 10), 1000);
    return std::min(floor, high);
}

// How many rows of the damaged file's count (before) neither the salvage
// kept nor a placeholder under a number the repair could not read names;
// -1 where the damaged file could not count them.
long Unnamed(long before, long kept, const std::set<qint64>& placeholders, const dao::UnreadRows* rows)
{
    if (before < 0)
        return -1;
    long named = kept;
    for (const qint64 id : placeholders)
        if (IsUnread(rows, id))
            ++named;
    return std::max(0L, before - named);
}

qint64 Highest(dao::Database& db, const QString& sql, const QVariantList& values)
{
    auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    return rs->EOF_() || rs->Fields(0).isNull() ? 0 : rs->Fields(0).toString().toLongLong();
}

long RowsOf(dao::Database& db, const QString& table)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From [%1]").arg(table), QVariantList{},
                               dao::dbOpenForwardOnly);
    return rs->EOF_() ? 0 : rs->Fields(0).toInt();
}

constexpr qint64 kLargestLong = 2147483647;

}  // namespace

QString LostInRepairName()
{
    return QStringLiteral("(lost in repair)");
}

bool IsLostInRepair(const QVariant& lastName)
{
    return !lastName.isNull() && lastName.toString().trimmed().compare(LostInRepairName(), Qt::CaseInsensitive) == 0;
}

QString SentBeforeRepair(const QVariant& lastName, const QVariant& batchId)
{
    return IsLostInRepair(lastName) ? SubmittedBatch(batchId).toString() : QString();
}

Placeholders MakePlaceholders(dao::Database& db, const dao::LostRowTraces& traces,
                              const std::optional<dao::UnreadTables>& unread, const OfficeCounts& before)
{
    Placeholders made;
    WriteTransaction write(db);
    const bool invoiceTable = HasTable(db, QStringLiteral("Invoices"));
    const long keptPatients = RowsOf(db, QStringLiteral("patients"));
    const long keptClaims = RowsOf(db, QStringLiteral("claims"));
    const long keptInvoices = invoiceTable ? RowsOf(db, QStringLiteral("Invoices")) : 0;
    const std::map<qint64, QVariantMap>& tracedClaims = TracedRows(traces, QStringLiteral("claims"));
    const std::map<qint64, QVariantMap>& tracedPatients = TracedRows(traces, QStringLiteral("patients"));
    const auto tracedOf = [](const std::map<qint64, QVariantMap>& rows, qint64 id) {
        const auto row = rows.find(id);
        return row == rows.end() ? QVariantMap() : row->second;
    };
    // Claims first: a lost claim's patient may be lost too. A number the
    // traces name is kept as well as one that rows carry, so that the next
    // claim, one above the highest, never takes it.
    std::set<qint64> lostClaims = MissingNumbers(db, QStringLiteral("ClaimID"), QStringLiteral("claims"), unread, &made.claimRows);
    made.claimsTracedOnly =
        AddTracedNumbers(db, tracedClaims, QStringLiteral("ClaimID"), QStringLiteral("claims"), lostClaims);
    for (const qint64 id : lostClaims) {
        const QVariantMap traced = tracedOf(tracedClaims, id);
        QString account = traced.value(QStringLiteral("AcctNum")).toString();
        QVariant accountValue = account;
        if (account.isEmpty() || account.size() > 8) {
            // Nothing told the lost account: the claim number stands for it,
            // unless another claim bills under that number, where a late
            // remittance would then meet two claims.
            account = QString::number(id).rightJustified(8, QLatin1Char('0'));
            accountValue = Exists(db, QStringLiteral("Select AcctNum From claims Where AcctNum = ?"), account)
                               ? QVariant()
                               : QVariant(account);
        }
        QVariant patient = traced.value(QStringLiteral("PatientID"));
        if (patient.toLongLong() <= 0)
            patient = QVariant();
        QVariant doctor = traced.value(QStringLiteral("DoctorID"));
        if (!doctor.isNull() &&
            !Exists(db, QStringLiteral("Select DoctorID From doctors Where DoctorID = ?"), doctor.toString()))
            doctor = QVariant();
        db.Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, BatchID, DoctorID, PatientID, LName, ACFlag) "
                                  "Values (?, ?, ?, ?, ?, ?, True)"),
                   QVariantList{id, accountValue, SubmittedBatch(traced.value(QStringLiteral("BatchID"))),
                                doctor.isNull() ? QVariant() : QVariant(doctor.toString()),
                                patient.isNull() ? QVariant() : QVariant(patient.toLongLong()), LostInRepairName()},
                   dao::dbFailOnError);
        ++made.claims;
    }
    std::set<qint64> lostPatients =
        MissingNumbers(db, QStringLiteral("PatientID"), QStringLiteral("patients"), unread, &made.patientRows);
    made.patientsTracedOnly =
        AddTracedNumbers(db, tracedPatients, QStringLiteral("PatientID"), QStringLiteral("patients"), lostPatients);
    for (const qint64 id : lostPatients) {
        const QVariantMap traced = tracedOf(tracedPatients, id);
        db.Execute(QStringLiteral("Insert Into patients (PatientID, LName, FName, HealthNum) Values (?, ?, ?, ?)"),
                   QVariantList{id, LostInRepairName(), TracedPatientName(traced), TracedText(traced, "HealthNum", 12)},
                   dao::dbFailOnError);
        ++made.patients;
    }
    const auto placeInvoice = [&](qint64 id) {
        // The number the office looks an invoice up by; one of its own each.
        db.Execute(QStringLiteral("Insert Into Invoices (ID, InvoiceNum) Values (?, ?)"),
                   QVariantList{id, LostInRepairName() + QLatin1Char(' ') + QString::number(id)}, dao::dbFailOnError);
    };
    // An invoice table the repair read whole lost none: an invoice the
    // claims' lists still name was gone before.
    if (invoiceTable && (!unread || UnreadOf(unread, QStringLiteral("Invoices")))) {
        for (const qint64 id : MissingInvoices(db, &made.invoiceClaims)) {
            placeInvoice(id);
            ++made.invoices;
        }
    }

    // Rows lost above the highest number kept that nothing names: new
    // numbers go above all they may have borne. The patients' numbers below
    // the setting NextIDUnder come first, while numbers below it remain.
    const dao::UnreadRows* unreadPatients = UnreadOf(unread, QStringLiteral("patients"));
    const long patientsUnnamed = Unnamed(before.patients, keptPatients, lostPatients, unreadPatients);
    std::vector<std::pair<qint64, qint64>> patientRanges{{1, kLargestLong}};
    if (gNextIDUnder > 1)
        patientRanges = {{1, gNextIDUnder - 1}, {gNextIDUnder, kLargestLong}};
    for (const auto& [low, high] : patientRanges) {
        qint64 highest = std::max(
            low - 1, Highest(db, QStringLiteral("Select Max(PatientID) From patients Where PatientID >= ? And PatientID <= ?"),
                             QVariantList{low, high}));
        const std::optional<qint64> first = FirstLostAbove(unreadPatients, highest, low, high);
        if (first && patientsUnnamed != 0) {
            const qint64 floor = FloorOver(highest, patientsUnnamed, high);
            if (floor > highest) {
                db.Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, ?)"),
                           QVariantList{floor, LostInRepairName()}, dao::dbFailOnError);
                made.patientFloor = {floor, *first, patientsUnnamed, QString(), 0};
                highest = floor;
            }
        }
        // Where the next new patient is numbered.
        made.patientFloor.next = highest + 1;
        if (highest < high)
            break;
    }
    const dao::UnreadRows* unreadClaims = UnreadOf(unread, QStringLiteral("claims"));
    const long claimsUnnamed = Unnamed(before.claims, keptClaims, lostClaims, unreadClaims);
    const qint64 highestClaim =
        Highest(db, QStringLiteral("Select Max(ClaimID) From claims Where ClaimID < ?"), QVariantList{kSplitKeyBase});
    if (const std::optional<qint64> first = FirstLostAbove(unreadClaims, highestClaim, 1, kSplitKeyBase - 1);
        first && claimsUnnamed != 0) {
        const qint64 floor = FloorOver(highestClaim, claimsUnnamed, kSplitKeyBase - 1);
        if (floor > highestClaim) {
            // The accounts, numbered with the claims, as far above their highest.
            const qint64 highestAccount =
                Highest(db, QStringLiteral("Select Max(AcctNum) From claims Where AcctNum < ?"),
                        QVariantList{QString::number(kSplitKeyBase)});
            const QString account = QString::number(std::min(kSplitKeyBase - 1, highestAccount + floor - highestClaim))
                                        .rightJustified(8, QLatin1Char('0'));
            db.Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, LName, ACFlag) Values (?, ?, ?, True)"),
                       QVariantList{floor, account, LostInRepairName()}, dao::dbFailOnError);
            made.claimFloor = {floor, *first, claimsUnnamed, account, floor + 1};
        }
    }
    // An invoice's number is no rowid, but taken in the order of the rows:
    // rows lost past the last one read bore the highest numbers.
    if (const dao::UnreadRows* rows = UnreadOf(unread, QStringLiteral("Invoices")); invoiceTable && rows) {
        const long unnamed = before.invoices < 0 ? -1 : std::max(0L, before.invoices - keptInvoices - made.invoices);
        const qint64 highest = Highest(db, QStringLiteral("Select Max(ID) From Invoices"), QVariantList{});
        if (FirstLostAbove(rows, rows->highestRead.value_or(std::numeric_limits<qint64>::min()),
                           std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) &&
            unnamed != 0) {
            const qint64 floor = FloorOver(highest, unnamed, kLargestLong);
            if (floor > highest) {
                placeInvoice(floor);
                made.invoiceFloor = {floor, highest + 1, unnamed, QString(), floor + 1};
            }
        }
    }
    write.Commit();
    return made;
}

QString PlaceholdersInWords(const Placeholders& made)
{
    if (!made.any())
        return QString();
    QString text = QStringLiteral("Records that could not be read now have placeholders under their numbers, named \"") +
                   LostInRepairName() +
                   (made.invoices > 0 || made.invoiceFloor.number > 0
                        ? QStringLiteral("\", so that no new patient, claim or invoice takes those numbers:")
                        : QStringLiteral("\", so that no new patient or claim takes those numbers:"));
    const auto kind = [&](long all, long tracedOnly, const std::map<QString, long>& rows, const char* one,
                          const char* many, const char* unreferenced) {
        if (all > tracedOnly)
            text += kCrLf + Counted(all - tracedOnly, one, many) + QStringLiteral(", for ") + ReferencesInWords(rows) +
                    QLatin1Char('.');
        if (tracedOnly > 0)
            text += kCrLf + Counted(tracedOnly, one, many) + QLatin1Char(' ') + QLatin1String(unreferenced) +
                    QStringLiteral(", known from the damaged file's indexes.");
    };
    kind(made.patients, made.patientsTracedOnly, made.patientRows, "patient", "patients", "that nothing refers to");
    kind(made.claims, made.claimsTracedOnly, made.claimRows, "claim", "claims", "without a service line");
    if (made.invoices > 0)
        text += kCrLf + Counted(made.invoices, "invoice", "invoices") + QStringLiteral(", for ") +
                Counted(made.invoiceClaims, "claim", "claims") + QLatin1Char('.');
    const auto floor = [&](const Placeholders::Floor& f, const char* one, const char* many, const char* capital,
                           bool numberedFrom) {
        if (f.number <= 0)
            return;
        const QString from = numberedFrom ? QStringLiteral(" numbered from %1 on").arg(f.firstLost) : QString();
        text += kCrLf + (f.lost >= 0 ? Counted(f.lost, one, many) + from +
                                           QStringLiteral(" could not be read, and nothing else names them: ")
                                     : QLatin1String(capital) + from +
                                           QStringLiteral(" could not be read, and how many could not be told: ")) +
                QStringLiteral("a placeholder numbered %1").arg(f.number) +
                (f.account.isEmpty() ? QString() : QStringLiteral(", account %1,").arg(f.account)) +
                QStringLiteral(" keeps their numbers, so that new %1 are numbered from %2 on.")
                    .arg(QLatin1String(many))
                    .arg(f.next);
    };
    floor(made.patientFloor, "patient", "patients", "Patients", true);
    floor(made.claimFloor, "claim", "claims", "Claims", true);
    floor(made.invoiceFloor, "invoice", "invoices", "Invoices", false);
    // Where the office finds them to re-enter what they held.
    if (made.claims > made.claimsTracedOnly)
        text += kCrLf + QStringLiteral("The claim window's Outstanding and Rejected lists show the open and rejected "
                                       "service lines of the placeholder claims; they are never sent to the ministry.");
    if (made.patients > 0)
        text += kCrLf + QStringLiteral("The patient window finds the placeholder patients by the last name \"") +
                LostInRepairName() +
                QStringLiteral("\"; the first name holds the name the damaged file still told, where it did.");
    if (made.claims > 0 || made.patients > 0 || made.patientFloor.number > 0 || made.claimFloor.number > 0)
        text += kCrLf + QStringLiteral("Please re-enter what they held from the charts.");
    return text;
}
