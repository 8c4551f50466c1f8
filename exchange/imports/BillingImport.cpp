/*
 * Turns the lines of a billing export into patient, provider, claim and item rows in three stages.
 * ReadHospitalBilling checks the text and yields typed lines, PlanBilling settles every number,
 * fee and duplicate against the database and the earlier lines, and WriteStep carries out one
 * planned line without deciding anything itself. ApplyHospitalBilling joins the last two through
 * PlanThenWrite. It looks only at the parsed lines, so the caller must first check the listed,
 * fatal and refused results. The planned steps point into the parsed lines, which must therefore
 * stay in place until the writing is done.
 */
#include "exchange/imports/BillingImport.h"

#include "claims/entry/ClaimWriter.h"
#include "claims/entry/FeeCalc.h"
#include "claims/entry/ScheduleFee.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Fields are indexed 0 to 18, so this count is what makes every f[...] in the reader valid.
// Further fields at the end of a line are ignored.
constexpr int kFields = 19;
constexpr int kMaxServices = 32767;
// The batch value of a claim not yet sent in a batch. PendingServices filters by it and WriteStep
// stores it; both must use the same value, or a second import of a file would not find its own
// services.
const QString kPending = QStringLiteral("000000000000");

struct FieldLimit {
    int field;
    const char* name;
    int length;
};

// The columns the text fields land in, and what they hold.
constexpr FieldLimit kLimits[] = {
    {0, "first name", 50}, {1, "last name", 50}, {2, "health number", 12}, {3, "version code", 2},
    {6, "service code", 5}, {7, "diagnostic code", 4}, {12, "sex", 1}, {14, "province", 2},
    {16, "provider", 3}, {17, "billing code", 12}, {18, "service location indicator", 4},
};

// The number shown is the zero-based index used in this code, so the third column reads "field 2
// (health number)".
QString FieldName(int field, const char* name)
{
    return QStringLiteral("field %1 (%2)").arg(field).arg(QLatin1String(name));
}

// Optional columns are handed an invalid QVariant instead of an empty string. Health number and
// provider skip this step because the reader has already refused empty ones.
QVariant Text(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// First column of the first row, or an invalid QVariant when there is no row. Its toLongLong() is
// then 0, so a Max over an empty table lets numbering begin at 1 unless a mark is higher.
QVariant Scalar(const QString& sql, const QVariantList& values = {})
{
    auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    return v;
}

// dbFailOnError makes a failed statement raise an error; without it a row could be left out while
// the import went on.
void Run(const QString& sql, const QVariantList& values)
{
    gMainDb->Execute(sql, values, dao::dbFailOnError);
}

// A pending service as the engine compares texts: without case and trailing blanks.
QString DuplicateKey(const QString& healthNum, const QString& version, const QString& code, const QVariant& date)
{
    // A stored time other than midnight stays in the key: 2024-03-05 09:30 gives
    // "2024-03-05T09:30:00", which does not match a file line's "2024-03-05". A value without a
    // date leaves the day empty.
    QString day;
    if (date.typeId() == QMetaType::QDateTime && date.toDateTime().time() != QTime(0, 0))
        day = date.toDateTime().toString(Qt::ISODate);
    else if (const std::optional<QDate> d = ToDate(date))
        day = d->toString(Qt::ISODate);
    // The separator keeps neighbouring parts apart; without it "12" and "3" would give the same
    // key as "1" and "23".
    return MatchKey(healthNum) + QChar(0x1f) + MatchKey(version) + QChar(0x1f) + MatchKey(code) + QChar(0x1f) + day;
}

// Every service of a pending claim, read once: one pass over
// the pending claims instead of a join per line, which without an index on
// the claims' health numbers reads every pending claim for each line.
QSet<QString> PendingServices()
{
    QSet<QString> services;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select C.HealthNum, C.VersionCode, I.ServiceCode, I.ServiceDate From claims As C "
                       "Inner Join items As I On I.ClaimID=C.ClaimID Where C.BatchID=?"),
        QVariantList{kPending}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        services.insert(DuplicateKey(rs->Fields(0).toString(), rs->Fields(1).toString(), rs->Fields(2).toString(),
                                     rs->Fields(3)));
    rs->Close();
    return services;
}

