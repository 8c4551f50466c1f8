#include "submission/modClaimFile.h"

#include "core/Conversions.h"
#include "core/RepairPlaceholders.h"
#include "core/Validation.h"
#include "core/modFiles.h"
#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kRecordLength = 79;
constexpr qsizetype kLineLength = kRecordLength + 2;   // with CR LF
constexpr long vbErrDeviceIO = 57;
// The days of years 1 to 9999, the years a date field carries.
constexpr qint64 kFirstJulianDay = 1721426;   // 0001-01-01
constexpr qint64 kLastJulianDay = 5373484;    // 9999-12-31

// Whether value holds a T: by the type's interface, which one comparison
// settles where the program and Qt share it, else by the type's id.
template <class T>
[[gnu::noinline]] bool holdsByID(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<T>();
}
template <class T>
[[gnu::always_inline]] inline bool holds(const QVariant& value)
{
    const QtPrivate::QMetaTypeInterface* type = value.data_ptr().typeInterface();
    return type == QMetaType::fromType<T>().iface() || (type && holdsByID<T>(value));
}

// The T that value holds, or nullptr: without a call for the kinds of value
// the rows hold.
template <class T>
[[gnu::always_inline]] inline const T* stored(const QVariant& value)
{
    if (value.data_ptr().is_null || !holds<T>(value))
        return nullptr;
    return static_cast<const T*>(value.constData());
}
// The stored text when value holds one (as nearly every column does), else
// nullptr.
[[gnu::always_inline]] inline const QString* storedText(const QVariant& value)
{
    return stored<QString>(value);
}

// value.isNull(), without a call for the kinds of value the rows hold.
bool isNullValue(const QVariant& value)
{
    const QVariant::Private& d = value.data_ptr();
    if (d.is_null || !d.typeInterface())
        return true;
    const QtPrivate::QMetaTypeInterface* type = d.typeInterface();
    if (type == QMetaType::fromType<QString>().iface() || type == QMetaType::fromType<QDate>().iface() ||
        type == QMetaType::fromType<int>().iface() || type == QMetaType::fromType<Currency>().iface() ||
        type == QMetaType::fromType<bool>().iface())
        return false;
    return value.isNull();
}

// value.toString() as a view: of the stored text itself, else of the
// conversion kept in buffer.
inline QStringView textView(const QVariant& value, QString& buffer)
{
    if (const QString* text = storedText(value))
        return *text;
    buffer = value.toString();
    return buffer;
}

QString textOf(const QVariant& value)
{
    if (const QString* text = storedText(value))
        return *text;
    return value.toString();
}

QString shown(const QVariant& value)
{
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// Whether a character is one from " " to "~", the only ones a line carries.
constexpr bool isPrintable(char16_t c)
{
    return char16_t(c - u' ') <= char16_t(u'~' - u' ');
}

// The first character a line of the file cannot carry, or -1.
qsizetype unprintableAt(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isPrintable(text[i].unicode()))
            return i;
    return -1;
}

// Whether every byte is one from " " to "~": sixteen at a time, the last
// sixteen overlapping the block before.
inline bool allPrintable(const unsigned char* bytes, qsizetype size)
{
    qsizetype i = 0;
#ifdef __SSE2__
    if (size >= 16) {
        // Shifted by 0x60, " " to "~" are the signed bytes -128 to -34, so
        // one comparison tells them from every other byte.
        const __m128i shift = _mm_set1_epi8(0x60), limit = _mm_set1_epi8(-33);
        const auto block = [&](qsizetype at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            return _mm_cmplt_epi8(_mm_add_epi8(v, shift), limit);
        };
        __m128i ok = block(size - 16);
        for (; size - i >= 16; i += 16)
            ok = _mm_and_si128(ok, block(i));
        return _mm_movemask_epi8(ok) == 0xFFFF;
    }
#endif
    for (; i < size; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

#ifdef __SSE2__
// Four characters of a text in the low half, one to a 16-bit lane.
inline __m128i load4(const char16_t* c)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
}
// All ones in each of the four lanes holding " " to "~" (signed: from
// 0x8000 on a lane is below " ").
inline __m128i printable4(__m128i v)
{
    return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x1F)), _mm_cmplt_epi16(v, _mm_set1_epi16(0x7F)));
}
// The four characters as bytes; one outside a byte does not matter, as its
// record is refused.
inline void store4(char* at, __m128i v)
{
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(at, &bytes, 4);
}
#endif

// allPrintable for one record of the batch (five blocks, the size known).
inline bool recordPrintable(const char* record)
{
    return allPrintable(reinterpret_cast<const unsigned char*>(record), kRecordLength);
}

// Raises AppError naming the first byte of the record a line cannot carry.
void checkPrintable(const char* record, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    if (allPrintable(bytes, size))
        return;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x20 || byte > 0x7E)
            RaiseError(vbErrInvalidCall,
                       QStringLiteral("A claim file record holds the byte %1 at position %2, which the file cannot carry.")
                           .arg(byte, 2, 16, QLatin1Char('0')).arg(i + 1),
                       QStringLiteral("WriteRecord"));
    }
}

// "00" to "99", two characters each.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The digits "YYYYMMDD" of a day of years 1 to 9999.
[[gnu::always_inline]] inline void dayDigits(char* at, qint64 day)
{
    // The Gregorian day from the day count, as QDate reckons it, without
    // its calendar machinery (Neri and Schneider's Euclidean affine
    // functions): days counted from 1 March of year 0, by centuries, then
    // years of such centuries, then months from March.
    const quint32 fromMarch = quint32(day - 1721120);
    const quint32 n1 = 4 * fromMarch + 3;
    const quint32 century = n1 / 146097;
    const quint32 n2 = (n1 % 146097) | 3;
    const quint64 p2 = quint64(2939745) * n2;
    const quint32 yearOfCentury = quint32(p2 >> 32);
    const quint32 dayOfYear = quint32(p2) / 2939745 / 4;
    const quint32 n3 = 2141 * dayOfYear + 197913;
    const bool january = dayOfYear >= 306;   // January or February: the next year
    const quint32 year = 100 * century + yearOfCentury + (january ? 1 : 0);
    const quint32 month = (n3 >> 16) - (january ? 12 : 0);
    const quint32 dayOfMonth = (n3 & 0xFFFF) / 2141 + 1;
    std::memcpy(at, kDigitPairs.data() + 2 * (year / 100), 2);
    std::memcpy(at + 2, kDigitPairs.data() + 2 * (year % 100), 2);
    std::memcpy(at + 4, kDigitPairs.data() + 2 * month, 2);
    std::memcpy(at + 6, kDigitPairs.data() + 2 * dayOfMonth, 2);
}

