/*
 * Converts, formats and calculates money held as a 64-bit count of ten-thousandths. fromVariant
 * picks a route by the stored type and passes text to parse and floating-point values to
 * fromDouble. Conversions from doubles and text, scaling by a factor and division by a count round
 * half to even, while toCents and toFixed round half away from zero. Sums and products that leave
 * the 64-bit range raise an error instead of wrapping. A static initialiser registers the type's
 * converters with Qt.
 */
#include "platform/Currency.h"

#include "platform/AppError.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Divides rounding half to even (banker's rounding, as the engine converts).
qint64 divideHalfEven(qint64 num, qint64 den)
{
    // Moves the sign to the numerator, since the comparisons below need a positive divisor.
    if (den < 0) { num = -num; den = -den; }
    qint64 q = num / den;
    qint64 r = num % den;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    // Integer division truncates towards zero, so rounding moves q away from zero, with the sign
    // taken from num because q may be 0. For 25 / 10, q is 2 with a tie and stays 2; for 35 / 10,
    // q is 3, odd, and becomes 4.
    if (twice > den || (twice == den && (q % 2 != 0)))
        q += (num < 0) ? -1 : 1;
    return q;
}

// Needs a positive den; the callers pass powers of ten from 1 to 10000. 12350 / 100 leaves 123
// remainder 50 and becomes 124, and -12350 becomes -124.
qint64 divideHalfAway(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        q += (num < 0) ? -1 : 1;
    return q;
}

[[noreturn]] void overflow()
{
    RaiseError(vbErrOverflow, QStringLiteral("Overflow"), QStringLiteral("Currency"));
}

// The variable exists only for its initialiser: the comma expression lets a void call run during
// static initialisation.
const bool registered = (Currency::registerMetaType(), true);

}  // namespace

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Currency"));
    const double scaled = value * double(Scale);
    // The limit lies just below 2^63 (about 9.223e18), so the cast to qint64 is always in range.
    // Infinity fails the test as well.
    if (!(std::fabs(scaled) < 9.2e18))
        overflow();
    // Round half to even on the scaled value; nearbyint follows the default
    // rounding mode (to nearest, ties to even). Values such as 0.125 that are
    // not exact in binary round by their true value, as they should.
    return fromRaw(qint64(std::nearbyint(scaled)));
}

bool Currency::tryParse(const QString& input, Currency* out)
{
    QString t = input.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // A minus inside parentheses cancels them: "(-5)" reads as 5.
    if (t.startsWith(QLatin1Char('-'))) { negative = !negative; t = t.mid(1).trimmed(); }
    else if (t.startsWith(QLatin1Char('+'))) t = t.mid(1).trimmed();
    if (t.startsWith(QLatin1Char('$'))) t = t.mid(1).trimmed();
    // Accepts the minus after the dollar sign, as in "$-5". If a sign was already taken, the
    // second minus stays in the text and the digit loop rejects it.
    if (t.startsWith(QLatin1Char('-')) && !negative) { negative = true; t = t.mid(1).trimmed(); }
    if (t.isEmpty())
        return false;
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool sawDigit = false, inFrac = false, roundUp = false, sticky = false;
    int extraFirst = -1;
    for (QChar c : t) {
        if (c == QLatin1Char(',') && !inFrac)
            continue;  // grouping
        if (c == QLatin1Char('.') && !inFrac) { inFrac = true; continue; }
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value.
        if (!c.isDigit() || c.unicode() > 127)
            return false;
        const int v = c.unicode() - '0';
        sawDigit = true;
        if (!inFrac) {
            // Checked before the digit is appended, so that whole * Scale plus a rounded fraction
            // still fits in 64 bits. Larger amounts return false here rather than raising
            // overflow.
            if (whole > (std::numeric_limits<qint64>::max() / Scale - 9) / 10)
                return false;
            whole = whole * 10 + v;
        } else if (fracDigits < 4) {
            frac = frac * 10 + v;
            ++fracDigits;
        } else {
            // Digits past the fourth decimal only steer the rounding: the fifth is kept, and
            // sticky notes whether anything after it is non-zero.
            if (extraFirst < 0) extraFirst = v;
            else if (v != 0) sticky = true;
        }
    }
    if (!sawDigit)
        return false;
    // Pads the fraction to ten-thousandths: "12.5" has frac 5, which becomes 5000, so raw is
    // 125000.
    while (fracDigits < 4) { frac *= 10; ++fracDigits; }
    qint64 raw = whole * Scale + frac;
    // Half to even on decimal digits, with no double involved: "1.00005" stays 1, "1.00015"
    // becomes 1.0002, and "1.000051" becomes 1.0001 because the sticky digit breaks the tie.
    if (extraFirst > 5 || (extraFirst == 5 && (sticky || (raw % 2 != 0))))
        roundUp = true;
    if (roundUp) ++raw;
    *out = fromRaw(negative ? -raw : raw);
    return true;
}

