#pragma once
// The rules of the code tables that more than one window keeps: the single
// default quick service code and quick city code, the numbering of the
// office's direct codes, and the text a list shows for a stored value.
//
// The tables themselves come with the blank template (servicecodes,
// servicecodesdirect, diagcodes, the four quick tables, provincodes,
// speccodes, mohoffices, ExplCodes); column order is part of their format.
#include <QString>
#include <QVariant>
#include <optional>

// The QuickCode of the quick service code marked default: claim entry
// offers it on a new line. Set when the code manager adds a new default.
extern QString gDefaultQuickCode;
// The QuickCode of the quick city code marked default: the patient register
// fills it into a new patient's address. Set when the code manager adds a
// new default.
extern QString gDefaultCityCode;

// The code for a new direct code: the highest stored code plus one, five
// digits ("00001" for an empty table). The highest is taken in text order,
// which agrees with number order only while every code has five digits, so
// codes are never written any other way. Failures go to the caller.
QString NextDirectCode();

// Before a new default row is inserted: every row marked "Y" becomes "N" (one
// statement, all or nothing) and code becomes the default held in memory.
// The caller then inserts the new row with "Y". Failures go to the caller,
// and then the global is unchanged.
void MakeDefaultQuickCode(const QString& code);
void MakeDefaultCityCode(const QString& code);

// The QuickCode of the first row marked "Y", empty when none is; for the
// windows that load the defaults. Failures go to the caller.
QString ReadDefaultQuickCode();
QString ReadDefaultCityCode();

// The text a code list shows for a stored value: empty for Null, "True" or
// "False" for a Yes/No value, a date in the short date form, an amount with
// at least two decimals (all of its decimals when it has more), numbers and
// texts as they are.
QString CodeCellText(const QVariant& value);

namespace dao {
struct Field;
}
// A yes/no text as the code editors take it: "Yes", "No", "True", "False"
// (any case) or a number (0 no, any other yes); nullopt for anything else.
std::optional<bool> ParseYesNo(const QString& text);
// An editor's box text as the value of its column: Null for an empty text
// (No for a yes/no column), a date, an exact amount, a whole number or the
// text. A text that is not a value of the column raises 3464 (type mismatch).
QVariant CodeFieldValue(const QString& text, const dao::Field& field);
