/*
 * Gives an SQLite connection the text order, LIKE matching, operators and functions of the Jet
 * dialect. RegisterJetFunctions, at the end, binds each callback to the name SQL uses; a callback
 * reads its arguments through shared readers for numbers, dates, money and text, then sets one
 * result or an error whose message starts with the engine's number. Money is computed on whole
 * ten-thousandths and turned back into a double at the end. Aggregates keep their running state in
 * memory SQLite hands out per group, and the Unicode sort tables are built once, at first use.
 * Ordering and matching each have a quick path for plain ASCII that must agree with the Unicode
 * path, because both serve the same columns and indexes.
 */
#include "platform/db/JetFunctions.h"

#include "platform/Clock.h"
#include "platform/Currency.h"
#include "platform/db/JetTranslator.h"

#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace {

// ---------------------------------------------------------------- collation

int asciiCompare(const unsigned char* a, int na, const unsigned char* b, int nb)
{
    while (na > 0 && a[na - 1] == ' ') --na;
    while (nb > 0 && b[nb - 1] == ' ') --nb;
    // Trailing blanks are already off both lengths here, so "AB  " and "ab" are compared as two
    // texts of two bytes.
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        // Adding 32 turns "A" (65) into "a" (97). The direction matters: "_" (95) lies between the
        // two cases and must sort before the letters, as it does in JetCompare, which folds to
        // lower case too.
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    // All bytes up to the shorter length agree, so the shorter text sorts first: "ab" before
    // "abc".
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Orders two UTF-8 texts for SQLite, which passes lengths in bytes and no terminating zero. The
// ASCII route and JetCompare must give the same order for the same texts: an index mixes both
// kinds of comparison, and look-ups in it go astray if the order is not one consistent whole.
int jetCollation(void*, int na, const void* pa, int nb, const void* pb)
{
    const auto* a = static_cast<const unsigned char*>(pa);
    const auto* b = static_cast<const unsigned char*>(pb);
    bool ascii = true;
    for (int i = 0; i < na && ascii; ++i) ascii = a[i] < 0x80;
    for (int i = 0; i < nb && ascii; ++i) ascii = b[i] < 0x80;
    // One byte of 0x80 or more in either text sends the pair to the full comparison, since accents
    // and combining marks have to be weighed there.
    if (ascii) return asciiCompare(a, na, b, nb);
    return JetCompare(QString::fromUtf8(reinterpret_cast<const char*>(a), na),
                      QString::fromUtf8(reinterpret_cast<const char*>(b), nb));
}

// ---------------------------------------------------------------- values

QString text(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // The length is asked for after the text: sqlite3_value_text may convert a number to UTF-8
    // first, and the byte count must be that of the converted form.
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Sets a text result. An empty QString becomes an empty text and not Null, because the QByteArray
// still gives a valid pointer; callbacks that mean Null call sqlite3_result_null themselves.
void resultText(sqlite3_context* c, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, as the buffer dies when this function
    // returns.
    sqlite3_result_text(c, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// Ends a callback with an error. The number travels at the head of the message, as in
// "#11#Division by zero", since sqlite3_result_error takes a text and no number of the caller's.
// Callers return right after it.
void fail(sqlite3_context* c, long number, const QString& message)
{
    resultText(c, QString());
    const QByteArray u = (QStringLiteral("#%1#").arg(number) + message).toUtf8();
    sqlite3_result_error(c, u.constData(), u.size());
}

void typeMismatch(sqlite3_context* c) { fail(c, 3464, QStringLiteral("Data type mismatch in criteria expression.")); }
void invalidNull(sqlite3_context* c) { fail(c, 94, QStringLiteral("Invalid use of Null")); }
void invalidCall(sqlite3_context* c) { fail(c, 5, QStringLiteral("Invalid procedure call or argument")); }

// A number from a value: numbers as they are, numeric text parsed with "."
// as the decimal point. False when it is not a number.
bool number(sqlite3_value* v, double* out)
{
    // Nulls and blobs come out as "not a number" through the default case, so a caller that wants
    // Null in, Null out has to test for Null before it calls this.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: *out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: *out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
        const QString t = text(v).trimmed();
        // An empty or blank text is refused and not read as 0.
        if (t.isEmpty()) return false;
        bool ok = false;
        *out = t.toDouble(&ok);
        if (ok) return true;
        // The words count as numbers too, with True as -1, the value Yes/No columns hold.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { *out = -1; return true; }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { *out = 0; return true; }
        Currency cur;
        if (Currency::tryParse(t, &cur)) { *out = cur.toDouble(); return true; }
        return false;
    }
    default: return false;
    }
}

// A date from a value: stored texts and other date texts, or a day number.
QDateTime dateOf(sqlite3_value* v, bool* ok)
{
    *ok = true;
    // A text is read by ParseJetDate alone; one it does not accept leaves this branch and ends as
    // not ok, without being tried as a day number.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QDateTime d = jet::ParseJetDate(text(v));
        if (d.isValid()) return d;
    } else if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(v);
        // The whole part counts days from 1899-12-30 and the rest is the time of day: 2.25 is two
        // days later at 06:00, a quarter of 24 hours.
        const qint64 whole = qint64(std::floor(days));
        const double frac = days - double(whole);
        // A day has 86400000 milliseconds. Most times have no exact binary fraction, so the
        // product is rounded to the nearest millisecond; cutting it off could show the second
        // before.
        return QDateTime(QDate(1899, 12, 30).addDays(whole), QTime(0, 0)).addMSecs(qint64(std::llround(frac * 86400000.0)));
    }
    *ok = false;
    return {};
}

// Dates leave as text in the storage form, not as day numbers, so the result of one date function
// can be an argument of the next.
void resultDate(sqlite3_context* c, const QDateTime& d) { resultText(c, jet::StorageDate(d)); }

// Rounds a tie to the even neighbour: 2.5 gives 2 and 3.5 gives 4. This relies on the default
// floating-point rounding mode, which nearbyint follows.
qint64 roundHalfEven(double x)
{
    return qint64(std::nearbyint(x));
}

// Number text as VB writes it: whole values without a decimal point.
QString numberText(double d)
{
    // 5.0 becomes "5". From 1e15 on the value goes to the line below, whose 15 significant digits
    // also hide binary noise: 0.1 + 0.2 is written "0.3".
    if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// The text of a value as the string functions see it. Only doubles need their own treatment, since
// SQLite itself would write 5.0 as "5.0".
QString valueText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return numberText(sqlite3_value_double(v));
    return text(v);
}

// ---------------------------------------------------------------- operators

void fnAmp(sqlite3_context* c, int, sqlite3_value** a)
{
    // "&" treats a single Null as empty text, so Null & "a" is "a"; only two Nulls give Null. This
    // is where it differs from "+", which gives Null as soon as one side is Null.
    if (isNull(a[0]) && isNull(a[1])) { sqlite3_result_null(c); return; }
    resultText(c, (isNull(a[0]) ? QString() : valueText(a[0])) + (isNull(a[1]) ? QString() : valueText(a[1])));
}

// "+" when the operands' types are not known beforehand: text + text joins,
// anything else adds.
void fnPlus(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    // Both sides must be stored as text to be joined: "1" + "2" is "12", while 1 + "2" reaches the
    // addition below and gives 3.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        resultText(c, text(a[0]) + text(a[1]));
        return;
    }
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        sqlite3_int64 r;
        // The builtin returns true when the sum does not fit 64 bits; the code then falls through
        // and adds as doubles, giving up exactness instead of wrapping round.
        if (!__builtin_add_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r)) {
            sqlite3_result_int64(c, r);
            return;
        }
    }
    double x, y;
    if (!number(a[0], &x) || !number(a[1], &y)) { typeMismatch(c); return; }
    sqlite3_result_double(c, x + y);
}

// The date must be the first operand and the number of days the second. The translation has to
// keep that order, as the two are read by different readers.
void fnDatePlus(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    double n;
    if (!ok || !number(a[1], &n)) { typeMismatch(c); return; }
    // A fraction of a day moves the time: 1.5 adds 129600000 milliseconds, which is 36 hours.
    resultDate(c, d.addMSecs(qint64(std::llround(n * 86400000.0))));
}

// "/" gives a double for whole operands as well, so 7 / 2 is 3.5, where SQLite's own operator on
// integers gives 3. A zero divisor raises error 11, where SQLite would give Null.
void fnDiv(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    double x, y;
    if (!number(a[0], &x) || !number(a[1], &y)) { typeMismatch(c); return; }
    if (y == 0) { fail(c, 11, QStringLiteral("Division by zero")); return; }
    sqlite3_result_double(c, x / y);
}

void fnIntDiv(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    double x, y;
    if (!number(a[0], &x) || !number(a[1], &y)) { typeMismatch(c); return; }
    const qint64 p = roundHalfEven(x), q = roundHalfEven(y);
    // Tested after the rounding, because a divisor such as 0.4 is not zero until it has been
    // rounded; the integer division below would otherwise trap.
    if (q == 0) { fail(c, 11, QStringLiteral("Division by zero")); return; }
    sqlite3_result_int64(c, p / q);
}

// Mod works on rounded operands like "\", and the result takes the sign of the first one: -7 Mod 3
// is -1.
void fnMod(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    double x, y;
    if (!number(a[0], &x) || !number(a[1], &y)) { typeMismatch(c); return; }
    const qint64 p = roundHalfEven(x), q = roundHalfEven(y);
    // As for whole division, a divisor like 0.5 rounds to 0 and must be caught here.
    if (q == 0) { fail(c, 11, QStringLiteral("Division by zero")); return; }
    sqlite3_result_int64(c, p % q);
}

void fnPow(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    double x, y;
    if (!number(a[0], &x) || !number(a[1], &y)) { typeMismatch(c); return; }
    sqlite3_result_double(c, std::pow(x, y));
}

// ---------------------------------------------------------------- writing into typed columns

bool lenientArg(sqlite3_value* v) { return sqlite3_value_int(v) != 0; }

// Prepares a value for a date column: anything dateOf can read is rewritten in storage form. The
// second argument says what a value that is no date does: non-zero stores Null, zero raises 3464.
void fnStoreDate(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    if (!ok) {
        if (lenientArg(a[1])) sqlite3_result_null(c);
        else typeMismatch(c);
        return;
    }
    resultDate(c, d);
}

