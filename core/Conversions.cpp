/*
 * Converts dates, numbers, money and names between typed text, variants and display text. Date
 * text passes through parseDate, which strips a time, splits three parts and settles their order
 * with the locale's help; the date functions then answer in DateText's year-first form or, for
 * display, through FormatShortDate. Variants become numbers through numberOf, which raises a type
 * mismatch for what is no number, while the NullTo functions turn null into zero first. The locale
 * tables in localeDates and FormatShortDate are function statics, rebuilt when the default locale
 * or its short format changes.
 */
#include "core/Conversions.h"

#include "core/Validation.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The order in which day, month and year stand in the locale's short format. It decides how
// all-figure dates such as 3/5/24 are read.
enum class DateOrder { DMY, MDY, YMD };

// What the parser needs of the locale, worked out once per locale.
struct LocaleDates {
    QString name;
    QString shortFormat;
    DateOrder order = DateOrder::MDY;
    std::array<QStringList, 12> monthNames;  // lower case, without "."
};

QString shortFormatOf(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

// Compares where d, M and y first appear. "dd.MM.yyyy" gives 0, 3 and 6, hence DMY; "yyyy-MM-dd"
// has the year at 0, hence YMD. Whatever fits neither test counts as MDY.
DateOrder orderOf(const QString& format)
{
    qsizetype d = -1, m = -1, y = -1;
    // Quoted stretches are literal words, so a "d" inside one must not pass for the day.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('d') && d < 0) d = i;
        else if (c == QLatin1Char('M') && m < 0) m = i;
        else if (c == QLatin1Char('y') && y < 0) y = i;
    }
    // A format that begins with the year counts as YMD whatever the order of the other two.
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return DateOrder::YMD;
    if (d >= 0 && m >= 0 && d < m)
        return DateOrder::DMY;
    return DateOrder::MDY;
}

// Returns a reference to the one cached table, so a caller must not hold it across a change of
// locale: the next call overwrites it in place.
const LocaleDates& localeDates()
{
    static LocaleDates cache;
    const QLocale locale;
    const QString format = shortFormatOf(locale);
    // The format is compared as well as the name, since the short format can change while the
    // locale's name stays the same. The month test forces the first build.
    if (cache.name == locale.name() && cache.shortFormat == format && !cache.monthNames[0].isEmpty())
        return cache;
    cache = LocaleDates();
    cache.name = locale.name();
    cache.shortFormat = format;
    cache.order = orderOf(format);
    // English names are accepted under every locale, in full and as their first three letters.
    static const char* const english[12] = {"january", "february", "march", "april", "may", "june", "july",
                                            "august", "september", "october", "november", "december"};
    const QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        QStringList& names = cache.monthNames[m - 1];
        const QString full = QString::fromLatin1(english[m - 1]);
        // For May both entries are the same word, which does no harm because the list is only
        // searched.
        names << full << full.left(3);
        if (m == 9)
            names << QStringLiteral("sept");
        // Standalone names are added because some languages inflect the month's name when it
        // stands beside a day.
        for (const QLocale& l : {locale, c})
            for (const QString& n : {l.monthName(m, QLocale::LongFormat), l.monthName(m, QLocale::ShortFormat),
                                     l.standaloneMonthName(m, QLocale::LongFormat),
                                     l.standaloneMonthName(m, QLocale::ShortFormat)}) {
                // Dots are removed because the parser's tokens never contain one: "janv." arrives
                // here as "janv".
                const QString clean = n.toLower().remove(QLatin1Char('.'));
                if (!clean.isEmpty() && !names.contains(clean))
                    names << clean;
            }
    }
    return cache;
}

// Returns 1 to 12, or 0 for an unknown word. Only a whole name or listed short form matches, in
// any case: "MAR" gives 3, "marc" gives 0 in English.
int monthFromName(const QString& token)
{
    const QString t = token.toLower();
    const LocaleDates& ld = localeDates();
    for (int m = 0; m < 12; ++m)
        if (ld.monthNames[m].contains(t))
            return m + 1;
    return 0;
}

// Accepts ASCII figures only. The parser's \w also lets through the digits of other scripts, which
// fail here and are then looked up as month names.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A year token: one or two digits are windowed, four are taken as they are.
int yearOf(const QString& token, bool* windowed)
{
    // The flag is only ever set to true, so the caller must start it at false.
    if (token.size() == 1 || token.size() == 2) {
        if (windowed)
            *windowed = true;
        return ExpandTwoDigitYear(token.toInt());
    }
    if (token.size() == 4) {
        // Four figures below 100, such as "0024", give 0, the value makeDate refuses; so do
        // three-figure tokens.
        const int y = token.toInt();
        return y >= 100 ? y : 0;
    }
    return 0;
}

// Expects a token of figures. "99" and "2024" can only be years, while "24" could still be a day,
// so it does not count.
bool looksLikeYear(const QString& token)
{
    return token.size() >= 3 || token.toInt() > 31;
}

