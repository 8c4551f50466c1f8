/*
 * Builds the inactive or active patient list from three read-only passes, and deletes patients by
 * number. The first pass maps patients to their latest service date, the second counts the
 * patients for the progress figures, and the third walks the patients in name order and looks each
 * one up in that map. The purge is separate from the list and works in a single transaction.
 */
#include "admin/InactivePatients.h"

#include "core/Conversions.h"
#include "core/WriteTransaction.h"
#include "platform/db/Dao.h"

#include <QHash>

QList<InactiveRow> ListInactivePatients(dao::Database& db, const InactiveListRequest& request,
                                        const std::function<void(long, long)>& progress)
{
    // The last service of every patient in one pass over the items, instead
    // of one look-up per patient.
    QHash<qint64, QDate> last;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select C.PatientID, Max(I.ServiceDate) From claims C Inner Join "
                                                  "items I On C.ClaimID = I.ClaimID Group By C.PatientID"),
                                   QVariantList{}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant v = rs->Fields(1);
            // Max gives Null when none of a patient's items has a service date; such a patient
            // stays out of the map and is treated like one never billed.
            if (const std::optional<QDate> d = ToDate(v); d && !v.isNull())
                last.insert(rs->Fields(0).toLongLong(), *d);
        }
        rs->Close();
    }
    long total = 1;
    {
        auto count = db.OpenRecordset(QStringLiteral("Select Count(*) From patients"), QVariantList{},
                                      dao::dbOpenForwardOnly);
        total = std::max<long>(1, long(count->Fields(0).toLongLong()));
        count->Close();
    }
    auto rs = db.OpenRecordset(
        QStringLiteral("Select PatientID, FName, LName, Address, HPhone From patients Order By LName, FName"),
        QVariantList{}, dao::dbOpenForwardOnly);
    QList<InactiveRow> rows;
    long done = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const qint64 id = rs->Fields(0).toLongLong();
        const auto found = last.constFind(id);
        bool listed;
        // A patient missing from the map has no date to compare, so active mode leaves the row out
        // and inactive mode lists it on request.
        if (found == last.cend())
            listed = !request.active && request.includeNever;
        else
            listed = request.active ? *found >= request.date : *found <= request.date;
        if (listed) {
            const QString first = rs->Fields(1).toString(), lastName = rs->Fields(2).toString();
            rows.append({QString::number(id), PersonName(first, lastName, request.lastNameFirst),
                         rs->Fields(3).toString(), FormatPhone(rs->Fields(4).toString()),
                         found == last.cend() ? QStringLiteral("Never") : FormatShortDate(*found)});
        }
        // Counts the patients read, listed or not: 70 patients report 32 and 64, with no final
        // call.
        if (++done % 32 == 0 && progress)
            progress(done, total);
    }
    rs->Close();
    return rows;
}

QDate DefaultInactiveListDate(const QDate& today)
{
    // The year before a 29 February has no such day, the one case where the date built here is
    // invalid.
    const QDate d(today.year() - 1, today.month(), today.day());
    return d.isValid() ? d : QDate(today.year() - 1, today.month(), 28);
}

void PurgeListedPatients(dao::Database& db, const QList<qint64>& patientIds,
                         const std::function<void(long, long)>& progress)
{
    WriteTransaction write(db);
    long done = 0;
    for (const qint64 id : patientIds) {
        const QVariantList p{id};
        // Items are found through their claims, so they have to go while the claims still exist.
        db.Execute(QStringLiteral("Delete From items Where ClaimID In (Select ClaimID From claims Where PatientID = ?)"),
                   p, dao::dbFailOnError);
        for (const char* table : {"claims", "appointments", "patientprofiles", "patients"})
            db.Execute(QStringLiteral("Delete From %1 Where PatientID = ?").arg(QString::fromLatin1(table)), p,
                       dao::dbFailOnError);
        if (++done % 32 == 0 && progress)
            progress(done, long(patientIds.size()));
    }
    write.Commit();
}