// Prepares a value for a Yes/No column, which ends up with 0 or -1 and no Null: a missing value is
// stored as No.
void fnStoreBool(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_int(c, 0); return; }
    double x;
    // Numbers, numeric text and the words true and false are settled by number(); the other four
    // words are looked at only when it refuses.
    if (!number(a[0], &x)) {
        const QString t = text(a[0]).trimmed().toLower();
        if (t == QLatin1String("yes") || t == QLatin1String("on")) { sqlite3_result_int(c, -1); return; }
        if (t == QLatin1String("no") || t == QLatin1String("off")) { sqlite3_result_int(c, 0); return; }
        // The lenient answer is 0 and not Null as in the other conversions, in keeping with the
        // treatment of Null above.
        if (lenientArg(a[1])) sqlite3_result_int(c, 0);
        else typeMismatch(c);
        return;
    }
    // Anything but zero is stored as -1, so 5 and "0.5" both become True.
    sqlite3_result_int(c, x != 0 ? -1 : 0);
}

// A value as money: numbers and numeric text, exact to the ten-thousandth.
// Returns 0 when it is money, else the engine's number for the failure
// (3464 not a number, 3349 outside the range).
long moneyOf(sqlite3_value* v, qint64* raw)
{
    // raw has a meaning only when 0 is returned; the overflow builtin may leave a wrapped product
    // in it.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        // Whole numbers are scaled in integer arithmetic, so no digit is lost on the way: 12
        // becomes 120000.
        if (__builtin_mul_overflow(sqlite3_value_int64(v), Currency::Scale, raw)) return 3349;
        return 0;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (std::isnan(d)) return 3464;
        // The bound is the largest whole amount whose ten-thousandths fit 64 bits
        // (9223372036854775807 / 10000). Testing "not below" also turns away infinity, before
        // fromDouble sees it.
        if (!(std::fabs(d) < 922337203685477.0)) return 3349;
        *raw = Currency::fromDouble(d).raw();
        return 0;
    }
    case SQLITE_TEXT: {
        const QString t = text(v).trimmed();
        Currency cur;
        // The money parser goes first because its result is exact; the detour through a double is
        // for texts it does not take.
        if (Currency::tryParse(t, &cur)) { *raw = cur.raw(); return 0; }
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return 3464;
        if (!(std::fabs(d) < 922337203685477.0)) return 3349;
        *raw = Currency::fromDouble(d).raw();
        return 0;
    }
    default: return 3464;
    }
}

void numericOverflow(sqlite3_context* c) { fail(c, 3349, QStringLiteral("Numeric field overflow.")); }

// A failed conversion on write: Null without fail-on-error, else the error.
void storeFailure(sqlite3_context* c, long number, bool lenient)
{
    // The choice between 3349 and 3464 is lost in lenient mode: both failures store Null.
    if (lenient) sqlite3_result_null(c);
    else if (number == 3349) numericOverflow(c);
    else typeMismatch(c);
}

// Undoes the scaling of moneyOf: 12500 gives 1.25. Every money result passes through this one
// division, so equal amounts come out as the same double and compare equal.
double moneyNumber(qint64 raw) { return double(raw) / double(Currency::Scale); }

void resultMoney(sqlite3_context* c, qint64 raw) { sqlite3_result_double(c, moneyNumber(raw)); }

void fnStoreCur(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    qint64 raw = 0;
    // moneyOf returns the error number, so a non-zero e is the failure itself and is handed on
    // unchanged.
    if (const long e = moneyOf(a[0], &raw)) { storeFailure(c, e, lenientArg(a[1])); return; }
    resultMoney(c, raw);
}

// A whole-number column (Byte, Integer, Long): rounded half to even, its
// range given.
void fnStoreInt(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // Arguments are the value, the lowest and highest number the column holds, and the lenient
    // flag; one function thereby serves the three column sizes.
    const qint64 lo = sqlite3_value_int64(a[1]), hi = sqlite3_value_int64(a[2]);
    const bool lenient = lenientArg(a[3]);
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(a[0]);
        // Values stored as integers are compared as integers and need no rounding, so no double
        // stands between the value and its limits.
        if (n < lo || n > hi) { storeFailure(c, 3349, lenient); return; }
        sqlite3_result_int64(c, n);
        return;
    }
    double d;
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB || !number(a[0], &d) || std::isnan(d)) { storeFailure(c, 3464, lenient); return; }
    const double r = std::nearbyint(d);
    // The range is tested on the rounded number. With limits 0 and 255, 255.4 becomes 255 and is
    // stored, while 255.5 rounds to 256 and raises 3349.
    if (!(r >= double(lo) && r <= double(hi))) { storeFailure(c, 3349, lenient); return; }
    sqlite3_result_int64(c, qint64(r));
}

// A Single or Double column; a Single keeps its range.
void fnStoreReal(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    const bool single = sqlite3_value_int(a[1]) != 0;
    const bool lenient = lenientArg(a[2]);
    double d;
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB || !number(a[0], &d) || std::isnan(d)) { storeFailure(c, 3464, lenient); return; }
    // The constant is just above the largest finite Single. The value is checked against it but
    // not cut to Single precision.
    if (!std::isfinite(d) || (single && std::fabs(d) > 3.402823466e38)) { storeFailure(c, 3349, lenient); return; }
    // A whole number stays an integer, as a double would lose digits beyond 2^53.
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) sqlite3_result_int64(c, sqlite3_value_int64(a[0]));
    else sqlite3_result_double(c, d);
}

// A text column: numbers are written as the engine writes them ("5", not "5.0").
void fnStoreText(sqlite3_context* c, int, sqlite3_value** a)
{
    // Only doubles are rewritten. Null, texts, integers and blobs go through untouched.
    if (sqlite3_value_type(a[0]) == SQLITE_FLOAT) resultText(c, numberText(sqlite3_value_double(a[0])));
    else sqlite3_result_value(c, a[0]);
}

// ---------------------------------------------------------------- money arithmetic

// Currency operands are exact ten-thousandths; the result is rounded to
// four places and handed back as the double nearest to it, the form in
// which money is stored, so that it compares exactly with stored values
// and literals.
bool moneyOperands(sqlite3_context* c, sqlite3_value** a, qint64* x, qint64* y)
{
    // False means the result is already set, to Null or to an error, and the caller has nothing
    // left to do but return.
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return false; }
    long e = moneyOf(a[0], x);
    if (!e) e = moneyOf(a[1], y);
    // The same failure has another number here: outside a column write an amount out of range is
    // the arithmetic error 6, not the field overflow 3349.
    if (e == 3349) { fail(c, 6, QStringLiteral("Overflow")); return false; }
    if (e) { typeMismatch(c); return false; }
    return true;
}

// Both operands are in ten-thousandths, so they add without rescaling: 0.1 + 0.2 is 1000 + 2000 =
// 3000, which gives the very double a literal 0.3 has.
void fnMoneyAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 x, y, r;
    if (!moneyOperands(c, a, &x, &y)) return;
    if (__builtin_add_overflow(x, y, &r)) { fail(c, 6, QStringLiteral("Overflow")); return; }
    resultMoney(c, r);
}

void fnMoneySub(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 x, y, r;
    if (!moneyOperands(c, a, &x, &y)) return;
    // The builtin reports a difference outside 64 bits, which would otherwise wrap round to an
    // amount of the opposite sign.
    if (__builtin_sub_overflow(x, y, &r)) { fail(c, 6, QStringLiteral("Overflow")); return; }
    resultMoney(c, r);
}

// Rounds num / den half to even.
__int128 divideHalfEven(__int128 num, __int128 den)
{
    // C++ division cuts towards zero, so r carries the sign of num. den must be positive, as the
    // comparison below takes it without its sign; the callers pass the scale or a count.
    __int128 q = num / den, r = num % den;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    // Moves q one step away from zero when the remainder is more than half, or exactly half with q
    // odd. 35 / 10 gives q 3 with a tie and becomes 4; -25 / 10 gives -2 with a tie and stays.
    if (twice > den || (twice == den && (q % 2 != 0))) q += num < 0 ? -1 : 1;
    return q;
}

void fnMoneyMul(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    // A whole count scales exactly; anything else is money times money.
    __int128 p;
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER || sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        // When both are integers the first is taken as the count and the second as the money; the
        // product is the same either way.
        const bool firstCount = sqlite3_value_type(a[0]) == SQLITE_INTEGER;
        qint64 m;
        if (const long e = moneyOf(a[firstCount ? 1 : 0], &m)) {
            if (e == 3349) fail(c, 6, QStringLiteral("Overflow"));
            else typeMismatch(c);
            return;
        }
        // Only the money side is scaled, so the product is already in ten-thousandths and needs no
        // rounding: 3 times 1.25 is 3 * 12500 = 37500, or 3.75. It is formed in 128 bits so that
        // the range test below sees its true value.
        p = __int128(m) * sqlite3_value_int64(a[firstCount ? 0 : 1]);
    } else {
        qint64 x, y;
        if (!moneyOperands(c, a, &x, &y)) return;
        // Two scaled factors give a product scaled twice, and one scale is divided out again: 1.25
        // * 0.5 is 12500 * 5000 = 62500000, divided by 10000 is 6250, or 0.625.
        p = divideHalfEven(__int128(x) * y, Currency::Scale);
    }
    // Must come before the narrowing to qint64 below, which would silently drop the upper bits.
    if (p > std::numeric_limits<qint64>::max() || p < std::numeric_limits<qint64>::min()) {
        fail(c, 6, QStringLiteral("Overflow"));
        return;
    }
    resultMoney(c, qint64(p));
}

// Adds a money value to a running Sum; Null is skipped. The error of a
// value that is not money, nothing added.
long addMoney(MoneySum& total, sqlite3_value* value)
{
    // A Null is no error and does not raise the count, so it affects neither the sum nor the
    // divisor of an average.
    if (isNull(value)) return 0;
    qint64 raw;
    if (const long e = moneyOf(value, &raw)) return e;
    total.sum += raw;
    // The count is what tells a sum of 0 from a sum over no values, and it is the divisor for Avg.
    ++total.count;
    return 0;
}

// Sum and Avg of money, exact; Null when no value was summed.
void moneyStep(sqlite3_context* c, int, sqlite3_value** a)
{
    // SQLite returns zeroed memory on the first call for a group and the same block afterwards. No
    // constructor runs, so all-zero bytes must remain a valid empty MoneySum.
    auto* t = static_cast<MoneySum*>(sqlite3_aggregate_context(c, sizeof(MoneySum)));
    // A null pointer here means that memory ran out.
    if (!t) return;
    if (const long e = addMoney(*t, a[0])) {
        if (e == 3349) fail(c, 6, QStringLiteral("Overflow"));
        else typeMismatch(c);
    }
}

bool moneyInRange(__int128 v) { return v <= std::numeric_limits<qint64>::max() && v >= std::numeric_limits<qint64>::min(); }

// Sets the overflow error itself when it returns false, so the final functions add nothing in that
// case.
bool moneyFits(sqlite3_context* c, __int128 v)
{
    if (moneyInRange(v)) return true;
    fail(c, 6, QStringLiteral("Overflow"));
    return false;
}