// Year 0 is yearOf's sign of an unusable token. A day that the month lacks, such as 29 February
// 2023, makes QDate invalid rather than raising an error, and callers test for that.
QDate makeDate(int y, int m, const QString& dayToken)
{
    if (y == 0 || dayToken.size() > 2)
        return QDate();
    return QDate(y, m, dayToken.toInt());
}

// Removes a trailing time of day; false when what looks like a time is not one.
bool stripTime(QString& text)
{
    // The groups are hour, minutes, seconds and the A or P of a twelve-hour time. Blanks or a "T"
    // must come before the hour, so "2024-03-05T14:30:00.000" is cut to "2024-03-05".
    static const QRegularExpression re(
        QStringLiteral(R"((?:\s+|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?(?:\s*([AaPp])\.?[Mm]\.?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    // No time at the end is no failure: the text stays as it is.
    if (!m.hasMatch())
        return true;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const bool ampm = !m.captured(4).isEmpty();
    // With AM or PM the hour runs from 1 to 12, otherwise from 0 to 23. "13:00 PM" therefore
    // spoils the whole date instead of being dropped.
    if (mi > 59 || s > 59 || (ampm ? (h < 1 || h > 12) : h > 23))
        return false;
    text.truncate(m.capturedStart());
    return true;
}

// Gives an invalid QDate for whatever it cannot read. The time goes first, then the three parts
// are sorted into figures and at most one month name, and only all-figure dates consult the
// locale's order. When windowed is given, it becomes true if a one- or two-figure year was
// expanded.
QDate parseDate(const QString& input, bool* windowed = nullptr)
{
    QString text = input.trimmed();
    if (text.isEmpty() || !stripTime(text))
        return QDate();
    // Three parts, each pair parted by one "/", "-" or "." (blanks around it
    // allowed), a comma or blanks: "2024//3//5" is no date.
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\w+)(?:\s*[/\-.]\s*|\s*,\s*|\s+)(\w+)(?:\s*[/\-.]\s*|\s*,\s*|\s+)(\w+)\.?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The Unicode option lets \w match accented names such as "février". The pattern's final
    // optional dot admits forms like "5. 3. 2024.".
    const QRegularExpressionMatch parts = shape.match(text);
    if (!parts.hasMatch())
        return QDate();
    const QStringList tokens{parts.captured(1), parts.captured(2), parts.captured(3)};

    // Once a name is found, the other two tokens must be figures, so numbers then holds exactly
    // two entries, in typed order.
    int nameIndex = -1, month = 0;
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        if (allDigits(tokens[i])) {
            if (tokens[i].size() > 4)
                return QDate();
            numbers << tokens[i];
        } else {
            const int m = monthFromName(tokens[i]);
            // An unknown word or a second month name ends the attempt.
            if (m == 0 || nameIndex >= 0)
                return QDate();
            nameIndex = i;
            month = m;
        }
    }

    if (nameIndex >= 0) {
        // "5 Mar 2024", "Mar 5 2024", "2024 Mar 5": the year is the token that
        // can only be a year, else the later one.
        if (looksLikeYear(numbers[0]) && !looksLikeYear(numbers[1]))
            return makeDate(yearOf(numbers[0], windowed), month, numbers[1]);
        // With neither figure clearly a year, the later one is taken: "24 Mar 5" is 24 March 2005.
        return makeDate(yearOf(numbers[1], windowed), month, numbers[0]);
    }

    const QString& a = tokens[0];
    const QString& b = tokens[1];
    const QString& c = tokens[2];
    // The middle figure is always a month or a day here, never a year.
    if (b.size() > 2)
        return QDate();
    // A first figure that can only be a year overrides the locale: "45/3/5" is 5 March 1945
    // everywhere.
    if (looksLikeYear(a))
        return makeDate(yearOf(a, windowed), b.toInt(), c);

    const DateOrder order = localeDates().order;
    if (order == DateOrder::YMD)
        return makeDate(yearOf(a, windowed), b.toInt(), c);
    if (a.size() > 2)
        return QDate();
    const int year = yearOf(c, windowed);
    // "3/5/24" is 3 May under DMY and 5 March under MDY. Under MDY "25/12/2024" asks for month 25,
    // which is invalid, so the swapped reading below yields 25 December.
    QDate first = order == DateOrder::DMY ? makeDate(year, b.toInt(), a) : makeDate(year, a.toInt(), b);
    if (first.isValid())
        return first;
    // Day and month the other way round, when only that reading is a date.
    return order == DateOrder::DMY ? makeDate(year, a.toInt(), b) : makeDate(year, b.toInt(), a);
}