// The claim opened for one billing code during planning, with the number its next item gets.
struct OpenClaim {
    qint64 claimId = 0;
    qint64 nextItem = 1;
};

}  // namespace

// For example "12345" becomes "012345" and "1234567" becomes "123456". Shorter values, the empty
// one included, pass unchanged.
QString BillingRefDoc(const QString& field)
{
    return field.size() == 5 ? QLatin1Char('0') + field : field.left(6);
}

ParsedBilling ReadHospitalBilling(const QStringList& lines)
{
    ImportText text;
    text.lines = lines;
    return ReadHospitalBilling(text);
}

ParsedBilling ReadHospitalBilling(const ImportText& text)
{
    const QStringList& lines = text.lines;
    ParsedBilling parsed;
    // This also holds for a list without any lines, so the code below can count on at least one.
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        parsed.fatal = QStringLiteral("The file is empty.");
        parsed.empty = true;
        return parsed;
    }
    const QDate today = Today();
    // Only blank lines at the end are dropped. One in the middle splits into a single field and is
    // listed as too short. The header is never dropped, so end stays at least 1.
    qsizetype end = lines.size();
    while (end > 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    // The lines too short for the layout: most of them, and the file is of another kind.
    int shortLines = 0, firstShort = 0;
    for (qsizetype n = 1; n < end; ++n) {
        const int lineNo = int(n + 1);
        QStringList f = lines[n].split(QLatin1Char(','));
        for (QString& field : f)
            field = field.trimmed();
        const auto list = [&parsed, lineNo](const QString& reason) { parsed.listed.push_back({lineNo, reason}); };
        if (f.size() < kFields) {
            firstShort = shortLines++ == 0 ? lineNo : firstShort;
            list(QStringLiteral("%1 fields, %2 are needed.").arg(f.size()).arg(kFields));
            continue;
        }
        // Read as Windows-1252 for its stray byte, its UTF-8 names would be stored garbled.
        if (std::binary_search(text.twoEncodings.cbegin(), text.twoEncodings.cend(), lineNo)) {
            // The binary search needs text.twoEncodings in ascending order, with lines counted
            // from 1 like lineNo.
            list(QStringLiteral("it holds characters of two encodings, UTF-8 and Windows-1252, so its names cannot "
                                "be read."));
            continue;
        }
        // A line's checks all run, so one pass lists all its faults; growth of the list beyond
        // this size marks the line as unfit.
        const size_t before = parsed.listed.size();
        BillingLine b;
        b.line = lineNo;
        if (f[2].isEmpty())
            list(FieldName(2, "health number") + QStringLiteral(" is empty."));
        for (const FieldLimit& l : kLimits)
            if (f[l.field].size() > l.length)
                list(FieldName(l.field, l.name) + QStringLiteral(" '%1' is longer than %2 characters.")
                                                      .arg(f[l.field])
                                                      .arg(l.length));
        if (f[16].isEmpty())
            list(FieldName(16, "provider") + QStringLiteral(" is empty."));
        // The bound is tested before the value is narrowed to int: 32767 passes, while 32768 is
        // listed with the same message as a text that is no number.
        const std::optional<qint64> services = WholeNumber(f[4]);
        if (!services || *services > kMaxServices)
            list(FieldName(4, "number of services") + QStringLiteral(" '%1' is not a whole number.").arg(f[4]));
        else
            b.numServ = int(*services);
        if (!IsAllDigits(f[15]) || f[15].size() > 4)
            list(FieldName(15, "facility number") +
                 QStringLiteral(" '%1' is not a whole number of up to four digits.").arg(f[15]));
        const std::optional<QDate> service = ParseDate(f[5]);
        if (!service)
            list(FieldName(5, "service date") + QStringLiteral(" '%1' is not a date.").arg(f[5]));
        // A service date keeps the century window; a birth date is never after today.
        const std::optional<QDate> dob = ParseBirthDate(f[8], today);
        if (!dob)
            list(FieldName(8, "birth date") + QStringLiteral(" '%1' is not a date.").arg(f[8]));
        else if (*dob > today)
            list(FieldName(8, "birth date") + QStringLiteral(" '%1' is after today.").arg(f[8]));
        // The admission date may be missing and is then stored as null, but one that is given must
        // be readable.
        if (!f[10].isEmpty()) {
            b.admitDate = ParseDate(f[10]);
            if (!b.admitDate)
                list(FieldName(10, "admission date") + QStringLiteral(" '%1' is not a date.").arg(f[10]));
        }
        // Past this point service and dob surely hold values, because a missing one has been
        // listed. Moving the assignments above this check would dereference empty optionals.
        if (parsed.listed.size() != before)
            continue;
        // Fields 11 and 13 count towards the needed number but are not read.
        b.fName = f[0];
        b.lName = f[1];
        b.healthNum = f[2];
        b.versionCode = f[3];
        b.serviceDate = *service;
        b.serviceCode = f[6];
        b.diagCode = f[7];
        b.dob = *dob;
        b.refDoc = BillingRefDoc(f[9]);
        b.sex = f[12];
        b.province = f[14];
        b.facility = f[15];
        b.doctorId = f[16];
        b.billingCodeId = f[17];
        b.sli = f[18];
        parsed.lines.push_back(std::move(b));
    }
    // More than half must be short: of 10 lines after the header, 5 still give a list of faults,
    // while 6 refuse the file. A fresh result is returned so that no lines or listed faults go
    // with the refusal.
    if (shortLines * 2 > int(end - 1)) {
        ParsedBilling refused;
        refused.refused = QStringLiteral("It is not a hospital billing export: %1 of its %2 lines after the header "
                                         "have fewer than the %3 fields of a billing line (the first is line %4).")
                              .arg(shortLines)
                              .arg(end - 1)
                              .arg(kFields)
                              .arg(firstShort);
        return refused;
    }
    return parsed;
}

