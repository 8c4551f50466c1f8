#pragma once
// Turning codes into the names shown to users, and resolving what a user types
// into a referring-doctor field. Each look-up reads gMainDb on its own
// forward-only result set and closes it before returning.
#include <QString>
#include <functional>

class CoolBox;

// FName + " " + LName of the billing provider, or "" when there is none.
// Failures go to the caller.
QString DoctorName(const QString& doctorId);

// The description of a specialty code, or "". Failures go to the caller.
QString SpecialtyName(const QString& specCode);

// Adds one item for each specialty, in code order: the code as two digits + " - " +
// the description. The box is not emptied first. A failure is reported; the
// items added before it stay.
void FillSpecialtyList(CoolBox& box);

// A complete SELECT on doctorsother for the typed text: "Last, First",
// "First Last", "Last", or digits (provider numbers containing them). The
// statement is always "Select * From doctorsother Where " + one condition +
// " Order By LName,FName"; callers may insert a further condition after the
// first "Where ".
QString RefDocSearchSql(const QString& typedText);

// The display text of a referring doctor, built from a provider number and the
// row's names in the order Option8 selects.
QString RefDocDisplayText(const QString& providerNum, const QString& salutation,
                          const QString& firstName, const QString& lastName);

// The display text for a provider number, or the number itself when no such
// referring doctor exists; "" after a reported failure.
QString RefDocText(const QString& providerNum);

// False (text "") when nothing matches. True with text = the display text of
// the one match, or text = "" when several match. A failure is reported and
// counts as no match.
bool FindRefDocByText(QString& text);

// Resolves a referring-doctor field when the user presses Enter: True when the
// text is empty or now names a referring doctor (text replaced by its display
// text). Several matches open the referring-doctor chooser: its choice
// replaces the text; no choice leaves it unchanged and answers False.
bool EnterRefDoc(QString& text);
// The referring-doctor chooser, opened on the typed text: the display text
// chosen, "" for none. The program's shell sets it; while it is empty nothing
// is chosen.
extern std::function<QString(const QString& typed)> onChooseRefDoc;

// False only when the number's length does not fit the province's format and
// the user chose to correct it (or after a reported failure).
bool CheckHealthNumberLength(const QString& healthNumber, const QString& provinceCode);
