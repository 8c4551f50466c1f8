/*
 * Deletes patients, providers and old claims together with their dependent rows, and moves a
 * patient to a new number. The functions form a sequence: PurgeInputProblems checks the typed
 * fields, a find or count function looks up what is affected, a question function words the
 * confirmation, and a purge or change function writes. The steps share no state but the database,
 * so the writers select their rows again and do not rely on the earlier counts. Each writer runs
 * in one transaction.
 */
#include "admin/Purges.h"

#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/WriteTransaction.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <QDate>

namespace {

const QString kPurgesCrLf = QStringLiteral("\r\n");
constexpr int kNewIdMaxLength = 8;

long CountOf(dao::Database& db, const QString& sql, const QVariantList& values)
{
    auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    const long n = rs->EOF_() ? 0 : long(rs->Fields(0).toLongLong());
    rs->Close();
    return n;
}

void Run(dao::Database& db, const QString& sql, const QVariantList& values)
{
    // dbFailOnError turns a failed statement into a raised error, which leaves the calling purge
    // before its Commit.
    db.Execute(sql, values, dao::dbFailOnError);
}

// The condition on PatientID of a selection, with its bound values.
struct PurgeCondition {
    // Names PatientID without a table, so the same text serves patients, claims, appointments and
    // patientprofiles; the values fill its question marks in order.
    QString where;
    QVariantList values;
};

PurgeCondition PatientCondition(const PatientSelection& s)
{
    // purgeNoClaims must not get here, since the default branch would select every patient above
    // 0; FindPatients and PurgePatients handle that choice beforehand. The bound also spares
    // appointments without a patient, which carry 0. A range that starts above its end matches
    // nothing.
    switch (s.choice) {
    case purgeOnePatient:
        return {QStringLiteral("PatientID = ?"), {s.first}};
    case purgeRange:
        return {QStringLiteral("PatientID >= ? And PatientID <= ?"), {s.first, s.last}};
    default:
        return {QStringLiteral("PatientID > 0"), {}};
    }
}

// A patient with claims joins to rows that have a ClaimID, so Is Null leaves the patients without
// one. FindPatients wraps this text in a Count, so it has to stay usable as a subquery.
const QString kNoClaimPatients = QStringLiteral(
    "Select P.PatientID From patients P Left Join claims C On P.PatientID = C.PatientID Where C.ClaimID Is Null");

// Problem lines of one identifier box.
void CheckPatientBox(QString& lines, const QString& text, const QString& emptyLine)
{
    if (text.trimmed().isEmpty())
        lines += emptyLine + kPurgesCrLf;
    else if (!IsAllDigits(text) || !PatientNumber(text))
        lines += QStringLiteral("'") + text + QStringLiteral("' is not a valid Patient ID.") + kPurgesCrLf;
}

}  // namespace

// Accepts what fits a signed 32-bit number: 2147483647 is answered, 2147483648 gives nullopt, and
// a text too long even for 64 bits fails through ok.
std::optional<qint64> PatientNumber(const QString& digits)
{
    if (!IsAllDigits(digits))
        return std::nullopt;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (!ok || n > 2147483647LL)
        return std::nullopt;
    return n;
}

