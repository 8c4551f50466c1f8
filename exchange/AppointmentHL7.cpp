/*
 * Builds the field texts of an HL7 message for one appointment. ReadAppointmentRecord loads the
 * row, BuildAppointmentHL7 looks up the patient's name and the doctor's provider fields, and
 * AppointmentHL7Fields lays everything out in fixed positions without touching the database. The
 * Build functions answer nullopt when a row is missing or an AppError is raised, so a caller gets
 * a whole message or none.
 */
#include "exchange/AppointmentHL7.h"

#include "core/Conversions.h"
#include "patients/PatientSave.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QStringList>

namespace {

// A Null becomes an empty text, so a missing value still fills its position.
QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Every field is closed by "!", the last one too: A and B give A!B!, and an empty field still
// leaves its mark.
QString Fields(const QStringList& fields)
{
    QString text;
    for (const QString& field : fields)
        text += field + QLatin1Char('!');
    return text;
}

}  // namespace

AppointmentHL7 AppointmentHL7Fields(const AppointmentRecord& record, const QString& firstName,
                                    const QString& lastName, const HL7ProviderBlock& provider,
                                    const QString& statusWord, const QDateTime& now, HL7NameOrder names)
{
    AppointmentHL7 message;
    message.PatientID = record.PatientID;
    message.MessageType = QStringLiteral("BAR");
    QStringList patient{QString()};
    // Each order adds exactly three names, as fields 2 to 4 after the empty first one; a new case
    // must do the same, or the phone would move.
    switch (names) {
    case HL7NameOrder::AppointmentNameFirst:
        patient << record.PatientName << firstName << lastName;
        break;
    case HL7NameOrder::AppointmentNameLast:
        patient << firstName << lastName << record.PatientName;
        break;
    case HL7NameOrder::AppointmentNameOnly:
        patient << record.PatientName << record.PatientName << record.PatientName;
        break;
    }
    // Six empty fields put the phone in field 11; the six after it bring the count to 17.
    for (int i = 0; i < 6; ++i)
        patient << QString();
    patient << record.PatientPhone;
    for (int i = 0; i < 6; ++i)
        patient << QString();
    message.PatientFields = Fields(patient);
    // The stored status goes here as a number; the caller's statusWord goes into OrderFields
    // below.
    message.EventFields = Fields({HL7StartTime(record.AppDate, record.AppTime), QString::number(record.AppLength),
                                  QString::number(record.Status)});
    message.TimeStamp = HL7TimeStamp(now);
    message.OrderFields = Fields({QString::number(record.AppID), record.DoctorID, QString::number(record.SlotType),
                                  record.Notes, provider.FacilityNum, provider.SpecCode, provider.GroupNum, statusWord,
                                  record.ServiceCode, record.DiagCode});
    return message;
}

// Has no catch: a database error goes to the caller, while nullopt means only that no row has this
// AppID.
std::optional<AppointmentRecord> ReadAppointmentRecord(dao::Database& db, long appID)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select * From appointments Where AppID=?"),
                               QVariantList{qlonglong(appID)}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    AppointmentRecord r;
    r.AppID = NullToLong(rs->Fields(QStringLiteral("AppID")));
    r.DoctorID = TextOf(rs->Fields(QStringLiteral("DoctorID")));
    const QVariant patient = rs->Fields(QStringLiteral("PatientID"));
    // 0 stands for no patient, which BuildAppointmentHL7 tests before it queries anything.
    r.PatientID = patient.isNull() ? 0 : patient.toDouble();
    r.PatientName = TextOf(rs->Fields(QStringLiteral("PatientName")));
    r.PatientPhone = TextOf(rs->Fields(QStringLiteral("PatientPhone")));
    // A date that ToDate gives no value for is kept as an invalid QDate, and the rest of the row
    // is still read.
    r.AppDate = ToDate(rs->Fields(QStringLiteral("AppDate"))).value_or(QDate());
    r.AppTime = NullToLong(rs->Fields(QStringLiteral("AppTime")));
    r.AppLength = NullToLong(rs->Fields(QStringLiteral("AppLength")));
    r.SlotType = NullToLong(rs->Fields(QStringLiteral("SlotType")));
    r.Notes = TextOf(rs->Fields(QStringLiteral("Notes")));
    r.Status = NullToLong(rs->Fields(QStringLiteral("Status")));
    r.ServiceCode = TextOf(rs->Fields(QStringLiteral("ServiceCode")));
    r.DiagCode = TextOf(rs->Fields(QStringLiteral("DiagCode")));
    return r;
}

std::optional<AppointmentHL7> BuildAppointmentHL7(dao::Database& db, const AppointmentRecord& record,
                                                  const QString& statusWord, HL7NameOrder names)
{
    if (record.PatientID == 0)
        return std::nullopt;
    // A missing patient, a missing doctor and a refused query give the same nullopt; callers
    // cannot tell them apart.
    try {
        auto patient = db.OpenRecordset(QStringLiteral("Select FName, LName From patients Where PatientID=?"),
                                        QVariantList{record.PatientID}, dao::dbOpenForwardOnly);
        if (patient->EOF_())
            return std::nullopt;
        auto doctor = db.OpenRecordset(
            QStringLiteral("Select FacilityNum, SpecCode, GroupNum From doctors Where DoctorID=?"),
            QVariantList{record.DoctorID}, dao::dbOpenForwardOnly);
        if (doctor->EOF_())
            return std::nullopt;
        // The indexes follow the column order of the Select, so the two must be changed together.
        const HL7ProviderBlock provider{TextOf(doctor->Fields(0)), TextOf(doctor->Fields(1)),
                                        TextOf(doctor->Fields(2))};
        return AppointmentHL7Fields(record, TextOf(patient->Fields(0)), TextOf(patient->Fields(1)), provider,
                                    statusWord, Now(), names);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

std::optional<AppointmentHL7> BuildAppointmentHL7(dao::Database& db, long appID, const QString& statusWord,
                                                  HL7NameOrder names)
{
    // The read needs its own try: the catch in the other overload covers only the work done there.
    try {
        const std::optional<AppointmentRecord> record = ReadAppointmentRecord(db, appID);
        if (!record)
            return std::nullopt;
        return BuildAppointmentHL7(db, *record, statusWord, names);
    } catch (const AppError&) {
        return std::nullopt;
    }
}
