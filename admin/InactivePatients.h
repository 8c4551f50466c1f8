#pragma once
// The list of patients by the date of their last billed service, free of
// its window: inactive (not billed since the date) or active (billed since
// it), and the purge of the listed patients.
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace dao {
class Database;
}

struct InactiveRow {
    QString patientId;
    QString name;
    QString address;
    QString phone;
    QString lastBilling;  // short date, or "Never"
};

struct InactiveListRequest {
    QDate date;
    bool active = false;          // false: not billed since the date
    bool includeNever = false;    // inactive mode: patients never billed too
    bool lastNameFirst = false;   // "LName, FName"
};
// The rows in order of last and first name; progress(done, total) every 32
// patients. A patient last billed on the date is in both lists; claims
// without items count as never billed.
QList<InactiveRow> ListInactivePatients(dao::Database& db, const InactiveListRequest& request,
                                        const std::function<void(long, long)>& progress = {});

// The list's date when the box holds none: the same day a year earlier, 28
// February for 29 February.
QDate DefaultInactiveListDate(const QDate& today);

// Deletes the patients with their claims, items, appointments and profile
// lines in one transaction; every statement fails on error, so a failure
// deletes nothing. progress(done, total) every 32 patients.
void PurgeListedPatients(dao::Database& db, const QList<qint64>& patientIds,
                         const std::function<void(long, long)>& progress = {});
