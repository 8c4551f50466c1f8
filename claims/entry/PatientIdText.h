#pragma once
// What an identifier typed into claim entry's patient box asks for: one
// patient, a range of identifiers ("12?" is 120 to 129), or a refusal. The
// bounds are 64-bit: a range from the box's ten characters lies beyond any
// PatientID without wrapping, so it finds nobody instead of failing.
#include <QString>
#include <QtGlobal>

struct PatientIdRequest {
    enum Kind { One, Range, NotANumber, BadRange };
    Kind kind = NotANumber;
    qint64 low = 0;   // One: the identifier; Range: the first identifier
    qint64 high = 0;  // Range: the first identifier past it
};

PatientIdRequest ParsePatientIdText(const QString& text);
