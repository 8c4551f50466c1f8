#pragma once
// The provider boxes of the claim history windows: the comma list of
// providers typed or picked, and the SQL condition it gives.
#include <QString>

class CoolBox;
class Form;

// " And (DoctorID='A'Or DoctorID='B')" for the comma list "A, B": each
// identifier trimmed and quoted; "" for an empty or blank list.
QString ProviderListCondition(const QString& list);

// The provider picker under the box (several providers), the box's list
// ticked; the box takes the choice, unchanged after Cancel.
void PickProviders(const Form& window, CoolBox& box);