// Collects the problems of the current page, one line each, so an empty answer means the input can
// be used. Only the form is checked; whether a patient or provider exists takes a database
// look-up.
QString PurgeInputProblems(const PurgeInputs& in)
{
    QString lines;
    switch (in.page) {
    case pagePurgePatients:
        if (in.choice == purgeOnePatient) {
            CheckPatientBox(lines, in.patients[0], QStringLiteral("Please enter a Patient ID."));
        } else if (in.choice == purgeRange) {
            CheckPatientBox(lines, in.patients[0], QStringLiteral("Please enter range start."));
            CheckPatientBox(lines, in.patients[1], QStringLiteral("Please enter range end."));
        }
        break;
    case pageChangeIds: {
        CheckPatientBox(lines, in.patId[0], QStringLiteral("Please enter the current Patient ID."));
        const QString& next = in.patId[1];
        // The new number is held to 8 digits, tighter than the 32-bit limit on the current one, so
        // a patient with a longer number can still be moved to a shorter one.
        if (next.trimmed().isEmpty())
            lines += QStringLiteral("Please enter the new Patient ID.") + kPurgesCrLf;
        else if (!IsAllDigits(next))
            lines += QStringLiteral("'") + next + QStringLiteral("' is not a valid Patient ID.") + kPurgesCrLf;
        else if (next.size() > kNewIdMaxLength)
            lines += QStringLiteral("The new Patient ID ('") + next + QStringLiteral("') cannot be longer than ") +
                     QString::number(kNewIdMaxLength) + QStringLiteral(" digits.") + kPurgesCrLf;
        // Compared as numbers, so 0012 and 12 count as the same ID. A box without a valid number
        // skips the comparison, as it already has its own line.
        const std::optional<qint64> a = PatientNumber(in.patId[0]), b = PatientNumber(next);
        if (a && b && *a == *b)
            lines += QStringLiteral("The new ID must be different.") + kPurgesCrLf;
        break;
    }
    case pagePurgeProvider:
        if (in.doctor.trimmed().isEmpty())
            lines += QStringLiteral("Please select a provider to purge.") + kPurgesCrLf;
        break;
    case pagePurgeClaims:
        // The length test limits what is converted: 0120 is refused for its four digits although
        // it reads as 120, and 121 is refused by value.
        if (!IsAllDigits(in.months))
            lines += QStringLiteral("Please enter the number of months.") + kPurgesCrLf;
        else if (in.months.size() > 3 || in.months.toLong() < 1 || in.months.toLong() > 120)
            lines += QStringLiteral("Invalid number of months.") + kPurgesCrLf;
        break;
    default:
        break;
    }
    return lines;
}

// --- patients ---------------------------------------------------------------------------------------

QString PatientSummary(dao::Database& db, qint64 patientId)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("Select PatientID, HealthNum, VersionCode, FName, LName From patients Where PatientID = ?"),
        QVariantList{patientId}, dao::dbOpenForwardOnly);
    // Stays empty when there is no such patient, which FindPatients and PatientIdRefusal use as
    // their test. The blank line at the end separates it from the text that follows.
    QString text;
    if (!rs->EOF_())
        text = QStringLiteral("ID: ") + rs->Fields(0).toString() + kPurgesCrLf + QStringLiteral("Health Card Number: ") +
               rs->Fields(1).toString() + QLatin1Char(' ') + rs->Fields(2).toString() + kPurgesCrLf +
               QStringLiteral("Name: ") + rs->Fields(3).toString() + QLatin1Char(' ') + rs->Fields(4).toString() +
               kPurgesCrLf + kPurgesCrLf;
    rs->Close();
    return text;
}

// Counts the patients, claims and appointments that a purge with the same selection would delete.
// When no patient matches it returns early, with an empty summary and without looking for related
// records.
FoundPatients FindPatients(dao::Database& db, const PatientSelection& s)
{
    FoundPatients found;
    if (s.choice == purgeOnePatient) {
        found.summary = PatientSummary(db, s.first);
        found.count = found.summary.isEmpty() ? 0 : 1;
    } else if (s.choice == purgeNoClaims) {
        found.count = CountOf(db, QStringLiteral("Select Count(*) From (") + kNoClaimPatients + QStringLiteral(")"), {});
    } else {
        const PurgeCondition c = PatientCondition(s);
        found.count = CountOf(db, QStringLiteral("Select Count(*) From patients Where ") + c.where, c.values);
    }
    if (found.count == 0)
        return found;
    if (s.choice != purgeOnePatient)
        found.summary = QString::number(found.count) + QStringLiteral(" matching patient(s) found.") + kPurgesCrLf + kPurgesCrLf;
    if (s.choice != purgeNoClaims) {
        const PurgeCondition c = PatientCondition(s);
        found.claims = CountOf(db, QStringLiteral("Select Count(*) From claims Where ") + c.where, c.values);
        found.appointments = CountOf(db, QStringLiteral("Select Count(*) From appointments Where ") + c.where, c.values);
    }
    return found;
}

