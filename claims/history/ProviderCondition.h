#pragma once
// The providers typed into a provider box as an SQL condition.
#include <QString>

// " And (DoctorID='A'Or DoctorID='B')" for the comma list "A, B": each
// identifier trimmed and quoted; "" for an empty or blank list.
QString ProviderListCondition(const QString& list);