// Whether a character is blank as QString::trimmed() takes it.
inline bool isBlank(QChar c)
{
    return c.isSpace();
}

// The digits of the last day a claim's records wrote: its items mostly
// share their day.
struct LastDay {
    qint64 day = std::numeric_limits<qint64>::min();
    char digits[8] = {};

    // The digits of day at `at`, from the last day's when they are the same.
    [[gnu::always_inline]] void put(char* at, qint64 d)
    {
        if (d == day) {
            std::memcpy(at, digits, 8);
            return;
        }
        dayDigits(at, d);
        day = d;
        std::memcpy(digits, at, 8);
    }
};

// Lays a record out field by field in the 79 bytes it is given; the first
// field that does not fit ends the record as a refusal, and later fields are
// ignored. The common values (texts, dates, amounts and numbers as stored)
// are placed inline; anything else, and every refusal, goes the long way.
class RecordLayout {
public:
    RecordLayout(char* record, const char* type, ClaimFileRefusal& refusal, LastDay* lastDay = nullptr)
        : m_record(record), m_refusal(refusal), m_lastDay(lastDay)
    {
        std::memset(m_record, ' ', size_t(kRecordLength));
        place(1, type, 3);
    }

    bool refused() const { return m_refused; }

    [[gnu::cold]] void refuse(const QString& field, const QString& problem)
    {
        if (m_refused)
            return;
        m_refused = true;
        m_refusal = {field, problem, QVariant()};
    }

    // Fixed text the builder itself supplies (record type, "V03", digits).
    void place(int pos, const char* text, qsizetype len) { std::memcpy(m_record + pos - 1, text, size_t(len)); }
    void place(int pos, QStringView ascii)
    {
        char* at = m_record + pos - 1;
        for (qsizetype i = 0; i < ascii.size(); ++i)
            at[i] = char(ascii[i].unicode());
    }
    // value as exactly len digits, leading zeros; value fits.
    [[gnu::always_inline]] void digits(int pos, int len, quint32 value)
    {
        char* at = m_record + pos - 1 + len;
        for (; len >= 2; len -= 2) {
            at -= 2;
            std::memcpy(at, kDigitPairs.data() + 2 * (value % 100), 2);
            value /= 100;
        }
        if (len)
            at[-1] = char('0' + value % 10);
    }
    char* at(int pos) { return m_record + pos - 1; }
    // Two digits of a value below 100.
    void pair(int pos, quint32 value) { std::memcpy(m_record + pos - 1, kDigitPairs.data() + 2 * value, 2); }

    // Left-aligned, cut or filled with blanks; Null gives blanks. The whole
    // value must be printable, also a part that is cut off.
    [[gnu::always_inline]] void text(int pos, int len, const char* field, const QVariant& value)
    {
        if (m_refused || value.data_ptr().is_null)
            return;
        const QString* stored = storedText(value);
        if (!stored) {
            convertedText(pos, len, field, value);
            return;
        }
        // Checked and placed in one pass; the rest only checked.
        const char16_t* c = reinterpret_cast<const char16_t*>(stored->constData());
        const qsizetype n = stored->size();
        const qsizetype placed = std::min<qsizetype>(n, len);
        char* at = m_record + pos - 1;
        bool printable = true;
#ifdef __SSE2__
        if (n >= 4) {
            // Four characters at a time, the last four overlapping.
            __m128i ok = printable4(load4(c + n - 4));
            for (qsizetype i = 0; i + 4 <= n; i += 4) {
                const __m128i v = load4(c + i);
                ok = _mm_and_si128(ok, printable4(v));
                if (i + 4 <= placed)
                    store4(at + i, v);
            }
            if (placed >= 4)
                store4(at + placed - 4, load4(c + placed - 4));
            else
                for (qsizetype i = 0; i < placed; ++i)
                    at[i] = char(c[i]);
            printable = (_mm_movemask_epi8(ok) & 0xFF) == 0xFF;
        } else
#endif
        if (n > 0 && n < 4 && n <= len) {
            // One to three characters, all placed: the first, the middle and
            // the last are all of them.
            const char16_t first = c[0], middle = c[n / 2], last = c[n - 1];
            printable = isPrintable(first) && isPrintable(middle) && isPrintable(last);
            at[0] = char(first);
            at[n / 2] = char(middle);
            at[n - 1] = char(last);
        } else {
            for (qsizetype i = 0; i < placed; ++i) {
                printable &= isPrintable(c[i]);
                at[i] = char(c[i]);
            }
            for (qsizetype i = placed; i < n; ++i)
                printable &= isPrintable(c[i]);
        }
        // Refused: what was placed does not matter.
        if (!printable)
            refuseUnprintable(field, value, *stored);
    }

    // Copied unchanged: the column must hold exactly the field's length.
    void asStored(int pos, int len, const char* field, const QVariant& value)
    {
        if (m_refused)
            return;
        const QString stored = textOf(value);
        if (value.isNull() || stored.size() != len) {
            refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 must be exactly %3 characters long for the claim file.")
                                                   .arg(QString::fromLatin1(field), shown(value)).arg(len));
            return;
        }
        if (unprintableAt(stored) >= 0)
            refuseUnprintable(field, value, stored);
        else
            place(pos, stored);
    }

    // "YYYYMMDD"; Null gives 8 blanks.
    [[gnu::always_inline]] void date(int pos, const char* field, const QVariant& value)
    {
        if (m_refused)
            return;
        // A stored date, as nearly every one is, needs no conversion; an
        // invalid one has a day outside every year.
        const QDate* d = stored<QDate>(value);
        const qint64 day = d ? d->toJulianDay() : convertedDay(value);
        if (day == kNoDay)
            return;
        if (day < kFirstJulianDay || day > kLastJulianDay) {
            refuseDate(field, value);
            return;
        }
        char* at = m_record + pos - 1;
        if (m_lastDay)
            m_lastDay->put(at, day);
        else
            dayDigits(at, day);
    }

    // A whole number right-aligned with leading zeros, within 0 to the largest
    // number of len digits.
    [[gnu::always_inline]] void number(int pos, int len, const char* field, long value)
    {
        if (m_refused)
            return;
        long largest = 1;
        for (int i = 0; i < len; ++i)
            largest *= 10;
        if (value < 0 || value >= largest) {
            refuseNumber(field, value, largest);
            return;
        }
        digits(pos, len, quint32(value));
    }