QString PatientPurgeQuestion(int choice, const FoundPatients& found)
{
    const bool one = choice == purgeOnePatient;
    const QString h = one ? QStringLiteral("This patient has") : QStringLiteral("These patients have");
    QString related;
    // Both figures are shown when either is above 0. FindPatients counts no appointments for
    // purgeNoClaims, so that text can only say there may be some.
    if (found.claims > 0 || found.appointments > 0)
        related = QStringLiteral("(") + h + QLatin1Char(' ') + QString::number(found.claims) +
                  QStringLiteral(" related claim record(s),") + kPurgesCrLf + QStringLiteral("and ") +
                  QString::number(found.appointments) + QStringLiteral(" related appointment record(s).)") + kPurgesCrLf +
                  kPurgesCrLf;
    else if (choice == purgeNoClaims)
        related = QStringLiteral("(These patients may have some") + kPurgesCrLf + QStringLiteral(" related appointment records.)") +
                  kPurgesCrLf + kPurgesCrLf;
    else
        related = QStringLiteral("(") + h + QStringLiteral(" no related records.)") + kPurgesCrLf + kPurgesCrLf;
    return found.summary + related + QStringLiteral("Are you sure you want to completely delete ") +
           (one ? QStringLiteral("this patient") : QStringLiteral("these patients")) + kPurgesCrLf +
           QStringLiteral("and all the related records?");
}

