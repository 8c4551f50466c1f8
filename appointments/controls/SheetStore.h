#pragma once
// The day sheet's writes of one typed appointment, without a window: a new
// row under the next AppID, or the patient, name, phone and notes of a
// stored one, with its laboratory placer identifier, all values bound. Each
// write is one transaction that takes the file's write lock at its start, so
// a second workstation saving at the same moment waits and reads the AppID
// the first one took.
#include "appointments/details/AppointmentRecord.h"
#include "platform/AppError.h"

#include <QDate>
#include <QString>
#include <optional>

namespace dao {
class Database;
}

// What becomes of the optional PlacerID column.
enum class PlacerStep {
    None,   // no such column, or a typed name keeping its own
    Reuse,  // the PlacerID of the patient's first appointment of the day (AppID order)
    New,    // NextPlacerID
};

struct SheetAppWrite {
    // A new row (AppID 0) takes everything but AppID and Status (0); a
    // stored row changes its patient, name, phone and notes only.
    AppointmentRecord app{};
    PlacerStep placer = PlacerStep::None;
    QString placerPrefix{};  // Options/PrefixPlacer
};

struct SheetAppWriteResult {
    bool stored = false;
    long appID = 0;  // the row written, or the AppID tried
    std::optional<AppError> error{};
    // The row's statement failed: another attempt may succeed (a duplicate
    // key, a lock). False when a later step failed.
    bool statementFailed = false;
};

// Writes the row and its placer in one transaction; never throws. Nothing
// stays written unless stored.
SheetAppWriteResult WriteSheetApp(dao::Database& db, const SheetAppWrite& in);

// The patient's first appointment of the day in AppID order, with any provider.
struct SameDayApp {
    long AppID = 0;
    QString DoctorID{};
    long AppTime = 0;
};
std::optional<SameDayApp> FirstSameDayApp(dao::Database& db, double patientID, const QDate& day);
// The question before a second booking of the patient that day.
QString SameDayQuestion(const SameDayApp& first);

// Whether appointments carries the column PlacerID (any case).
bool HasPlacerColumn(dao::Database& db);