void moneySumFinal(sqlite3_context* c)
{
    // Asking with size 0 allocates nothing: the pointer is null when no row was stepped, and an
    // empty group gives Null.
    auto* t = static_cast<MoneySum*>(sqlite3_aggregate_context(c, 0));
    if (!t || t->count == 0) { sqlite3_result_null(c); return; }
    if (moneyFits(c, t->sum)) resultMoney(c, qint64(t->sum));
}

void moneyAvgFinal(sqlite3_context* c)
{
    auto* t = static_cast<MoneySum*>(sqlite3_aggregate_context(c, 0));
    if (!t || t->count == 0) { sqlite3_result_null(c); return; }
    // The division is done once on the exact total, then rounded to four places: 1, 2 and 2 sum to
    // 50000 ten-thousandths, and a third of that is 16667, or 1.6667.
    const __int128 avg = divideHalfEven(t->sum, t->count);
    if (moneyFits(c, avg)) resultMoney(c, qint64(avg));
}

// StDev and Var over a sample (StDevP and VarP over the population),
// Welford's running form; Null below two values (one for the population).
struct Spread {
    // Holds the number of values, their running mean, and in m2 the sum of squared distances from
    // that mean. SQLite zeroes it for each group, which is the correct empty state.
    qint64 n;
    double mean, m2;
};

void spreadStep(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(c, sizeof(Spread)));
    if (!s || isNull(a[0])) return;
    double x;
    if (!number(a[0], &x)) { typeMismatch(c); return; }
    ++s->n;
    // The old mean is needed here and the new one in the last line, so the three statements cannot
    // change places. For 2 and 4: the mean goes 2, then 3, and m2 goes 0, then 2 * (4 - 3) = 2.
    // The sample variance is 2 / 1 = 2, the population's 2 / 2 = 1.
    const double delta = x - s->mean;
    s->mean += delta / double(s->n);
    s->m2 += delta * (x - s->mean);
}

// Root picks the standard deviation over the variance; Population picks the divisor n over n - 1
// and with it the least number of values.
template <bool Root, bool Population>
void spreadFinal(sqlite3_context* c)
{
    auto* s = static_cast<Spread*>(sqlite3_aggregate_context(c, 0));
    // A sample of one value would divide by zero, hence the minimum of two there.
    const qint64 least = Population ? 1 : 2;
    if (!s || s->n < least) { sqlite3_result_null(c); return; }
    const double var = s->m2 / double(Population ? s->n : s->n - 1);
    sqlite3_result_double(c, Root ? std::sqrt(var) : var);
}

// ---------------------------------------------------------------- LIKE

bool isAsciiText(const unsigned char* p, int n);
// Declared ahead for fnLike; the definition stands further down beside the matcher templates, in
// the reopened unnamed namespace.
int likeMatchAscii(const unsigned char* pattern, int np, const unsigned char* text, int nt);

// The length of the literal before the closing "*"s of an ASCII pattern
// such as "Smi*"; -1 for any other pattern.
int plainPrefixLength(const unsigned char* p, int n)
{
    int end = n;
    while (end > 0 && p[end - 1] == '*') --end;
    // Without a closing "*" the pattern is no prefix pattern, and "*" alone has no literal to
    // compare.
    if (end == n || end == 0) return -1;
    for (int i = 0; i < end; ++i)
        if (p[i] >= 0x80 || p[i] == '*' || p[i] == '?' || p[i] == '#' || p[i] == '[' || p[i] == ']') return -1;
    // "Smi*" and "Smi**" both give 3; "S?i*" is refused above because of its inner wildcard.
    return end;
}

// Shows a run of bytes to the matcher templates through the same few operations Utf16 offers. It
// does not own the bytes, and they must all be below 0x80, since each byte is taken for one
// character.
struct Ascii {
    const unsigned char* p;
    int n;
    int size() const { return n; }
    char16_t operator[](int i) const { return p[i]; }
    static char16_t fold(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }
    static bool eq(char16_t a, char16_t b) { return a == b || fold(a) == fold(b); }
    static bool digit(char16_t c) { return c >= '0' && c <= '9'; }
};

void fnLike(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // like(pattern, text): SQLite calls it for "text LIKE pattern".
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    // The three-argument form is what SQLite calls for LIKE with ESCAPE; it is registered so that
    // such a statement fails with this message.
    if (argc > 2) { fail(c, 3075, QStringLiteral("ESCAPE is not part of this dialect.")); return; }
    int r;
    // Called for every candidate row: plain ASCII is matched on the bytes,
    // and a pattern that is an ASCII prefix and "*" (what a look-up by the
    // first letters asks) by comparing that prefix alone. What the pattern
    // is, is kept with the statement while the pattern stays the same.
    const auto* p = sqlite3_value_text(a[0]);
    const int np = sqlite3_value_bytes(a[0]);
    int prefix;
    // SQLite may drop what is kept at any time, so a null pointer means no more than "work it out
    // again".
    if (const auto* kept = static_cast<const int*>(sqlite3_get_auxdata(c, 0))) {
        prefix = *kept;
    } else {
        prefix = plainPrefixLength(p, np);
        // SQLite takes over the new int and may free it before the call returns, which is why the
        // code goes on with the local prefix and does not read it back.
        sqlite3_set_auxdata(c, 0, new int(prefix), [](void* v) { delete static_cast<int*>(v); });
    }
    // Numbers are left to the code below, as their text has to be made first.
    if (prefix >= 0 && sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        const auto* t = sqlite3_value_text(a[1]);
        const int nt = sqlite3_value_bytes(a[1]);
        // Sound although it compares bytes with characters: a UTF-8 text has at least as many
        // bytes as characters, so one with fewer bytes is too short.
        if (nt < prefix) { sqlite3_result_int(c, 0); return; }
        r = 1;
        for (int i = 0; i < prefix && r == 1; ++i) {
            if (t[i] >= 0x80) r = -2;  // may fold to ASCII (the Kelvin sign): the full rules decide
            else if (Ascii::fold(t[i]) != Ascii::fold(p[i])) r = 0;
        }
        // r is now 1 or 0 for a settled answer. With -2 nothing is decided and the general
        // matching below starts from the beginning.
        if (r != -2) { sqlite3_result_int(c, r); return; }
    }
    // Doubles are kept off the byte path because SQLite would hand over "5.0" where the dialect
    // matches against "5"; valueText supplies the latter.
    if (sqlite3_value_type(a[1]) != SQLITE_FLOAT && isAsciiText(p, np)) {
        const auto* t = sqlite3_value_text(a[1]);
        const int nt = sqlite3_value_bytes(a[1]);
        if (isAsciiText(t, nt)) r = likeMatchAscii(p, np, t, nt);
        else r = JetLikeMatch(QString::fromUtf8(reinterpret_cast<const char*>(p), np), valueText(a[1]));
    } else {
        r = JetLikeMatch(QString::fromUtf8(reinterpret_cast<const char*>(p), np), valueText(a[1]));
    }
    // Only an unclosed "[" makes the matcher return a negative number.
    if (r < 0) { fail(c, 3075, QStringLiteral("Invalid pattern string.")); return; }
    sqlite3_result_int(c, r);
}

// ---------------------------------------------------------------- strings

void fnChr(sqlite3_context* c, int, sqlite3_value** a)
{
    // Chr and Asc raise error 94 for Null, unlike the string functions below that pass it on.
    if (isNull(a[0])) { invalidNull(c); return; }
    double n;
    if (!number(a[0], &n)) { typeMismatch(c); return; }
    const qint64 code = roundHalfEven(n);
    // The limit is one UTF-16 unit, checked after rounding; beyond it the cast to char16_t would
    // wrap to another character.
    if (code < 0 || code > 65535) { invalidCall(c); return; }
    resultText(c, QString(QChar(char16_t(code))));
}

void fnAsc(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    const QString s = valueText(a[0]);
    // There is no first character to report, and 0 would be mistaken for a real code.
    if (s.isEmpty()) { invalidCall(c); return; }
    sqlite3_result_int(c, s[0].unicode());
}

// Reads a length or position for the string functions. On false the error is already set. A
// fraction is rounded half to even, so 2.5 counts as 2, and a negative number raises error 5.
bool count(sqlite3_context* c, sqlite3_value* v, qint64* out)
{
    double n;
    if (isNull(v)) { invalidNull(c); return false; }
    if (!number(v, &n)) { typeMismatch(c); return false; }
    *out = roundHalfEven(n);
    if (*out < 0) { invalidCall(c); return false; }
    return true;
}

void fnLeft(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 n;
    // The count is checked before the text is looked at: a bad count is an error for a Null text
    // too, while Left(Null, 2) gives Null.
    if (!count(c, a[1], &n)) return;
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // The count is capped so that it fits an int; a count beyond the end of the text gives the
    // whole text.
    resultText(c, valueText(a[0]).left(int(std::min<qint64>(n, INT32_MAX))));
}

void fnRight(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 n;
    if (!count(c, a[1], &n)) return;
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // Takes the last n characters, capped like fnLeft.
    resultText(c, valueText(a[0]).right(int(std::min<qint64>(n, INT32_MAX))));
}

void fnMid(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // -1 stands for "no length given". It cannot clash with a given length, because count()
    // refuses negative numbers.
    qint64 start, len = -1;
    if (!count(c, a[1], &start)) return;
    if (start < 1) { invalidCall(c); return; }
    if (argc > 2 && !count(c, a[2], &len)) return;
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    const QString s = valueText(a[0]);
    // Positions start at 1 for the caller and at 0 in QString: Mid("abcdef", 2, 3) is mid(1, 3),
    // "bcd". A start past the end gives an empty text.
    resultText(c, len < 0 ? s.mid(int(start - 1)) : s.mid(int(start - 1), int(std::min<qint64>(len, INT32_MAX))));
}

// Counts UTF-16 units of the text form, so the length of the number 12.0 is that of "12", which is
// 2.
void fnLen(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    sqlite3_result_int(c, int(valueText(a[0]).size()));
}

void fnInStr(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // InStr([start,] text, sought[, compare])
    int i = 0;
    qint64 start = 1;
    // With three or more arguments the first is the start position, and i shifts the other two
    // along; with two the search starts at 1.
    if (argc >= 3) {
        if (!count(c, a[0], &start)) return;
        if (start < 1) { invalidCall(c); return; }
        i = 1;
    }
    if (isNull(a[i]) || isNull(a[i + 1])) { sqlite3_result_null(c); return; }
    // Case counts only when a fourth argument is given and is 0; in all other cases the search
    // ignores it.
    const bool binary = argc == 4 && sqlite3_value_int(a[3]) == 0;
    const QString s = valueText(a[i]), t = valueText(a[i + 1]);
    // Also keeps the narrowing of start to int below within range, as start is now at most one
    // past the text's length.
    if (start > s.size() + 1) { sqlite3_result_int(c, 0); return; }
    // The position is counted from the beginning of the text, not from start: InStr(3, "abcabc",
    // "a") searches from index 2, finds index 3 and gives 4. Not found is -1 + 1 = 0.
    sqlite3_result_int64(c, s.indexOf(t, int(start - 1), binary ? Qt::CaseSensitive : Qt::CaseInsensitive) + 1);
}

void fnUCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // Maps case for all of Unicode, where SQLite's built-in upper() knows A to Z.
    resultText(c, valueText(a[0]).toUpper());
}

void fnLCase(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    resultText(c, valueText(a[0]).toLower());
}

void fnSpace(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 n;
    if (!count(c, a[0], &n)) return;
    // At most 1048576 blanks are made; a larger count is cut to that without an error, which
    // bounds the memory one call can take.
    resultText(c, QString(int(std::min<qint64>(n, 1 << 20)), QLatin1Char(' ')));
}

void fnString(sqlite3_context* c, int, sqlite3_value** a)
{
    qint64 n;
    if (!count(c, a[0], &n)) return;
    if (isNull(a[1])) { sqlite3_result_null(c); return; }
    QChar ch;
    // A text gives its first character, anything else is taken as a character code: String(3,
    // "xy") is "xxx" and String(3, 65) is "AAA".
    if (sqlite3_value_type(a[1]) == SQLITE_TEXT) {
        const QString s = text(a[1]);
        if (s.isEmpty()) { invalidCall(c); return; }
        ch = s[0];
    } else {
        ch = QChar(char16_t(sqlite3_value_int(a[1])));
    }
    resultText(c, QString(int(std::min<qint64>(n, 1 << 20)), ch));
}

void fnStrComp(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    // Without a third argument the comparison is by code unit and case counts: StrComp("a", "A")
    // is 1, as 97 is above 65. With 1 as the third argument JetCompare decides and the result is
    // 0.
    const bool binary = argc < 3 || sqlite3_value_int(a[2]) == 0;
    const int r = binary ? QString::compare(valueText(a[0]), valueText(a[1]), Qt::CaseSensitive)
                         : JetCompare(valueText(a[0]), valueText(a[1]));
    // QString::compare promises no more than a sign, so the result is brought down to -1, 0 or 1.
    sqlite3_result_int(c, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// ---------------------------------------------------------------- conversions

void fnVal(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    // Numbers are handed back with their storage type; parsing is for texts.
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER || sqlite3_value_type(a[0]) == SQLITE_FLOAT) {
        sqlite3_result_value(c, a[0]);
        return;
    }
    // The leading number of the text; blanks inside it are skipped.
    QString s = text(a[0]);
    // Blanks go first, so "1 234" reads as 1234.
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) num += s[i++];
    bool dot = false, digits = false;
    while (i < s.size()) {
        if (s[i].isDigit() && s[i].unicode() < 128) { num += s[i]; digits = true; }
        else if (s[i] == QLatin1Char('.') && !dot) { num += s[i]; dot = true; }
        else break;
        ++i;
    }
    // An exponent counts only after at least one digit and only with digits of its own: "1.5e3" is
    // 1500, while for "2e" nothing is added to num and the result is 2.
    if (digits && i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        QString e = QStringLiteral("e");
        int j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+'))) e += s[j++];
        int k = j;
        while (k < s.size() && s[k].isDigit()) e += s[k++];
        if (k > j) num += e;
    }
    // Without a digit the answer is 0 and no error: "abc", "-" and "." all give 0.
    const double d = digits ? num.toDouble() : 0.0;
    // Below 9e15 a double holds each whole number exactly, so the result can be an integer; larger
    // values and fractions stay doubles.
    if (d == std::floor(d) && std::fabs(d) < 9e15) sqlite3_result_int64(c, qint64(d));
    else sqlite3_result_double(c, d);
}

// Common body of the whole-number conversions, which differ in their limits. The limits are tested
// after rounding half to even, so CInt of 32767.5 becomes 32768 and overflows, while 2.5 gives 2.
void convertWhole(sqlite3_context* c, sqlite3_value* v, qint64 lo, qint64 hi)
{
    if (isNull(v)) { invalidNull(c); return; }
    double d;
    if (!number(v, &d)) { typeMismatch(c); return; }
    const double r = std::nearbyint(d);
    if (r < double(lo) || r > double(hi)) { fail(c, 6, QStringLiteral("Overflow")); return; }
    sqlite3_result_int64(c, qint64(r));
}

void fnCLng(sqlite3_context* c, int, sqlite3_value** a) { convertWhole(c, a[0], INT32_MIN, INT32_MAX); }
void fnCInt(sqlite3_context* c, int, sqlite3_value** a) { convertWhole(c, a[0], -32768, 32767); }
void fnCByte(sqlite3_context* c, int, sqlite3_value** a) { convertWhole(c, a[0], 0, 255); }

void fnCDbl(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    sqlite3_result_double(c, d);
}

void fnCCur(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    // The bound lies a little below the largest amount 64-bit ten-thousandths can hold, so the
    // conversion that follows stays within range.
    if (std::fabs(d) > 9.2e14) { fail(c, 6, QStringLiteral("Overflow")); return; }
    // Going through Currency and back leaves at most four decimals.
    sqlite3_result_double(c, Currency::fromDouble(d).toDouble());
}

void fnCStr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    resultText(c, valueText(a[0]));
}

void fnCBool(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { invalidNull(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    // Takes what number() reads; the words yes, no, on and off are known to fnStoreBool, not here.
    sqlite3_result_int(c, d != 0 ? -1 : 0);
}

void fnCDate(sqlite3_context* c, int, sqlite3_value** a)
{
    // CDate raises error 94 for Null, where DateValue below hands Null back.
    if (isNull(a[0])) { invalidNull(c); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    if (!ok) { typeMismatch(c); return; }
    resultDate(c, d);
}

void fnDateValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    if (!ok) { typeMismatch(c); return; }
    // Keeps the day and sets the time to midnight.
    resultDate(c, QDateTime(d.date(), QTime(0, 0)));
}

// A date as the engine's day number (days since 1899-12-30, the time as
// the fraction), for the numeric conversions of a date.
void fnDateNumber(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // Whatever is not text is taken to be a day number already and passed on.
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) { sqlite3_result_value(c, a[0]); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    if (!ok) { typeMismatch(c); return; }
    const qint64 days = QDate(1899, 12, 30).daysTo(d.date());
    // Counts whole seconds since midnight. Together with the days this reverses dateOf: two days
    // after the base date at 06:00 is 2 + 21600 / 86400 = 2.25.
    const int secs = QTime(0, 0).secsTo(d.time());
    // Midnight gives an integer, so a pure date has a whole number for its result.
    if (secs == 0) sqlite3_result_int64(c, days);
    else sqlite3_result_double(c, double(days) + double(secs) / 86400.0);
}

void fnTimeValue(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    bool ok;
    const QDateTime d = dateOf(a[0], &ok);
    if (!ok) { typeMismatch(c); return; }
    // The date part is dropped entirely; the result is the bare time text.
    resultText(c, d.time().toString(QStringLiteral("HH:mm:ss")));
}

void fnNz(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // Without a replacement argument a Null becomes an empty text, also where the caller expects a
    // number.
    if (!isNull(a[0])) sqlite3_result_value(c, a[0]);
    else if (argc > 1) sqlite3_result_value(c, a[1]);
    else resultText(c, QString());
}

void fnIIf(sqlite3_context* c, int, sqlite3_value** a)
{
    double d = 0;
    // A condition that is Null or no number counts as false and raises no error.
    const bool truth = !isNull(a[0]) && number(a[0], &d) && d != 0;
    sqlite3_result_value(c, truth ? a[1] : a[2]);
}

// ---------------------------------------------------------------- numbers

void fnInt(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    // Rounds down, so -2.5 gives -3. fnFix cuts towards zero and gives -2; the two agree for
    // positive numbers.
    sqlite3_result_int64(c, qint64(std::floor(d)));
}

void fnFix(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    sqlite3_result_int64(c, qint64(std::trunc(d)));
}

void fnSgn(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    sqlite3_result_int(c, d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void fnRound(sqlite3_context* c, int argc, sqlite3_value** a)
{
    // Round half to even, as the engine's Round does.
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    const int places = argc > 1 ? sqlite3_value_int(a[1]) : 0;
    if (places < 0 || places > 15) { invalidCall(c); return; }
    const double scale = std::pow(10.0, places);
    // The trip through 15 digits removes binary noise before the tie is judged. 1.015 * 100 is
    // 101.49999999999999 as a double, which would round down; as text it is 101.5, a true tie, and
    // goes to the even 102, giving 1.02.
    const double r = std::nearbyint(std::stod(QString::number(d * scale, 'g', 15).toStdString())) / scale;
    // With no decimals asked for, the result is an integer as long as a double holds it exactly.
    if (places == 0 && std::fabs(r) < 9e15) sqlite3_result_int64(c, qint64(r));
    else sqlite3_result_double(c, r);
}

void fnSqr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    if (d < 0) { invalidCall(c); return; }
    sqlite3_result_double(c, std::sqrt(d));
}

// Natural logarithm, as the engine's Log (SQLite's own log is decimal).
void fnLog(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    // Written as a negation so that zero and anything not comparable are refused along with
    // negative numbers.
    if (!(d > 0)) { invalidCall(c); return; }
    sqlite3_result_double(c, std::log(d));
}

// Hex of the number rounded to a whole one (SQLite's own hex() gives the
// bytes of its text); negative values in two's complement, four digits
// within Integer's range, eight within Long's.
void fnHex(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    const double r = std::nearbyint(d);
    // Must precede the cast to qint64, which is undefined for a double out of range.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) { fail(c, 6, QStringLiteral("Overflow")); return; }
    qint64 n = qint64(r);
    // Adding 2^16 or 2^32 gives the two's complement as a positive number: -1 becomes 65535,
    // "FFFF", and -32769 becomes "FFFF7FFF". Positive numbers are not padded, so 255 is "FF".
    if (n < 0) n += n >= -32768 ? 0x10000 : 0x100000000LL;
    resultText(c, QString::number(n, 16).toUpper());
}

// Str: a number's text with a leading blank for the sign of a positive one.
void fnStr(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    double d;
    if (!number(a[0], &d)) { typeMismatch(c); return; }
    // Integers are printed from their 64 bits, since the double in d would lose the last digits of
    // large ones.
    const QString t = sqlite3_value_type(a[0]) == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(a[0])) : numberText(d);
    // Zero gets the blank as well: " 0" and " 5", but "-5".
    resultText(c, d >= 0 ? QLatin1Char(' ') + t : t);
}

// ---------------------------------------------------------------- dates

QDateTime requireDate(sqlite3_context* c, sqlite3_value* v, bool* ok)
{
    // Reads the date argument of the functions below. When ok comes back false the result is
    // already set, to Null for Null and to 3464 for a value that is no date, so callers just
    // return.
    if (isNull(v)) { *ok = false; sqlite3_result_null(c); return {}; }
    const QDateTime d = dateOf(v, ok);
    if (!*ok) typeMismatch(c);
    return d;
}

void fnYear(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.date().year());
}

void fnMonth(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.date().month());
}

