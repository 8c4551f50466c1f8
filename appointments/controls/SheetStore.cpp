/*
 * Saves one appointment typed on the day sheet and answers the lookups around that save.
 * WriteSheetApp begins a transaction, inserts or updates the row, hands the row's AppID to
 * WritePlacer and commits; an exception on the way ends up in the result's error and leads to a
 * rollback. FirstSameDayApp and the Reuse step run the same query, so the booking named in the
 * question and the reused placer follow one order. WritePlacer names the PlacerID column in its
 * SQL, so a table for which HasPlacerColumn answers false needs PlacerStep::None.
 */
#include "appointments/controls/SheetStore.h"

#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/PlacerIds.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <cmath>

namespace {

QVariant PatientIdValue(double patientID)
{
    if (std::floor(patientID) == patientID && std::abs(patientID) < 9.0e15)
        return QVariant(qlonglong(patientID));
    return QVariant(patientID);
}

const QString kSameDay =
    QStringLiteral("Select * From appointments Where PatientID=? And AppDate=? Order By AppID");

void WritePlacer(dao::Database& db, const SheetAppWrite& in, long appID)
{
    const AppointmentRecord& app = in.app;
    QString placer;
    switch (in.placer) {
    case PlacerStep::None:
        return;
    case PlacerStep::Reuse: {
        // Runs inside the save's transaction after the row was written, so the new row is among
        // the candidates.
        auto rs = db.OpenRecordset(kSameDay, QVariantList{PatientIdValue(app.PatientID), app.AppDate},
                                   dao::dbOpenForwardOnly);
        // The saved row itself may come first; it keeps its own then.
        if (!rs->EOF_()) {
            const QVariant first = rs->Fields(QStringLiteral("PlacerID"));
            placer = first.isNull() ? QString() : first.toString();
        }
        break;
    }
    case PlacerStep::New:
        placer = NextPlacerID(db, in.placerPrefix);
        break;
    }
    // Reuse gets here even when the first row has no PlacerID; the saved row is then given an
    // empty text.
    db.Execute(QStringLiteral("Update appointments Set PlacerID=? Where AppID=?"),
               QVariantList{placer, qlonglong(appID)}, dao::dbFailOnError);
}

}  // namespace

SheetAppWriteResult WriteSheetApp(dao::Database& db, const SheetAppWrite& in)
{
    const AppointmentRecord& app = in.app;
    SheetAppWriteResult r;
    r.appID = app.AppID;
    // True only between a successful begin and a successful commit, so a failed begin is not
    // rolled back while a failed commit is.
    bool began = false;
    try {
        // Set before the begin, so failing to get the write lock also counts as a failed
        // statement; it is cleared once the row is written.
        r.statementFailed = true;
        dao::BeginTransImmediate(db);
        began = true;
        if (app.AppID == 0) {
            auto max = db.OpenRecordset(QStringLiteral("Select Max(AppID) From appointments"),
                                        dao::dbOpenForwardOnly);
            // Max over an empty table gives a Null, and numbering starts at 1; with 41 as the
            // highest key the new row takes 42. The write lock already held keeps that number free
            // until the insert.
            r.appID = (max->EOF_() || max->Fields(0).isNull()) ? 1 : NullToLong(max->Fields(0)) + 1;
            max->Close();
            // Values bind by position: thirteen columns, twelve marks, because Status is the
            // literal 0. A new column needs its mark and its value at the same place.
            db.Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                      "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status, "
                                      "ServiceCode, DiagCode) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                       QVariantList{qlonglong(r.appID), app.DoctorID, PatientIdValue(app.PatientID), app.PatientName,
                                    app.PatientPhone, app.AppDate, qlonglong(app.AppTime), qlonglong(app.AppLength),
                                    qlonglong(app.SlotType), app.Notes, app.ServiceCode, app.DiagCode},
                       dao::dbFailOnError);
        } else {
            db.Execute(QStringLiteral("Update appointments Set PatientID=?, PatientName=?, PatientPhone=?, Notes=? "
                                      "Where AppID=?"),
                       QVariantList{PatientIdValue(app.PatientID), app.PatientName, app.PatientPhone, app.Notes,
                                    qlonglong(app.AppID)},
                       dao::dbFailOnError);
        }
        r.statementFailed = false;
        WritePlacer(db, in, r.appID);
        db.CommitTrans();
        began = false;
        r.stored = true;
    } catch (const AppError& e) {
        r.error = e;
    } catch (const std::exception& e) {
        r.error = AppError(vbErrInvalidCall, QString::fromLocal8Bit(e.what()), QStringLiteral("SaveApp"));
    }
    if (began) {
        try {
            db.Rollback();
        } catch (const AppError&) {
            // A closed database has nothing left to roll back.
        }
    }
    return r;
}

std::optional<SameDayApp> FirstSameDayApp(dao::Database& db, double patientID, const QDate& day)
{
    auto rs = db.OpenRecordset(kSameDay, QVariantList{PatientIdValue(patientID), day}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    const QVariant doctor = rs->Fields(QStringLiteral("DoctorID"));
    return SameDayApp{NullToLong(rs->Fields(QStringLiteral("AppID"))), doctor.isNull() ? QString() : doctor.toString(),
                      NullToLong(rs->Fields(QStringLiteral("AppTime")))};
}

bool HasPlacerColumn(dao::Database& db)
{
    // Reads the table definition, not a row, so an empty table answers too.
    for (const dao::Field& field : db.TableDefs(QStringLiteral("appointments")).Fields)
        if (field.Name.toLower() == QLatin1String("placerid"))
            return true;
    return false;
}

QString SameDayQuestion(const SameDayApp& first)
{
    return QStringLiteral("This patient already has\r\nan appointment for today\r\nwith ") + first.DoctorID +
           QStringLiteral(" at ") + MinutesToTime(first.AppTime) +
           QStringLiteral(".\r\n\r\nAre you sure you want to save it?");
}
