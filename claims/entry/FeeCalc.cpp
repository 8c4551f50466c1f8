/*
 * Prices one service line: ScheduleFeeOf picks a fee column by the code's suffix, TableFeeOf adds
 * the matching units, UnitFee divides by them, and LineFee multiplies by the count and then takes
 * the percentage. Divisions of money go through ScaleRounded, so they round alike. Premiums work
 * instead from the fee texts of the lines above, read back with ParseLineFee. The raising parser,
 * the quiet parser and the fraction-of-cent test share LineFeeNumber and so agree on what counts
 * as a number.
 */
#include "claims/entry/FeeCalc.h"

#include "core/Conversions.h"
#include "platform/AppError.h"

#include <QLocale>
#include <cmath>

bool IsGeneralPractice(long specCode)
{
    return specCode == 0 || specCode == 12;
}

std::optional<Currency> ScheduleFeeOf(QChar suffix, const std::optional<FeeRow>& row, long specCode)
{
    if (!row)
        return std::nullopt;
    const FeeRow& r = *row;
    switch (suffix.unicode()) {
    case 'A':
        // A zero column means no fee of that kind, so the other one stands in: general 0 and
        // specialist 45.00 give 45.00 to either kind of practice. Both zero give a fee of 0, not
        // nullopt.
        if (IsGeneralPractice(specCode))
            return r.feeGeneral.isZero() ? r.feeSpecialist : r.feeGeneral;
        return r.feeSpecialist.isZero() ? r.feeGeneral : r.feeSpecialist;
    case 'B':
        return r.feeAssistant;
    case 'C':
        return r.feeAna.isZero() ? r.feeNonAna : r.feeAna;
    default:
        return std::nullopt;
    }
}

TableFee TableFeeOf(const QString& code, const std::optional<FeeRow>& row, long specCode)
{
    TableFee t;
    if (code.size() != 5 || !row)
        return t;
    // The row alone decides found. A suffix without a fee column still gives found = true, with
    // fee and units left at 0.
    t.found = true;
    const QChar suffix = code.at(4);
    t.fee = ScheduleFeeOf(suffix, row, specCode).value_or(Currency());
    // The units must come from the same column as the fee. For C the test on feeAna therefore
    // mirrors the one in ScheduleFeeOf; changing only one would divide a fee by the other column's
    // units.
    if (suffix == QLatin1Char('B'))
        t.units = row->unitsAssistant;
    else if (suffix == QLatin1Char('C'))
        t.units = row->feeAna.isZero() ? row->unitsNonAna : row->unitsAna;
    return t;
}

Currency ScaleRounded(Currency amount, qint64 numerator, qint64 denominator)
{
    // 128-bit intermediate: a fee times a percentage cannot overflow.
    const __int128 product = __int128(amount.raw()) * numerator;
    __int128 quotient = product / denominator;
    // Division truncates toward zero, so the remainder decides whether to step one away from it.
    // Raw 25 at 50/100 gives 12 remainder 50, an exact half, and stays at the even 12; raw 35
    // gives 17 remainder 50 and becomes 18.
    const __int128 remainder = product % denominator;
    if (remainder != 0) {
        const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
        const __int128 den = denominator < 0 ? -__int128(denominator) : __int128(denominator);
        // The sign comes from the operands because a truncated quotient of 0 has lost it: -3/4
        // gives 0 remainder -3 and must step to -1.
        const bool negative = (product < 0) != (denominator < 0);
        if (twice > den || (twice == den && (quotient % 2 != 0)))
            quotient += negative ? -1 : 1;
    }
    // The range is tested while the value is still 128 bits wide; after the narrowing below an
    // overflow could no longer be seen.
    if (quotient > std::numeric_limits<qint64>::max() || quotient < std::numeric_limits<qint64>::min())
        RaiseError(6, QStringLiteral("Overflow"));
    return Currency::fromRaw(qint64(quotient));
}

Currency UnitFee(Currency fee, long units)
{
    return units >= 1 ? ScaleRounded(fee, 1, units) : fee;
}

