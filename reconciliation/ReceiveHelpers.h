#pragma once
// Small helpers of the ministry-file readers.
#include "platform/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringView>

// A six-character money field of four dollar and two cent digits (012345 is
// 123.45), whatever the decimal separator; 0 unless all digits.
Currency AmountFromCents(QStringView text);
// Every run of sep becomes one, then one leading and one trailing sep go
// (",,A,,B," gives "A,B").
QString SqueezeSeparator(const QString& text, const QString& sep);
// Every run of two or more "-" becomes as many soft hyphens (U+00AD), so that
// the ministry's rules print as rules; a single "-" stays.
QString PrepLine(const QString& text);
// The locale's currency format of an amount, two decimals ("$1,234.50").
QString FormatAsCurrency(const Currency& amount);

// The entry of folder (ending in "/") named name without regard to case, the
// exact spelling first; folder + name when there is none.
QString PathNoCase(const QString& folder, const QString& name);
// The program folder's download folder, ending in "/": the existing
// "DownLoad" in any spelling, else "DownLoad/".
QString DownloadFolder();
// Text as the database compares it: without case, trailing blanks ignored.
bool SameDbText(const QString& a, const QString& b);
// The date of a stored value; invalid for null, or a time other than midnight.
QDate DateOnly(const QVariant& value);