void fnDay(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.date().day());
}

// Day numbers work here as well as date texts: 2.25 is read as 06:00 and gives 6.
void fnHour(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.time().hour());
}

void fnMinute(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.time().minute());
}

void fnSecond(sqlite3_context* c, int, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (ok) sqlite3_result_int(c, d.time().second());
}

int weekday(const QDate& d, int firstDay)
{
    // VB: Sunday 1 ... Saturday 7 with the default first day (1 = Sunday).
    const int sunday1 = d.dayOfWeek() % 7 + 1;
    // Adding 7 keeps the remainder from going negative. With Monday as the first day (2), a Sunday
    // is (1 - 2 + 7) % 7 + 1 = 7 and a Monday is 1.
    return (sunday1 - firstDay + 7) % 7 + 1;
}

void fnWeekday(sqlite3_context* c, int argc, sqlite3_value** a)
{
    bool ok;
    const QDateTime d = requireDate(c, a[0], &ok);
    if (!ok) return;
    // A missing, Null or zero first day all mean Sunday.
    const int first = argc > 1 && !isNull(a[1]) && sqlite3_value_int(a[1]) != 0 ? sqlite3_value_int(a[1]) : 1;
    sqlite3_result_int(c, weekday(d.date(), first));
}

QString intervalOf(sqlite3_value* v) { return text(v).trimmed().toLower(); }

void fnDateAdd(sqlite3_context* c, int, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(c); return; }
    bool ok;
    // Null has been dealt with above, so a failure here is a value that cannot be read as a date.
    const QDateTime d = requireDate(c, a[2], &ok);
    if (!ok) return;
    double nd;
    if (!number(a[1], &nd)) { typeMismatch(c); return; }
    // A fractional count is cut, not rounded: 1.9 months adds one.
    const qint64 n = qint64(std::trunc(nd));
    const QString i = intervalOf(a[0]);
    QDateTime r;
    // Qt moves a day that the target month lacks back to that month's last day, so one month after
    // 31 January is the end of February. The intervals d, y and w all add plain days.
    if (i == QLatin1String("yyyy")) r = d.addYears(int(n));
    else if (i == QLatin1String("q")) r = d.addMonths(int(n * 3));
    else if (i == QLatin1String("m")) r = d.addMonths(int(n));
    else if (i == QLatin1String("d") || i == QLatin1String("y") || i == QLatin1String("w")) r = d.addDays(n);
    else if (i == QLatin1String("ww")) r = d.addDays(n * 7);
    else if (i == QLatin1String("h")) r = d.addSecs(n * 3600);
    else if (i == QLatin1String("n")) r = d.addSecs(n * 60);
    else if (i == QLatin1String("s")) r = d.addSecs(n);
    else { invalidCall(c); return; }
    resultDate(c, r);
}

void fnDateDiff(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) { sqlite3_result_null(c); return; }
    bool ok1, ok2;
    const QDateTime d1 = dateOf(a[1], &ok1), d2 = dateOf(a[2], &ok2);
    if (!ok1 || !ok2) { typeMismatch(c); return; }
    const QString i = intervalOf(a[0]);
    qint64 r;
    // Years, quarters and months count the boundaries passed, not the time elapsed: from 31
    // December to the next day is one year. By contrast "w" counts full spans of seven days, so 13
    // days give 1.
    if (i == QLatin1String("yyyy")) r = d2.date().year() - d1.date().year();
    else if (i == QLatin1String("q"))
        r = (d2.date().year() * 4 + (d2.date().month() - 1) / 3) - (d1.date().year() * 4 + (d1.date().month() - 1) / 3);
    else if (i == QLatin1String("m")) r = (d2.date().year() * 12 + d2.date().month()) - (d1.date().year() * 12 + d1.date().month());
    else if (i == QLatin1String("d") || i == QLatin1String("y")) r = d1.date().daysTo(d2.date());
    else if (i == QLatin1String("w")) r = d1.date().daysTo(d2.date()) / 7;
    else if (i == QLatin1String("ww")) {
        // Zero and negative first days are raised to 1, Sunday.
        const int first = argc > 3 && !isNull(a[3]) ? std::max(1, sqlite3_value_int(a[3])) : 1;
        // Both dates are moved back to the start of their week, so the days between are a multiple
        // of 7 and the quotient counts week starts passed: from a Saturday to the Sunday after it
        // is 1.
        auto weekStart = [&](QDate d) { return d.addDays(-(weekday(d, first) - 1)); };
        r = weekStart(d1.date()).daysTo(weekStart(d2.date())) / 7;
    } else if (i == QLatin1String("h")) {
        // Numbers the clock hours from the base date on, so the difference counts full hours
        // struck: 10:59 to 11:01 gives 1.
        auto hours = [](const QDateTime& d) { return QDate(1899, 12, 30).daysTo(d.date()) * 24 + d.time().hour(); };
        r = hours(d2) - hours(d1);
    } else if (i == QLatin1String("n")) {
        // The same numbering for minutes, with 1440 to the day; the seconds are left out on
        // purpose of the count.
        auto mins = [](const QDateTime& d) {
            return QDate(1899, 12, 30).daysTo(d.date()) * 1440 + d.time().hour() * 60 + d.time().minute();
        };
        r = mins(d2) - mins(d1);
    } else if (i == QLatin1String("s")) {
        // Seconds are the smallest unit, so the elapsed time can be taken directly.
        r = d1.secsTo(d2);
    } else {
        invalidCall(c);
        return;
    }
    sqlite3_result_int64(c, r);
}

void fnDatePart(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(c); return; }
    bool ok;
    const QDateTime d = requireDate(c, a[1], &ok);
    if (!ok) return;
    const QString i = intervalOf(a[0]);
    const int first = argc > 2 && !isNull(a[2]) && sqlite3_value_int(a[2]) != 0 ? sqlite3_value_int(a[2]) : 1;
    int r;
    if (i == QLatin1String("yyyy")) r = d.date().year();
    else if (i == QLatin1String("q")) r = (d.date().month() - 1) / 3 + 1;
    else if (i == QLatin1String("m")) r = d.date().month();
    else if (i == QLatin1String("y")) r = d.date().dayOfYear();
    else if (i == QLatin1String("d")) r = d.date().day();
    else if (i == QLatin1String("w")) r = weekday(d.date(), first);
    else if (i == QLatin1String("ww")) {
        // Week 1 is the one holding 1 January, however short. If that day is a Saturday and weeks
        // start on Sunday, its weekday is 7: 1 January gives (0 + 6) / 7 + 1 = 1 and 2 January (1
        // + 6) / 7 + 1 = 2.
        const QDate jan1(d.date().year(), 1, 1);
        r = (jan1.daysTo(d.date()) + weekday(jan1, first) - 1) / 7 + 1;
    } else if (i == QLatin1String("h")) r = d.time().hour();
    else if (i == QLatin1String("n")) r = d.time().minute();
    else if (i == QLatin1String("s")) r = d.time().second();
    else { invalidCall(c); return; }
    sqlite3_result_int(c, r);
}

void fnDateSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    double y, m, d;
    if (isNull(a[0]) || isNull(a[1]) || isNull(a[2])) { invalidNull(c); return; }
    if (!number(a[0], &y) || !number(a[1], &m) || !number(a[2], &d)) { typeMismatch(c); return; }
    // Two-digit years as everywhere in the system: up to 30 is 20xx.
    int year = int(y);
    // So 30 becomes 2030, 31 becomes 1931 and 99 becomes 1999; three-digit and longer years are
    // taken as given.
    if (year >= 0 && year <= 30) year += 2000;
    else if (year > 30 && year <= 99) year += 1900;
    // Months and days outside their range roll over, as VB's DateSerial does.
    const QDate r = QDate(year, 1, 1).addMonths(int(m) - 1).addDays(qint64(d) - 1);
    // The date was reached by stepping from 1 January, so month 3 with day 0 goes two months on
    // and one day back, to the last day of February.
    if (!r.isValid()) { invalidCall(c); return; }
    resultDate(c, QDateTime(r, QTime(0, 0)));
}

void fnTimeSerial(sqlite3_context* c, int, sqlite3_value** a)
{
    double h, m, s;
    if (!number(a[0], &h) || !number(a[1], &m) || !number(a[2], &s)) { typeMismatch(c); return; }
    // Parts may exceed their usual range and carry over: one hour and 90 minutes make 9000
    // seconds, 02:30:00.
    const qint64 secs = qint64(h) * 3600 + qint64(m) * 60 + qint64(s);
    // Whole days are dropped, so 25 hours give 01:00:00; a negative total wraps back from
    // midnight.
    resultText(c, QTime(0, 0).addSecs(int(secs % 86400)).toString(QStringLiteral("HH:mm:ss")));
}

// The day comes from the program's own clock functions, not from SQLite's date routines, so
// queries and program code agree on it.
void fnDate(sqlite3_context* c, int, sqlite3_value**) { resultDate(c, QDateTime(Today(), QTime(0, 0))); }
void fnNow(sqlite3_context* c, int, sqlite3_value**)
{
    // The clock is read once, so that date and time belong to the same instant even around
    // midnight. The line below leaves out the milliseconds.
    const QDateTime n = Now();
    resultDate(c, QDateTime(n.date(), QTime(n.time().hour(), n.time().minute(), n.time().second())));
}
void fnTime(sqlite3_context* c, int, sqlite3_value**) { resultText(c, Now().time().toString(QStringLiteral("HH:mm:ss"))); }

// ---------------------------------------------------------------- Format

QString groupDigits(const QString& digits)
{
    // Expects bare digits without sign or decimals. A comma goes in where the number of digits
    // still to come is a multiple of three: "1234567" becomes "1,234,567".
    QString r;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) r += QLatin1Char(',');
        r += digits[i];
    }
    return r;
}

