#pragma once
// Opens the patient window on one patient's service history: the General
// page is cleared, the identifier looked up as if typed, then the history
// page comes forward with its grid focused.
#include <QString>

void ShowPatientHistoryPage(const QString& patientId);
