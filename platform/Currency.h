#pragma once
// Money: a signed 64-bit count of ten-thousandths, exact like the database
// engine's own currency type. Doubles appear only at the boundary (reading a
// REAL column, a caller's double) and are rounded there, half to even.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    // Whole units (dollars); Currency(12) is 12.0000.
    constexpr explicit Currency(int units) : m_raw(qint64(units) * Scale) {}

    static constexpr Currency fromRaw(qint64 tenThousandths) { Currency c; c.m_raw = tenThousandths; return c; }
    static constexpr Currency fromCents(qint64 cents) { return fromRaw(cents * 100); }
    // Rounds to four decimals, half to even; raises VB error 6 (overflow)
    // outside the range and 13 (type mismatch) for NaN.
    static Currency fromDouble(double value);
    // Parses "12.5", "-3", "1,234.56", "$12.50", "(12.50)", " 7 "; "." is the
    // decimal point. Returns false (and leaves *out alone) when it is not money.
    static bool tryParse(const QString& text, Currency* out);
    // As tryParse, but raises VB error 13 on text that is not a number.
    static Currency parse(const QString& text);
    // Null/empty gives 0 (the NullToCurrency convention is the caller's; this
    // converts what is there): numbers, numeric text, Currency. Raises 13 on
    // anything else.
    static Currency fromVariant(const QVariant& value);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // Whole cents, rounded half away from zero.
    qint64 toCents() const;
    Currency roundedToCents() const { return fromCents(toCents()); }
    // VB's text of a currency value: no grouping, "." decimal point, no
    // trailing zeros ("12.5", "-3", "0.0001").
    QString toString() const;
    // Fixed decimals, e.g. toFixed(2) = "12.50"; rounds half away from zero.
    QString toFixed(int decimals = 2) const;
    QVariant toVariant() const { return QVariant::fromValue(*this); }
    bool isZero() const { return m_raw == 0; }

    constexpr auto operator<=>(const Currency&) const = default;
    Currency operator-() const { return fromRaw(-m_raw); }
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    // Scaling by a count (number of services) is exact.
    Currency operator*(qint64 n) const;
    // Scaling by a factor (a fee modifier percentage) rounds half to even.
    Currency operator*(double factor) const;
    Currency operator/(qint64 n) const;  // rounds half to even; 11 on zero
    double operator/(Currency o) const;  // a ratio; 11 on zero

    // Makes the type known to QVariant with converters to and from double,
    // QString and qlonglong. Runs on first use; safe to call again.
    static void registerMetaType();

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Currency)