// The rounded whole number of scaled, as rounding its 15-digit decimal form
// gives it, without going through text where the two cannot differ: far
// from a half, or too large to hold a fraction at all.
double roundedScaled(double scaled)
{
    // Callers pass magnitudes and put the sign back themselves; the tolerance below assumes a
    // value that is not negative.
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // The margin around one half grows with the value, as its binary error does. 100.3 is settled
    // here, while 1.005 * 100 = 100.49999999999999 lies too near the half and goes through the
    // text below, which reads 100.5 and gives 101.
    if (scaled < 1e15 && std::fabs(fraction - 0.5) > scaled * 1e-14 + 1e-9)
        return fraction > 0.5 ? whole + 1 : whole;
    return std::round(std::stod(QString::number(scaled, 'g', 15).toStdString()));
}

// Fixed decimals, rounded half away from zero (as Format rounds).
QString fixed(double v, int decimals, bool group, int minWhole = 1)
{
    // Rounds the magnitude as one whole number of the last decimal place, then cuts the digits
    // apart; the sign is added at the end.
    const double scale = std::pow(10.0, decimals);
    const double scaled = roundedScaled(std::fabs(v) * scale);
    QString digits = scaled < 9e15 ? QString::number(qint64(scaled)) : QString::number(scaled, 'f', 0);
    while (digits.size() < decimals + minWhole) digits.prepend(QLatin1Char('0'));
    // The zeros put in front above guarantee enough digits for the cut. For 0.05 with two decimals
    // the digits are "5", then "005", which splits into "0" and "05".
    QString whole = digits.left(digits.size() - decimals);
    const QString frac = digits.right(decimals);
    if (group) whole = groupDigits(whole);
    QString r = whole;
    if (decimals > 0) r += QLatin1Char('.') + frac;
    // The test on scaled prevents a "-0.00" for small negative values that round to zero.
    if (v < 0 && scaled != 0) r.prepend(QLatin1Char('-'));
    return r;
}

QString formatDate(const QDateTime& d, const QString& f)
{
    // VB date pattern letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss AM/PM.
    QString out;
    const QString lf = f.toLower();
    // Decided before the walk, because the hour stands ahead of the marker and must know whether
    // to use the 12-hour clock.
    const bool ampm = lf.contains(QLatin1String("am/pm"));
    int i = 0;
    // Length of the run of one letter from i on, in either case; it decides between forms such as
    // d, dd, ddd and dddd.
    auto run = [&](QChar ch) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == ch) ++n;
        return n;
    };
    static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
    // Monday comes first, matching QDate::dayOfWeek minus 1.
    static const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Remembers that an hour came last, since "m" is a month except after an hour, where it means
    // minutes: in "yyyy/mm/dd hh:mm" the first mm is the month and the second the minutes.
    bool lastWasHour = false;
    while (i < f.size()) {
        const QChar ch = f[i].toLower();
        // Has to come before the single letters, or the "m" of the marker would be taken for a
        // month or minutes.
        if (lf.mid(i, 5) == QLatin1String("am/pm")) {
            out += d.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        int n = run(ch);
        if (ch == QLatin1Char('y')) {
            // Three or more letters give the full year, one or two its last two digits.
            out += n >= 3 ? QString::number(d.date().year()) : QStringLiteral("%1").arg(d.date().year() % 100, 2, 10, QLatin1Char('0'));
        } else if (ch == QLatin1Char('m') && !lastWasHour) {
            const int m = d.date().month();
            if (n == 1) out += QString::number(m);
            else if (n == 2) out += QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            else if (n == 3) out += QString::fromLatin1(months[m - 1]).left(3);
            else out += QString::fromLatin1(months[m - 1]);
        } else if (ch == QLatin1Char('m') || ch == QLatin1Char('n')) {
            out += n >= 2 ? QStringLiteral("%1").arg(d.time().minute(), 2, 10, QLatin1Char('0')) : QString::number(d.time().minute());
        } else if (ch == QLatin1Char('d')) {
            const int day = d.date().day();
            if (n == 1) out += QString::number(day);
            else if (n == 2) out += QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
            else if (n == 3) out += QString::fromLatin1(days[d.date().dayOfWeek() - 1]).left(3);
            else out += QString::fromLatin1(days[d.date().dayOfWeek() - 1]);
        } else if (ch == QLatin1Char('h')) {
            int h = d.time().hour();
            // The remainder turns 13 into 1, and both midnight and noon into 0, which a 12-hour
            // clock shows as 12.
            if (ampm) { h %= 12; if (h == 0) h = 12; }
            out += n >= 2 ? QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')) : QString::number(h);
        } else if (ch == QLatin1Char('s')) {
            out += n >= 2 ? QStringLiteral("%1").arg(d.time().second(), 2, 10, QLatin1Char('0')) : QString::number(d.time().second());
        } else {
            // Other characters are copied one at a time and from f, not from its lower-case copy,
            // so they keep their spelling.
            n = 1;
            out += f[i];
        }
        // A blank or colon leaves the memory as it is, so it bridges the gap in "hh:mm". Any other
        // character resets it: in "hh/mm" the mm is a month again.
        if (ch != QLatin1Char(' ') && ch != QLatin1Char(':')) lastWasHour = (ch == QLatin1Char('h'));
        i += n;
    }
    return out;
}

// Tries the named number formats first, then the Yes/No pairs, the named date formats, date
// patterns and at last number patterns. A value that does not suit the format comes back as its
// plain text instead of an error.
QString formatValue(sqlite3_value* v, const QString& fmt, bool* ok)
{
    *ok = true;
    const QString f = fmt.trimmed();
    const QString lf = f.toLower();
    double d = 0;
    // True for values stored as numbers, not for numeric text; text is tried as a date further
    // down before it is taken for a number.
    const bool isNum = sqlite3_value_type(v) != SQLITE_TEXT && number(v, &d);
    if (f.isEmpty()) return valueText(v);
    if (lf == QLatin1String("currency")) {
        if (!number(v, &d)) return valueText(v);
        const QString s = fixed(std::fabs(d), 2, true);
        // Negative amounts stand in parentheses, so -1234.5 becomes ($1,234.50). The same form is
        // built by hand in fastCurrency, and the two must be changed together.
        return d < 0 ? QStringLiteral("($") + s + QLatin1Char(')') : QLatin1Char('$') + s;
    }
    if (lf == QLatin1String("fixed")) { if (!number(v, &d)) return valueText(v); return fixed(d, 2, false); }
    if (lf == QLatin1String("standard")) { if (!number(v, &d)) return valueText(v); return fixed(d, 2, true); }
    if (lf == QLatin1String("percent")) { if (!number(v, &d)) return valueText(v); return fixed(d * 100, 2, false) + QLatin1Char('%'); }
    if (lf == QLatin1String("general number")) { if (!number(v, &d)) return valueText(v); return numberText(d); }
    if (lf == QLatin1String("yes/no") || lf == QLatin1String("true/false") || lf == QLatin1String("on/off")) {
        if (!number(v, &d)) return valueText(v);
        // Split from f and not from its lower-case copy, so the words come out as the caller
        // spelled them.
        const QStringList w = f.split(QLatin1Char('/'));
        return d != 0 ? w[0] : w[1];
    }
    bool dok = false;
    QDateTime dt;
    // Numbers are not read as dates yet: most formats for them are number patterns, and a date
    // reading would get in the way of those.
    if (!isNum) dt = dateOf(v, &dok);
    static const QHash<QString, QString> named = {{"short date", "yyyy/mm/dd"},
                                                  {"medium date", "dd-mmm-yy"},
                                                  {"long date", "dddd, mmmm d, yyyy"},
                                                  {"general date", "yyyy/mm/dd hh:nn:ss"},
                                                  {"short time", "hh:nn"},
                                                  {"medium time", "hh:nn AM/PM"},
                                                  {"long time", "hh:nn:ss"}};
    if (named.contains(lf)) {
        // A named date format settles the question for a number, which is now read as a day
        // number.
        if (!dok && isNum) dt = dateOf(v, &dok);
        if (!dok) return valueText(v);
        QString pattern = named.value(lf);
        // A date at midnight is shown without its time.
        if (lf == QLatin1String("general date") && dt.time() == QTime(0, 0)) pattern = QStringLiteral("yyyy/mm/dd");
        return formatDate(dt, pattern);
    }
    // A text that reads as a date is formatted as one only if the pattern has a date letter;
    // otherwise it goes on to the number patterns.
    if (dok && (lf.contains(QLatin1Char('y')) || lf.contains(QLatin1Char('d')) || lf.contains(QLatin1Char('m'))
                || lf.contains(QLatin1Char('h')) || lf.contains(QLatin1Char('n'))))
        return formatDate(dt, f);
    if (!number(v, &d)) return valueText(v);
    // Number patterns: "0.00", "#,##0.00", "00000000", "$#,##0.00".
    QString prefix, suffix, core = f;
    const int firstPh = core.indexOf(QRegularExpression(QStringLiteral("[0#.,]")));
    // A pattern without any placeholder is its own result, whatever the value.
    if (firstPh < 0) return core;
    int lastPh = firstPh;
    for (int k = firstPh; k < core.size(); ++k)
        if (QStringLiteral("0#.,").contains(core[k])) lastPh = k;
    // What stands before the first and after the last placeholder is copied as it is. In
    // "$#,##0.00" the prefix is "$", the suffix is empty and the core "#,##0.00".
    prefix = core.left(firstPh);
    suffix = core.mid(lastPh + 1);
    core = core.mid(firstPh, lastPh - firstPh + 1);
    const int dot = core.indexOf(QLatin1Char('.'));
    const QString wholePart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int decimals = int(fracPart.size());
    // The zeros before the point set the least number of whole digits, so "00000000" shows 42 as
    // "00000042". For the core "#,##0.00" this is 1, with grouping and two decimals, and 1234.5
    // becomes "1,234.50".
    const int minWhole = int(wholePart.count(QLatin1Char('0')));
    const bool group = wholePart.contains(QLatin1Char(','));
    // The percent sign itself stays in the suffix: 0.25 with "0%" gives "25%".
    if (suffix.startsWith(QLatin1Char('%'))) d *= 100;
    QString s = fixed(d, decimals, group, minWhole);
    if (minWhole == 0 && s.startsWith(QStringLiteral("0."))) s = s.mid(1);
    // A pattern of "#" alone shows nothing for zero.
    if (minWhole == 0 && s == QStringLiteral("0")) s.clear();
    return prefix + s + suffix;
}