// Answers the patient deletions as statement text with the numbers filled in: one line per patient
// for purgeNoClaims, otherwise a single line. It comes back only after the Commit, so a failed
// purge yields none. progress is called for purgeNoClaims alone, as the other choices delete whole
// sets with five statements.
QStringList PurgePatients(dao::Database& db, const PatientSelection& s, const std::function<void(long, long)>& progress)
{
    QStringList logged;
    WriteTransaction write(db);
    if (s.choice == purgeNoClaims) {
        // The numbers are read in full and the recordset is closed before the first delete, since
        // the deletes change a table the query reads.
        QList<qint64> ids;
        auto rs = db.OpenRecordset(kNoClaimPatients, QVariantList{}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            ids.append(rs->Fields(0).toLongLong());
        rs->Close();
        long done = 0;
        for (const qint64 id : std::as_const(ids)) {
            Run(db, QStringLiteral("Delete From appointments Where PatientID = ?"), {id});
            Run(db, QStringLiteral("Delete From patientprofiles Where PatientID = ?"), {id});
            Run(db, QStringLiteral("Delete From patients Where PatientID = ?"), {id});
            logged.append(QStringLiteral("Delete From patients Where PatientID=") + QString::number(id));
            if (++done % 50 == 0 && progress)
                progress(done, long(ids.size()));
        }
    } else {
        const PurgeCondition c = PatientCondition(s);
        // Items are reached through the claims of the selection, so this has to run while those
        // claims exist.
        Run(db, QStringLiteral("Delete From items Where ClaimID In (Select ClaimID From claims Where ") + c.where +
                    QStringLiteral(")"),
            c.values);
        Run(db, QStringLiteral("Delete From claims Where ") + c.where, c.values);
        Run(db, QStringLiteral("Delete From appointments Where ") + c.where, c.values);
        Run(db, QStringLiteral("Delete From patientprofiles Where ") + c.where, c.values);
        Run(db, QStringLiteral("Delete From patients Where ") + c.where, c.values);
        switch (s.choice) {
        case purgeOnePatient:
            logged.append(QStringLiteral("Delete From patients Where PatientID=") + QString::number(s.first));
            break;
        case purgeRange:
            logged.append(QStringLiteral("Delete From patients Where PatientID>=") + QString::number(s.first) +
                          QStringLiteral(" And PatientID<=") + QString::number(s.last));
            break;
        default:
            logged.append(QStringLiteral("Delete From patients Where PatientID>0"));
            break;
        }
    }
    write.Commit();
    return logged;
}

// --- identifier change ----------------------------------------------------------------------------

QString PatientIdRefusal(dao::Database& db, qint64 newId)
{
    if (newId == 0)
        return QStringLiteral("You cannot use 0 as a new ID,") + kPurgesCrLf +
               QStringLiteral("because it stands for no patient in the appointments.") + kPurgesCrLf + kPurgesCrLf +
               QStringLiteral("Please choose a different ID.");
    if (const QString other = PatientSummary(db, newId); !other.isEmpty())
        return QStringLiteral("You cannot use ") + QString::number(newId) + QStringLiteral(" as a new ID,") + kPurgesCrLf +
               QStringLiteral("because it is already assigned to this patient:") + kPurgesCrLf + kPurgesCrLf + other +
               QStringLiteral("Please choose a different ID.");
    // Claims and appointments can carry a number that has no patient row. A patient moved onto it
    // would take over those records, so it is refused although PatientSummary found nobody.
    const long claims = CountOf(db, QStringLiteral("Select Count(*) From claims Where PatientID = ?"), {newId});
    const long appointments =
        CountOf(db, QStringLiteral("Select Count(*) From appointments Where PatientID = ?"), {newId});
    if (claims > 0 || appointments > 0)
        return QStringLiteral("You cannot use ") + QString::number(newId) + QStringLiteral(" as a new ID,") + kPurgesCrLf +
               QStringLiteral("because ") + QString::number(claims) + QStringLiteral(" claim record(s) and ") +
               QString::number(appointments) + QStringLiteral(" appointment record(s)") + kPurgesCrLf +
               QStringLiteral("already carry it without a patient.") + kPurgesCrLf + kPurgesCrLf +
               QStringLiteral("Please choose a different ID.");
    return QString();
}

// Raises error 3022 with the refusal text before any row is changed. Otherwise the four tables
// change together, so no claim, appointment or profile line is left under the old number.
QString ChangePatientId(dao::Database& db, qint64 oldId, qint64 newId)
{
    WriteTransaction write(db);
    // Read again under the lock: another workstation may have taken it.
    if (const QString refusal = PatientIdRefusal(db, newId); !refusal.isEmpty())
        RaiseError(3022, refusal, QStringLiteral("Change ID"));
    for (const char* table : {"patients", "appointments", "claims", "patientprofiles"})
        Run(db, QStringLiteral("Update %1 Set PatientID = ? Where PatientID = ?").arg(QString::fromLatin1(table)),
            {newId, oldId});
    write.Commit();
    return QStringLiteral("Update patients Set PatientID=") + QString::number(newId) +
           QStringLiteral(" Where PatientID=") + QString::number(oldId);
}

// --- providers ------------------------------------------------------------------------------------

std::optional<ProviderCounts> FindProvider(dao::Database& db, const QString& doctorId)
{
    if (CountOf(db, QStringLiteral("Select Count(*) From doctors Where DoctorID = ?"), {doctorId}) == 0)
        return std::nullopt;
    ProviderCounts counts;
    counts.claims = CountOf(db, QStringLiteral("Select Count(*) From claims Where DoctorID = ?"), {doctorId});
    counts.appointments = CountOf(db, QStringLiteral("Select Count(*) From appointments Where DoctorID = ?"), {doctorId});
    return counts;
}

QString ProviderPurgeQuestion(const ProviderCounts& c)
{
    QString text = QStringLiteral("This will delete the provider record");
    // One count above 0 brings in both lines, so 3 claims and no appointments also shows "0
    // appointment record(s)".
    if (c.claims + c.appointments > 0)
        text += QStringLiteral(",") + kPurgesCrLf + QStringLiteral("and ") + QString::number(c.claims) +
                QStringLiteral(" claim record(s),") + kPurgesCrLf + QStringLiteral("and ") + QString::number(c.appointments) +
                QStringLiteral(" appointment record(s)");
    return text + QStringLiteral(" permanently.") + kPurgesCrLf + kPurgesCrLf + QStringLiteral("Are you sure?");
}

void PurgeProvider(dao::Database& db, const QString& doctorId)
{
    WriteTransaction write(db);
    const QVariantList p{doctorId};
    // Items go first because their claims identify them; the provider's own record goes last.
    Run(db, QStringLiteral("Delete From items Where ClaimID In (Select ClaimID From claims Where DoctorID = ?)"), p);
    Run(db, QStringLiteral("Delete From claims Where DoctorID = ?"), p);
    Run(db, QStringLiteral("Delete From appointments Where DoctorID = ?"), p);
    Run(db, QStringLiteral("Delete From apptemplates Where DoctorID = ?"), p);
    // The provider's own EDT rows: one character after or before its
    // identifier, which matches only itself.
    const QString literal = LiteralLikeText(doctorId);
    // The question mark stands for exactly one character: for AB the rows ABx and xAB go, while AB
    // and ABxy stay.
    Run(db, QStringLiteral("Delete From edtparams Where ParamName Like ? Or ParamName Like ?"),
        {literal + QLatin1Char('?'), QLatin1Char('?') + literal});
    Run(db, QStringLiteral("Delete From doctors Where DoctorID = ?"), p);
    write.Commit();
}

// --- old claims -----------------------------------------------------------------------------------

QString OldClaimsCutoff(const QDate& today, long months)
{
    // The cutoff travels as text; CountOldClaims and PurgeOldClaims parse it back and need the
    // same one to agree.
    return SubtractMonths(DateText(today), months);
}

// Counts claims with at least one item on or before the cutoff, including those PurgeOldClaims
// will keep for a later item. A text that is no date binds Null, which matches no ServiceDate and
// gives 0, where PurgeOldClaims raises.
long CountOldClaims(dao::Database& db, const QString& cutoff)
{
    const std::optional<QDate> k = ParseDate(cutoff);
    return CountOf(db,
                   QStringLiteral("Select Count(*) From (Select Distinct ClaimID From items Where ServiceDate <= ?)"),
                   {k ? QVariant(*k) : QVariant()});
}

// Takes the claims with an item on or before the cutoff and deletes those without an item after
// it. With the cutoff on day 10, a claim with items on days 8 and 10 goes, while one with items on
// days 10 and 11 is left whole and counted in kept. Claims without items never come up here.
OldClaimsOutcome PurgeOldClaims(dao::Database& db, const QString& cutoff, const std::function<void(long, long)>& progress)
{
    const std::optional<QDate> k = ParseDate(cutoff);
    if (!k)
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Purge Claims"));
    OldClaimsOutcome outcome;
    WriteTransaction write(db);
    QList<std::pair<qint64, bool>> claims;  // claim, has a later item
    auto rs = db.OpenRecordset(QStringLiteral("Select I.ClaimID, (Select Count(*) From items L Where L.ClaimID = "
                                              "I.ClaimID And L.ServiceDate > ?) From (Select Distinct ClaimID From "
                                              "items Where ServiceDate <= ?) I"),
                               QVariantList{*k, *k}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        claims.append({rs->Fields(0).toLongLong(), rs->Fields(1).toLongLong() > 0});
    rs->Close();
    long examined = 0;
    for (const auto& [claim, later] : std::as_const(claims)) {
        if (later) {
            ++outcome.kept;
        } else {
            Run(db, QStringLiteral("Delete From items Where ClaimID = ?"), {claim});
            Run(db, QStringLiteral("Delete From claims Where ClaimID = ?"), {claim});
            ++outcome.deleted;
        }
        // Kept claims count as examined too; 12 claims report 5 and 10.
        if (++examined % 5 == 0 && progress)
            progress(examined, long(claims.size()));
    }
    write.Commit();
    return outcome;
}

QString OldClaimsFinishedText(const QString& months, long kept)
{
    QString text = QStringLiteral("All claims older than ") + months + QStringLiteral(" months were purged.") + kPurgesCrLf;
    // With nothing kept, the text ends after its first line.
    if (kept > 0)
        text += kPurgesCrLf + QString::number(kept) + QStringLiteral(" claims were not deleted, because") + kPurgesCrLf +
                QStringLiteral("they contained items where the Service Date") + kPurgesCrLf +
                QStringLiteral("was earlier than ") + months + QStringLiteral(" months.");
    return text;
}