private:
    static constexpr qint64 kNoDay = std::numeric_limits<qint64>::max();   // Null: blanks

    [[gnu::noinline]] void convertedText(int pos, int len, const char* field, const QVariant& value)
    {
        if (isNullValue(value))
            return;
        const QString converted = value.toString();
        if (unprintableAt(converted) >= 0)
            refuseUnprintable(field, value, converted);
        else
            place(pos, QStringView(converted).left(len));
    }

    // The day of a value that is not a stored date: kNoDay for Null, the
    // minimum for one that is no date.
    [[gnu::noinline]] static qint64 convertedDay(const QVariant& value)
    {
        if (isNullValue(value))
            return kNoDay;
        const std::optional<QDate> d = ToDate(value);
        return d && d->isValid() ? d->toJulianDay() : std::numeric_limits<qint64>::min();
    }

    [[gnu::cold, gnu::noinline]] void refuseUnprintable(const char* field, const QVariant& value, QStringView text)
    {
        const qsizetype bad = unprintableAt(text);
        refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 holds a character the claim file cannot carry (\"%3\").")
                                               .arg(QString::fromLatin1(field), shown(value), text.mid(bad, 1).toString()));
    }
    [[gnu::cold, gnu::noinline]] void refuseDate(const char* field, const QVariant& value)
    {
        refuse(QString::fromLatin1(field),
               QStringLiteral("%1 %2 is not a date the claim file can carry.").arg(QString::fromLatin1(field), shown(value)));
    }
    [[gnu::cold, gnu::noinline]] void refuseNumber(const char* field, long value, long largest)
    {
        refuse(QString::fromLatin1(field), QStringLiteral("%1 %2 does not fit the claim file (0 to %3).")
                                               .arg(QString::fromLatin1(field)).arg(value).arg(largest - 1));
    }

    char* m_record;
    ClaimFileRefusal& m_refusal;
    LastDay* m_lastDay;
    bool m_refused = false;
};

// One record in bytes of its own, or its refusal.
template <class Lay>
BuiltRecord buildRecord(const char* type, Lay&& lay)
{
    QByteArray record(kRecordLength, Qt::Uninitialized);
    ClaimFileRefusal refusal;
    RecordLayout r(record.data(), type, refusal);
    lay(r);
    if (r.refused())
        return {QByteArray(), std::move(refusal)};
    return {std::move(record), {}};
}

[[gnu::noinline]] bool isEmptyConverted(const QVariant& value)
{
    if (isNullValue(value))
        return true;
    for (QChar c : value.toString())
        if (!isBlank(c))
            return false;
    return true;
}

// Null, or a text of blanks only (what trimmed() would leave empty).
[[gnu::always_inline]] inline bool isEmptyText(const QVariant& value)
{
    const QString* text = storedText(value);
    if (!text)
        return isEmptyConverted(value);
    for (QChar c : *text)
        if (!isBlank(c))
            return false;
    return true;
}

[[gnu::cold, gnu::noinline]] void refuseAccount(RecordLayout& r, const QVariant& value)
{
    r.refuse(QStringLiteral("AcctNum"),
             QStringLiteral("AcctNum %1 is not an account number of at most 8 digits.").arg(shown(value)));
}

// The account number's text, not all blanks.
[[gnu::always_inline]] inline void placeAccount(RecordLayout& r, int pos, const QVariant& value, QStringView text)
{
    // What trimmed() leaves: not empty, as the text is not all blanks.
    qsizetype from = 0, to = text.size();
    while (isBlank(text[from]))
        ++from;
    while (isBlank(text[to - 1]))
        --to;
    const qsizetype n = to - from;
    if (n > 8) {
        refuseAccount(r, value);
        return;
    }
    char* at = r.at(pos);
    std::memcpy(at, "00000000", 8);
#ifdef __SSE2__
    if (n >= 4) {
        // The first four and the last four cover all of at most eight.
        const char16_t* c = text.utf16() + from;
        const __m128i head = load4(c), tail = load4(c + n - 4);
        const auto digits4 = [](__m128i v) {
            const __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(u'0' - 1)),
                                             _mm_cmplt_epi16(v, _mm_set1_epi16(u'9' + 1)));
            return (_mm_movemask_epi8(ok) & 0xFF) == 0xFF;
        };
        if (!digits4(head) || !digits4(tail)) {
            refuseAccount(r, value);
            return;
        }
        store4(at + 8 - n, head);
        store4(at + 4, tail);
        return;
    }
#endif
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[from + i].unicode();
        if (c < u'0' || c > u'9') {
            refuseAccount(r, value);
            return;
        }
        at[8 - n + i] = char(c);
    }
}

[[gnu::noinline]] void convertedAccount(RecordLayout& r, int pos, const QVariant& value)
{
    const QString text = value.toString();
    placeAccount(r, pos, value, text);
}

void accountNumber(RecordLayout& r, int pos, const QVariant& value)
{
    if (r.refused() || isEmptyText(value))
        return;
    if (const QString* text = storedText(value))
        placeAccount(r, pos, value, *text);
    else
        convertedAccount(r, pos, value);
}

[[gnu::noinline]] Currency convertedFee(RecordLayout& r, const QVariant& value, bool& placed)
{
    placed = false;
    if (isNullValue(value)) {
        placed = true;
        return Currency();
    }
    try {
        return NullToCurrency(value);
    } catch (const AppError&) {
        r.refuse(QStringLiteral("FeeSubm"), QStringLiteral("FeeSubm %1 is not an amount.").arg(shown(value)));
        return Currency();
    }
}

// Places the fee and gives it; Null gives zeros and adds nothing.
Currency feeDigits(RecordLayout& r, int pos, const QVariant& value)
{
    if (r.refused())
        return Currency();
    Currency fee;
    if (const Currency* amount = stored<Currency>(value)) {
        fee = *amount;
    } else {
        bool null;
        fee = convertedFee(r, value, null);
        if (null)
            r.place(pos, "000000", 6);
        if (null || r.refused())
            return Currency();
    }
    if (fee < Currency() || fee >= Currency(10000)) {
        r.refuse(QStringLiteral("FeeSubm"), QStringLiteral("FeeSubm %1 does not fit the claim file (0.00 to 9999.99).")
                                                .arg(fee.toFixed(2)));
        return Currency();
    }
    // Dollars in four digits and cents in two; a fraction of a cent is cut off.
    const quint32 cents = quint32(fee.raw() / 100);
    r.pair(pos, cents / 10000);
    r.pair(pos + 2, cents / 100 % 100);
    r.pair(pos + 4, cents % 100);
    return fee;
}

[[gnu::noinline]] void convertedServices(RecordLayout& r, int pos, const QVariant& value)
{
    if (isNullValue(value)) {
        r.place(pos, "01", 2);
        return;
    }
    long n;
    try {
        n = NullToLong(value);
    } catch (const AppError&) {
        r.refuse(QStringLiteral("NumServ"), QStringLiteral("NumServ %1 is not a number.").arg(shown(value)));
        return;
    }
    r.number(pos, 2, "NumServ", n);
}

