/*
 * Reads what is typed in line cells and turns it into fees, units, a column total or a search
 * condition. The Leading functions build on LeadingNumberText and take the number a text begins
 * with, while the total uses the stricter whole-text parse of FeeCalc. Both searches cut the cell
 * into words with DescriptionWords and bind one pattern per word through ByWords.
 */
#include "claims/entry/LineCells.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/Validation.h"

#include <limits>

QString LeadingNumberText(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // A second point ends the number, so "1.2.3" gives "1.2". A sign or point without a digit
    // counts as no number.
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return digits ? text.mid(start, i - start) : QString();
}

double LeadingNumber(const QString& text)
{
    const QString number = LeadingNumberText(text);
    return number.isEmpty() ? 0.0 : number.toDouble();
}

Currency LeadingMoney(const QString& text)
{
    Currency c;
    const QString number = LeadingNumberText(text);
    // The decimal text is tried directly first; the detour through double serves only texts
    // tryParse refuses. Without a number c keeps its initial value.
    if (!number.isEmpty() && !Currency::tryParse(number, &c))
        c = Currency::fromDouble(number.toDouble());
    return c;
}

qint64 LeadingCount(const QString& text)
{
    const double n = LeadingNumber(text);
    // Checked before the cast, since converting an out-of-range double is undefined. Both limits
    // themselves also give 0.
    if (n >= double(std::numeric_limits<int>::max()) || n <= double(std::numeric_limits<int>::min()))
        return 0;
    return qint64(n);
}

long UnitsForHours(long baseUnits, double hours)
{
    long units = baseUnits;
    // Returning here also bounds the cast and the loop below.
    if (hours >= 168)
        return units;
    // Quarter hours counted whole, so no rounding of repeated subtraction creeps in.
    const long quarters = long(hours * 4 + 1e-9);
    // Nine hours are 36 quarters: 8 × 1, 24 × 2 and 4 × 3 add 68 units. An unfinished quarter adds
    // nothing, and negative hours leave the base units.
    for (long q = 0; q < quarters; ++q)
        units += q < 8 ? 1 : q < 32 ? 2 : 3;
    return units;
}

std::optional<Currency> PercentFee(const QString& feeText, const QString& unitFee, const QString& numServ)
{
    const QString p = feeText.left(feeText.size() - 1);
    if (p.isEmpty() || !IsAllDigits(p) || !IsAllDigits(numServ) || numServ.isEmpty())
        return std::nullopt;
    // More than three digits become 0 and fail the range test below, leading zeros included.
    const qint64 percent = p.size() > 3 ? 0 : p.toLongLong();
    if (percent < 1 || percent > 500)
        return std::nullopt;
    // Multiplying first leaves a single rounding: "50P" with unit fee "33.80" and 2 services takes
    // half of 67.60, giving 33.80.
    return ScaleRounded(LeadingMoney(unitFee) * LeadingCount(numServ), percent, 100);
}

FeeTotalPart FeeTotalPartOf(const QString& feeText)
{
    FeeTotalPart part;
    const QString t = feeText.trimmed();
    if (t.isEmpty())
        return part;
    // Set before the parse, so a text that fails it stays non-empty without an amount, which
    // FeeTotalText shows as "?".
    part.empty = false;
    // The amount the save stores: "$20.00" adds 20.00; a fraction of a cent is refused there.
    if (const std::optional<Currency> fee = TryParseLineFee(t); fee && !HasFractionOfCent(t))
        part.amount = fee;
    return part;
}

QString FeeTotalText(const std::vector<FeeTotalPart>& parts)
{
    Currency sum;
    bool any = false, invalid = false;
    for (const FeeTotalPart& part : parts) {
        if (part.empty)
            continue;
        any = true;
        if (part.amount)
            sum += *part.amount;
        else
            invalid = true;
    }
    // Tested before the sum is formatted, so a column of empty cells shows nothing instead of a
    // zero total.
    if (!any)
        return QString();
    return invalid ? QStringLiteral("?") : FormatCurrency(sum);
}

QString FeeTotalText(const QStringList& feeTexts)
{
    std::vector<FeeTotalPart> parts;
    parts.reserve(size_t(feeTexts.size()));
    for (const QString& text : feeTexts)
        parts.push_back(FeeTotalPartOf(text));
    return FeeTotalText(parts);
}

QStringList DescriptionWords(const QString& text, bool asteriskSeparates)
{
    QString t = ReplaceAll(text, QStringLiteral(" "), QStringLiteral(","));
    if (asteriskSeparates)
        t = ReplaceAll(t, QStringLiteral("*"), QStringLiteral(","));
    // The closing comma makes the last word empty: "knee pain" becomes "knee", "pain" and "".
    // Typed commas separate too, and doubled separators give further empty words.
    if (!t.endsWith(QLatin1Char(',')))
        t += QLatin1Char(',');
    return t.split(QLatin1Char(','));
}

namespace {

CodeSearch ByWords(const QStringList& words)
{
    CodeSearch search;
    QStringList conditions;
    // Condition and value are added together, so the placeholders and bound values keep the same
    // number and order. An empty word becomes "**", which any description matches but Null does
    // not.
    for (const QString& word : words) {
        conditions << QStringLiteral("Description Like ? ");
        search.values << QLatin1Char('*') + word + QLatin1Char('*');
    }
    search.condition = conditions.join(QStringLiteral("And "));
    return search;
}

}  // namespace

CodeSearch DiagnosticSearch(const QString& text)
{
    return ByWords(DescriptionWords(text, true));
}

CodeSearch ServiceSearch(const QString& text)
{
    const QString s = ReplaceAll(text.trimmed(), QStringLiteral("  "), QStringLiteral(" "));
    // A single character or a digit in second place means a code, so "A0" searches for "A0*" and
    // "knee" goes by words. The size is tested first because at(1) needs two characters.
    if (s.size() == 1 || (s.size() >= 2 && s.at(1) >= u'0' && s.at(1) <= u'9'))
        return {QStringLiteral("ServiceCode Like ? "), {s + QLatin1Char('*')}};
    return ByWords(DescriptionWords(s, false));
}