// For callers that cannot go on without a date. The dereference relies on RaiseError not
// returning; source names the public function in the error.
QDate requireDate(const QString& text, const char* source)
{
    const std::optional<QDate> d = ParseDate(text);
    if (!d)
        RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QString::fromLatin1(source));
    return *d;
}

// Keeps the day within the target month, so 31 January moved to February becomes the 28th or 29th
// instead of an invalid date.
QDate clampedDate(int year, int month, int day)
{
    return QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
}

// The whole number a text begins with, as VB's Val reads it (blanks skipped).
double valPrefix(const QString& text)
{
    QString digits;
    bool sign = false, negative = false;
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // One sign is accepted, and only before the first figure; a later one ends the number.
        if (!sign && digits.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            sign = true;
            negative = c == QLatin1Char('-');
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        digits += c;
    }
    // Text without leading figures gives 0, so a caller cannot tell it from a real zero.
    const double v = digits.isEmpty() ? 0 : digits.toDouble();
    return negative ? -v : v;
}

}  // namespace

// ---- The date parser --------------------------------------------------------

int ExpandTwoDigitYear(int year)
{
    // The window turns at 30: 30 becomes 2030 and 31 becomes 1931. The argument must be 0 to 99,
    // as nothing checks it here. DateFromYYMMDD applies the same limit on its own, so the two must
    // change together.
    return year <= 30 ? 2000 + year : 1900 + year;
}

std::optional<QDate> ParseDate(const QString& text)
{
    const QDate d = parseDate(text);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Only a windowed year is moved back. With today in 2024, "5/3/28" becomes 1928, while a future
// date typed with four figures is returned as it stands for the caller to judge.
std::optional<QDate> ParseBirthDate(const QString& text, const QDate& today)
{
    bool windowed = false;
    const QDate d = parseDate(text, &windowed);
    if (!d.isValid())
        return std::nullopt;
    // Nobody is born in the future: the window's later century is the wrong one.
    if (windowed && d > today)
        return d.addYears(-100);
    return d;
}

// A date-time loses its time of day and text goes through the parser. Numbers are not taken as
// date serials; they give no value, as null does.
std::optional<QDate> ToDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? std::optional<QDate>(value.toDate()) : std::nullopt;
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? std::optional<QDate>(value.toDateTime().date()) : std::nullopt;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ParseDate(value.toString());
    default:
        return std::nullopt;
    }
}

bool IsDate(const QString& text) { return ParseDate(text).has_value(); }
bool IsDate(const QVariant& value) { return ToDate(value).has_value(); }

// Year first and without leading zeros, as in "2024/3/5". With a four-figure year ParseDate reads
// this form alike under every locale, so one function's result can be passed to the next.
QString DateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day());
}

// ---- Date functions ---------------------------------------------------------

long MonthLength(long year, long month)
{
    if (month < 1 || month > 12)
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("MonthLength"));
    // The Gregorian rule applies: February 1900 has 28 days, February 2000 has 29.
    if (month == 2)
        return QDate::isLeapYear(int(year)) ? 29 : 28;
    // Odd months have 31 days up to July, and from August the even ones do: 7 gives 30 + 1, 8
    // gives 31 - 0, 11 gives 31 - 1.
    return month <= 7 ? 30 + month % 2 : 31 - month % 2;
}

QString AddDays(const QString& date, long days)
{
    const QDate d = requireDate(date, "AddDays");
    // A count of zero or less does not move the date, but the text still comes back in DateText's
    // form.
    return DateText(days > 0 ? d.addDays(days) : d);
}

QString SubtractDays(const QString& date, long days)
{
    const QDate d = requireDate(date, "SubtractDays");
    return DateText(days > 0 ? d.addDays(-days) : d);
}

// Text that is no date gives an empty string here, where AddDays and SubtractDays raise an error.
// A negative count moves forward, which AddInterval uses to add months.
QString SubtractMonths(const QString& date, long months)
{
    const std::optional<QDate> d = ParseDate(date);
    if (!d)
        return QString();
    // Counts months from year 0. For 2024/3/31 less one month, 24288 + 2 - 1 = 24289, which splits
    // into year 2024 and month 2; the day is then cut to 29.
    const long total = long(d->year()) * 12 + (d->month() - 1) - months;
    // Integer division rounds toward zero, so negative totals are rounded down by hand: -1 gives
    // year -1, and the month comes out as 12.
    const long year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int month = int(total - year * 12) + 1;
    return DateText(clampedDate(int(year), month, d->day()));
}

// An unknown kind gives an empty string, even before the date is looked at. A negative count goes
// back for months and years, while days and weeks follow AddDays and stay put.
QString AddInterval(const QString& date, long kind, long count)
{
    if (kind < intervalDays || kind > intervalYears)
        return QString();
    // Read here for every kind, so that a bad date raises an error under this function's name.
    // Without it the months case would return an empty string from SubtractMonths.
    const QDate d = requireDate(date, "AddInterval");
    switch (kind) {
    case intervalDays: return AddDays(date, count);
    case intervalWeeks: return AddDays(date, count * 7);
    case intervalMonths: return SubtractMonths(date, -count);
    // Years are what remains after the range test above. 29 February 2024 plus one year becomes 28
    // February 2025.
    default: return DateText(clampedDate(int(d.year() + count), d.month(), d.day()));
    }
}