void numberOfServices(RecordLayout& r, int pos, const QVariant& value)
{
    if (r.refused())
        return;
    if (const int* n = stored<int>(value))
        r.number(pos, 2, "NumServ", *n);
    else
        convertedServices(r, pos, value);
}

bool manualReview(const QVariant& value)
{
    if (const bool* review = stored<bool>(value))
        return *review;
    return !value.isNull() && value.toBool();
}

// The HER name: NameLetters cut or filled with blanks to width. A plain
// ASCII name, as nearly every one is, needs no normalisation.
void nameLetters(RecordLayout& r, int pos, int width, const QVariant& value)
{
    const QString* text = storedText(value);
    bool ascii = text != nullptr;
    if (text)
        for (QChar c : *text)
            ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        r.place(pos, PadField(NameLetters(value.toString()), width));
        return;
    }
    char* at = r.at(pos);
    int placed = 0;
    for (QChar c : *text) {
        if (placed == width)
            break;
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            at[placed++] = char(u - u'a' + 'A');
        else if (u >= u'A' && u <= u'Z')
            at[placed++] = char(u);
    }
}

// "1" for male, "2" for female, else a blank. Imports and older rows hold
// the sex in lower case.
char sexCode(const QVariant& value)
{
    if (const QString* text = storedText(value)) {
        const QStringView sex = QStringView(*text).trimmed();
        if (sex.size() == 1) {
            const char16_t u = sex[0].unicode();
            if (u == u'M' || u == u'm')
                return '1';
            if (u == u'F' || u == u'f')
                return '2';
        }
        return ' ';
    }
    const QString sex = value.toString().trimmed().toUpper();
    if (sex == QLatin1String("M"))
        return '1';
    if (sex == QLatin1String("F"))
        return '2';
    return ' ';
}

bool startsWithHCP(QStringView payProg)
{
    return payProg.size() >= 3 && payProg[0] == u'H' && payProg[1] == u'C' && payProg[2] == u'P';
}

void layHEH(RecordLayout& r, const ClaimRow& claim, QStringView payProg, bool rmb)
{
    if (!rmb) {
        r.text(4, 10, "HealthNum", claim.HealthNum);
        r.text(14, 2, "VersionCode", claim.VersionCode);
    }
    r.date(16, "DOB", claim.DOB);
    accountNumber(r, 24, claim.AcctNum);
    r.text(32, 3, "PayProg", claim.PayProg);
    if (!r.refused()) {
        // "HCP - P" and "HCP - S" name the payee last; WCB and RMB pay the provider.
        r.place(35, startsWithHCP(payProg) ? payProg.right(1) : QStringView(u"P"));
    }
    r.text(36, 6, "RefDoc", claim.RefDoc);
    r.text(42, 4, "FacilityNum", claim.FacilityNum);
    r.date(46, "AdmitDate", claim.AdmitDate);
    r.text(54, 4, "RefLab", claim.RefLab);
    if (manualReview(claim.ManualReview))
        r.place(58, "Y", 1);
    r.text(59, 4, "SLI", claim.SLI);
}

void layHER(RecordLayout& r, const ClaimRow& claim)
{
    r.text(4, 12, "HealthNum", claim.HealthNum);
    nameLetters(r, 16, 9, claim.LName);
    nameLetters(r, 25, 5, claim.FName);
    const char sex = sexCode(claim.Sex);
    r.place(30, &sex, 1);
    r.text(31, 2, "Province", claim.Province);
}

// The fee of the item written.
Currency layHET(RecordLayout& r, const ItemRow& item)
{
    r.text(4, 5, "ServiceCode", item.ServiceCode);
    const Currency fee = feeDigits(r, 11, item.FeeSubm);
    numberOfServices(r, 17, item.NumServ);
    r.date(19, "ServiceDate", item.ServiceDate);
    r.text(27, 4, "DiagCode", item.DiagCode);
    return fee;
}

bool isRmb(QStringView payProg)
{
    return payProg.size() == 3 && payProg[0] == u'R' && payProg[1] == u'M' && payProg[2] == u'B';
}

// ---- The common claim in one pass -----------------------------------------
//
// Nearly every claim holds its columns as the tables store them: texts of a
// few printable characters, a stored day, amount, count and flag, or Null.
// Such a claim is laid straight over prepared lines, with one test at the end
// of each record instead of a refusal at each field. Anything else, and every
// value that would be refused, sends the whole claim the long way
// (RecordLayout), which gives its lines or its refusal exactly as before.
#ifdef __SSE2__

// Each record kind as a line of blanks with its type and the line end.
template <char A, char B, char C>
constexpr std::array<char, size_t(kLineLength)> kBlankLine = [] {
    std::array<char, size_t(kLineLength)> line{};
    for (char& c : line)
        c = ' ';
    line[0] = A;
    line[1] = B;
    line[2] = C;
    line[size_t(kRecordLength)] = '\r';
    line[size_t(kRecordLength) + 1] = '\n';
    return line;
}();

// What the fields of one record found: whether each value was of a kind
// laid here, and whether every character taken was printable.
class QuickRecord {
public:
    explicit QuickRecord(char* line) : m_line(line) {}

    // The word that holds the variant's type and its two flags (shared,
    // Null): it equals the type's interface for a value held in the variant
    // itself that is not Null, and has the Null flag at 2. wordsAsQtPacks()
    // checks that Qt packs it so.
    static quintptr typeWord(const QVariant& value)
    {
        // The flags and the type follow the value's storage.
        const QVariant::Private& d = value.data_ptr();
        quintptr word;
        std::memcpy(&word, reinterpret_cast<const char*>(&d) + sizeof(d.data), sizeof word);
        return word;
    }
    static bool wordsAsQtPacks()
    {
        static const bool packed = [] {
            const QVariant text{QString()}, none, count{1};
            return typeWord(text) == typeOf<QString>() && typeWord(count) == typeOf<int>() && (typeWord(none) & kNullFlag) &&
                   !text.data_ptr().is_null && none.data_ptr().is_null;
        }();
        return packed;
    }

    bool ok() const { return !m_odd && _mm_movemask_epi8(m_blocks) == 0xFFFF; }

    // As RecordLayout::text: Null leaves blanks; the first len characters
    // are placed, all of them must be printable.
    template <int len>
    [[gnu::always_inline]] void text(int pos, const QVariant& value)
    {
        const quintptr type = typeWord(value);
        if (type == typeOf<QString>()) {
            const QString& stored = value.data_ptr().get<QString>();
            chars<len>(pos, stored.data_ptr().data(), stored.size());
        } else if (!(type & kNullFlag)) {
            giveUp();
        }
    }