// "Currency" of a stored number, the format every money column of a list
// takes: built in one buffer, since a list formats it on every row.
bool fastCurrency(sqlite3_context* c, sqlite3_value* value, sqlite3_value* format)
{
    // False means that nothing has been set and formatValue has to do the work; for the values
    // handled here the text must equal what formatValue gives.
    const int storage = sqlite3_value_type(value);
    if ((storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) || sqlite3_value_type(format) != SQLITE_TEXT)
        return false;
    const char* f = reinterpret_cast<const char*>(sqlite3_value_text(format));
    // Takes the name in any case but without blanks around it; a padded name goes the slower way,
    // where it is trimmed.
    if (sqlite3_value_bytes(format) != 8 || sqlite3_strnicmp(f, "currency", 8) != 0) return false;
    const double d = sqlite3_value_double(value);
    const double cents = roundedScaled(std::fabs(d) * 100);
    // Also keeps the result inside the buffers: 16 digits with four commas and a point are 21
    // characters, and at most three more are added around them.
    if (!(cents < 9e15)) return false;
    qint64 n = qint64(cents);
    char digits[32];
    int len = 0;
    // Digits are produced from the last to the first, at least three so that 5 cents becomes 0.05.
    // For 123456 cents the buffer holds "65.432,1", which the loop below turns round to
    // "1,234.56".
    for (int place = 0; place < 3 || n > 0; ++place) {
        if (place == 2) digits[len++] = '.';
        else if (place > 2 && (place - 2) % 3 == 0) digits[len++] = ',';
        digits[len++] = char('0' + n % 10);
        n /= 10;
    }
    char out[40];
    int o = 0;
    if (d < 0) out[o++] = '(';
    out[o++] = '$';
    while (len > 0) out[o++] = digits[--len];
    if (d < 0) out[o++] = ')';
    // The text lies on the stack, so SQLite must copy it.
    sqlite3_result_text(c, out, o, SQLITE_TRANSIENT);
    return true;
}

void fnFormat(sqlite3_context* c, int argc, sqlite3_value** a)
{
    if (isNull(a[0])) { sqlite3_result_null(c); return; }
    // Tried before any QString is made, which is where the time is saved.
    if (argc > 1 && fastCurrency(c, a[0], a[1])) return;
    bool ok;
    // A missing or Null format becomes an empty one, for which formatValue returns the plain text
    // of the value.
    const QString r = formatValue(a[0], argc > 1 && !isNull(a[1]) ? text(a[1]) : QString(), &ok);
    resultText(c, r);
}

// ---------------------------------------------------------------- First / Last

struct FirstLast {
    // A copy owned by this state: SQLite's argument values are valid only during the call, so they
    // have to be duplicated. It is freed when replaced or at the end of the group.
    sqlite3_value* value;
    bool seen;
};

void firstStep(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, sizeof(FirstLast)));
    // There is no test for Null, so a Null in the first row is the answer; seen, not the value,
    // tells that a row has come.
    if (s && !s->seen) { s->value = sqlite3_value_dup(a[0]); s->seen = true; }
}

void lastStep(sqlite3_context* c, int, sqlite3_value** a)
{
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, sizeof(FirstLast)));
    if (!s) return;
    // The copy of the row before must go before its pointer is overwritten, or each row would leak
    // one.
    if (s->seen) sqlite3_value_free(s->value);
    s->value = sqlite3_value_dup(a[0]);
    s->seen = true;
}

void firstLastFinal(sqlite3_context* c)
{
    auto* s = static_cast<FirstLast*>(sqlite3_aggregate_context(c, 0));
    if (!s || !s->seen) { sqlite3_result_null(c); return; }
    // SQLite takes its own copy of the result, so ours can be freed right after, but not sooner.
    sqlite3_result_value(c, s->value);
    sqlite3_value_free(s->value);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// Registers a function for one exact number of arguments; a name with optional ones is added once
// for each count. The deterministic flag lets SQLite compute a call with constant arguments once
// per statement, so it must be off for anything that reads the clock.
void add(sqlite3* db, const char* name, int argc, Fn fn, bool deterministic = true)
{
    sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0), nullptr, fn,
                               nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

// The collation's two levels, per UTF-16 unit of the Basic Multilingual
// Plane: the first compares base letters without case or accent (Skip for a
// combining mark, which that level passes over), the second the case-folded
// text.
constexpr char16_t Skip = 0xFFFF;  // a noncharacter
// Two tables of 65536 units of two bytes, 256 KB in all, which is why they are built on the heap
// and not on a stack.
struct SortKeys {
    char16_t base[0x10000];
    char16_t folded[0x10000];
};

const SortKeys& sortKeys()
{
    // A function-local static is built by the first caller, and C++ makes other threads wait for
    // it; later calls just read.
    static const std::unique_ptr<SortKeys> keys = [] {
        auto k = std::make_unique<SortKeys>();
        for (char32_t c = 0; c < 0x10000; ++c) {
            const auto u = char16_t(c);
            if (QChar::isSurrogate(c)) {
                // Half a surrogate pair has no letter of its own. Whole pairs are put together by
                // KeyReader and do not use the tables.
                k->base[c] = k->folded[c] = u;
                continue;
            }
            k->folded[c] = char16_t(QChar::toCaseFolded(c));
            char32_t b = c;
            // Repeated because a letter may carry several accents: e with circumflex and acute
            // first yields e with circumflex, then plain e. Only canonical decompositions are
            // followed, so ligatures and similar forms keep their own place.
            while (QChar::decompositionTag(b) == QChar::Canonical) {
                const QString d = QChar::decomposition(b);
                if (d.isEmpty()) break;
                b = d.at(0).unicode();
            }
            // The unit with the value of Skip itself is mapped to it as well, so the marker stays
            // unambiguous on the base level.
            k->base[c] = QChar::isMark(b) || c == Skip ? Skip : char16_t(QChar::toCaseFolded(b));
        }
        return k;
    }();
    return *keys;
}

// Code points of a text without its trailing blanks, mapped by one level.
class KeyReader {
public:
    // Keeps a view, so the text must outlive the reader. The trailing blanks are cut here, for
    // both levels alike.
    KeyReader(QStringView s, bool base) : m_s(s), m_base(base)
    {
        while (!m_s.isEmpty() && m_s.back() == QLatin1Char(' ')) m_s.chop(1);
    }
    // The next key, 0 at the end.
    char32_t next()
    {
        const SortKeys& k = sortKeys();
        while (m_i < m_s.size()) {
            const char16_t u = m_s[m_i++].unicode();
            if (QChar::isHighSurrogate(u) && m_i < m_s.size() && QChar::isLowSurrogate(m_s[m_i].unicode())) {
                const char32_t cp = QChar::surrogateToUcs4(u, m_s[m_i++].unicode());
                // Characters outside the tables are case-folded on both levels. The added 1, here
                // and below, keeps 0 free to mean the end, so a zero character inside a text is
                // not taken for it.
                return QChar::toCaseFolded(cp) + 1;
            }
            const char16_t key = m_base ? k.base[u] : k.folded[u];
            // On the base level a skipped mark continues the loop with the next unit; on the
            // folded level it counts, which lets the second pass tell accented texts apart.
            if (key != Skip || !m_base) return char32_t(key) + 1;
        }
        return 0;
    }

private:
    QStringView m_s;
    bool m_base;
    qsizetype m_i = 0;
};

// Compares two texts on one level, key by key. The end gives 0, below any real key, so a text that
// is the beginning of another sorts before it; both ending together means equal.
int compareLevel(QStringView a, QStringView b, bool base)
{
    KeyReader ra(a, base), rb(b, base);
    for (;;) {
        const char32_t x = ra.next(), y = rb.next();
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

}  // namespace

// Compares the whole texts on base letters first and looks at accents only on a tie. "é" thus
// sorts before "f", since e is below f, and right after "e", as the tie is broken by the folded
// codes 0xE9 and 0x65.
int JetCompare(const QString& a, const QString& b)
{
    // Accented letters sort beside their base letter, yet only texts equal
    // but for case and trailing blanks compare equal.
    const int first = compareLevel(a, b, true);
    return first != 0 ? first : compareLevel(a, b, false);
}

// Gives two bounds in collation order around the texts beginning with prefix: "Smi" yields "smi"
// and "smj". When it returns false neither bound is set, and the caller has to do without a range.
bool JetPrefixRange(const QString& prefix, QString* low, QString* high)
{
    // Texts matching the pattern have base letters beginning as the
    // prefix's; the bound raises the last of them to the next character
    // that is its own base letter (and not a blank, which the collation
    // would drop).
    bool ascii = true;
    for (QChar c : prefix) ascii = ascii && c.unicode() < 0x80;
    // Plain ASCII needs no tables: its base letters are its lower case.
    auto own = [&](char32_t d) {
        // An upper-case letter is not its own base. After "@", therefore, A to Z are passed over
        // and "[" becomes the raised character.
        if (ascii && d < 0x80) return !(d >= 'A' && d <= 'Z');
        const SortKeys& k = sortKeys();
        return k.base[d] == d && k.folded[d] == d;
    };
    QString base;
    for (QChar c : prefix) {
        // Base letters are known for single units only, so a prefix with a surrogate gets no
        // range.
        if (c.isSurrogate()) return false;
        const char16_t b = ascii ? char16_t(c.toLatin1() >= 'A' && c.toLatin1() <= 'Z' ? c.unicode() + 32 : c.unicode())
                                 : sortKeys().base[c.unicode()];
        if (b != Skip) base += QChar(b);
    }
    // Empty, or nothing but combining marks: no letter is left to raise.
    if (base.isEmpty()) return false;
    for (char32_t d = char32_t(base.back().unicode()) + 1; d < 0xD800; ++d) {
        if (d == ' ' || !own(d)) continue;
        // base keeps the prefix's earlier letters and ends in a higher one, so it sorts above
        // every text whose base letters begin like the prefix.
        base.back() = QChar(char16_t(d));
        *low = prefix.toCaseFolded();
        *high = base;
        return true;
    }
    return false;
}

namespace {

// The matcher runs over UTF-16 text with Unicode case folding, or straight
// over the bytes when pattern and text are plain ASCII (where folding is
// A-Z to a-z and the only digits are 0-9), with the same rules.
struct Utf16 {
    // A reference, so the string must live as long as the matcher uses it.
    const QString& s;
    int size() const { return int(s.size()); }
    char16_t operator[](int i) const { return s[i].unicode(); }
    static bool eq(char16_t a, char16_t b)
    {
        // Equal units are the usual case and are settled before the costly folding, which builds
        // two strings.
        if (a == b) return true;
        return QString(QChar(a)).toCaseFolded() == QString(QChar(b)).toCaseFolded();
    }
    static char16_t fold(char16_t c) { return QString(QChar(c)).toCaseFolded().at(0).unicode(); }
    static bool digit(char16_t c) { return QChar(c).isDigit(); }
};

// Parses a class at p[i] == '['; returns the index after ']' or -1.
template <class S>
int matchClass(const S& p, int i, char16_t ch, bool* matched)
{
    // Reads the whole class even after a hit, because the caller needs the index behind "]" and
    // must learn of a missing one. matched is written only when the class is well formed.
    int j = i + 1;
    bool negate = false;
    if (j < p.size() && p[j] == u'!') { negate = true; ++j; }
    bool any = false;
    bool first = true;
    const char16_t fc = S::fold(ch);
    while (j < p.size() && (p[j] != u']' || first)) {
        if (p[j] == u']' && first) {  // "[]" matches nothing; "[]...]" is not Jet
            break;
        }
        first = false;
        char16_t lo = p[j];
        char16_t hi = lo;
        // A range needs a character after the hyphen that is not "]". "[a-c]" is one range, while
        // in "[a-]" the hyphen stands for itself.
        if (j + 2 < p.size() && p[j + 1] == u'-' && p[j + 2] != u']') {
            hi = p[j + 2];
            j += 3;
        } else {
            j += 1;
        }
        const char16_t flo = S::fold(lo), fhi = S::fold(hi);
        // Tested both folded and as written. Folding lets "[A-C]" take "b"; the second test keeps
        // ranges across the cases alive: "[Z-a]" folds to z..a, which is empty, yet still takes
        // "_" (95, between 90 and 97).
        if ((fc >= flo && fc <= fhi) || (ch >= lo && ch <= hi)) any = true;
    }
    // The pattern ended before a "]" came.
    if (j >= p.size()) return -1;
    *matched = negate ? !any : any;
    // first is still true only when the class had no members. "[!]" is not touched here and
    // accepts any one character.
    if (first && !negate) *matched = false;  // "[]": matches nothing here
    return j + 1;
}

// Matches the pattern from pi against the text from si: 1 for a match, 0 for none, -1 for a
// malformed class. It walks both in step and calls itself only at a "*", where several places in
// the text have to be tried.
template <class S>
int likeAt(const S& p, int pi, const S& s, int si, int depth)
{
    // Each level stands for one run of "*" in the pattern, so this bounds the stack; a pattern
    // nested deeper is reported as no match.
    if (depth > 10000) return 0;
    while (pi < p.size()) {
        const char16_t pc = p[pi];
        if (pc == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            // A closing "*" takes whatever is left, including nothing.
            if (pi == p.size()) return 1;
            for (int k = si; k <= s.size(); ++k) {
                // Tries the rest of the pattern at each place in turn. For "a*c" and "abc" the
                // rest "c" fails at "b" and succeeds at "c". Both a match and an error end the
                // search.
                const int r = likeAt(p, pi, s, k, depth + 1);
                if (r != 0) return r;
            }
            return 0;
        }
        if (pc == u'[') {
            if (si >= s.size()) {
                // still check the pattern is well formed
                bool m;
                return matchClass(p, pi, u' ', &m) < 0 ? -1 : 0;
            }
            bool m = false;
            const int next = matchClass(p, pi, s[si], &m);
            if (next < 0) return -1;
            if (!m) return 0;
            pi = next;
            ++si;
            continue;
        }
        // Stands after the "*" case, since "*" may match nothing at the end of the text, while all
        // the others need a character.
        if (si >= s.size()) return 0;
        if (pc == u'?') { ++pi; ++si; continue; }
        if (pc == u'#') {
            if (!S::digit(s[si])) return 0;
            ++pi; ++si;
            continue;
        }
        if (!S::eq(pc, s[si])) return 0;
        ++pi;
        ++si;
    }
    // The pattern is used up, so the text must be as well: "ab" does not match "abc".
    return si == s.size() ? 1 : 0;
}

template <class S>
int likeMatch(const S& pattern, const S& text)
{
    // A malformed pattern fails wherever it is, not only when reached.
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'[') {
            bool m;
            // The blank is an arbitrary character; what counts is whether the class is closed, and
            // m is ignored.
            if (matchClass(pattern, i, u' ', &m) < 0) return -1;
        }
    }
    return likeAt(pattern, 0, text, 0, 0);
}

bool isAsciiText(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80) return false;
    return true;
}

