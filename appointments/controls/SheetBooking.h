#pragma once
// Booking a typed name on the day sheet, without a window: the name split
// into its last and first parts, the patients' condition they give, and the
// HL7 record of a booking made through the patient chooser.
#include "appointments/details/AppointmentRecord.h"
#include "exchange/AppointmentHL7.h"

#include <QDateTime>
#include <QString>
#include <utility>

struct TypedNameParts {
    QString last;
    QString first;
    bool operator==(const TypedNameParts&) const = default;
};
// "Last, First" (the last part as typed, the first trimmed); without a comma
// the last word is the last name and the words before it the first name; one
// word is a last name.
TypedNameParts SplitTypedName(const QString& typed);

// The two parts as prefixes of FName and LName, matched literally: the
// user's "*", "?", "#" and "[" stand for themselves, apostrophes are quoted.
// The text the patient chooser lists by, and the patterns for a bound count.
QString TypedNameCondition(const TypedNameParts& parts);
QString TypedNamePattern(const QString& part);
// How many patients the typed parts name (values bound); failures reach the caller.
long TypedNameMatches(dao::Database& db, const TypedNameParts& parts);
// Whether patient id is one of them; failures reach the caller.
bool TypedNameMatchesPatient(dao::Database& db, const TypedNameParts& parts, long id);

// The "BAR" record the sheet sends of an appointment linked through the
// chooser ("(None)") or moved: the patient's first and last names, then the
// appointment's name; the provider block given; the status word given.
AppointmentHL7 SheetHL7Record(const AppointmentRecord& record, const QString& firstName, const QString& lastName,
                              const HL7ProviderBlock& provider, const QString& statusWord, const QDateTime& now);

// The word a moved appointment's new place carries for its status.
QString MoveStatusWord(long status);

// The two records of a move of before (the row as it was) to doctor, day and
// start: the old place "Deleted", the new one with its status word, each
// with its own provider's block. A patient or provider without a row gives
// empty fields; failures reach the caller.
std::pair<AppointmentHL7, AppointmentHL7> MovedAppointmentHL7(dao::Database& db, const AppointmentRecord& before,
                                                              const QString& doctor, const QDate& day, long start,
                                                              const QDateTime& now);