Currency LineFee(Currency unitFee, long services, long percent)
{
    // The unit fee is already rounded when it is multiplied: 10.00 over 3 units is 3.3333, and
    // three services give 9.9999.
    const Currency fee = unitFee * qint64(services);
    return percent == 100 ? fee : ScaleRounded(fee, percent, 100);
}

bool PremiumOfOneLine(const QString& code, bool option26)
{
    // Only the first four characters count, so the suffix does not matter.
    const QString key = code.left(4);
    return option26 && (key == QLatin1String("E082") || key == QLatin1String("E083"));
}

Currency PremiumAmount(long percent, bool oneLineOnly, const std::vector<LineAbove>& above)
{
    Currency sum;
    for (const LineAbove& line : above) {
        // A line without a table fee is passed over, while a negative table fee ends the walk. A
        // table fee of 0 is neither, and the line's shown fee counts.
        if (!line.tableFee)
            continue;
        if (*line.tableFee < Currency())
            break;
        // Each line is rounded before it is added. The text is parsed before the "99" test, so an
        // unreadable fee raises even on a line that would then be left out.
        const Currency amount = ScaleRounded(ParseLineFee(line.feeText), percent, 100);
        // This comes before the "99" test, so the nearest priced line counts whatever its code. At
        // 30 percent over "20.00" and "10.00" the premium is 6.00 here and 9.00 without the flag.
        if (oneLineOnly) {
            sum += amount;
            break;
        }
        if (line.code.mid(1, 2) == QLatin1String("99"))
            continue;
        sum += amount;
    }
    return sum;
}

QString FormatLineFee(Currency amount)
{
    const qint64 cents = amount.toCents();
    // The sign is set aside because the whole part of -5 cents is 0 and could not carry it; the
    // result is "-0.05" in a locale with those signs.
    const qint64 size = cents < 0 ? -cents : cents;
    const QLocale locale;
    QString text = locale.toString(size / 100) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(size % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? locale.negativeSign() + text : text;
}

namespace {

// The number a fee text stands for, before any rounding to money.
std::optional<double> LineFeeNumber(const QString& text)
{
    // Symbols go before the parentheses are looked at, so "$(5.00)" and "($5.00)" both read as -5.
    // The second trim removes a blank the symbol leaves behind, as in "$ 20".
    QString t = text.trimmed();
    const QString symbol = QLocale().currencySymbol();
    if (!symbol.isEmpty())
        t.remove(symbol);
    t.remove(QLatin1Char('$'));
    bool negative = false;
    t = t.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    const std::optional<double> value = ParseNumber(t);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

}  // namespace

std::optional<Currency> TryParseLineFee(const QString& text)
{
    const std::optional<double> value = LineFeeNumber(text);
    if (!value)
        return std::nullopt;
    return Currency::fromDouble(*value);
}

bool HasFractionOfCent(const QString& text)
{
    const std::optional<double> value = LineFeeNumber(text);
    // False here does not mean the fee is good: a text that is no number must be caught by a
    // parse, as FeeTotalPartOf does.
    if (!value)
        return false;
    const double cents = *value * 100;
    // Room for the binary form of a decimal ("20.10" × 100 is not exactly 2010), far below any typed digit.
    return std::abs(cents - std::round(cents)) > std::max(1e-9, std::abs(cents) * 1e-12);
}

QString FractionOfCentRefusal(int lineNumber, const QString& code, const QString& fee)
{
    return QStringLiteral("Line ") + QString::number(lineNumber) + QStringLiteral(", ") + code +
           QStringLiteral(": the fee '") + fee.trimmed() +
           QStringLiteral("' has a fraction of a cent; type the fee in dollars and cents.");
}

Currency ParseLineFee(const QString& text)
{
    const std::optional<Currency> fee = TryParseLineFee(text);
    if (!fee)
        RaiseError(13, QStringLiteral("Type mismatch"));
    return *fee;
}