// Only cuts the text, with no check of length or figures: "20240305" gives "2024/03/05". The
// caller must pass eight characters.
QString DateFromYYYYMMDD(const QString& text)
{
    return text.left(4) + QLatin1Char('/') + text.mid(4, 2) + QLatin1Char('/') + text.right(2);
}

QString DateFromYYMMDD(const QString& text)
{
    if (text.size() != 6 || !IsAllDigits(text))
        return QString();
    // Comparing as text is sound because both sides are two figures: "30" gives 2030, "31" gives
    // 1931. Only the shape is checked, so month 99 passes; a caller that needs a real date must
    // parse the result.
    const QString century = text.left(2) <= QLatin1String("30") ? QStringLiteral("20") : QStringLiteral("19");
    return century + text.left(2) + QLatin1Char('/') + text.mid(2, 2) + QLatin1Char('/') + text.mid(4, 2);
}

// Plus and minus move a complete date by one day, and T in an empty field enters today. The
// conditions leave ordinary typing alone: the "-" in an unfinished "3-5" stays a separator, and
// the "t" of "Oct" is a letter.
QString HandleDateKey(const QString& text, short& key)
{
    QString result;
    if ((key == kKeyPlus || key == kKeyMinus) && IsDate(text))
        result = key == kKeyPlus ? AddDays(text, 1) : SubtractDays(text, 1);
    else if ((key == kKeyUpperT || key == kKeyLowerT) && text.isEmpty())
        result = DateText(Today());
    else
        return text;
    // Zero tells the caller that the key was used up. Keys not handled here keep their value, and
    // the text returns unchanged.
    key = 0;
    return FormatShortDate(result);
}

// Puts slashes into dates typed without them, choosing the cuts by length: "030524" becomes
// "03/05/24" and "05Mar24" becomes "05/Mar/24". Whatever does not become a date is returned as
// typed.
QString FixDateText(const QString& text)
{
    QString result = text;
    QString candidate;
    switch (text.size()) {
    case 6: candidate = text.mid(0, 2) + QLatin1Char('/') + text.mid(2, 2) + QLatin1Char('/') + text.mid(4, 2); break;
    case 7: candidate = text.mid(0, 2) + QLatin1Char('/') + text.mid(2, 3) + QLatin1Char('/') + text.mid(5, 2); break;
    case 8:
        // Month and day together reach 1231 at most, so last figures above 1800 must be a year.
        // "03052024" ends in 2024 and is cut 2-2-4; "20240305" ends in 305 and is cut 4-2-2.
        if (valPrefix(text.right(4)) > 1800)
            candidate = text.mid(0, 2) + QLatin1Char('/') + text.mid(2, 2) + QLatin1Char('/') + text.mid(4, 4);
        else
            candidate = text.mid(0, 4) + QLatin1Char('/') + text.mid(4, 2) + QLatin1Char('/') + text.mid(6, 2);
        break;
    default: break;
    }
    // This test also protects text that already has separators. "3/5/24" is six characters long
    // and would be cut into "3//5//24", which the parser refuses, so the original stays.
    if (!candidate.isEmpty() && IsDate(candidate))
        result = candidate;
    // Backslashes typed for slashes are replaced only when that yields a date.
    if (result.contains(QLatin1Char('\\'))) {
        const QString slashed = QString(result).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (IsDate(slashed))
            result = slashed;
    }
    return result;
}

QString FormatLongTime(const QTime& time)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // In Qt's formats "t" stands for the time zone, which is not shown; trimming takes away the
    // blank it leaves.
    format.remove(u't');
    return QLocale().toString(time, format.trimmed());
}

// Asks the system's locale, not the default one that the other functions use, and returns the
// first non-letter of its short format: "." for "dd.MM.yyyy".
QChar SystemDateSeparator()
{
    for (const QChar c : QLocale::system().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

namespace {

// Whether a date format writes a month's or a day's name (three letters or more, outside quotes).
bool SpellsNames(const QString& format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || (c != QLatin1Char('M') && c != QLatin1Char('d')))
            continue;
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (run >= 3)
            return true;
        // Moves to the last letter of the run, since the loop itself steps past it.
        i += run - 1;
    }
    return false;
}

}  // namespace

