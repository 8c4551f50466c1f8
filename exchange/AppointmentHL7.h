#pragma once
// The "BAR" message of one appointment, as every appointment screen hands it
// to the HL7 writer: a booking or change on the day sheet, a deletion, a move
// by dragging and the details dialog's save. The caller names the change in
// the eighth order field: "(None)" for a save, "Deleted" for a deletion or
// the old place of a move, the status word for the new place.
#include "appointments/details/AppointmentRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace dao {
class Database;
}

// The provider's part of the order fields, from the appointment's own provider.
struct HL7ProviderBlock {
    QString FacilityNum{};
    QString SpecCode{};
    QString GroupNum{};
};

// The arguments of one call of the HL7 writer.
struct AppointmentHL7 {
    double PatientID = 0;
    QString MessageType{};    // "BAR"
    QString PatientFields{};  // 17 fields, each followed by "!"
    QString EventFields{};    // start, length, status
    QString ExtraSegments{};  // always empty
    QString TimeStamp{};      // the moment it was built, HL7TimeStamp
    QString OrderFields{};    // ten fields, the eighth the caller's word
};

// The order of the three name fields: a booking, change or deletion on the
// sheet and a look-up that made a new patient give the appointment's name
// first; a move and a look-up of a stored patient give it last; the details
// dialog gives its name text in all three.
enum class HL7NameOrder { AppointmentNameFirst, AppointmentNameLast, AppointmentNameOnly };

// The fields themselves: an empty field, the three names, six empty fields,
// the appointment's phone, six empty fields; the start
// ("yyyymmdd000000.0000-hhmm"), length and status; AppID, DoctorID,
// SlotType, Notes, the provider block, statusWord, ServiceCode and DiagCode.
AppointmentHL7 AppointmentHL7Fields(const AppointmentRecord& record, const QString& firstName,
                                    const QString& lastName, const HL7ProviderBlock& provider,
                                    const QString& statusWord, const QDateTime& now,
                                    HL7NameOrder names = HL7NameOrder::AppointmentNameFirst);

// The stored row of appID, nullopt when there is none. Failures reach the caller.
std::optional<AppointmentRecord> ReadAppointmentRecord(dao::Database& db, long appID);

// The message of a record (a stored row, a move's new place, the dialog's
// edited appointment) with its patient's names and its own provider's
// block, stamped now (clock seam). Nullopt, and so no message, for a record
// without a patient (PatientID 0), a patient or provider without a row, or a
// failure while reading them; nothing is reported.
std::optional<AppointmentHL7> BuildAppointmentHL7(dao::Database& db, const AppointmentRecord& record,
                                                  const QString& statusWord,
                                                  HL7NameOrder names = HL7NameOrder::AppointmentNameFirst);
// The same for the row of appID as it is stored now.
std::optional<AppointmentHL7> BuildAppointmentHL7(dao::Database& db, long appID, const QString& statusWord,
                                                  HL7NameOrder names = HL7NameOrder::AppointmentNameFirst);