namespace {

// What one line of the file does, worked out before anything is written.
struct BillingStep {
    // Points into ParsedBilling::lines; a change to that vector before the writing would leave it
    // dangling.
    const BillingLine* line = nullptr;
    qint64 patientId = 0;
    bool newPatient = false;
    bool duplicate = false;  // a service already pending: the line ends after its patient
    qint64 claimId = 0;
    bool newClaim = false;
    // Set only on the line that opens the claim, like newDoctor; later lines of the claim leave it
    // 0.
    qint64 account = 0;
    bool newDoctor = false;
    qint64 itemId = 0;
    Currency fee;            // for one service
};

struct BillingPlan {
    bool haveTable = false;
    std::vector<BillingStep> steps;
    long patientsAdded = 0, claimsAdded = 0, duplicatePatients = 0, duplicateClaims = 0;
    qint64 lastPatient = 0;  // the highest numbers given
    ClaimNumbers last;
};

// Reads what the lines need (patients, pending services, providers, fees,
// the highest numbers) and decides each line's rows; writes nothing.
BillingPlan PlanBilling(const ParsedBilling& parsed)
{
    PlanReading reading;
    BillingPlan plan;
    for (const dao::TableDef& t : gMainDb->TableDefs())
        plan.haveTable = plan.haveTable || t.Name == QLatin1String("LarchmeadeClaim");
    // A patient or claim purged or deleted keeps its numbers taken.
    qint64 lastPatient =
        std::max(Scalar(QStringLiteral("Select Max(PatientID) From patients")).toLongLong(), PatientNumberMark());
    const ClaimNumbers highest = HighestClaimNumbers(*gMainDb);
    qint64 lastClaim = highest.claimId;
    qint64 lastAccount = highest.acctNum;

    QSet<QString> pending = PendingServices();
    // The file's patients on file, by their health numbers as the engine compares them: read in one pass
    // (the lowest number first) rather than looked up line by line.
    QHash<QString, qint64> patients;
    // Every health number of the file starts at 0, meaning not on file. The pass below fills in
    // only these entries, and only while they are 0, so of several patients sharing a number the
    // lowest PatientID wins.
    for (const BillingLine& b : parsed.lines)
        patients.insert(MatchKey(b.healthNum), 0);
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select HealthNum, PatientID From patients Where HealthNum "
                                                        "Is Not Null Order By PatientID"),
                                         dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const auto it = patients.find(MatchKey(rs->FieldText(0)));
            if (it != patients.end() && it.value() == 0)
                it.value() = rs->FieldInteger(1).value_or(0);
        }
    }
    QHash<QString, OpenClaim> claims;
    QSet<QString> doctors;
    QHash<QString, std::optional<FeeRow>> fees;
    plan.steps.reserve(parsed.lines.size());
    for (const BillingLine& b : parsed.lines) {
        reading.Pause();
        BillingStep step;
        step.line = &b;
        // A reference into the map, so assigning to it below also records the new number. The key
        // was put in above, so this lookup inserts nothing.
        qint64& patient = patients[MatchKey(b.healthNum)];
        if (patient != 0) {
            step.patientId = patient;
            // Counts lines, not people: three lines of one new patient give 1 patient added and 2
            // duplicates.
            ++plan.duplicatePatients;
        } else {
            // Later lines of the same health number find this one.
            step.patientId = patient = ++lastPatient;
            step.newPatient = true;
            ++plan.patientsAdded;
        }

        const QString service = DuplicateKey(b.healthNum, b.versionCode, b.serviceCode, b.serviceDate);
        // Leaving before the billing code is looked up means that a code with nothing but
        // duplicate lines opens no claim and uses up no claim or account number.
        if (pending.contains(service)) {
            step.duplicate = true;
            ++plan.duplicateClaims;
            plan.steps.push_back(step);
            continue;
        }

        // Billing codes compare as the engine compares texts: without case.
        const QString group = b.billingCodeId.toUpper();
        // The first line that is no duplicate opens the claim and gives it its patient, provider
        // and dates. Later lines with the same code add only an item.
        auto open = claims.find(group);
        if (open == claims.end()) {
            step.newClaim = true;
            step.claimId = ++lastClaim;
            step.account = ++lastAccount;
            // Each provider is looked up once per plan. Without the set, a second claim of an
            // unknown provider would plan the same doctors row again, as nothing has been written
            // yet.
            if (!doctors.contains(b.doctorId)) {
                step.newDoctor =
                    Scalar(QStringLiteral("Select Count(*) From doctors Where DoctorID=?"), {b.doctorId}).toLongLong() ==
                    0;
                doctors.insert(b.doctorId);
            }
            ++plan.claimsAdded;
            open = claims.insert(group, OpenClaim{step.claimId, 1});
        }
        step.claimId = open->claimId;
        // The first line takes item 1 and leaves 2 for the next.
        step.itemId = open->nextItem++;

        // The first four characters find the fee row and the last one chooses within it: "X123A"
        // looks up "X123" with suffix "A". The result is kept even when no row is found, so a code
        // is queried once.
        const QString key = b.serviceCode.left(4);
        auto fee = fees.find(key);
        if (fee == fees.end())
            fee = fees.insert(key, FeeRowOf(key));
        const QChar suffix = b.serviceCode.isEmpty() ? QChar() : b.serviceCode.back();
        // Without a fee the line is still imported, with a default Currency as its fee.
        step.fee = ScheduleFeeOf(suffix, *fee, 0).value_or(Currency());
        // Adding the planned service makes an identical later line of the same file a duplicate
        // too.
        pending.insert(service);
        plan.steps.push_back(step);
    }
    plan.lastPatient = lastPatient;
    plan.last = {lastClaim, lastAccount};
    return plan;
}