    // A service code: the item is written only when the code is not blank,
    // which its first character settles once all are printable.
    template <int len>
    [[gnu::always_inline]] void code(int pos, const QVariant& value)
    {
        if (typeWord(value) != typeOf<QString>()) {
            giveUp();
            return;
        }
        const QString& stored = value.data_ptr().get<QString>();
        if (stored.isEmpty() || stored.front() == u' ')
            giveUp();
        else
            chars<len>(pos, stored.data_ptr().data(), stored.size());
    }

    // The first len of the n characters at c, all n checked; longer texts go
    // the long way.
    template <int len>
    [[gnu::always_inline]] void chars(int pos, const char16_t* c, qsizetype n)
    {
        char* at = m_line + pos - 1;
        if (n < 4) {
            if (n == 0)
                return;
            // The first, the middle and the last are all of them.
            const size_t half = size_t(n) / 2;
            const char16_t first = c[0], middle = c[half], last = c[n - 1];
            const __m128i three =
                _mm_insert_epi16(_mm_cvtsi32_si128(int(first | quint32(middle) << 16)), last, 2);
            m_blocks = _mm_and_si128(m_blocks, _mm_or_si128(printable(three), _mm_set_epi16(-1, -1, -1, -1, -1, 0, 0, 0)));
            if (len >= 3 || n <= len) {
                at[0] = char(first);
                at[half] = char(middle);
                at[n - 1] = char(last);
            } else {
                at[0] = char(first);
                if (len == 2)
                    at[1] = char(c[1]);
            }
            return;
        }
        if (n > 12) {
            giveUp();
            return;
        }
        // The first four, the last four and, beyond eight, the four after
        // the first cover every character.
        const __m128i head = load4(c), tail = load4(c + n - 4);
        m_blocks = _mm_and_si128(m_blocks, printable(_mm_unpacklo_epi64(head, tail)));
        __m128i middle = head;
        if (n > 8) {
            middle = load4(c + 4);
            m_blocks = _mm_and_si128(m_blocks, printable(_mm_unpacklo_epi64(middle, middle)));
        }
        if (n <= len) {
            store4(at, head);
            if (len > 8 && n > 8)
                store4(at + 4, middle);
            store4(at + n - 4, tail);
        } else if constexpr (len >= 4) {
            store4(at, head);
            if constexpr (len > 8)
                store4(at + 4, middle);
            store4(at + len - 4, load4(c + len - 4));
        } else {
            for (int i = 0; i < len; ++i)
                at[i] = char(c[i]);
        }
    }

    // As RecordLayout::date, the claim's last day kept.
    [[gnu::always_inline]] void date(int pos, const QVariant& value, LastDay& lastDay)
    {
        const quintptr type = typeWord(value);
        if (type != typeOf<QDate>()) {
            if (!(type & kNullFlag))
                giveUp();
            return;
        }
        // An invalid date has a day outside every year.
        const qint64 day = value.data_ptr().get<QDate>().toJulianDay();
        if (day < kFirstJulianDay || day > kLastJulianDay) {
            giveUp();
            return;
        }
        lastDay.put(m_line + pos - 1, day);
    }

    // As accountNumber for one to eight digits and nothing else.
    void account(int pos, const QVariant& value)
    {
        if (typeWord(value) != typeOf<QString>()) {
            giveUp();
            return;
        }
        const QString& stored = value.data_ptr().get<QString>();
        const qsizetype n = stored.size();
        if (n < 1 || n > 8) {
            giveUp();
            return;
        }
        const char16_t* c = stored.data_ptr().data();
        char* at = m_line + pos - 1;
        std::memcpy(at, "00000000", 8);
        if (n >= 4) {
            const __m128i head = load4(c), tail = load4(c + n - 4);
            m_blocks = _mm_and_si128(m_blocks, digit(_mm_unpacklo_epi64(head, tail)));
            store4(at + 8 - n, head);
            store4(at + 4, tail);
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            m_odd |= char16_t(c[i] - u'0') > 9;
            at[8 - n + i] = char(c[i]);
        }
    }

    // As feeDigits; the fee is added to fees.
    [[gnu::always_inline]] void fee(int pos, const QVariant& value, qint64& fees)
    {
        char* at = m_line + pos - 1;
        const quintptr type = typeWord(value);
        if (type != typeOf<Currency>()) {
            if (type & kNullFlag)
                std::memcpy(at, "000000", 6);
            else
                giveUp();
            return;
        }
        const qint64 raw = value.data_ptr().get<Currency>().raw();
        if (raw < 0 || raw >= 10000 * Currency::Scale) {
            giveUp();
            return;
        }
        fees += raw;
        // Below 10000.00: the cents fit 32 bits.
        const quint32 cents = quint32(raw) / 100;
        const quint32 dollars = cents / 100, hundreds = dollars / 100;
        std::memcpy(at, kDigitPairs.data() + 2 * hundreds, 2);
        std::memcpy(at + 2, kDigitPairs.data() + 2 * (dollars - 100 * hundreds), 2);
        std::memcpy(at + 4, kDigitPairs.data() + 2 * (cents - 100 * dollars), 2);
    }

    // As numberOfServices: Null is one service.
    [[gnu::always_inline]] void services(int pos, const QVariant& value)
    {
        char* at = m_line + pos - 1;
        const quintptr type = typeWord(value);
        if (type != typeOf<int>()) {
            if (type & kNullFlag)
                std::memcpy(at, "01", 2);
            else
                giveUp();
            return;
        }
        const quint32 n = quint32(value.data_ptr().get<int>());
        if (n > 99) {
            giveUp();
            return;
        }
        std::memcpy(at, kDigitPairs.data() + 2 * n, 2);
    }

    // As nameLetters for a text of ASCII characters (or a Null without a
    // type): its letters in upper case, the first width of them. A Null that
    // carries a type goes the long way, which writes the letters of its text.
    void letters(int pos, int width, const QVariant& value)
    {
        const quintptr type = typeWord(value);
        if (type != typeOf<QString>()) {
            if (type != kNullFlag)
                giveUp();
            return;
        }
        const QString& stored = value.data_ptr().get<QString>();
        const char16_t* c = stored.data_ptr().data();
        char* at = m_line + pos - 1;
        char16_t all = 0;
        int placed = 0;
        for (qsizetype i = 0, n = stored.size(); i < n; ++i) {
            all |= c[i];
            // Only "a" to "z" and "A" to "Z" become "A" to "Z" without the
            // bit of 0x20.
            const char16_t upper = c[i] & ~0x20;
            if (char16_t(upper - u'A') < 26 && placed < width)
                at[placed++] = char(upper);
        }
        if (all >= 0x80)
            giveUp();
    }

