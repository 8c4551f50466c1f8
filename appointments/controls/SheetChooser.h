#pragma once
// The patient chooser a sheet opens for a typed name: the patients of the
// name's condition listed by last and first name, one picked or none.
#include "appointments/controls/SheetBooking.h"

#include <QString>

struct ChosenPatient {
    double PatientID = 0;  // 0: the chooser was closed without a choice
    QString PatientName;
};

// Shows frmPatientList modally over the condition `where` of the typed parts
// and unloads it again.
ChosenPatient ChoosePatient(const TypedNameParts& parts, const QString& where);