int likeMatchAscii(const unsigned char* p, int np, const unsigned char* t, int nt)
{
    return likeMatch(Ascii{p, np}, Ascii{t, nt});
}

}  // namespace

// The same matching for program code, with the results 1, 0 and -1 of likeAt. Null has no place
// here, so callers have to deal with it beforehand.
int JetLikeMatch(const QString& pattern, const QString& text)
{
    return likeMatch(Utf16{pattern}, Utf16{text});
}

// Lets program code sum by the same rules as the SQL aggregate. A Null returns true and changes
// nothing; false means that the value was no money or out of range and the total is as before.
bool AddToMoneySum(MoneySum& total, sqlite3_value* value) { return addMoney(total, value) == 0; }

// False covers both a sum over no values and one out of range, and result is then left untouched.
bool MoneySumResult(const MoneySum& total, double* result)
{
    if (total.count == 0 || !moneyInRange(total.sum)) return false;
    *result = moneyNumber(qint64(total.sum));
    return true;
}

// Has to run on each connection before statements using these names or the collation are prepared,
// because SQLite keeps functions and collations per connection and not in the file.
void RegisterJetFunctions(sqlite3* db)
{
    sqlite3_create_collation_v2(db, "JET", SQLITE_UTF8, nullptr, jetCollation, nullptr);
    // SQLite turns the LIKE operator into a call of like(), so replacing that function changes
    // what the operator itself means on this connection.
    add(db, "like", 2, fnLike);
    add(db, "like", 3, fnLike);
    add(db, "jet_amp", 2, fnAmp);
    add(db, "jet_plus", 2, fnPlus);
    add(db, "jet_dateplus", 2, fnDatePlus);
    add(db, "jet_div", 2, fnDiv);
    add(db, "jet_idiv", 2, fnIntDiv);
    add(db, "jet_mod", 2, fnMod);
    add(db, "jet_pow", 2, fnPow);
    add(db, "jet_store_date", 2, fnStoreDate);
    add(db, "jet_store_bool", 2, fnStoreBool);
    add(db, "jet_store_cur", 2, fnStoreCur);
    // The argument counts must match what the generated SQL passes: here value, lowest, highest
    // and lenient flag; three for jet_store_real, and none but the value for jet_store_text.
    add(db, "jet_store_int", 4, fnStoreInt);
    add(db, "jet_store_real", 3, fnStoreReal);
    add(db, "jet_store_text", 1, fnStoreText);
    add(db, "jet_cadd", 2, fnMoneyAdd);
    add(db, "jet_csub", 2, fnMoneySub);
    add(db, "jet_cmul", 2, fnMoneyMul);
    add(db, "jet_datenum", 1, fnDateNumber);
    // Aggregates pass a null scalar function and a step and final pair instead. Sum and Avg share
    // the step and differ in the final.
    sqlite3_create_function_v2(db, "jet_csum", 1, SQLITE_UTF8, nullptr, nullptr, moneyStep, moneySumFinal, nullptr);
    sqlite3_create_function_v2(db, "jet_cavg", 1, SQLITE_UTF8, nullptr, nullptr, moneyStep, moneyAvgFinal, nullptr);
    sqlite3_create_function_v2(db, "StDev", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<true, false>, nullptr);
    sqlite3_create_function_v2(db, "StDevP", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<true, true>, nullptr);
    sqlite3_create_function_v2(db, "Var", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<false, false>, nullptr);
    sqlite3_create_function_v2(db, "VarP", 1, SQLITE_UTF8, nullptr, nullptr, spreadStep, spreadFinal<false, true>, nullptr);
    // SQLite looks names up without regard to case, so this replaces its own decimal log() where
    // that is built in.
    add(db, "Log", 1, fnLog);
    add(db, "Hex", 1, fnHex);
    add(db, "Str", 1, fnStr);
    add(db, "Chr", 1, fnChr);
    add(db, "ChrW", 1, fnChr);
    add(db, "Asc", 1, fnAsc);
    add(db, "AscW", 1, fnAsc);
    add(db, "Left", 2, fnLeft);
    add(db, "Right", 2, fnRight);
    add(db, "Mid", 2, fnMid);
    add(db, "Mid", 3, fnMid);
    add(db, "Len", 1, fnLen);
    for (int n = 2; n <= 4; ++n) add(db, "InStr", n, fnInStr);
    add(db, "UCase", 1, fnUCase);
    add(db, "LCase", 1, fnLCase);
    add(db, "Space", 1, fnSpace);
    add(db, "String", 2, fnString);
    add(db, "StrComp", 2, fnStrComp);
    add(db, "StrComp", 3, fnStrComp);
    add(db, "Val", 1, fnVal);
    add(db, "CLng", 1, fnCLng);
    add(db, "CInt", 1, fnCInt);
    add(db, "CByte", 1, fnCByte);
    add(db, "CDbl", 1, fnCDbl);
    add(db, "CSng", 1, fnCDbl);
    add(db, "CCur", 1, fnCCur);
    add(db, "CStr", 1, fnCStr);
    add(db, "CBool", 1, fnCBool);
    add(db, "CDate", 1, fnCDate);
    add(db, "CVDate", 1, fnCDate);
    add(db, "DateValue", 1, fnDateValue);
    add(db, "TimeValue", 1, fnTimeValue);
    add(db, "Nz", 1, fnNz);
    add(db, "Nz", 2, fnNz);
    add(db, "IIf", 3, fnIIf);
    add(db, "Int", 1, fnInt);
    add(db, "Fix", 1, fnFix);
    add(db, "Sgn", 1, fnSgn);
    add(db, "Round", 1, fnRound);
    add(db, "Round", 2, fnRound);
    add(db, "Sqr", 1, fnSqr);
    add(db, "Year", 1, fnYear);
    add(db, "Month", 1, fnMonth);
    add(db, "Day", 1, fnDay);
    add(db, "Hour", 1, fnHour);
    add(db, "Minute", 1, fnMinute);
    add(db, "Second", 1, fnSecond);
    add(db, "Weekday", 1, fnWeekday);
    add(db, "Weekday", 2, fnWeekday);
    add(db, "DateAdd", 3, fnDateAdd);
    add(db, "DateDiff", 3, fnDateDiff);
    add(db, "DateDiff", 4, fnDateDiff);
    add(db, "DateDiff", 5, fnDateDiff);
    add(db, "DatePart", 2, fnDatePart);
    add(db, "DatePart", 3, fnDatePart);
    add(db, "DatePart", 4, fnDatePart);
    add(db, "DateSerial", 3, fnDateSerial);
    add(db, "TimeSerial", 3, fnTimeSerial);
    // The clock functions are the ones registered as not deterministic, so that SQLite does not
    // treat their results as fixed.
    add(db, "Date", 0, fnDate, false);
    add(db, "Now", 0, fnNow, false);
    add(db, "Time", 0, fnTime, false);
    for (int n = 1; n <= 2; ++n) add(db, "Format", n, fnFormat);
    sqlite3_create_function_v2(db, "First", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, firstLastFinal, nullptr);
    sqlite3_create_function_v2(db, "Last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, firstLastFinal, nullptr);
}
