#pragma once
// The rules of the claim header's boxes and of a stored claim's lines that
// need no window: the capitals of typed names, the over-70 code list, the
// years of an age label, and the count and unit fee of a stored line.
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The key a name box types: a lower-case letter becomes a capital at the
// start of the box or after a "-", ",", blank or digit at the end of its text.
short NameKey(const QString& text, int caret, short keyAscii);

// The service codes of the comma-separated over-70 list, in order; blank
// elements are left out, so no empty code cell is ever filled.
QStringList Over70CodeList(const QString& codes);

// The whole years of an age label ("Age:72" gives 72); nullopt for a label
// that holds no years ("Age:<1", "?", "").
std::optional<int> AgeYears(const QString& ageText);

// The number of services of a stored line: the count rounded to the nearest
// whole number, at least 1 (Null, 0 and negative counts give 1).
long StoredServices(const QVariant& numServ);

// The fee of one service of a stored line, fee / services, to 15 significant
// digits with "." as the decimal point, as the line cells read it back.
QString StoredUnitFeeText(Currency fee, long services);