// Writes the rows of one planned line.
void WriteStep(const BillingStep& step)
{
    const BillingLine& b = *step.line;
    // Rows go in before those that refer to them: patient, provider, claim, then item. The patient
    // comes before the duplicate check because a duplicate line can still bring a new patient.
    if (step.newPatient)
        Run(QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, Sex, "
                           "Province) Values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {step.patientId, b.healthNum, Text(b.versionCode), Text(b.fName), Text(b.lName), b.dob, Text(b.sex),
             Text(b.province)});
    if (step.duplicate)
        return;
    if (step.newClaim) {
        // The billing code is passed as it is, not through Text, because the column is Not Null
        // and the code may be empty.
        Run(QStringLiteral("Insert Into LarchmeadeClaim (ClaimID, BillingCodeID) Values (?, ?)"),
            {step.claimId, b.billingCodeId});
        if (step.newDoctor)
            Run(QStringLiteral("Insert Into doctors (DoctorID) Values (?)"), {b.doctorId});
        // Values match the columns by position, so both lists must change together. The account
        // number is padded to eight digits, 1234 becoming "00001234", and DateCreated takes the
        // opening line's service date.
        Run(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, PayProg, PatientID, HealthNum, "
                           "VersionCode, DOB, FName, LName, Sex, Province, RefDoc, DateCreated, SLI, DoctorID, "
                           "FacilityNum, AdmitDate, ACFlag) "
                           "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {step.claimId, kPending, QStringLiteral("%1").arg(step.account, 8, 10, QLatin1Char('0')),
             QStringLiteral("HCP - P"), step.patientId, b.healthNum, Text(b.versionCode), b.dob, Text(b.fName),
             Text(b.lName), Text(b.sex), Text(b.province), Text(b.refDoc), b.serviceDate, Text(b.sli), b.doctorId,
             Text(b.facility), b.admitDate ? QVariant(*b.admitDate) : QVariant(), true});
    }
    // The submitted fee is the fee for one service times the number: 3 services at 25.50 give
    // 76.50.
    Run(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, "
                       "ServiceDate, Status) Values (?, ?, ?, ?, ?, ?, ?, 0)"),
        {step.claimId, step.itemId, Text(b.serviceCode), Text(b.diagCode), b.numServ,
         (step.fee * qint64(b.numServ)).toVariant(), b.serviceDate});
}

}  // namespace

