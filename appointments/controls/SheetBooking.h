#pragma once
// Booking a typed name on the day sheet, without a window: the name split
// into its last and first parts, the patients' condition they give, and the
// HL7 record of a booking made through the patient chooser.
#include "appointments/details/AppointmentRecord.h"
#include "exchange/AppointmentHL7.h"

#include <QDateTime>
#include <QString>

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

// The "BAR" record of an appointment linked through the chooser: the
// patient's first and last names, then the appointment's name; the provider
// block of the first doctors row; "(None)".
AppointmentHL7 ChosenPatientHL7(const AppointmentRecord& record, const QString& firstName, const QString& lastName,
                                const HL7ProviderBlock& firstDoctor, const QDateTime& now);