    // As manualReview: "Y" when set.
    void review(int pos, const QVariant& value)
    {
        const quintptr type = typeWord(value);
        if (type != typeOf<bool>()) {
            if (!(type & kNullFlag))
                giveUp();
            return;
        }
        if (value.data_ptr().get<bool>())
            m_line[pos - 1] = 'Y';
    }

private:
    static constexpr quintptr kNullFlag = 2;
    template <class T>
    static quintptr typeOf()
    {
        return quintptr(QMetaType::fromType<T>().iface());
    }

    [[gnu::cold]] void giveUp() { m_odd = true; }

    // All ones in each lane holding " " to "~": moved by 0x7FE0,
    // they are the lowest 95 signed values.
    static __m128i printable(__m128i v)
    {
        return _mm_cmplt_epi16(_mm_add_epi16(v, _mm_set1_epi16(0x7FE0)), _mm_set1_epi16(-0x8000 + 95));
    }
    // The same for "0" to "9".
    static __m128i digit(__m128i v)
    {
        return _mm_cmplt_epi16(_mm_add_epi16(v, _mm_set1_epi16(short(0x8000 - u'0'))), _mm_set1_epi16(-0x8000 + 10));
    }

    char* m_line;
    __m128i m_blocks = _mm_set1_epi32(-1);
    bool m_odd = false;
};

bool quickHEH(char* line, const ClaimRow& claim, QStringView payProg, bool rmb, LastDay& lastDay)
{
    std::memcpy(line, kBlankLine<'H', 'E', 'H'>.data(), size_t(kLineLength));
    QuickRecord r(line);
    if (!rmb) {
        r.text<10>(4, claim.HealthNum);
        r.text<2>(14, claim.VersionCode);
    }
    r.date(16, claim.DOB, lastDay);
    r.account(24, claim.AcctNum);
    r.text<3>(32, claim.PayProg);
    // "HCP - P" and "HCP - S" name the payee last; WCB and RMB pay the provider.
    line[34] = startsWithHCP(payProg) ? char(payProg.back().unicode()) : 'P';
    r.text<6>(36, claim.RefDoc);
    r.text<4>(42, claim.FacilityNum);
    r.date(46, claim.AdmitDate, lastDay);
    r.text<4>(54, claim.RefLab);
    r.review(58, claim.ManualReview);
    r.text<4>(59, claim.SLI);
    return r.ok();
}

bool quickHER(char* line, const ClaimRow& claim)
{
    std::memcpy(line, kBlankLine<'H', 'E', 'R'>.data(), size_t(kLineLength));
    QuickRecord r(line);
    r.text<12>(4, claim.HealthNum);
    r.letters(16, 9, claim.LName);
    r.letters(25, 5, claim.FName);
    line[29] = sexCode(claim.Sex);
    r.text<2>(31, claim.Province);
    return r.ok();
}

bool quickHET(char* line, const ItemRow& item, LastDay& lastDay, qint64& fees)
{
    std::memcpy(line, kBlankLine<'H', 'E', 'T'>.data(), size_t(kLineLength));
    QuickRecord r(line);
    r.code<5>(4, item.ServiceCode);
    r.fee(11, item.FeeSubm, fees);
    r.services(17, item.NumServ);
    r.date(19, item.ServiceDate, lastDay);
    r.text<4>(27, item.DiagCode);
    return r.ok();
}

// The claim's lines appended to bytes when every value is of the common
// kind; else bytes are left as they were and false is given. The lines are
// printable by construction.
bool appendQuickly(QByteArray& bytes, const ClaimRow& claim, QStringView payProg, bool rmb,
                   const std::vector<ItemRow>& items, ClaimRecords& out)
{
    if (!QuickRecord::wordsAsQtPacks())
        return false;
    const qsizetype start = bytes.size();
    bytes.resize(start + (qsizetype(items.size()) + (rmb ? 2 : 1)) * kLineLength);
    char* line = bytes.data() + start;
    LastDay lastDay;
    const auto slow = [&] {
        bytes.resize(start);
        return false;
    };
    if (!quickHEH(line, claim, payProg, rmb, lastDay))
        return slow();
    line += kLineLength;
    if (rmb) {
        if (!quickHER(line, claim))
            return slow();
        line += kLineLength;
    }
    // Each fee is below 10000.00, so the claim's sum cannot overflow.
    qint64 fees = 0;
    for (const ItemRow& item : items) {
        if (!quickHET(line, item, lastDay, fees))
            return slow();
        line += kLineLength;
    }
    out.H = 1;
    out.R = rmb ? 1 : 0;
    out.T = long(items.size());
    out.total = Currency::fromRaw(fees);
    return true;
}

#else

bool appendQuickly(QByteArray&, const ClaimRow&, QStringView, bool, const std::vector<ItemRow>&, ClaimRecords&)
{
    return false;
}

#endif

// Appends the claim's lines (each 79 characters and CR LF) to bytes, which
// grow once for the claim, and fills out; a claim that gives no records, or
// is refused, leaves bytes as they were. out is the caller's, so that it is
// built where it is returned and never moved. True when the lines need no
// test of their bytes (laid in one pass, or none).
bool appendClaimAs(QByteArray& bytes, const ClaimRow& claim, QStringView payProg, const std::vector<ItemRow>& items,
                   ClaimRecords& out)
{
    // A repair's placeholder, or a claim of one: whom it bills is not known.
    if (IsLostInRepair(claim.LName)) {
        out.refusal = {QStringLiteral("LName"),
                       QStringLiteral("it is a placeholder of a claim lost in a repair of the database, or bills a "
                                      "placeholder patient (named \"") +
                           LostInRepairName() +
                           QStringLiteral("\"); please enter the patient and the claim again from the chart."),
                       QVariant()};
        return true;
    }
    // Direct and Third Party claims never go to the ministry.
    if (payProg.startsWith(u'D') || payProg.startsWith(u'T')) {
        out.kind = ClaimRecords::NotMinistry;
        return true;
    }
    if (items.empty()) {
        out.kind = ClaimRecords::NoItems;
        return true;
    }
    const bool rmb = isRmb(payProg);
    if (appendQuickly(bytes, claim, payProg, rmb, items, out))
        return true;
    qsizetype lines = rmb ? 2 : 1;
    for (const ItemRow& item : items)
        lines += isEmptyText(item.ServiceCode) ? 0 : 1;
    const qsizetype start = bytes.size();
    bytes.resize(start + lines * kLineLength);
    char* line = bytes.data() + start;
    LastDay lastDay;
    const auto endLine = [&line] {
        line[kRecordLength] = '\r';
        line[kRecordLength + 1] = '\n';
        line += kLineLength;
    };
    const auto refused = [&] {
        bytes.resize(start);
        out.H = out.R = out.T = 0;
        out.total = Currency();
        return false;
    };
    {
        RecordLayout r(line, "HEH", out.refusal, &lastDay);
        layHEH(r, claim, payProg, rmb);
        if (r.refused())
            return refused();
        endLine();
        out.H = 1;
    }
    if (rmb) {
        RecordLayout r(line, "HER", out.refusal);
        layHER(r, claim);
        if (r.refused())
            return refused();
        endLine();
        out.R = 1;
    }
    // Each fee is below 10000.00, so the claim's sum cannot overflow.
    qint64 fees = 0;
    for (const ItemRow& item : items) {
        if (isEmptyText(item.ServiceCode))
            continue;
        RecordLayout r(line, "HET", out.refusal, &lastDay);
        const Currency fee = layHET(r, item);
        if (r.refused()) {
            out.refusal.itemID = item.ItemID;
            return refused();
        }
        endLine();
        ++out.T;
        fees += fee.raw();
    }
    out.total = Currency::fromRaw(fees);
    return false;
}