// Text that reads as a date is rewritten in the locale's form; anything else comes back as its own
// text, so a field with a remark in it keeps the remark. A null value gives an empty string.
QString FormatShortDate(const QVariant& value)
{
    const std::optional<QDate> d = ToDate(value);
    if (!d)
        return value.toString();
    // The locale's short format, but never with a two-digit year: such a text
    // read back would put old birth dates into the wrong century. Worked out
    // once per locale, since a list formats a date on every row.
    static QLocale lastLocale = QLocale::c();
    static QString lastShort, fourDigit;
    // The format as parts when it holds only numeric days, months and years:
    // 'd' day, 'D' two-digit day, 'm' month, 'M' two-digit month, 'y' year,
    // anything else itself.
    static QString numericParts;
    const QLocale locale;
    const QString localeFormat = shortFormatOf(locale);
    // An empty fourDigit means that nothing has been built yet. The three statics are only valid
    // together and are always rebuilt together.
    if (fourDigit.isEmpty() || !(locale == lastLocale) || localeFormat != lastShort) {
        lastLocale = locale;
        lastShort = localeFormat;
        fourDigit.clear();
        numericParts.clear();
        // A short date is all figures, at most ten characters, as reports and
        // lists lay it out; a format that spells the month or the day (the C
        // locale's "d MMM yyyy") gives way to the year-first form.
        const QString format = SpellsNames(localeFormat) ? QStringLiteral("yyyy-MM-dd") : localeFormat;
        bool quoted = false;
        for (qsizetype i = 0; i < format.size(); ++i) {
            const QChar c = format[i];
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            // Each unquoted run of y becomes four, whatever its length: "M/d/yy" turns into
            // "M/d/yyyy". A quoted y is copied as a plain letter.
            if (!quoted && c == QLatin1Char('y')) {
                while (i + 1 < format.size() && format[i + 1] == QLatin1Char('y'))
                    ++i;
                fourDigit += QStringLiteral("yyyy");
                continue;
            }
            fourDigit += c;
        }
        // Reduces the format to one code per field: "dd.MM.yyyy" becomes "D.M.y" and "M/d/yyyy"
        // becomes "m/d/y".
        for (qsizetype i = 0; i < fourDigit.size(); ++i) {
            const QChar c = fourDigit[i];
            qsizetype run = 1;
            while (i + run < fourDigit.size() && fourDigit[i + run] == c)
                ++run;
            // Quotes, other letters or spelled names leave numericParts empty, which sends the
            // date through QLocale below. Refusing other letters also keeps literal text from
            // being mistaken for one of the codes.
            if (c == QLatin1Char('\'') || (c.isLetter() && c != QLatin1Char('d') && c != QLatin1Char('M') &&
                                            c != QLatin1Char('y')) ||
                (c != QLatin1Char('y') && c.isLetter() && run > 2) || (c == QLatin1Char('y') && run != 4)) {
                numericParts.clear();
                break;
            }
            if (c == QLatin1Char('d'))
                numericParts += run == 1 ? QLatin1Char('d') : QLatin1Char('D');
            else if (c == QLatin1Char('M'))
                numericParts += run == 1 ? QLatin1Char('m') : QLatin1Char('M');
            else if (c == QLatin1Char('y'))
                numericParts += QLatin1Char('y');
            else
                numericParts += QString(run, c);
            i += run - 1;
        }
    }
    // The quick path writes Latin figures and does not pad the year, so it is limited to
    // four-figure years and to locales whose zero is "0".
    if (numericParts.isEmpty() || d->year() < 1000 || d->year() > 9999 || locale.zeroDigit() != QLatin1String("0"))
        return locale.toString(*d, fourDigit);
    QString text;
    text.reserve(10);
    // Writes exactly two figures, so n must lie between 0 and 99.
    const auto two = [&text](int n) {
        text += QLatin1Char(char('0' + n / 10));
        text += QLatin1Char(char('0' + n % 10));
    };
    for (const QChar part : std::as_const(numericParts)) {
        switch (part.unicode()) {
        case 'd': text += QString::number(d->day()); break;
        case 'D': two(d->day()); break;
        case 'm': text += QString::number(d->month()); break;
        case 'M': two(d->month()); break;
        case 'y': text += QString::number(d->year()); break;
        default: text += part; break;
        }
    }
    return text;
}

// Unlike FormatShortDate, this leaves text alone even when it looks like a date; only real date
// values are formatted.
QString FieldText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime)
        return FormatShortDate(value);
    return value.toString();
}

// Three kinds of answer: empty for text under six characters, "?" for an unreadable or future date
// or an age of 150 and more, otherwise the age in full years.
QString AgeText(const QString& birthDate)
{
    const QString text = birthDate.trimmed();
    if (text.size() < 6)
        return QString();
    const std::optional<QDate> birth = ParseDate(text);
    const QDate today = Today();
    if (!birth || *birth > today)
        return QStringLiteral("?");
    long years = today.year() - birth->year();
    // The pairs compare month first, then day. Born 2000/9/10 and seen on 2024/6/1, the birthday
    // is still to come, so 24 becomes 23. Someone born on 29 February gains the year on 1 March in
    // common years.
    if (std::pair(birth->month(), birth->day()) > std::pair(today.month(), today.day()))
        --years;
    if (years == 0)
        return QStringLiteral("Age:<1");
    if (years >= 150)
        return QStringLiteral("?");
    return QStringLiteral("Age:") + QString::number(years);
}