BillingImportResult ApplyHospitalBilling(const ParsedBilling& parsed, const BillingImportHooks& hooks)
{
    BillingImportResult r;
    BillingPlan plan;
    // The planning step may run a second time, so it replaces the whole plan; adding to the old
    // one would double its steps and counts.
    r.error = PlanThenWrite(
        [&] { plan = PlanBilling(parsed); },
        [&] {
            // The table is emptied or created on each import, so it links billing codes to claims
            // for the latest import only.
            if (plan.haveTable)
                gMainDb->Execute(QStringLiteral("Delete * from LarchmeadeClaim"), dao::dbFailOnError);
            else
                gMainDb->Execute(QStringLiteral("Create Table LarchmeadeClaim(ClaimID Long Constraint ClaimID_PK "
                                                "Primary Key,BillingCodeID Text(12) Not Null);"),
                                 dao::dbFailOnError);
            for (const BillingStep& step : plan.steps) {
                // Set before the work on the line, so an error raised there leaves its number in
                // the result. It goes back to 0 once everything has been written; an error during
                // planning also leaves 0.
                r.failedLine = step.line->line;
                if (hooks.beforeLine)
                    hooks.beforeLine(step.line->line);
                WriteStep(step);
            }
            // The marks are raised in the same write step as the rows, so the highest numbers
            // given stay taken even if those rows are deleted later.
            MarkPatientNumberTaken(plan.lastPatient);
            MarkClaimNumbersTaken(*gMainDb, plan.last);
            r.failedLine = 0;
            return true;
        },
        hooks.planned);
    // Counts are copied only on success; after an error they stay 0, whatever had been planned.
    if (!r.error) {
        r.patientsAdded = plan.patientsAdded;
        r.claimsAdded = plan.claimsAdded;
        r.duplicatePatients = plan.duplicatePatients;
        r.duplicateClaims = plan.duplicateClaims;
    }
    return r;
}

// For example "Added 2 patients and 3 claims", then on a second line "Duplicate Patients: 1
// Duplicate claims: 0."
QString BillingFinishedText(const BillingImportResult& r)
{
    return QStringLiteral("Added ") + QString::number(r.patientsAdded) + QStringLiteral(" patients and ") +
           QString::number(r.claimsAdded) + QStringLiteral(" claims") + QStringLiteral("\r\n") +
           QStringLiteral("Duplicate Patients: ") + QString::number(r.duplicatePatients) +
           QStringLiteral(" Duplicate claims: ") + QString::number(r.duplicateClaims) + QLatin1Char('.');
}
