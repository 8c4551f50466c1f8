#pragma once
// The purges and the patient identifier change of the purge window, free of
// the window: the checks of its boxes, the texts of its questions and each
// operation on the database as one write transaction, so a failure leaves
// the data as it was. The change-log statements are handed back, to be
// logged once the transaction has committed.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDate;
namespace dao {
class Database;
}

// The pages of the purge window and the choices of its first page.
enum PurgePage : int { pagePurgePatients = 0, pageChangeIds = 1, pagePurgeProvider = 2, pagePurgeClaims = 3 };
enum PurgeChoice : int { purgeOnePatient = 0, purgeRange = 1, purgeEveryPatient = 2, purgeNoClaims = 3 };

// What the boxes of the window hold.
struct PurgeInputs {
    int page = pagePurgePatients;
    int choice = purgeOnePatient;
    QString patients[2];  // one patient, or the range start and end
    QString patId[2];     // current and new identifier
    QString doctor;
    QString months;
};
// The lines of every problem of the page's boxes, each ending in CR LF; ""
// when the page may run.
QString PurgeInputProblems(const PurgeInputs& inputs);
// A patient number typed as digits, within the Long range; nullopt otherwise.
std::optional<qint64> PatientNumber(const QString& digits);

// The patients a purge of the first page takes.
struct PatientSelection {
    int choice = purgeOnePatient;
    qint64 first = 0;  // one patient, or the range start
    qint64 last = 0;   // the range end
};
// What the question before a patient purge shows.
struct FoundPatients {
    long count = 0;
    QString summary;      // one patient: its identity block; else the count line
    long claims = 0;
    long appointments = 0;
};
// "ID: " ... "Name: " ... followed by an empty line.
QString PatientSummary(dao::Database& db, qint64 patientId);
FoundPatients FindPatients(dao::Database& db, const PatientSelection& selection);
QString PatientPurgeQuestion(int choice, const FoundPatients& found);
// Deletes the patients with their claims, items, appointments and profile
// lines in one transaction. progress(done, total) is called every 50
// patients of the no-claims purge. Answers the statements to log.
QStringList PurgePatients(dao::Database& db, const PatientSelection& selection,
                          const std::function<void(long, long)>& progress = {});

// Why the new identifier cannot be given ("" when it can): another patient
// has it (the message with that patient's summary), it is 0, or claims or
// appointments already carry it without a patient.
QString PatientIdRefusal(dao::Database& db, qint64 newId);
// Renumbers the patient in patients, appointments, claims and profile lines
// in one transaction; answers the statement to log.
QString ChangePatientId(dao::Database& db, qint64 oldId, qint64 newId);

// The provider's counts; nullopt when there is no such provider.
struct ProviderCounts {
    long claims = 0;
    long appointments = 0;
};
std::optional<ProviderCounts> FindProvider(dao::Database& db, const QString& doctorId);
QString ProviderPurgeQuestion(const ProviderCounts& counts);
// Deletes the provider with its claims, items, appointments, templates and
// its own EDT rows (one character before or after the identifier), in one
// transaction.
void PurgeProvider(dao::Database& db, const QString& doctorId);

// "yyyy/m/d": today moved back by the months, as the purge compares dates.
QString OldClaimsCutoff(const QDate& today, long months);
// Claims with an item on or before the cutoff.
long CountOldClaims(dao::Database& db, const QString& cutoff);
struct OldClaimsOutcome {
    long deleted = 0;
    long kept = 0;  // claims that also have a later item
};
// Deletes the claims all of whose dated items are on or before the cutoff,
// in one transaction; progress(done, total) every 5 claims.
OldClaimsOutcome PurgeOldClaims(dao::Database& db, const QString& cutoff,
                                const std::function<void(long, long)>& progress = {});
QString OldClaimsFinishedText(const QString& months, long kept);