// Each round ends when the clock's second changes, not after a full 1000 ms. Started at
// 12:00:00.900, a wait of 3 lasts about 2.1 seconds. The thread sleeps meanwhile and handles no
// events; zero or less returns at once.
void WaitSeconds(long seconds)
{
    for (long i = 0; i < seconds; ++i) {
        const QDateTime start = Now();
        const qint64 startSecond = start.toSecsSinceEpoch();
        // A manual clock stands still, so the loop below would never end. It is set to the start
        // of the next second instead: at .250 it moves on by 750 ms.
        if (auto* manual = dynamic_cast<ManualClock*>(&CurrentClock())) {
            // Nothing else moves a manual clock during a wait without events.
            manual->setNow(start.addMSecs(1000 - start.time().msec()));
            continue;
        }
        // Testing for a different second, not a later one, ends the wait even if the clock is set
        // back.
        while (Now().toSecsSinceEpoch() == startSecond)
            QThread::msleep(5);
    }
}

// Tick counts shared by StartTiming and MarkTiming; the mark less the start is the time elapsed.
qint64 gTimingStart = 0;
qint64 gTimingMark = 0;

void StartTiming()
{
    gTimingStart = TickCount();
}

void MarkTiming(bool restart)
{
    gTimingMark = TickCount();
    // Restarting from the mark itself, not from a fresh reading, loses no time between two
    // intervals.
    if (restart)
        gTimingStart = gTimingMark;
}

// ---- Text and number functions -----------------------------------------------

QString Capitalize(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Everything after the first character is lowered, including capitals inside a name: "McKay"
    // becomes "Mckay".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

// The character before decides: a letter is lowered after a letter and raised after anything else,
// so "mary-ann" becomes "Mary-Ann". An apostrophe is the exception handled below.
QString ProperCaseName(const QString& text)
{
    // Any letter, not only A to Z: the names of an office's UTF-8 exports
    // ("FRANÇOISE") would otherwise start a word after every accent.
    const auto isPlainLetter = [](QChar c) { return c.isLetter(); };
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Taken as a string, not a QChar, because a capital may need more than one character: "ß"
        // becomes "SS".
        const QString ch = text.mid(i, 1);
        bool upper;
        if (i == 0) {
            upper = true;
        } else if (isPlainLetter(text[i - 1])) {
            upper = false;
        } else if (text[i - 1] == QLatin1Char('\'') && i - 1 > 0) {
            // O'Brien, but D'arcy and Don't.
            upper = text[i - 2] == QLatin1Char('O') || text[i - 2] == QLatin1Char('o');
        } else {
            upper = true;
        }
        result += upper ? ch.toUpper() : ch.toLower();
    }
    return result;
}

QString SqueezeSpaces(const QString& text)
{
    // Relies on ReplaceAll searching again over what it has just written: four blanks shrink to
    // three, two and then one.
    return ReplaceAll(text, QStringLiteral("  "), QStringLiteral(" ")).trimmed();
}

QString JoinedName(const QString& before, const QString& after, const QString& between)
{
    if (before.isEmpty())
        return after;
    if (after.isEmpty())
        return before;
    return before + between + after;
}

// When one name is missing, JoinedName leaves out the separator, so no stray comma or blank
// appears.
QString PersonName(const QString& firstName, const QString& lastName, bool lastNameFirst)
{
    return lastNameFirst ? JoinedName(lastName, firstName, QStringLiteral(", "))
                         : JoinedName(firstName, lastName, QStringLiteral(" "));
}

// Works in two ways. If the replacement contains find, one pass is made that skips the inserted
// text; otherwise the result is searched again, so matches formed by a replacement are replaced
// too.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    // Searching again would never finish here, as every replacement brings a new match. One pass
    // turns each "a" into "aa" exactly once.
    if (replacement.contains(find)) {
        QString result = text;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = result.indexOf(find, from);
            if (at < 0)
                return result;
            result.replace(at, find.size(), replacement);
            from = at + replacement.size();
        }
    }
    // Searching again from the start finds occurrences the replacing formed;
    // none can start before the last one less the length of find, so the
    // search resumes there. A rewrite that never ends (possible only when the
    // replacement is not shorter than find) is stopped by a bound.
    QString result = text;
    qsizetype from = 0;
    // A shorter replacement shrinks the text at every step and so ends by itself. In the other
    // case the text is returned as it stands when the bound is reached.
    const qsizetype bound = replacement.size() < find.size()
                                ? std::numeric_limits<qsizetype>::max()
                                : (text.size() + 1) * (replacement.size() + 1) * 16;
    for (qsizetype steps = 0; steps < bound; ++steps) {
        const qsizetype at = result.indexOf(find, from);
        if (at < 0)
            break;
        result.replace(at, find.size(), replacement);
        // Removing "ab" from "aabb" finds it at 1 and leaves "ab"; going back to 1 - 2 + 1 = 0
        // finds the pair that has just formed.
        from = std::max<qsizetype>(0, at - find.size() + 1);
    }
    return result;
}

