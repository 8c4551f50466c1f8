/*
 * Small rules for header boxes and stored lines, each working on its arguments alone. Unusable
 * input gets a fallback instead of an error: a key unchanged, nullopt for an age, or a count of 1.
 */
#include "claims/entry/HeaderRules.h"

#include <algorithm>
#include <cmath>

short NameKey(const QString& text, int caret, short keyAscii)
{
    if (keyAscii < 'a' || keyAscii > 'z')
        return keyAscii;
    const QChar last = text.isEmpty() ? QChar() : text.back();
    // "Smith-" followed by j gives J, while "Mac" followed by d stays d. An empty text yields a
    // null character, which matches none of these separators.
    const bool wordStart = caret == 0 || last == QLatin1Char('-') || last == QLatin1Char(',') ||
                           last == QLatin1Char(' ') || (last >= QLatin1Char('0') && last <= QLatin1Char('9'));
    return wordStart ? short(keyAscii - 'a' + 'A') : keyAscii;
}

QStringList Over70CodeList(const QString& codes)
{
    QStringList list;
    for (const QString& element : codes.split(QLatin1Char(','))) {
        const QString code = element.trimmed();
        if (!code.isEmpty())
            list << code;
    }
    return list;
}

std::optional<int> AgeYears(const QString& ageText)
{
    static const QString kPrefix = QStringLiteral("Age:");
    if (!ageText.startsWith(kPrefix))
        return std::nullopt;
    bool ok = false;
    // The whole rest must be a number, which is why "<1" fails; blanks around it are allowed.
    const int years = ageText.mid(kPrefix.size()).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return years;
}

long StoredServices(const QVariant& numServ)
{
    if (numServ.isNull())
        return 1;
    bool ok = false;
    const double count = numServ.toDouble(&ok);
    // Infinity and NaN must go before the conversion to long, which is undefined for them.
    if (!ok || !std::isfinite(count))
        return 1;
    // Halves to even, as a stored count was always rounded.
    const double rounded = std::nearbyint(count);
    // 2.5 becomes 2 and 3.5 becomes 4. The cap keeps the value within even a 32-bit long.
    return rounded < 1 ? 1 : rounded > 1e9 ? long(1e9) : long(rounded);
}

QString StoredUnitFeeText(Currency fee, long services)
{
    // Dividing as double keeps digits that Currency's four places would drop: 100.00 over 3 gives
    // "33.3333333333333". The floor of 1 prevents a division by zero.
    return QString::number(fee.toDouble() / double(std::max(services, 1L)), 'g', 15);
}
