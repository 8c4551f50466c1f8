#pragma once
// What the details dialog hands outside from its boxes: the patient number
// the card check, the records link and the HL7 message read, and the
// appointment record of that message.
#include "appointments/details/AppDetailsInput.h"
#include "appointments/details/AppointmentRecord.h"

#include <QString>
#include <optional>

// The patient number of box 2: the trimmed text when it is all digits and
// fits 64 bits; nullopt for an empty box, a typed letter or a sign.
std::optional<qint64> BoxPatientNumber(const QString& text);

// The appointment the boxes describe, under appID (box 0 for a stored
// appointment, the inserted key for a new one). Nullopt when the boxes name
// no patient or hold no date: such an appointment has no message.
std::optional<AppointmentRecord> AppointmentFromBoxes(const AppBoxTexts& boxes, long appID);