Currency Currency::parse(const QString& text)
{
    Currency c;
    if (!tryParse(text, &c))
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Currency"));
    return c;
}

Currency Currency::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Currency();
    const int id = value.metaType().id();
    // Tested outside the switch because the id of a registered type is assigned at run time and
    // cannot be a case label.
    if (id == qMetaTypeId<Currency>())
        return value.value<Currency>();
    switch (id) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qint64 v = value.toLongLong();
        if (v > std::numeric_limits<qint64>::max() / Scale || v < std::numeric_limits<qint64>::min() / Scale)
            overflow();
        return fromRaw(v * Scale);
    }
    // An unsigned 64-bit value may not fit qint64, so these go through fromDouble and its range
    // check.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return fromDouble(value.toDouble());
    // True becomes -1, VB's numeric value for it.
    case QMetaType::Bool:
        return fromRaw(value.toBool() ? -Scale : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = value.toString();
        // Blank text counts as zero here, although tryParse rejects it.
        if (s.trimmed().isEmpty())
            return Currency();
        return parse(s);
    }
    default:
        break;
    }
    RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("Currency"));
}

qint64 Currency::toCents() const
{
    return divideHalfAway(m_raw, 100);
}

QString Currency::toString() const
{
    const qint64 a = m_raw < 0 ? -m_raw : m_raw;
    QString s = QString::number(a / Scale);
    qint64 frac = a % Scale;
    if (frac != 0) {
        // The zero padding keeps the place value: raw 10050 has frac 50, padded to "0050" and
        // trimmed to "005", giving "1.005".
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return m_raw < 0 ? QLatin1Char('-') + s : s;
}

QString Currency::toFixed(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    qint64 div = 1;
    // div drops the unwanted decimals and unit splits off the kept ones. For raw 125050 and two
    // decimals both are 100: v rounds to 1251 and prints as "12.51".
    for (int i = decimals; i < 4; ++i) div *= 10;
    const qint64 v = divideHalfAway(m_raw, div);
    const qint64 a = v < 0 ? -v : v;
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    QString s = QString::number(a / unit);
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % unit, decimals, 10, QLatin1Char('0'));
    // The sign comes from the rounded value, so -0.001 at two decimals prints "0.00" without a
    // minus.
    return v < 0 ? QLatin1Char('-') + s : s;
}

Currency Currency::operator+(Currency o) const
{
    qint64 r;
    if (__builtin_add_overflow(m_raw, o.m_raw, &r)) overflow();
    return fromRaw(r);
}

Currency Currency::operator-(Currency o) const
{
    qint64 r;
    if (__builtin_sub_overflow(m_raw, o.m_raw, &r)) overflow();
    return fromRaw(r);
}

Currency Currency::operator*(qint64 n) const
{
    qint64 r;
    if (__builtin_mul_overflow(m_raw, n, &r)) overflow();
    return fromRaw(r);
}

Currency Currency::operator*(double factor) const
{
    // Exact for the factors money is scaled by (percentages with a few
    // decimals): work in long double to keep the product's last digit.
    const long double p = static_cast<long double>(m_raw) * static_cast<long double>(factor);
    // Written as a negated "less than" so that NaN, for which every comparison is false, also
    // raises overflow.
    if (!(fabsl(p) < 9.2e18L)) overflow();
    return fromRaw(qint64(nearbyintl(p)));
}

Currency Currency::operator/(qint64 n) const
{
    if (n == 0)
        RaiseError(vbErrDivisionByZero, QStringLiteral("Division by zero"), QStringLiteral("Currency"));
    return fromRaw(divideHalfEven(m_raw, n));
}

double Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        RaiseError(vbErrDivisionByZero, QStringLiteral("Division by zero"), QStringLiteral("Currency"));
    // Both amounts carry the same scale, which cancels out in the ratio.
    return double(m_raw) / double(o.m_raw);
}

void Currency::registerMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Currency>("Currency");
        QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
        QMetaType::registerConverter<Currency, QString>(&Currency::toString);
        // Truncates to whole units towards zero: 12.75 gives 12 and -12.75 gives -12.
        QMetaType::registerConverter<Currency, qlonglong>([](const Currency& c) { return c.raw() / Scale; });
        // Raises an AppError for NaN or an out-of-range value, unlike the text converter below.
        QMetaType::registerConverter<double, Currency>([](double v) { return Currency::fromDouble(v); });
        // Text that does not parse leaves c at its default, so the conversion yields zero instead
        // of raising.
        QMetaType::registerConverter<QString, Currency>([](const QString& s) {
            Currency c;
            Currency::tryParse(s, &c);
            return c;
        });
    });
}