// Text already wider is returned whole; FixWidth is the one that cuts.
QString PadRight(const QString& text, long width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString FixWidth(const QString& text, long width)
{
    // Needed because QString::left returns the entire text for a negative length.
    if (width <= 0)
        return QString();
    return text.size() >= width ? text.left(width) : PadRight(text, width);
}

QString PadLeft(const QString& text, long width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

// Takes the first field off text and leaves the rest in it: "a,b,c" returns "a" and leaves "b,c".
// Only the one separator is consumed.
QString SplitFirst(QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0) {
        QString whole;
        // Without a separator the whole text is handed over and the caller's string is left empty,
        // so a loop that runs until it is empty comes to an end.
        whole.swap(text);
        return whole;
    }
    const QString first = text.left(at);
    text = text.mid(at + 1);
    return first;
}

// Red sits in the lowest byte and blue in the highest, the reverse of Qt's QRgb: 255 is red and
// 255 * 65536 = 16711680 is blue. Only these exact values have names.
QString ColorName(long color)
{
    switch (color) {
    case 0: return QStringLiteral("Black");
    case 255: return QStringLiteral("Red");
    case 65280: return QStringLiteral("Green");
    case 65535: return QStringLiteral("Yellow");
    case 16711680: return QStringLiteral("Blue");
    case 16711935: return QStringLiteral("Magenta");
    case 16776960: return QStringLiteral("Cyan");
    case 16777215: return QStringLiteral("White");
    default: return QStringLiteral("Custom Color");
    }
}

// Dashes and blanks are dropped before the check, so "555-123-4567" becomes "(555) 123-4567". Text
// that fails the check is returned as it was given, dashes included.
QString FormatPhone(const QString& text)
{
    const QString digits = ReplaceAll(ReplaceAll(text, QStringLiteral("-"), QString()), QStringLiteral(" "), QString());
    if (!CheckTextFormat(digits, fmtDigits, 10))
        return text;
    return QLatin1Char('(') + digits.left(3) + QStringLiteral(") ") + digits.mid(3, 3) + QLatin1Char('-')
         + digits.mid(6, 4);
}

QString FormatByteSize(qint64 size)
{
    QString unit;
    double divisor = 1;
    // The limits are decimal but the divisors binary, so a unit starts near one and a half: 1499
    // stays in bytes, and 1500 / 1024 is shown as "1.46KB".
    if (size < 1500) {
        unit = size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes");
    } else if (size < 1500000) {
        unit = QStringLiteral("KB");
        divisor = 1024.0;
    } else if (size < 1500000000) {
        unit = QStringLiteral("MB");
        divisor = 1048576.0;
    } else {
        unit = QStringLiteral("GB");
        divisor = 1073741824.0;
    }
    const QLocale locale;
    QString number = locale.toString(double(size) / divisor, 'f', 2);
    const QString noFraction = locale.decimalPoint() + QStringLiteral("00");
    // Only a fraction of exactly ".00", in the locale's own sign, is dropped: 2048 gives "2KB" but
    // 1536 gives "1.50KB".
    if (number.endsWith(noFraction))
        number.chop(noFraction.size());
    return number + unit;
}

namespace {

// Marked noreturn so that numberOf can use its value after the check without another branch.
[[noreturn]] void typeMismatch(const char* source)
{
    RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QString::fromLatin1(source));
}

// The number a value holds; raises 13 for anything else.
double numberOf(const QVariant& value, const char* source)
{
    switch (value.typeId()) {
    // True is -1, as in VB.
    case QMetaType::Bool: return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const std::optional<double> n = ParseNumber(value.toString());
        if (!n)
            typeMismatch(source);
        return *n;
    }
    default: break;
    }
    // Currency's type id is assigned at run time, so it cannot be a case label above.
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toDouble();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d)
        || !(value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
             || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt
             || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
             || value.typeId() == QMetaType::Long || value.typeId() == QMetaType::ULong
             || value.typeId() == QMetaType::Short || value.typeId() == QMetaType::UShort
             || value.typeId() == QMetaType::Char || value.typeId() == QMetaType::SChar
             || value.typeId() == QMetaType::UChar))
        typeMismatch(source);
    return d;
}

// The unsigned 64-bit types count as integers too, so callers that go on to toLongLong must
// exclude them first.
bool isIntegerType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

}  // namespace

