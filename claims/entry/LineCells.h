#pragma once
// The rules of a line's number, fee and date cells and of the code searches,
// free of the window. Typed numbers are read two ways: the leading number
// ("12.50P" gives 12.5, "" gives 0, "." is the decimal point) and the number
// test (the whole text a number in the user's format).
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

// The number at the start of the text, as text ("" when there is none).
QString LeadingNumberText(const QString& text);
double LeadingNumber(const QString& text);
// The leading number as money, rounded half to even to four places.
Currency LeadingMoney(const QString& text);
// The leading number's whole part as a count (0 when out of range).
qint64 LeadingCount(const QString& text);

// Base units plus the time units of a number of hours: every quarter hour of
// the first two hours 1, up to eight hours 2, later 3; 168 hours or more add
// nothing.
long UnitsForHours(long baseUnits, double hours);

// The fee a "50P" text asks for: p % of unit fee × services, when p is 1 to
// 500 in digits and the services are digits; nullopt otherwise. feeText
// still ends in its P.
std::optional<Currency> PercentFee(const QString& feeText, const QString& unitFee, const QString& numServ);

// What one fee cell gives the total: nothing when it is empty, else the
// amount the save stores, none when it is not a number or not whole cents.
struct FeeTotalPart {
    bool empty = true;
    std::optional<Currency> amount;
};
FeeTotalPart FeeTotalPartOf(const QString& feeText);
// The total under the fee column: "" when every cell is empty, "?" when one
// is not a number or not whole cents, else the sum of the amounts the save
// stores, in the system's currency format.
QString FeeTotalText(const QStringList& feeTexts);
QString FeeTotalText(const std::vector<FeeTotalPart>& parts);

// A description search: its condition (after "Where ") and the bound values.
struct CodeSearch {
    QString condition;
    QVariantList values;
};
// The words of a description: blanks (and for the diagnostic search "*")
// separate them; the last word is always the empty one after the final ",",
// which keeps out rows without a description.
QStringList DescriptionWords(const QString& text, bool asteriskSeparates);
// Diagnostic codes by the words of the cell.
CodeSearch DiagnosticSearch(const QString& text);
// Service codes by a code prefix ("a", "A0", "A007") or by description words.
CodeSearch ServiceSearch(const QString& text);