[[gnu::noinline]] bool appendConverted(QByteArray& bytes, const ClaimRow& claim, const std::vector<ItemRow>& items,
                                       ClaimRecords& out)
{
    const QString payProg = claim.PayProg.toString();
    return appendClaimAs(bytes, claim, payProg, items, out);
}

// The pay program as stored, as nearly always, needs no text of its own.
inline bool appendClaim(QByteArray& bytes, const ClaimRow& claim, const std::vector<ItemRow>& items, ClaimRecords& out)
{
    if (const QString* payProg = storedText(claim.PayProg))
        return appendClaimAs(bytes, claim, *payProg, items, out);
    return appendConverted(bytes, claim, items, out);
}

}  // namespace

ClaimRow ClaimRowFrom(const dao::Recordset& rs)
{
    ClaimRow c;
    c.AcctNum = rs.Fields(QStringLiteral("AcctNum"));
    c.PayProg = rs.Fields(QStringLiteral("PayProg"));
    c.HealthNum = rs.Fields(QStringLiteral("HealthNum"));
    c.VersionCode = rs.Fields(QStringLiteral("VersionCode"));
    c.DOB = rs.Fields(QStringLiteral("DOB"));
    c.FName = rs.Fields(QStringLiteral("FName"));
    c.LName = rs.Fields(QStringLiteral("LName"));
    c.Sex = rs.Fields(QStringLiteral("Sex"));
    c.Province = rs.Fields(QStringLiteral("Province"));
    c.RefDoc = rs.Fields(QStringLiteral("RefDoc"));
    c.FacilityNum = rs.Fields(QStringLiteral("FacilityNum"));
    c.AdmitDate = rs.Fields(QStringLiteral("AdmitDate"));
    c.RefLab = rs.Fields(QStringLiteral("RefLab"));
    c.ManualReview = rs.Fields(QStringLiteral("ManualReview"));
    c.SLI = rs.Fields(QStringLiteral("SLI"));
    c.DateCreated = rs.Fields(QStringLiteral("DateCreated"));
    return c;
}

ItemRow ItemRowFrom(const dao::Recordset& rs)
{
    ItemRow i;
    i.ItemID = rs.Fields(QStringLiteral("ItemID"));
    i.ServiceCode = rs.Fields(QStringLiteral("ServiceCode"));
    i.DiagCode = rs.Fields(QStringLiteral("DiagCode"));
    i.NumServ = rs.Fields(QStringLiteral("NumServ"));
    i.FeeSubm = rs.Fields(QStringLiteral("FeeSubm"));
    i.ServiceDate = rs.Fields(QStringLiteral("ServiceDate"));
    return i;
}

// ---- The file name ------------------------------------------------------------

Built<QString> ClaimFileName(const QDate& prepared, const QStringList& providerNumbers, const QVariant& groupNum,
                             long diskIDCounter)
{
    QStringList distinct;
    for (const QString& p : providerNumbers)
        if (!distinct.contains(p))
            distinct << p;
    const bool byProvider = distinct.size() == 1;
    const QString field = byProvider ? QStringLiteral("ProviderNum") : QStringLiteral("GroupNum");
    const QString number = byProvider ? distinct.first() : groupNum.toString();
    const int length = byProvider ? 6 : 4;
    if (number.size() != length || !IsAlphaNumeric(number))
        return {QString(), {field, QStringLiteral("%1 \"%2\" must be %3 letters or digits to name the claim file.")
                                       .arg(field, number).arg(length), QVariant()}};
    // The counter as at least three digits, of which the last three count.
    QString counter = QStringLiteral("%1").arg(qAbs(diskIDCounter), 3, 10, QLatin1Char('0'));
    counter = counter.right(3);
    return {QLatin1Char('H') + QChar(u'@' + prepared.month()) + number + QLatin1Char('.') + counter, {}};
}

// ---- The records --------------------------------------------------------------

BuiltRecord BuildHEB(const QVariant& mohOffice, const QVariant& groupNum, const QVariant& providerNum,
                     const QVariant& specCode, const QDate& prepared, long sequence)
{
    return buildRecord("HEB", [&](RecordLayout& r) {
        r.place(4, "V03", 3);
        r.asStored(7, 1, "MOHOffice", mohOffice);
        r.date(8, "batch date", prepared);
        r.number(16, 4, "batch sequence", sequence);
        r.asStored(26, 4, "GroupNum", groupNum);
        r.asStored(30, 6, "ProviderNum", providerNum);
        r.asStored(36, 2, "SpecCode", specCode);
    });
}

BuiltRecord BuildHEH(const ClaimRow& claim)
{
    QString buffer;
    const QStringView payProg = textView(claim.PayProg, buffer);
    return buildRecord("HEH", [&](RecordLayout& r) { layHEH(r, claim, payProg, isRmb(payProg)); });
}

BuiltRecord BuildHER(const ClaimRow& claim)
{
    return buildRecord("HER", [&](RecordLayout& r) { layHER(r, claim); });
}

BuiltRecord BuildHET(const ItemRow& item)
{
    BuiltRecord built = buildRecord("HET", [&](RecordLayout& r) { layHET(r, item); });
    if (!built.ok())
        built.refusal.itemID = item.ItemID;
    return built;
}

ClaimRecords BuildClaimRecords(const ClaimRow& claim, const std::vector<ItemRow>& items)
{
    QByteArray lines;
    ClaimRecords out;
    appendClaim(lines, claim, items, out);
    out.records.reserve(size_t(lines.size() / kLineLength));
    for (qsizetype at = 0; at < lines.size(); at += kLineLength)
        out.records.emplace_back(lines.constData() + at, kRecordLength);
    return out;
}