long NullToLong(const QVariant& value)
{
    // VB's Long is 32 bits, whatever the width of long here.
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    const auto checked = [](qint64 n) {
        if (n < kMin || n > kMax)
            RaiseError(vbErrOverflow, QStringLiteral("Overflow"), QStringLiteral("NullToLong"));
        return long(n);
    };
    if (value.isNull())
        return 0;
    // Unsigned values that may not fit in qint64 take the double path below, where a large one
    // fails the range test instead of wrapping to a negative number.
    if (isIntegerType(value) && value.typeId() != QMetaType::ULongLong && value.typeId() != QMetaType::ULong)
        return checked(value.toLongLong());
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        // Exact: ten-thousandths to whole units, halves to even.
        const qint64 raw = value.value<Currency>().raw();
        // Division rounds toward zero, so a negative remainder is shifted to make q the floor. For
        // -2.5, raw is -25000: q = -2 and r = -5000 become -3 and 5000, an exact half with q odd,
        // so the result is -2.
        qint64 q = raw / Currency::Scale, r = raw % Currency::Scale;
        if (r < 0) { r += Currency::Scale; --q; }
        if (r > Currency::Scale / 2 || (r == Currency::Scale / 2 && (q & 1)))
            ++q;
        return checked(q);
    }
    // Fractions and numeric text round the same way as Currency: "2.5" gives 2 and "3.5" gives 4.
    const double rounded = RoundHalfEven(numberOf(value, "NullToLong"));
    if (!(rounded >= double(kMin) && rounded <= double(kMax)))  // NaN too
        RaiseError(vbErrOverflow, QStringLiteral("Overflow"), QStringLiteral("NullToLong"));
    return long(rounded);
}

Currency NullToCurrency(const QVariant& value)
{
    if (value.isNull())
        return Currency();
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        // Decimal text is read exactly, not through a double.
        Currency c;
        // Text that tryParse refuses is not yet an error: it goes on to numberOf, which also
        // accepts the user's locale form.
        if (Currency::tryParse(value.toString().trimmed(), &c))
            return c;
    }
    if (isIntegerType(value) && value.typeId() != QMetaType::ULongLong && value.typeId() != QMetaType::ULong) {
        const qint64 n = value.toLongLong();
        // The limit is divided instead of multiplying n first, because the product could overflow
        // before it was tested.
        if (n > std::numeric_limits<qint64>::max() / Currency::Scale || n < std::numeric_limits<qint64>::min() / Currency::Scale)
            RaiseError(vbErrOverflow, QStringLiteral("Overflow"), QStringLiteral("NullToCurrency"));
        return Currency::fromRaw(n * Currency::Scale);
    }
    return Currency::fromDouble(numberOf(value, "NullToCurrency"));
}

double NullToDouble(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    // Text that is present but blank is not null: it holds no number and raises a type mismatch.
    return numberOf(value, "NullToDouble");
}

long MaxLong(long a, long b)
{
    return a < b ? b : a;
}

// Writes an amount as figures without a decimal point, at least four for the units and two for the
// cents: 12.50 gives "001250". Larger amounts grow wider, since the width is only a minimum, and a
// minus sign comes on top.
QString FormatFeeDigits(Currency amount)
{
    const qint64 raw = amount.raw();
    // The size is taken in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart.
    const quint64 size = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    // Ten-thousandths become cents by cutting, not rounding: 12.3456 has raw 123456 and gives
    // 1234.
    const quint64 cents = size / 100;
    return (raw < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1%2")
        .arg(cents / 100, 4, 10, QLatin1Char('0'))
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

double RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3
    // and gives -2. NaN passes through as NaN, which NullToLong's range test depends on.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The program's own form first ("2.5" whatever the locale), then the
    // user's, with its grouping and decimal signs.
    QLocale plain = QLocale::c();
    // Without this the C locale would read "1,234" as 1234 even where the comma is the user's
    // decimal sign. Text valid in both forms follows the C locale, so "1.234" is always a little
    // over one.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    double d = plain.toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    // Words such as "inf" and "nan" can convert successfully, so the result must be finite too.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The dollar sign, comma and point are fixed, whatever the locale, and negative amounts stand in
// parentheses, as in "($1,234.50)".
QString FormatCurrency(const Currency& amount)
{
    QString digits = amount.roundedToCents().toFixed(2);
    // The minus must go before grouping, or it would count as a figure and "-123.00" would become
    // "-,123.00".
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    // Works leftward from the point so that earlier insertions do not shift later ones:
    // "1234567.50" gets commas at 4 and then 1. Stopping at 0 keeps "123.00" free of a leading
    // comma.
    for (qsizetype pos = digits.indexOf(u'.') - 3; pos > 0; pos -= 3)
        digits.insert(pos, u',');
    return negative ? QStringLiteral("($") + digits + QLatin1Char(')') : QLatin1Char('$') + digits;
}
