#pragma once
// Date, text and number helpers shared by every window.
//
// Dates built here are year "/" month "/" day without leading zeros
// ("2024/3/5"); they are shown with FormatShortDate. Every check of "is this
// a date" goes through ParseDate, the one date parser of the program.
#include "platform/Currency.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// ---- The date parser --------------------------------------------------------

// Accepts the locale's short-date order (day, month, year in the order of its
// short format), the year-first form y/m/d, and month names or their
// three-letter forms ("5/Mar/2024", "Mar 5 2024"); "/", "-", "." and blanks
// separate the parts, and a trailing time of day is allowed. Two-digit years
// up to 30 are 20xx, later ones 19xx. When the locale's order gives no date
// but day and month swapped do (13/5/2024 in a month-first locale), that date.
std::optional<QDate> ParseDate(const QString& text);
// A birth date: as ParseDate, but a two-digit year that the window puts after
// today is taken in the century before ("05-MAR-27" is 1927 in 2026). A
// four-digit year after today stays as written, for the caller to refuse.
std::optional<QDate> ParseBirthDate(const QString& text, const QDate& today);
// A date value: QDate, QDateTime, or text the parser accepts.
std::optional<QDate> ToDate(const QVariant& value);
bool IsDate(const QString& text);
bool IsDate(const QVariant& value);
// The program's own form: year "/" month "/" day without leading zeros.
QString DateText(const QDate& date);
// The two-digit year window: 0-30 give 2000-2030, 31-99 give 1931-1999.
int ExpandTwoDigitYear(int year);

// ---- Date functions ---------------------------------------------------------

long MonthLength(long year, long month);
// Dates that are not dates raise VB error 13 (type mismatch).
QString AddDays(const QString& date, long days);
QString SubtractDays(const QString& date, long days);
// "" when date is not a date.
QString SubtractMonths(const QString& date, long months);

// Kinds of a reminder's repeat (alarms table).
enum ReminderIntervalKind : long { intervalOnce = -1, intervalDays = 0, intervalWeeks = 1, intervalMonths = 2, intervalYears = 3 };
// The next date of a recurring reminder, "" for a one-time one or an unknown
// kind. A date that is not a date raises VB error 13.
QString AddInterval(const QString& date, long kind, long count);

// "yyyymmdd" to "yyyy/mm/dd", unchecked.
QString DateFromYYYYMMDD(const QString& text);
// "yymmdd" to "yyyy/mm/dd"; "" when not six digits.
QString DateFromYYMMDD(const QString& text);

// Key codes HandleDateKey acts on.
constexpr short kKeyPlus = 43, kKeyMinus = 45, kKeyUpperT = 84, kKeyLowerT = 116;
// "+"/"-" step a date field a day on, a day back; "T"/"t" in an empty field
// gives today. When it acts it returns the new text and sets key to 0.
QString HandleDateKey(const QString& text, short& key);
// Puts separators into a date typed without them (6, 7 or 8 characters) and
// turns "\" into "/", each only when a date results.
QString FixDateText(const QString& text);
// In the locale's short-date format, always with a four-digit year; a value
// that is not a date comes back as its text.
QString FormatShortDate(const QVariant& value);
// The separator of the system's short date form ("/" when it has none).
QChar SystemDateSeparator();
// A field as a list shows it: "" for Null, a date in the short-date format,
// anything else as its text.
QString FieldText(const QVariant& value);
// In the locale's long-time format, without a time zone.
QString FormatLongTime(const QTime& time);
// "Age:<1", "Age:" + years, "?" for no or a future date or 150 years and
// more, "" for fewer than six characters.
QString AgeText(const QString& birthDate);

// Returns after that many changes of the clock's second; no window events.
void WaitSeconds(long seconds);

// Timing marks (clock ticks in milliseconds).
extern qint64 gTimingStart;
extern qint64 gTimingMark;
void StartTiming();
void MarkTiming(bool restart = false);

// ---- Text and number functions -----------------------------------------------

QString Capitalize(const QString& text);
QString ProperCaseName(const QString& text);
QString SqueezeSpaces(const QString& text);
// Two parts of a name in the order shown, joined by between ("Lee" ", "
// "Ann"); an empty part is left out with the joining text, so a patient or
// claim without a first name shows no dangling comma.
QString JoinedName(const QString& before, const QString& after, const QString& between);
// A person's name, "Lee, Ann" with lastNameFirst, else "Ann Lee" (JoinedName).
QString PersonName(const QString& firstName, const QString& lastName, bool lastNameFirst);
// Replaces every occurrence; occurrences the replacing forms are replaced too,
// unless the replacement holds find itself (then one pass, left to right).
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);
QString PadRight(const QString& text, long width);
QString FixWidth(const QString& text, long width);
QString PadLeft(const QString& text, long width);
// The part before the first separator; text keeps what follows it. Without a
// separator the whole text is returned and text becomes "".
QString SplitFirst(QString& text, QChar separator);
// Name of a 24-bit colour (red in the low byte), "Custom Color" for others.
QString ColorName(long color);
// "(416) 555-1234" for ten digits (dashes and blanks ignored), else unchanged.
QString FormatPhone(const QString& text);
// "1 byte", "1,234 bytes", "1.50KB", "3MB", in the locale's number format.
QString FormatByteSize(qint64 size);

// 0 for Null; numbers, Yes/No and numeric text converted (VB's rounding, half
// to even, for NullToLong); other text raises VB error 13, a number out of
// range error 6 (for NullToLong: outside the 32-bit Long, -2147483648 to
// 2147483647).
long NullToLong(const QVariant& value);
Currency NullToCurrency(const QVariant& value);

// The system's "Currency" format: "$1,234.56", a negative amount "($1,234.56)".
QString FormatCurrency(const Currency& amount);
double NullToDouble(const QVariant& value);

long MaxLong(long a, long b);

// The digit form of an amount in the ministry's files: whole dollars with at
// least four digits, then two digits of cents, no point; fractions of a cent
// are dropped (12.3456 gives "001234"). From 10000.00 up the dollars take
// more digits. The fields carry no sign: a negative amount gives "-" and the
// digits of its size, which no field accepts.
QString FormatFeeDigits(Currency amount);

// ---- Helpers the above are built on ------------------------------------------------

// VB's rounding to a whole number: halves to the even neighbour.
double RoundHalfEven(double value);
// A number in text as VB's conversions read it: blanks around, a sign,
// grouping separators, the locale's or a "." decimal, an exponent. nullopt
// when the text is not a number.
std::optional<double> ParseNumber(const QString& text);