void BatchCounts::add(const ClaimRecords& claim)
{
    H += claim.H;
    R += claim.R;
    T += claim.T;
    total += claim.total;
}

bool BatchCounts::fits(const ClaimRecords& claim) const
{
    return H + claim.H <= kMostClaims && R + claim.R <= kMostClaims && T + claim.T <= kMostItems;
}

BuiltRecord BuildHEE(const BatchCounts& counts)
{
    return buildRecord("HEE", [&](RecordLayout& r) {
        r.number(4, 4, "H", counts.H);
        r.number(8, 4, "R", counts.R);
        r.number(12, 5, "T", counts.T);
    });
}

// ---- Writing ------------------------------------------------------------------

namespace {

[[gnu::noinline]] void showCount(ClaimFileOutput& out)
{
    if (out.showCounter) {
        // "<count> Records", made in one piece.
        char caption[32];
        char* end = caption + sizeof caption;
        char* at = end - 8;
        std::memcpy(at, " Records", 8);
        for (quint64 n = quint64(out.lRecordCount); n || at == end - 8; n /= 10)
            *--at = char('0' + n % 10);
        out.showCounter(QString::fromLatin1(at, end - at));
    }
    DoEvents();
}

inline void counted(ClaimFileOutput& out)
{
    ++out.lRecordCount;
    if (out.lRecordCount % 32 == 0)
        showCount(out);
}

}  // namespace

void WriteRecord(ClaimFileOutput& out, QByteArray& record)
{
    if (record.endsWith("\r\n"))
        record.chop(2);
    if (record.size() > kRecordLength)
        RaiseError(vbErrInvalidCall,
                   QStringLiteral("A claim file record of %1 characters is longer than %2.").arg(record.size()).arg(kRecordLength),
                   QStringLiteral("WriteRecord"));
    checkPrintable(record.constData(), record.size());
    if (out.pending) {
        // Straight into the batch's bytes: no device call and no growth of
        // the record itself.
        const qsizetype at = out.pending->size();
        out.pending->resize(at + kLineLength);
        char* line = out.pending->data() + at;
        std::memcpy(line, record.constData(), size_t(record.size()));
        std::memset(line + record.size(), ' ', size_t(kRecordLength - record.size()));
        line[kRecordLength] = '\r';
        line[kRecordLength + 1] = '\n';
        record.clear();
        counted(out);
        return;
    }
    if (record.size() < kRecordLength)
        record.append(kRecordLength - record.size(), ' ');
    record.append("\r\n", 2);
    if (!out.iSubmitFileNum || out.iSubmitFileNum->write(record) != record.size())
        RaiseError(vbErrDeviceIO,
                   QStringLiteral("The claim file could not be written: %1")
                       .arg(out.iSubmitFileNum ? out.iSubmitFileNum->errorString() : QStringLiteral("it is not open.")),
                   QStringLiteral("WriteRecord"));
    record.clear();
    counted(out);
}

void ReserveBatchBytes(QByteArray& bytes, size_t claims)
{
    bytes.reserve(bytes.size() + qsizetype(claims * 5 + 2) * kLineLength);
}

ClaimRecords WriteClaimRecords(ClaimFileOutput& out, const ClaimRow& claim, const std::vector<ItemRow>& items)
{
    ClaimRecords cr;
    if (!out.pending) {
        cr = BuildClaimRecords(claim, items);
        for (QByteArray& r : cr.records)
            WriteRecord(out, r);
        cr.records.clear();
        return cr;
    }
    QByteArray& bytes = *out.pending;
    const qsizetype start = bytes.size();
    // Each line checked as WriteRecord checks it, unless laid printable by
    // construction; the claim's lines are then counted together, the
    // progress shown at each multiple of 32 passed.
    bool printable = appendClaim(bytes, claim, items, cr);
    if (!printable) {
        printable = true;
        for (qsizetype at = start; at < bytes.size(); at += kLineLength)
            printable &= recordPrintable(bytes.constData() + at);
    }
    if (!printable) {
        // Line by line, so that the lines before the bad one stay counted.
        for (qsizetype at = start; at < bytes.size(); at += kLineLength) {
            if (!recordPrintable(bytes.constData() + at)) {
                const QByteArray record = bytes.mid(at, kRecordLength);
                bytes.resize(at);
                checkPrintable(record.constData(), record.size());
            }
            counted(out);
        }
        return cr;
    }
    const long total = out.lRecordCount + long((bytes.size() - start) / kLineLength);
    const long past = ((out.lRecordCount % 32) + 32) % 32;   // also for a count below 0
    for (long next = out.lRecordCount - past + 32; next <= total; next += 32) {
        out.lRecordCount = next;
        showCount(out);
    }
    out.lRecordCount = total;
    return cr;
}

QString NameLetters(const QString& text)
{
    // The ministry matches the patient by these letters: an accented letter
    // counts as its base letter (Côté is COTE), never dropped.
    QString letters;
    letters.reserve(text.size());
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        switch (c.unicode()) {
        case u'\u00c6': case u'\u00e6': letters += QLatin1String("AE"); continue;  // Æ
        case u'\u0152': case u'\u0153': letters += QLatin1String("OE"); continue;  // Œ
        case u'\u00d8': case u'\u00f8': letters += QLatin1Char('O'); continue;     // Ø
        case u'\u00df': letters += QLatin1String("SS"); continue;                 // ß
        default: break;
        }
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            letters += QChar(c.unicode() - 'a' + 'A');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letters += c;
    }
    return letters;
}

QString PadField(const QString& text, long width)
{
    return FixWidth(text, width);
}

void LogHeaderNoItems(const QString& acctNum, const QString& fName, const QString& lName, const QString& healthNum,
                      const QVariant& dateCreated)
{
    try {
        QString created;
        if (!dateCreated.isNull()) {
            created = FormatShortDate(dateCreated);
            if (dateCreated.typeId() == QMetaType::QDateTime && dateCreated.toDateTime().time() != QTime(0, 0))
                created += QLatin1Char(' ') + FormatLongTime(dateCreated.toDateTime().time());
        }
        const QString line = acctNum + QStringLiteral("     ") + fName + QLatin1Char(' ') + lName + QLatin1Char(' ')
                           + healthNum + QStringLiteral("     ") + created + QStringLiteral("\r\n");
        QFile file(GetAppPath() + QStringLiteral("HeadersNoItems.txt"));
        if (!ownerfiles::OpenOwnerFile(file, QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(line.toUtf8());
        file.close();
    } catch (...) {
        // The note is a courtesy; the build goes on without it.
    }
}
