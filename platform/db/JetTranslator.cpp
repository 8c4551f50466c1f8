/*
 * Turns one statement or criteria text in the Jet dialect into text that SQLite runs. The text is
 * cut into tokens, collectAliases learns the tables, and then walk or a statement method moves the
 * cursor m_i along the tokens. Expressions become Node trees that get a value type while they are
 * parsed, and the emit methods choose the SQLite spelling from that type. Tables must therefore be
 * known before parsing starts, or columns have no type. Translate and TranslateCriteria make a new
 * Translator for their text, and errors leave as AppError.
 */
#include "platform/db/JetTranslator.h"

#include "platform/db/JetFunctions.h"
#include "platform/db/JetTypes.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace jet {

// Picks the message from the error number and throws, so callers such as matching need no return
// after it. The detail has two uses: for an expression error it is quoted inside the message, and
// the whole statement stands in when it is empty; for the other numbers it follows in brackets.
[[noreturn]] void RaiseSyntax(const QString& sql, long number, const QString& detail)
{
    QString text;
    switch (number) {
    case dao::errSyntaxInsert: text = QStringLiteral("Syntax error in INSERT INTO statement."); break;
    case dao::errSyntaxUpdate: text = QStringLiteral("Syntax error in UPDATE statement."); break;
    case dao::errSyntaxDelete: text = QStringLiteral("Syntax error in DELETE statement."); break;
    case dao::errSyntaxFrom: text = QStringLiteral("Syntax error in FROM clause."); break;
    case dao::errSyntaxDdl: text = QStringLiteral("Syntax error in CREATE TABLE or ALTER TABLE statement."); break;
    case dao::errInvalidSql:
        text = QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
        break;
    case dao::errSyntaxExpression:
        text = QStringLiteral("Syntax error (missing operator) in query expression '%1'.").arg(detail.isEmpty() ? sql : detail);
        break;
    default: text = QStringLiteral("Syntax error in SQL statement."); break;
    }
    // The expression message already holds the detail, so adding it here would show it twice.
    if (number != dao::errSyntaxExpression && !detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    text += QStringLiteral("\nStatement: ") + sql;
    throw AppError(number, text, QStringLiteral("DAO.Database"));
}

// ---------------------------------------------------------------- dates

namespace {

// Reads exactly n digits, for bytes as well as UTF-16 units. The first character that is not a
// digit gives -1, which callers test for as a negative number. "2024" builds up as 2, 20, 202,
// 2024.
template <class C>
int digits(const C* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned c = unsigned(p[i]);
        if (c < '0' || c > '9') return -1;
        v = v * 10 + int(c - '0');
    }
    return v;
}

// Reads "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" and nothing else. The three results are written only
// after the whole text has passed, so a caller's variables keep their old values when it returns
// false.
template <class C>
bool storageDate(const C* p, qsizetype n, QDate* date, QTime* time, bool* hasTime)
{
    // The length is tested first because p[4] and p[7] are read straight after it, and a shorter
    // text would be read past its end. The length also decides whether there is a time: 10
    // characters have none, 19 have one.
    if ((n != 10 && n != 19) || unsigned(p[4]) != '-' || unsigned(p[7]) != '-') return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || mo < 0 || d < 0) return false;
    const QDate dt(y, mo, d);
    // QDate refuses days that are not in the calendar, such as 2023-02-29, so digits in the right
    // places are not enough.
    if (!dt.isValid()) return false;
    QTime tm(0, 0);
    if (n == 19) {
        if (unsigned(p[10]) != ' ' || unsigned(p[13]) != ':' || unsigned(p[16]) != ':') return false;
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), sec = digits(p + 17, 2);
        if (h < 0 || mi < 0 || sec < 0) return false;
        tm = QTime(h, mi, sec);
        if (!tm.isValid()) return false;
    }
    *date = dt;
    *time = tm;
    *hasTime = n == 19;
    return true;
}

}  // namespace

bool ParseStorageDate(const char* text, qsizetype size, QDate* date, QTime* time, bool* hasTime)
{
    // Going through unsigned char widens each byte to 0..255, so a byte of an accented letter
    // cannot turn negative on the way to the digit test.
    return storageDate(reinterpret_cast<const unsigned char*>(text), size, date, time, hasTime);
}

namespace {

// A month by its English name or its first three letters ("Sept" too).
int monthNamed(const QString& word)
{
    static const char* names[] = {"january", "february", "march", "april", "may", "june", "july",
                                  "august", "september", "october", "november", "december"};
    const QString w = word.toLower();
    for (int m = 0; m < 12; ++m) {
        const QString full = QLatin1String(names[m]);
        // A prefix of three or more letters is enough, so "mar", "sept" and "janu" give 3, 9 and
        // 1. Shorter words are refused because "ju" would fit both June and July. 0 tells the
        // caller that the word is no month.
        if (w == full || (w.size() >= 3 && full.startsWith(w))) return m + 1;
    }
    return 0;
}

// Two-digit years up to 30 are 20xx, later ones 19xx.
int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    // The number of digits decides, not the value: "24" gives 2024, "30" gives 2030 and "31" gives
    // 1931, while "0024" has four digits and stays the year 24.
    return digits.size() <= 2 ? y + (y <= 30 ? 2000 : 1900) : y;
}

}  // namespace

// Tries the storage form, then numbers with separators, then month names, and returns an invalid
// QDateTime when none fits. A time without a date is accepted and lands on 1899-12-30. hasTime may
// be null; it becomes true only when the text itself holds a time, so a date alone gives midnight
// and false.
QDateTime ParseJetDate(const QString& input, bool* hasTime)
{
    if (hasTime) *hasTime = false;
    {
        // The storage form, by far the most frequent, needs no expression.
        QDate d;
        QTime t;
        bool withTime = false;
        if (storageDate(input.utf16(), input.size(), &d, &t, &withTime)) {
            if (hasTime) *hasTime = withTime;
            return QDateTime(d, t);
        }
    }
    // The shared tail of both expressions: an optional time and then the end of the text. It
    // brings four groups, hour, minute, second and AM/PM, whose numbers depend on how many groups
    // stand before it, which is what timeAt records.
    static const QString timePart = QStringLiteral(R"((?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)");
    // The \2 demands the same separator twice, so "3/5/2024" matches and "3/5-2024" does not. The
    // whole date part is optional, which lets a time alone such as "14:30" through. The date takes
    // groups 1 to 4, so the time starts at group 5.
    static const QRegularExpression numeric(QStringLiteral(R"(^\s*(?:(\d{1,4})([/\-.])(\d{1,2})\2(\d{1,4}))?\s*)") + timePart);
    // "March 5, 2024", "Mar 5 2024", "5-Mar-2024", "5 March 2024".
    static const QRegularExpression named(
        QStringLiteral(R"(^\s*(?:(\d{1,2})[\s\-/.]+([A-Za-z]{3,9})\.?|([A-Za-z]{3,9})\.?[\s\-/.]+(\d{1,2}),?)[\s\-/.,]+(\d{2}|\d{4})(?:\s+|$))")
        + timePart);
    if (input.trimmed().isEmpty()) return {};
    // Day zero of the Jet calendar, kept when the text holds only a time.
    QDate date(1899, 12, 30);
    int timeAt = 5;
    QRegularExpressionMatch m = numeric.match(input);
    if (m.hasMatch()) {
        if (m.capturedLength(1) > 0) {
            const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
            int y, mo, d;
            // Three or four digits in front mean that the year comes first, as in "2024/3/5". The
            // last part is then the day and may have no more than two digits.
            if (a.size() >= 3) {  // year first
                y = a.toInt(); mo = b.toInt(); d = c.toInt();
                if (c.size() > 2) return {};
            } else {  // month/day/year
                // Otherwise the month comes first: "3/5/24" is 5 March 2024. The parts are not
                // swapped when the month is too large, so "13/5/2024" fails the validity test
                // below instead of being read as 13 May.
                mo = a.toInt(); d = b.toInt();
                // A year of three digits fits neither the short nor the full form and is refused.
                // One digit counts as a short year, so "3/5/4" falls in 2004.
                if (c.size() == 3) return {};
                y = fullYear(c);
            }
            date = QDate(y, mo, d);
            if (!date.isValid()) return {};
        } else if (m.capturedLength(5) == 0) {
            return {};
        }
    } else {
        // The expression with a month name has two orders, day first in groups 1 and 2 or month
        // first in groups 3 and 4, with the year in group 5. A blank or the end must follow the
        // year, so the digits of "2024" are not split into a short year and a rest.
        m = named.match(input);
        if (!m.hasMatch()) return {};
        const bool dayFirst = m.capturedLength(1) > 0;
        const int mo = monthNamed(m.captured(dayFirst ? 2 : 3));
        if (mo == 0) return {};
        date = QDate(fullYear(m.captured(5)), mo, m.captured(dayFirst ? 1 : 4).toInt());
        if (!date.isValid()) return {};
        // One group more than in the numeric expression stands before the time here.
        timeAt = 6;
    }
    QTime time(0, 0);
    if (m.capturedLength(timeAt) > 0) {
        int h = m.captured(timeAt).toInt();
        const int mi = m.captured(timeAt + 1).toInt();
        const int sec = m.capturedLength(timeAt + 2) ? m.captured(timeAt + 2).toInt() : 0;
        const QString ap = m.captured(timeAt + 3).toUpper();
        // With AM or PM the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13; "13:00 PM" is refused. Without the mark the hour is taken as it stands, and QTime
        // refuses 24 and above.
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12) return {};
            if (ap == QLatin1String("PM") && h != 12) h += 12;
            if (ap == QLatin1String("AM") && h == 12) h = 0;
        }
        time = QTime(h, mi, sec);
        if (!time.isValid()) return {};
        if (hasTime) *hasTime = true;
    }
    return QDateTime(date, time);
}

// Writes the storage form into a buffer of the caller and returns its length, 10 without a time
// and 19 with one. No closing zero is written, so the length must be used. The buffer needs room
// for 19 characters when a time is passed.
qsizetype FormatStorageDate(const QDate& date, const QTime* time, char* out)
{
    const int y = date.year();
    // The year is written as exactly four digits. Outside 1000 to 9999 nothing is written and -1
    // sends StorageDate to Qt's own formatting; an invalid date has year 0 and also ends here.
    if (y < 1000 || y > 9999) return -1;
    // Expects 0 to 99 and keeps the leading zero: 5 gives "05", 24 gives "24". The fixed width
    // makes the stored text sort in time order.
    auto two = [](char* p, int v) { p[0] = char('0' + v / 10); p[1] = char('0' + v % 10); };
    two(out, y / 100);
    two(out + 2, y % 100);
    out[4] = '-';
    two(out + 5, date.month());
    out[7] = '-';
    two(out + 8, date.day());
    if (!time) return 10;
    out[10] = ' ';
    two(out + 11, time->hour());
    out[13] = ':';
    two(out + 14, time->minute());
    out[16] = ':';
    two(out + 17, time->second());
    return 19;
}

QString StorageDate(const QDateTime& v)
{
    const QDate d = v.date();
    const QTime t = v.time();
    // Midnight is written without a time, so a date has one single spelling whether it came from a
    // date alone or from a date with 00:00:00. Two spellings would compare as different texts in
    // SQLite.
    const bool midnight = t == QTime(0, 0);
    char buf[20];
    const qsizetype n = FormatStorageDate(d, midnight ? nullptr : &t, buf);
    // A negative length means that the quick form did not fit the year; the two formats below then
    // write the same layout through Qt.
    if (n > 0) return QString::fromLatin1(buf, n);
    if (midnight)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// ---------------------------------------------------------------- tokens

enum class T { Ident, Str, Num, Date, Op, Param, End };

// A token and where it starts. pos is an index into the statement, used to quote the rest of the
// text in an error. A token made without further settings is End, which is how tokenize closes its
// list.
struct Tok {
    T t = T::End;
    QString v;           // identifier, string value, number text, operator, date text
    bool bracket = false;
    int pos = 0;
    bool is(const char* word) const
    {
        // A bracketed word never counts as a keyword, so [Order] or [From] can name a table or
        // column. Case is ignored, and v keeps the spelling of the statement.
        return t == T::Ident && !bracket && v.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool op(const char* o) const { return t == T::Op && v == QLatin1String(o); }
};

// Cuts the statement into tokens and closes the list with End. Quotes, brackets, number signs and
// the Jet spellings of operators are settled here, so the parser sees plain values. An opening
// quote, bracket or # without its partner raises an expression error.
std::vector<Tok> tokenize(const QString& s)
{
    std::vector<Tok> out;
    const int n = s.size();
    int i = 0;
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isIdentChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        Tok t;
        t.pos = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            QString v;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    // A doubled quote inside a text stands for one: 'it''s' gives it's. The other
                    // kind of quote needs no doubling, since only the opening character q ends the
                    // text.
                    if (i + 1 < n && s[i + 1] == q) { v += q; i += 2; continue; }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i++];
            }
            if (!closed) RaiseSyntax(s, dao::errSyntaxExpression, s.mid(t.pos));
            t.t = T::Str;
            t.v = v;
        } else if (c == QLatin1Char('[')) {
            // The name runs to the next "]" and is taken as it is, blanks included. The bracket
            // flag keeps later tests from reading it as a keyword or as a function name.
            const int close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) RaiseSyntax(s, dao::errSyntaxExpression, s.mid(i));
            t.t = T::Ident;
            t.v = s.mid(i + 1, close - i - 1);
            t.bracket = true;
            i = close + 1;
        } else if (c == QLatin1Char('#')) {
            // Only the text between the number signs is cut out here. parsePrimary reads it as a
            // date and raises the error when it is none.
            const int close = s.indexOf(QLatin1Char('#'), i + 1);
            if (close < 0) RaiseSyntax(s, dao::errSyntaxExpression, s.mid(i));
            t.t = T::Date;
            t.v = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == QLatin1Char('.')) { ++j; while (j < n && s[j].isDigit()) ++j; }
            // The exponent is taken only when a digit follows, after an optional sign: "1.5e3" is
            // one number, while in "2e" the number ends at 2 and the letter starts a word of its
            // own.
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
                if (k < n && s[k].isDigit()) { j = k; while (j < n && s[j].isDigit()) ++j; }
            }
            t.t = T::Num;
            t.v = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('&') && i + 1 < n && (s[i + 1] == QLatin1Char('H') || s[i + 1] == QLatin1Char('h'))
                   && i + 2 < n && QStringLiteral("0123456789abcdefABCDEF").contains(s[i + 2])) {
            // "&H1F" becomes the number 31 in decimal. This branch must come before the operators,
            // or "&" would be read as a join of texts; the test for a hex digit after the H leaves
            // other uses of "&" alone.
            int j = i + 2;
            while (j < n && QStringLiteral("0123456789abcdefABCDEF").contains(s[j])) ++j;
            t.t = T::Num;
            t.v = QString::number(s.mid(i + 2, j - i - 2).toLongLong(nullptr, 16));
            i = j;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j])) ++j;
            // The "$" stays with the word here, and parsePrimary drops it once it sees that a call
            // follows.
            if (j < n && s[j] == QLatin1Char('$')) ++j;  // Left$, Chr$
            t.t = T::Ident;
            t.v = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            t.t = T::Param;
            t.v = QStringLiteral("?");
            ++i;
        } else {
            // Pairs are tried before single characters, or "<=" would be cut into "<" and "=".
            // "!=" and "==" are rewritten at once, so the parser knows one spelling for each
            // comparison.
            static const char* two[] = {"<>", "<=", ">=", "!=", "==", nullptr};
            t.t = T::Op;
            bool done = false;
            for (int k = 0; two[k]; ++k) {
                if (s.mid(i, 2) == QLatin1String(two[k])) {
                    t.v = QLatin1String(two[k]);
                    if (t.v == QLatin1String("!=")) t.v = QStringLiteral("<>");
                    if (t.v == QLatin1String("==")) t.v = QStringLiteral("=");
                    i += 2;
                    done = true;
                    break;
                }
            }
            if (!done) {
                if (!QStringLiteral("(),;.*+-/\\&=<>^!").contains(c))
                    RaiseSyntax(s, dao::errSyntaxExpression, s.mid(i));
                // The bang of Table!Field becomes a dot, so parsePrimary handles one form of
                // qualified name.
                t.v = QString(c == QLatin1Char('!') ? QLatin1Char('.') : c);
                ++i;
            }
        }
        out.push_back(t);
    }
    // End is the last token even for an empty text. tok() gives it back for any index past the
    // list, so looking one or two tokens ahead needs no test of the length.
    Tok end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that are clause structure, never the start of an expression.
bool isClauseKeyword(const Tok& t)
{
    if (t.t != T::Ident || t.bracket) return false;
    // The infix words such as like, and, mod and between are listed as well, since a word after a
    // table name is taken for an alias unless it is found here. A word missing from the set would
    // be swallowed as an alias.
    static const QSet<QString> words = {
        "select", "from", "where", "as", "order", "by", "group", "having", "on", "join", "inner", "left", "right",
        "outer", "full", "cross", "set", "values", "into", "insert", "update", "delete", "distinct", "distinctrow",
        "all", "union", "asc", "desc", "create", "alter", "drop", "table", "index", "add", "column", "constraint",
        "primary", "key", "foreign", "references", "unique", "with", "top", "percent", "and", "or", "xor", "eqv",
        "imp", "is", "in", "like", "between", "mod", "escape", "except", "intersect", "transform", "pivot",
        "parameters", "procedure", "alike"};
    return words.contains(t.v.toLower());
}

// Functions whose names are also clause words: Left(, Right(, Asc(.
bool isKeywordFunction(const Tok& t, const Tok& next)
{
    return next.op("(") && (t.is("left") || t.is("right") || t.is("asc"));
}

// ---------------------------------------------------------------- expression tree

// Value types the rewrites depend on. Long stands for every whole number:
// Byte, Integer, Long, Yes/No and the -1/0 of a comparison.
enum class Ty { Unknown, Text, Long, Double, Currency, Date, Null };
// The kinds use the node's parts differently. Between holds the value and its two bounds, In the
// value and then a list or subquery. Sub and Exists hold SQL text that is already translated in s
// and have no children, so a search through the tree does not enter them. Paren with one child is
// a bracket, with several a list.
enum class NK { Str, Num, Null, Date, Col, Star, Func, Unary, Binary, Paren, Sub, Between, In, IsNull, Exists, Param, Raw };

bool isNumeric(Ty t) { return t == Ty::Long || t == Ty::Double || t == Ty::Currency; }

struct Node;
using NodeP = std::unique_ptr<Node>;
// One step of an expression. A node owns its children, and ty is set while parsing, from the
// children upwards. emit and coerce read ty to choose between plain SQL and a jet_ function, so a
// node made by hand needs the right type too.
struct Node {
    NK k = NK::Raw;
    QString s;      // string value, number text, op, function name, column name, raw text, parameter number
    QString q;      // qualifier of a column
    bool bracket = false;
    // Two meanings: the Not form of Like, In, Between and Is Null, and DISTINCT inside a function
    // call.
    bool negate = false;
    std::vector<NodeP> a;
    Ty ty = Ty::Unknown;
    // Borrowed from the schema and not owned. It is null when the column was not found, and ty is
    // then Unknown.
    const dao::Field* field = nullptr;  // column of the schema
};

NodeP mk(NK k, const QString& s = QString(), Ty ty = Ty::Unknown)
{
    auto n = std::make_unique<Node>();
    n->k = k;
    n->s = s;
    n->ty = ty;
    return n;
}

// Writes a text as an SQL literal with its single quotes doubled: O'Neil becomes 'O''Neil'.
// Without the doubling the quote would end the literal early.
QString sqlString(const QString& v)
{
    QString r = v;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Double quotes keep names with blanks and names that are SQLite keywords usable, so table,
// column, alias and function names taken from the statement go through here.
QString quoteIdent(const QString& v)
{
    QString r = v;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

Ty fieldTy(const dao::Field* f)
{
    if (!f) return Ty::Unknown;
    switch (f->Type) {
    case dao::dbText:
    case dao::dbMemo: return Ty::Text;
    case dao::dbDate: return Ty::Date;
    case dao::dbCurrency: return Ty::Currency;
    case dao::dbSingle:
    case dao::dbDouble: return Ty::Double;
    case dao::dbBinary:
    case dao::dbLongBinary: return Ty::Unknown;
    // What is left counts as a whole number, Yes/No included, since coerce stores it as -1 or 0.
    default: return Ty::Long;
    }
}

// Unknown and Null have no field type and give 0.
int jetType(Ty t)
{
    switch (t) {
    case Ty::Text: return dao::dbText;
    case Ty::Long: return dao::dbLong;
    case Ty::Double: return dao::dbDouble;
    case Ty::Currency: return dao::dbCurrency;
    case Ty::Date: return dao::dbDate;
    default: return 0;
    }
}

bool isConstText(const Node& n) { return n.k == NK::Str; }

// A number literal with at most four decimals, which joins money exactly.
bool isMoneyLiteral(const Node& n)
{
    if (n.k != NK::Num || n.s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return false;
    const qsizetype dot = n.s.indexOf(QLatin1Char('.'));
    // "0.1234" has 6 - 1 - 1 = 4 decimals and qualifies, "0.12345" has 5 and does not. A number
    // without a point gives dot = -1 and passes. Forms with an exponent were refused above, as
    // counting digits says nothing about them.
    return dot < 0 || n.s.size() - dot - 1 <= 4;
}

// The type of arithmetic on two numbers: the wider of the two, money
// staying money with whole numbers, other money and money literals.
Ty numericResult(const Node& l, const Node& r)
{
    // With a money column Price, Price * 3 and Price * 1.175 stay Currency, although 1.175 itself
    // is typed Double, because the literal has few enough decimals. Price * 1.17525 and Price
    // times a Double column become Double.
    if (l.ty == Ty::Currency || r.ty == Ty::Currency) {
        const Node& other = l.ty == Ty::Currency ? r : l;
        return (other.ty == Ty::Long || other.ty == Ty::Currency || isMoneyLiteral(other)) ? Ty::Currency : Ty::Double;
    }
    if (l.ty == Ty::Double || r.ty == Ty::Double) return Ty::Double;
    return Ty::Long;
}

// The type two alternatives (IIf, Switch, Choose) have in common.
Ty commonType(const Node& x, const Node& y)
{
    if (x.ty == y.ty) return x.ty;
    // Null fits beside any type, so IIf(x, Null, Price) is still money. Two different types that
    // are not both numbers have no common type, and Unknown sends later arithmetic through the
    // functions that decide at run time.
    if (x.ty == Ty::Null) return y.ty;
    if (y.ty == Ty::Null) return x.ty;
    if (isNumeric(x.ty) && isNumeric(y.ty)) return numericResult(x, y);
    return Ty::Unknown;
}

bool isComparison(const QString& o)
{
    return o == QLatin1String("=") || o == QLatin1String("<>") || o == QLatin1String("<") || o == QLatin1String(">")
           || o == QLatin1String("<=") || o == QLatin1String(">=") || o == QLatin1String("like");
}

// An expression whose value is a truth: in SQLite 1 or 0, in Jet -1 or 0.
bool isBoolean(const Node& n)
{
    // Decides where emit has to turn 1 into -1. A Yes/No column is not listed, because its stored
    // value is -1 or 0 already and negating it would give 1. A bracket around a truth is looked
    // through.
    switch (n.k) {
    case NK::Between:
    case NK::In:
    case NK::IsNull:
    case NK::Exists: return true;
    case NK::Unary: return n.s == QLatin1String("NOT");
    case NK::Binary: return isComparison(n.s) || n.s == QLatin1String("and") || n.s == QLatin1String("or");
    case NK::Paren: return n.a.size() == 1 && isBoolean(*n.a[0]);
    default: return false;
    }
}

// A text expression that is not a column: it needs the JET collation to
// compare, sort and group as a column does.
bool needsCollation(const Node& n)
{
    // Columns are left out because they carry the collation themselves. A bracket is judged by its
    // content, so (Left(Name,1)) is treated like Left(Name,1).
    if (n.k == NK::Paren) return n.a.size() == 1 && needsCollation(*n.a[0]);
    if (n.ty != Ty::Text) return false;
    return n.k != NK::Col && n.k != NK::Str && n.k != NK::Param && n.k != NK::Null && n.k != NK::Sub;
}

const QSet<QString>& aggregateNames()
{
    static const QSet<QString> names = {"count", "sum", "avg", "max", "min", "first", "last", "stdev", "stdevp", "var", "varp"};
    return names;
}

bool isAggregate(const Node& n) { return n.k == NK::Func && aggregateNames().contains(n.s.toLower()); }

// Looks at the whole tree, so 1 + Sum(x) counts. Subqueries are not entered, as they hold text
// instead of children; their own aggregates belong to their own SELECT.
bool containsAggregate(const Node& n)
{
    if (isAggregate(n)) return true;
    for (const auto& c : n.a)
        if (containsAggregate(*c)) return true;
    return false;
}

// ---------------------------------------------------------------- translator

// The clause an expression stands in, which decides how it is written.
enum class Clause { None, Select, From, Where, GroupBy, Having, OrderBy, On };

// What one SELECT's clauses held, to check its aggregates once it is read.
struct SelectScope {
    // Set when walk meets a SELECT. Pieces of text that walk handles without one, such as a
    // bracketed join, leave it false and are not checked.
    bool open = false;
    bool grouped = false;
    QSet<QString> aliases;  // of the SELECT list
    // The trees stay here after their SQL is written, because whether a column may be shown
    // depends on GROUP BY, which comes after the select list.
    std::vector<NodeP> items;
    std::vector<NodeP> groups;
    std::vector<NodeP> orders;
};

// Works on one text from start to end; the cursor, the parameter count and the row statements are
// not reset, so an object serves for a single run or criteria call. The parse methods start at m_i
// and leave it at the first token they did not use, and the next step relies on that.
class Translator {
public:
    Translator(const QString& sql, const SchemaLookup& schema, const Options& options)
        : m_sql(sql), m_schema(schema), m_opt(options)
    {
    }

    Translation run();

private:
    // An index past the end gives the End token. The list must not be empty, which holds once
    // tokenize has run.
    const Tok& tok(size_t i) const { return i < m_t.size() ? m_t[i] : m_t.back(); }
    const Tok& cur() const { return tok(m_i); }
    [[noreturn]] void syntax(long number = dao::errSyntax, const QString& detail = QString()) const
    {
        RaiseSyntax(m_sql, number, detail);
    }
    [[noreturn]] void mismatch() const
    {
        throw AppError(dao::errTypeMismatch, QStringLiteral("Data type mismatch in criteria expression.\nStatement: ") + m_sql,
                       QStringLiteral("DAO.Database"));
    }
    // Checks the current word and steps over it, or raises the given number, so that each kind of
    // statement reports its own syntax error.
    void expectWord(const char* w, long number)
    {
        if (!cur().is(w)) syntax(number, QStringLiteral("expected %1").arg(QLatin1String(w)));
        ++m_i;
    }

    void collectAliases();
    // Null for an unknown table, and for every table when there is no schema. Columns then have no
    // type and values are written without conversion.
    const dao::TableDef* table(const QString& name) const { return m_schema ? m_schema(name) : nullptr; }
    const dao::Field* resolve(const QString& q, const QString& name) const;

    // Expressions.
    bool startsExpression(const Tok& t) const;
    NodeP parseExpr(int minBp = 0);
    NodeP parseUnary();
    NodeP parsePrimary();
    NodeP parseParenOrList();
    // A value (a truth is -1 or 0, as in Jet).
    QString emit(const Node& n);
    // A condition (WHERE, ON, HAVING, And, Or, Not, IIf).
    QString emitCond(const Node& n) { return emitNode(n); }
    // A value that is compared, sorted or grouped.
    QString emitSorted(const Node& n);
    QString emitNode(const Node& n);
    QString emitCompare(const Node& n);
    QString emitFunction(const Node& n);
    QString coerce(Node& value, const dao::Field* f);
    void fold(Node& n);
    void checkAggregates(const SelectScope& scope);

    // Statements.
    QString walk(size_t end, int depth, bool topSelect);
    size_t matching(size_t open) const;
    QString walkSubquery();  // at "(" SELECT ..., consumes through ")"
    QString translateSelect(Translation& out);
    QString translateInsert();
    QString translateUpdate();
    QString translateDelete();
    QString translateCreate(Translation& out);
    QString translateAlter(Translation& out);
    QString translateDrop(Translation& out);
    QString columnDef(const QString& tableName, bool inAlter, QStringList* pkOut, bool* autoPk);
    QString identAt(size_t i) const;
    std::vector<Translation::Column> outputColumns(size_t fromAt) const;

public:
    Translation criteria(const dao::TableDef& row);

private:

    QString m_sql;
    SchemaLookup m_schema;
    Options m_opt;
    std::vector<Tok> m_t;
    size_t m_i = 0;
    QHash<QString, QString> m_alias;  // lower -> table
    QStringList m_tables;             // in order of appearance
    // Counts the question marks in the order they are parsed. They are written as ?1, ?2 and so
    // on, so the numbers still fit when a part of the statement is written twice or in another
    // place, as Top Percent does with the whole SELECT.
    int m_params = 0;
    // INSERT ... SELECT: the columns the outer SELECT's values go into.
    std::vector<const dao::Field*> m_insertTargets;
    // The outermost SELECT: its LIMIT (placed after the key order), the
    // types of its columns, and a scope left open at INTO.
    QString m_topLimit;
    std::vector<int> m_headTypes, m_tailTypes;
    bool m_star = false;
    SelectScope m_pendingScope;
    // Statements without fail-on-error: the same change row by row.
    QString m_rowsSql, m_rowSql;
    // Added to the outermost SELECT: columns before the token at m_extraAt
    // (its FROM) and an ORDER BY at its end.
    size_t m_extraAt = size_t(-1);
    // Set by translateSelect before it calls walk, which puts the columns in front of the token at
    // m_extraAt and the order at the end of the outermost SELECT.
    QString m_extraColumns, m_extraOrder;
};

// Finds the schema column behind a name, for its type. A qualifier may be an alias or the table's
// own name, and without one the first table in order of appearance that has the column answers.
// Null means not found and is no error; SQLite judges the name when the statement runs.
const dao::Field* Translator::resolve(const QString& q, const QString& name) const
{
    if (!q.isEmpty()) {
        const auto it = m_alias.find(q.toLower());
        const QString t = it == m_alias.end() ? q : it.value();
        const dao::TableDef* td = table(t);
        return td ? td->FindField(name) : nullptr;
    }
    for (const QString& t : m_tables) {
        if (const dao::TableDef* td = table(t))
            if (const dao::Field* f = td->FindField(name)) return f;
    }
    return nullptr;
}

// Runs over the tokens once before parsing, because the select list comes before FROM and its
// columns need their tables. expect says that the next name is a table; fromDepth keeps the
// bracket depths at which a FROM list is open, so that commas elsewhere are not taken for table
// separators.
void Translator::collectAliases()
{
    // Table names follow FROM, JOIN, UPDATE, INTO and the commas of a FROM
    // list; an identifier after a table (with or without AS) is its alias.
    std::vector<int> fromDepth;
    int depth = 0;
    bool expect = false;
    // Stops before the End token, so the looks at the following tokens stay inside the list: j
    // passes at most one AS, and the token after it is read only when m_t[j] is a name.
    for (size_t i = 0; i + 1 < m_t.size(); ++i) {
        const Tok& t = m_t[i];
        // An opening bracket leaves expect as it is, so the first table in FROM (a INNER JOIN b ON
        // ...) is still found.
        if (t.op("(")) { ++depth; continue; }
        if (t.op(")")) {
            // A FROM list opened inside the bracket ends with it, and the list outside it is
            // current again.
            --depth;
            while (!fromDepth.empty() && fromDepth.back() > depth) fromDepth.pop_back();
            continue;
        }
        if (t.is("from") || t.is("update") || t.is("into")) {
            fromDepth.push_back(depth);
            expect = true;
            continue;
        }
        if (t.is("join")) { expect = true; continue; }
        if (t.is("table") && i > 0 && (m_t[i - 1].is("create") || m_t[i - 1].is("alter") || m_t[i - 1].is("drop"))) {
            expect = true;
            continue;
        }
        // Only a comma at the depth of the open list announces a table. In ON Nz(a.x, 0) = b.x the
        // comma stands one level deeper and is passed over.
        if (!fromDepth.empty() && fromDepth.back() == depth) {
            if (t.op(",")) { expect = true; continue; }
            if (t.is("where") || t.is("group") || t.is("order") || t.is("having") || t.is("set") || t.is("union")
                || t.is("values") || t.is("select")) {
                fromDepth.pop_back();
                expect = false;
                continue;
            }
        }
        if (expect && t.t == T::Ident && !isClauseKeyword(t)) {
            expect = false;
            m_tables << t.v;
            // The table's own name is entered beside its alias, so both a.Name and Customers.Name
            // are resolved.
            m_alias.insert(t.v.toLower(), t.v);
            size_t j = i + 1;
            if (m_t[j].is("as")) ++j;
            // A name followed by "(" is not an alias.
            if (m_t[j].t == T::Ident && !isClauseKeyword(m_t[j]) && !m_t[j + 1].op("(")) {
                m_alias.insert(m_t[j].v.toLower(), t.v);
                i = j;
            }
            continue;
        }
        if (expect && !t.op("(")) expect = false;
    }
}

// The token must be the current one, since the test for Left( and Right( looks at the token after
// m_i. Clause words answer false, which is how walk knows to copy them instead of parsing them.
bool Translator::startsExpression(const Tok& t) const
{
    switch (t.t) {
    case T::Str:
    case T::Num:
    case T::Date:
    case T::Param: return true;
    case T::Op: return t.v == QLatin1String("(") || t.v == QLatin1String("-") || t.v == QLatin1String("+");
    case T::Ident: return !isClauseKeyword(t) || t.is("not") || isKeywordFunction(t, tok(m_i + 1));
    default: return false;
    }
}

// The index must be that of an opening bracket; the partner at the same depth is returned.
// Brackets inside texts do not disturb the count, because a text is one token. An unclosed bracket
// raises an error that quotes the text from it on.
size_t Translator::matching(size_t open) const
{
    int depth = 0;
    for (size_t i = open; i < m_t.size(); ++i) {
        if (m_t[i].op("(")) ++depth;
        else if (m_t[i].op(")")) {
            if (--depth == 0) return i;
        }
    }
    syntax(dao::errSyntaxExpression, m_sql.mid(m_t[open].pos));
}

// Binding powers: Or 1, And 3, Not 4 (prefix), comparisons 5, & 6, + - 7,
// Mod 8, \ 9, * / 10, unary minus 11, ^ 12.
static int infixBp(const Tok& t, bool* isNotForm)
{
    *isNotForm = false;
    if (t.t == T::Op) {
        const QString& v = t.v;
        if (v == QLatin1String("=") || v == QLatin1String("<>") || v == QLatin1String("<") || v == QLatin1String(">")
            || v == QLatin1String("<=") || v == QLatin1String(">="))
            return 5;
        if (v == QLatin1String("&")) return 6;
        if (v == QLatin1String("+") || v == QLatin1String("-")) return 7;
        if (v == QLatin1String("\\")) return 9;
        if (v == QLatin1String("*") || v == QLatin1String("/")) return 10;
        if (v == QLatin1String("^")) return 12;
        // -1 means that the token joins nothing. parseExpr stops there and leaves a comma, closing
        // bracket or clause word to its caller.
        return -1;
    }
    if (t.t != T::Ident || t.bracket) return -1;
    if (t.is("or")) return 1;
    if (t.is("xor") || t.is("eqv") || t.is("imp")) return 2;
    if (t.is("and")) return 3;
    if (t.is("like") || t.is("alike") || t.is("is") || t.is("in") || t.is("between")) return 5;
    if (t.is("mod")) return 8;
    return -1;
}

// Reads an operand and then takes operators as long as they bind tighter than minBp. The right
// side is read with the operator's own power, which groups from the left: in a - b - c the inner
// call stops at the second minus, as 7 is not above 7, giving (a - b) - c. In a + b * c the inner
// call goes on, as 10 is above 7.
NodeP Translator::parseExpr(int minBp)
{
    NodeP left = parseUnary();
    for (;;) {
        const Tok& t = cur();
        bool dummy;
        int bp = infixBp(t, &dummy);
        bool negate = false;
        // "x Not Like", "x Not In", "x Not Between"
        if (bp < 0 && t.is("not") && (tok(m_i + 1).is("like") || tok(m_i + 1).is("in") || tok(m_i + 1).is("between"))) {
            // Not has no infix power of its own; the word after it supplies 5, and Not is stepped
            // over below so that op becomes Like, In or Between.
            bp = 5;
            negate = true;
        }
        if (bp < 0 || bp <= minBp) break;
        if (negate) ++m_i;
        const Tok op = cur();
        ++m_i;
        // These three words have a power only so that they are met here and refused, instead of
        // ending the expression silently and failing somewhere later.
        if (op.is("xor") || op.is("eqv") || op.is("imp"))
            syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
        if (op.is("is")) {
            auto n = mk(NK::IsNull, QString(), Ty::Long);
            // Only Is Null and Is Not Null exist; another word after Is raises an error.
            if (cur().is("not")) { n->negate = true; ++m_i; }
            if (!cur().is("null")) syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
            ++m_i;
            n->a.push_back(std::move(left));
            left = std::move(n);
            continue;
        }
        if (op.is("between")) {
            auto n = mk(NK::Between, QString(), Ty::Long);
            n->negate = negate;
            n->a.push_back(std::move(left));
            // Power 5 keeps the And of Between out of the bounds, since And binds with 3. In x
            // Between 1 And 5 And y = 2 the first And is eaten by expectWord and the second ends
            // the upper bound and joins the two conditions.
            n->a.push_back(parseExpr(5));
            expectWord("and", dao::errSyntaxExpression);
            n->a.push_back(parseExpr(5));
            left = std::move(n);
            continue;
        }
        if (op.is("in")) {
            auto n = mk(NK::In, QString(), Ty::Long);
            n->negate = negate;
            if (!cur().op("(")) syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
            n->a.push_back(std::move(left));
            n->a.push_back(parseParenOrList());
            left = std::move(n);
            continue;
        }
        // Words are stored in lower case, and fold, isComparison and emitNode compare against that
        // spelling. ALike becomes Like just below, so later code knows one of them.
        auto n = mk(NK::Binary, op.t == T::Op ? op.v : op.v.toLower());
        if (op.is("alike")) n->s = QStringLiteral("like");
        n->negate = negate;
        n->a.push_back(std::move(left));
        n->a.push_back(parseExpr(bp));
        left = std::move(n);
        // Both operands are complete at this point, with their types, and fold derives the type of
        // the operator from them. It may also replace the node with a single literal.
        fold(*left);
    }
    return left;
}

NodeP Translator::parseUnary()
{
    const Tok& t = cur();
    if (t.is("not")) {
        ++m_i;
        auto n = mk(NK::Unary, QStringLiteral("NOT"), Ty::Long);
        // Power 4 lets Not take a whole comparison but stop before And: Not a = b And c is read as
        // (Not (a = b)) And c.
        n->a.push_back(parseExpr(4));
        return n;
    }
    if (t.op("-") || t.op("+")) {
        ++m_i;
        // Power 11 takes in only "^", so -2 ^ 2 is the negative of 2 ^ 2, while in -2 * 3 the sign
        // belongs to the 2.
        auto inner = parseExpr(11);
        if (t.op("+")) return inner;
        if (inner->k == NK::Num) {
            // The sign goes into the number's text, "5" to "-5" and "-5" back to "5". The node
            // stays a literal, so coerce can convert and check -5 while translating.
            inner->s = inner->s.startsWith(QLatin1Char('-')) ? inner->s.mid(1) : QLatin1Char('-') + inner->s;
            return inner;
        }
        // A negated text or date counts as Double; numbers, Null and unknown values keep their
        // type.
        const Ty ty = isNumeric(inner->ty) || inner->ty == Ty::Unknown || inner->ty == Ty::Null ? inner->ty : Ty::Double;
        auto n = mk(NK::Unary, QStringLiteral("-"), ty);
        n->a.push_back(std::move(inner));
        return n;
    }
    return parsePrimary();
}

NodeP Translator::parseParenOrList()
{
    // At "(": a subquery, or one expression, or a list of expressions.
    const size_t open = m_i;
    // A subquery is translated at once and kept as text. Its type stays Unknown, so arithmetic on
    // it goes through the functions that look at the values.
    if (tok(open + 1).is("select")) {
        auto n = mk(NK::Sub);
        n->s = walkSubquery();
        return n;
    }
    ++m_i;
    auto n = mk(NK::Paren);
    if (cur().op(")")) { ++m_i; return n; }
    for (;;) {
        n->a.push_back(parseExpr(0));
        if (cur().op(",")) { ++m_i; continue; }
        if (cur().op(")")) { ++m_i; break; }
        syntax(dao::errSyntaxExpression, m_sql.mid(m_t[open].pos));
    }
    // A bracket around one expression passes its type on, so (Price) * 2 is still money. A list
    // for In has no type.
    if (n->a.size() == 1) n->ty = n->a[0]->ty;
    return n;
}

// Translates from "(" SELECT to the matching bracket and leaves the cursor behind it. The depth of
// 1 and topSelect false keep the outer statement's concerns away: the LIMIT stays inside the
// brackets and the insert targets are not applied.
QString Translator::walkSubquery()
{
    const size_t open = m_i;
    const size_t close = matching(open);
    m_i = open + 1;
    QString body = walk(close, 1, false);
    m_i = close + 1;
    return QLatin1Char('(') + body + QLatin1Char(')');
}

// Gives the result type of a call from its name in lower case, without "$", and the types of its
// arguments. A name that is not known here gives Unknown, which is no error; the call is still
// written.
static Ty funcType(const QString& lname, const std::vector<NodeP>& args)
{
    static const QSet<QString> text = {"chr", "left", "right", "mid", "ucase", "lcase", "trim", "ltrim", "rtrim",
                                       "cstr", "format", "space", "string", "replace", "strconv", "str", "hex", "oct"};
    static const QSet<QString> whole = {"len", "instr", "asc", "clng", "cint", "cbool", "cbyte", "year", "month", "day",
                                        "weekday", "hour", "minute", "second", "datediff", "datepart", "sgn", "count",
                                        "strcomp", "instrrev"};
    static const QSet<QString> real = {"val", "cdbl", "csng", "sqr", "exp", "log", "stdev", "stdevp", "var", "varp"};
    static const QSet<QString> date = {"datevalue", "dateserial", "dateadd", "cdate", "date", "now", "time",
                                       "timeserial", "timevalue", "cvdate"};
    if (text.contains(lname)) return Ty::Text;
    if (whole.contains(lname)) return Ty::Long;
    if (real.contains(lname)) return Ty::Double;
    if (date.contains(lname)) return Ty::Date;
    if (lname == QLatin1String("ccur")) return Ty::Currency;
    const Ty first = args.empty() ? Ty::Unknown : args[0]->ty;
    // Int(Now()) is a date, Int of money money.
    if (lname == QLatin1String("int") || lname == QLatin1String("fix") || lname == QLatin1String("abs")
        || lname == QLatin1String("round"))
        return first == Ty::Text ? Ty::Double : first;
    if (lname == QLatin1String("sum")) return first == Ty::Text ? Ty::Double : (isNumeric(first) ? first : Ty::Unknown);
    // The average of money stays money, so emitFunction can send it to jet_cavg; other averages
    // are Double.
    if (lname == QLatin1String("avg")) return first == Ty::Currency ? Ty::Currency : Ty::Double;
    if ((lname == QLatin1String("max") || lname == QLatin1String("min") || lname == QLatin1String("first")
         || lname == QLatin1String("last"))
        && args.size() == 1)
        return first;
    if (lname == QLatin1String("nz") && !args.empty()) return args.size() > 1 && first == Ty::Unknown ? args[1]->ty : first;
    if (lname == QLatin1String("iif") && args.size() == 3) return commonType(*args[1], *args[2]);
    // Switch(c1, v1, c2, v2, ...) and Choose(i, v1, v2, ...): the values' type.
    const bool isSwitch = lname == QLatin1String("switch");
    if ((isSwitch || lname == QLatin1String("choose")) && args.size() >= 2) {
        Ty t = args[1]->ty;
        // The values of Switch stand at 1, 3, 5 and those of Choose at 1, 2, 3, hence the two
        // starts and steps. The type found so far is carried in a node because commonType compares
        // nodes.
        for (size_t k = isSwitch ? 3 : 2; k < args.size(); k += isSwitch ? 2 : 1) {
            Node a, b;
            a.ty = t;
            t = commonType(a, *args[k]);
        }
        return t;
    }
    return Ty::Unknown;
}

NodeP Translator::parsePrimary()
{
    const Tok t = cur();
    switch (t.t) {
    case T::Str: ++m_i; return mk(NK::Str, t.v, Ty::Text);
    case T::Num: {
        ++m_i;
        // Whole numbers within Long's range are Long, others Double.
        bool whole = false;
        // The sign is not part of the token, so only the upper limit needs a test: 2147483647 is
        // Long and 2147483648 is Double. A number with a point or an exponent fails to convert and
        // becomes Double as well.
        const qint64 v = t.v.toLongLong(&whole);
        return mk(NK::Num, t.v, whole && v <= INT32_MAX ? Ty::Long : Ty::Double);
    }
    case T::Param: ++m_i; return mk(NK::Param, QString::number(++m_params));
    case T::Date: {
        ++m_i;
        const QDateTime d = ParseJetDate(t.v);
        if (!d.isValid()) syntax(dao::errSyntaxExpression, QLatin1Char('#') + t.v + QLatin1Char('#'));
        // The literal is kept in storage form, so #3/5/2024# becomes '2024-03-05' and compares as
        // text with stored dates.
        return mk(NK::Date, StorageDate(d), Ty::Date);
    }
    case T::Op:
        if (t.op("(")) return parseParenOrList();
        if (t.op("*")) { ++m_i; return mk(NK::Star, QStringLiteral("*")); }
        break;
    case T::Ident: {
        if (!t.bracket) {
            if (t.is("null")) { ++m_i; return mk(NK::Null, QStringLiteral("NULL"), Ty::Null); }
            // True is the number -1, the value coerce stores for Yes, so a comparison with a
            // Yes/No column holds.
            if (t.is("true")) { ++m_i; return mk(NK::Num, QStringLiteral("-1"), Ty::Long); }
            if (t.is("false")) { ++m_i; return mk(NK::Num, QStringLiteral("0"), Ty::Long); }
            if (t.is("exists") && tok(m_i + 1).op("(") && tok(m_i + 2).is("select")) {
                ++m_i;
                auto n = mk(NK::Exists, QString(), Ty::Long);
                n->s = walkSubquery();
                return n;
            }
            // A clause word where a value should stand falls through to the syntax error at the
            // end, except for Left(, Right( and Asc(, which are calls.
            if (isClauseKeyword(t) && !isKeywordFunction(t, tok(m_i + 1))) break;
        }
        ++m_i;
        // A bracketed name before "(" is not a call, so [Left] can be a column.
        if (!t.bracket && cur().op("(")) {
            QString name = t.v;
            if (name.endsWith(QLatin1Char('$'))) name.chop(1);
            auto n = mk(NK::Func, name);
            ++m_i;
            if (cur().is("distinct")) { ++m_i; n->negate = true; }  // Count(Distinct x)
            if (!cur().op(")")) {
                for (;;) {
                    if (cur().op("(") && tok(m_i + 1).is("select")) {
                        auto sub = mk(NK::Sub);
                        sub->s = walkSubquery();
                        n->a.push_back(std::move(sub));
                    } else {
                        n->a.push_back(parseExpr(0));
                    }
                    if (cur().op(",")) { ++m_i; continue; }
                    break;
                }
            }
            if (!cur().op(")")) syntax(dao::errSyntaxExpression, m_sql.mid(t.pos));
            ++m_i;
            // The type is set before fold, because fold may turn the call into a literal with a
            // type of its own, which must be the one that remains.
            n->ty = funcType(name.toLower(), n->a);
            fold(*n);
            return n;
        }
        auto n = mk(NK::Col, t.v);
        n->bracket = t.bracket;
        if (cur().op(".")) {
            ++m_i;
            if (cur().op("*")) {
                ++m_i;
                n->q = t.v;
                n->s = QStringLiteral("*");
                return n;
            }
            if (cur().t != T::Ident) syntax(dao::errSyntaxExpression, m_sql.mid(t.pos));
            n->q = t.v;
            n->s = cur().v;
            n->bracket = cur().bracket;
            ++m_i;
            // With three parts the first is dropped: in db.Orders.Id the qualifier becomes Orders
            // and the column Id.
            if (cur().op(".") && tok(m_i + 1).t == T::Ident) {  // db.table.column: keep the last two
                ++m_i;
                n->q = n->s;
                n->s = cur().v;
                ++m_i;
            }
        }
        // The name is looked up here once, and the node keeps the result. An unknown column passes
        // with type Unknown.
        n->field = resolve(n->q, n->s);
        n->ty = fieldTy(n->field);
        return n;
    }
    default: break;
    }
    syntax(dao::errSyntaxExpression, m_sql.mid(t.pos));
}

// Constant folding: Chr(n), DateValue('text'), CDate('text'), and joins of
// constant texts, so that the values the quoting procedures write ("a" +
// Chr(124) + "b") become one literal and LIKE patterns can be read whole.
// Operators get their result type here.
void Translator::fold(Node& n)
{
    if (n.k == NK::Func) {
        const QString f = n.s.toLower();
        if (f == QLatin1String("chr") && n.a.size() == 1 && n.a[0]->k == NK::Num) {
            bool ok = false;
            const int code = n.a[0]->s.toInt(&ok);
            // Codes 1 to 255 become a literal text. Chr(0) stays a call, since SQLite takes a zero
            // character for the end of the statement.
            if (ok && code >= 0 && code <= 255 && code != 0) {
                n.k = NK::Str;
                n.s = QString(QChar(code));
                n.a.clear();
                n.ty = Ty::Text;
            }
            return;
        }
        if ((f == QLatin1String("datevalue") || f == QLatin1String("cdate") || f == QLatin1String("cvdate"))
            && n.a.size() == 1 && n.a[0]->k == NK::Str) {
            QDateTime d = ParseJetDate(n.a[0]->s);
            // A constant text that is no date fails here, during translation, as a type mismatch.
            // Calls whose argument is not a constant text are left for run time.
            if (!d.isValid()) mismatch();
            // DateValue drops the time and CDate keeps it: for '2024-03-05 14:30:00' the results
            // are 2024-03-05 and the full text.
            if (f == QLatin1String("datevalue")) d.setTime(QTime(0, 0));
            n.k = NK::Date;
            n.s = StorageDate(d);
            n.a.clear();
            n.ty = Ty::Date;
        }
        return;
    }
    if (n.k != NK::Binary) return;
    const QString& o = n.s;
    Node& l = *n.a[0];
    Node& r = *n.a[1];
    // A parameter beside money is money.
    if ((o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*"))
        && ((l.ty == Ty::Currency && r.k == NK::Param) || (l.k == NK::Param && r.ty == Ty::Currency))) {
        // A parameter has no type of its own, so Price * ? would otherwise be Unknown. Typed as
        // Currency it is written as jet_cmul, and "+" and "-" go to their money functions in the
        // same way.
        n.ty = Ty::Currency;
        return;
    }
    if (o == QLatin1String("&") || o == QLatin1String("+")) {
        // Two constant texts become one for both operators. Since operators group from the left,
        // "a" & Chr(124) & "b" first folds to "a|" and then to "a|b".
        if (isConstText(l) && isConstText(r)) {
            n.k = NK::Str;
            n.s = l.s + r.s;
            n.a.clear();
            n.ty = Ty::Text;
            return;
        }
        if (o == QLatin1String("&")) {
            // Null counts as empty text beside "&", so the constant text alone is the result. "+"
            // with Null is not folded here, because its result is Null.
            if ((isConstText(l) && r.k == NK::Null) || (l.k == NK::Null && isConstText(r))) {
                n.k = NK::Str;
                n.s = isConstText(l) ? l.s : r.s;
                n.a.clear();
            }
            n.ty = Ty::Text;
            return;
        }
        // "+" joins two texts only; a text and a number add.
        if (l.ty == Ty::Null || r.ty == Ty::Null) n.ty = l.ty == Ty::Null ? r.ty : l.ty;
        else if (l.ty == Ty::Text && r.ty == Ty::Text) n.ty = Ty::Text;
        else if ((l.ty == Ty::Date && isNumeric(r.ty)) || (isNumeric(l.ty) && r.ty == Ty::Date)) n.ty = Ty::Date;
        else if (isNumeric(l.ty) && isNumeric(r.ty)) n.ty = numericResult(l, r);
        else if ((l.ty == Ty::Text && isNumeric(r.ty)) || (isNumeric(l.ty) && r.ty == Ty::Text)) n.ty = Ty::Double;
        else n.ty = Ty::Unknown;
        return;
    }
    if (o == QLatin1String("-")) {
        // Two dates give a number of days. A date less a number is a date again, but a number less
        // a date is not and falls to Double.
        if (l.ty == Ty::Date && r.ty == Ty::Date) n.ty = Ty::Double;
        else if (l.ty == Ty::Date && isNumeric(r.ty)) n.ty = Ty::Date;
        else if (isNumeric(l.ty) && isNumeric(r.ty)) n.ty = numericResult(l, r);
        else if (l.ty == Ty::Unknown || r.ty == Ty::Unknown) n.ty = Ty::Unknown;
        else n.ty = Ty::Double;
        return;
    }
    if (o == QLatin1String("*")) {
        if (isNumeric(l.ty) && isNumeric(r.ty)) n.ty = numericResult(l, r);
        else if (l.ty == Ty::Unknown || r.ty == Ty::Unknown) n.ty = Ty::Unknown;
        else n.ty = Ty::Double;
        return;
    }
    if (o == QLatin1String("/") || o == QLatin1String("^")) {
        // Division and powers give Double even for whole numbers, since 5 / 2 is 2.5 in Jet.
        n.ty = Ty::Double;
        return;
    }
    n.ty = Ty::Long;  // \, Mod, comparisons, And, Or
}

// An expression that cannot be Null: a literal, or a "&" join holding one.
static bool neverNull(const Node& n)
{
    if (n.k == NK::Str || n.k == NK::Num || n.k == NK::Date) return true;
    // One side that cannot be Null is enough, as "&" reads a Null on the other side as empty text.
    if (n.k == NK::Binary && n.s == QLatin1String("&")) return neverNull(*n.a[0]) || neverNull(*n.a[1]);
    return false;
}

static bool isPlainTextColumn(const Node& n) { return n.k == NK::Col && n.ty == Ty::Text; }

// A quoted date text beside a date is a date.
static void dateLiteral(const Node& date, Node& lit)
{
    if (date.ty == Ty::Date && lit.k == NK::Str) {
        // The literal is rewritten in place when its text can be read as a date: beside a date
        // column '3/5/2024' becomes '2024-03-05'. Stored dates compare as text, so the other
        // spelling would never match. A text that is no date stays a text.
        const QDateTime d = ParseJetDate(lit.s);
        if (d.isValid()) { lit.k = NK::Date; lit.s = StorageDate(d); lit.ty = Ty::Date; }
    }
}

QString Translator::emitCompare(const Node& n)
{
    Node& l = *n.a[0];
    Node& r = *n.a[1];
    // Both sides are tried, since the date may stand left or right. This has to happen before
    // emit, which writes the literal as it finds it.
    dateLiteral(l, r);
    dateLiteral(r, l);
    QString ls = emit(l), rs = emit(r);
    QString op = n.s;
    if (op == QLatin1String("like")) {
        QString out = ls + QStringLiteral(" LIKE ") + rs;
        // A constant prefix pattern on a text column also gets a range in
        // the JET collation, which an index on the column can serve. The
        // range holds every text the pattern matches (their base letters
        // begin as the prefix's) and some more (other accents, and what
        // sorts between the prefix's last letter and the bound), which the
        // pattern itself then leaves out.
        if (isPlainTextColumn(l) && r.k == NK::Str && r.s.endsWith(QLatin1Char('*'))) {
            const QString prefix = r.s.left(r.s.size() - 1);
            static const QString special = QStringLiteral("*?#[]");
            // A prefix that ends in a blank gets no range, because the collation ignores trailing
            // blanks while the pattern does not. An empty prefix, from the pattern "*", would
            // bound nothing.
            bool plain = !prefix.isEmpty() && !prefix.endsWith(QLatin1Char(' '));
            // A second wildcard or a class means that the prefix is not plain text, so "a?b*"
            // keeps its LIKE alone. Characters outside the basic plane are left out as well.
            for (QChar c : prefix)
                if (special.contains(c) || c.isSurrogate()) plain = false;
            QString low, high;
            if (plain && JetPrefixRange(prefix, &low, &high))
                out = ls + QStringLiteral(" >= ") + sqlString(low) + QStringLiteral(" COLLATE JET AND ") + ls + QStringLiteral(" < ")
                      + sqlString(high) + QStringLiteral(" COLLATE JET AND ") + out;
        }
        // The Not encloses the range together with the pattern. Negating the LIKE alone would keep
        // the range and lose the rows outside it.
        if (n.negate) return QStringLiteral("NOT (") + out + QLatin1Char(')');
        return QLatin1Char('(') + out + QLatin1Char(')');
    }
    // Text compares without case and trailing blanks; columns carry that
    // collation, other text expressions get it here.
    const bool lcol = l.k == NK::Col && l.field;
    const bool rcol = r.k == NK::Col && r.field;
    // One side is enough, because SQLite uses an explicit COLLATE on either operand for the whole
    // comparison. When a known column takes part, the collation of that column applies and nothing
    // is added.
    if (!lcol && !rcol && (l.ty == Ty::Text || r.ty == Ty::Text))
        ls = QLatin1Char('(') + ls + QStringLiteral(") COLLATE JET");
    return QLatin1Char('(') + ls + QLatin1Char(' ') + op + QLatin1Char(' ') + rs + QLatin1Char(')');
}

// The minus turns 1 into -1 and leaves 0 and Null unchanged, so a = b in a select list becomes
// (-("a" = "b")). Where SQLite itself tests a condition, emitCond writes the truth without the
// minus.
QString Translator::emit(const Node& n)
{
    // Jet's True is -1; SQLite's truths are 1.
    if (isBoolean(n)) return QStringLiteral("(-") + emitNode(n) + QLatin1Char(')');
    return emitNode(n);
}

QString Translator::emitSorted(const Node& n)
{
    const QString s = emit(n);
    // Left(Name,1) becomes ("Left"("Name",1) COLLATE JET), so it sorts and groups as the column
    // would. Columns are written bare, which also leaves an index on them usable.
    return needsCollation(n) ? QLatin1Char('(') + s + QStringLiteral(" COLLATE JET)") : s;
}

QString Translator::emitFunction(const Node& n)
{
    const QString f = n.s.toLower();
    const std::vector<NodeP>& a = n.a;
    // negate stands for DISTINCT here, so Count(Distinct x) keeps its word. The function name
    // arrives quoted where it comes from the statement, since Left and Right are keywords in
    // SQLite.
    auto call = [&](const QString& name, const QStringList& args) {
        return name + QLatin1Char('(') + (n.negate ? QStringLiteral("DISTINCT ") : QString()) + args.join(QLatin1Char(','))
               + QLatin1Char(')');
    };
    QStringList args;
    if (f == QLatin1String("switch")) {
        // Conditions and values come in pairs, and an odd count is an error. Switch(a = 1, 'x',
        // True, 'y') becomes CASE WHEN ... THEN 'x' WHEN -1 THEN 'y' END. There is no ELSE, so the
        // result is Null when no condition holds.
        if (a.size() < 2 || a.size() % 2 != 0) syntax(dao::errSyntaxExpression, QStringLiteral("Switch"));
        QString s = QStringLiteral("CASE");
        for (size_t k = 0; k < a.size(); k += 2)
            s += QStringLiteral(" WHEN ") + emitCond(*a[k]) + QStringLiteral(" THEN ") + emit(*a[k + 1]);
        return s + QStringLiteral(" END");
    }
    if (f == QLatin1String("choose")) {
        // The index is rounded to a whole number; outside the choices Null.
        if (a.size() < 2) syntax(dao::errSyntaxExpression, QStringLiteral("Choose"));
        QString s = QStringLiteral("CASE \"Round\"(") + emit(*a[0]) + QLatin1Char(')');
        for (size_t k = 1; k < a.size(); ++k) s += QStringLiteral(" WHEN %1 THEN ").arg(k) + emit(*a[k]);
        return s + QStringLiteral(" END");
    }
    // The first argument is a condition and is written without the minus; the two others are
    // values.
    if (f == QLatin1String("iif") && a.size() == 3)
        return call(quoteIdent(n.s), {emitCond(*a[0]), emit(*a[1]), emit(*a[2])});
    const Ty first = a.empty() ? Ty::Unknown : a[0]->ty;
    // Money is added up by functions of its own, chosen by the argument's type. An argument of
    // unknown type goes to the function under its own name.
    if (a.size() == 1 && first == Ty::Currency && (f == QLatin1String("sum") || f == QLatin1String("avg")))
        return call(f == QLatin1String("sum") ? QStringLiteral("jet_csum") : QStringLiteral("jet_cavg"), {emit(*a[0])});
    if (a.size() == 1 && first == Ty::Date) {
        // Int and Fix of a date drop its time; the numeric conversions
        // take its day number.
        if (f == QLatin1String("int") || f == QLatin1String("fix")) return QStringLiteral("\"DateValue\"(") + emit(*a[0]) + QLatin1Char(')');
        static const QSet<QString> numeric = {"clng", "cint", "cbyte", "cdbl", "csng", "ccur"};
        if (numeric.contains(f)) return call(quoteIdent(n.s), {QStringLiteral("jet_datenum(") + emit(*a[0]) + QLatin1Char(')')});
    }
    // These four pick a value by order or hand one on, so a text argument takes the JET collation
    // along. Only the form with one argument is meant.
    const bool sorts = a.size() == 1
                       && (f == QLatin1String("max") || f == QLatin1String("min") || f == QLatin1String("first")
                           || f == QLatin1String("last"));
    for (const auto& c : a) args << (sorts ? emitSorted(*c) : emit(*c));
    return call(quoteIdent(n.s), args);
}

QString Translator::emitNode(const Node& n)
{
    switch (n.k) {
    case NK::Str: return sqlString(n.s);
    case NK::Num: return n.s;
    case NK::Null: return QStringLiteral("NULL");
    case NK::Date: return sqlString(n.s);
    case NK::Param: return QLatin1Char('?') + n.s;
    case NK::Star: return QStringLiteral("*");
    case NK::Raw: return n.s;
    case NK::Sub: return n.s;
    case NK::Exists: return QStringLiteral("EXISTS ") + n.s;
    case NK::Col: {
        QString r;
        if (!n.q.isEmpty()) r = quoteIdent(n.q) + QLatin1Char('.');
        // The star of t.* must stay bare, since in quotes it would be a column named "*".
        return r + (n.s == QLatin1String("*") && !n.q.isEmpty() ? n.s : quoteIdent(n.s));
    }
    case NK::Paren: {
        // The content is written with emitNode, without turning a truth into -1, because isBoolean
        // also sees a truth through the bracket. For (a = b) as a value the outer emit adds the
        // one minus; a second one here would cancel it.
        if (n.a.size() == 1) return QLatin1Char('(') + emitNode(*n.a[0]) + QLatin1Char(')');
        QStringList parts;
        for (const auto& c : n.a) parts << emit(*c);
        return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case NK::Func: return emitFunction(n);
    case NK::Unary:
        if (n.s == QLatin1String("NOT")) return QStringLiteral("(NOT ") + emitCond(*n.a[0]) + QLatin1Char(')');
        return QStringLiteral("(-") + emit(*n.a[0]) + QLatin1Char(')');
    case NK::IsNull:
        return QLatin1Char('(') + emit(*n.a[0]) + (n.negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    case NK::Between: {
        // Both bounds may be quoted dates and are turned into storage form before they are
        // written. The collation goes on the tested value, and SQLite then uses it for both
        // comparisons.
        Node& x = *n.a[0];
        dateLiteral(x, *n.a[1]);
        dateLiteral(x, *n.a[2]);
        return QLatin1Char('(') + emitSorted(x) + (n.negate ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
               + emit(*n.a[1]) + QStringLiteral(" AND ") + emit(*n.a[2]) + QLatin1Char(')');
    }
    case NK::In: {
        Node& x = *n.a[0];
        Node& list = *n.a[1];
        // For a subquery the list has no children, so the loop does nothing and its text is
        // written as it stands. The collation is put on the tested value, whose collation SQLite
        // uses for the whole list.
        for (auto& b : list.a) dateLiteral(x, *b);
        return QLatin1Char('(') + emitSorted(x) + (n.negate ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN ")) + emit(list)
               + QLatin1Char(')');
    }
    case NK::Binary: {
        const QString& o = n.s;
        const Node& l = *n.a[0];
        const Node& r = *n.a[1];
        auto infix = [&](const char* sqlOp) {
            return QLatin1Char('(') + emit(l) + QLatin1String(sqlOp) + emit(r) + QLatin1Char(')');
        };
        // Calls a jet_ function with both operands as values, for operators whose Jet meaning
        // SQLite's own operator does not have.
        auto fn = [&](const char* name) {
            return QLatin1String(name) + QLatin1Char('(') + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        };
        if (isComparison(o)) return emitCompare(n);
        if (o == QLatin1String("and") || o == QLatin1String("or"))
            return QLatin1Char('(') + emitCond(l) + QLatin1Char(' ') + o.toUpper() + QLatin1Char(' ') + emitCond(r) + QLatin1Char(')');
        if (o == QLatin1String("&")) {
            // Null counts as empty text; only Null & Null stays Null. A
            // number that may not be whole is written as the engine writes
            // it ("5", not "5.0"), which SQLite's || does not.
            auto plainText = [](const Node& x) {
                return x.ty == Ty::Text || x.ty == Ty::Long || x.ty == Ty::Date || x.ty == Ty::Null;
            };
            // SQLite's || gives Null as soon as one side is Null, so the side that may be Null is
            // wrapped: Name & ' x' becomes (ifnull("Name",'') || ' x'). This is only right when
            // the other side cannot be Null; if both may be, jet_amp is used, so that Null & Null
            // can stay Null.
            const bool lsure = neverNull(l), rsure = neverNull(r);
            auto wrap = [&](const Node& x, bool sure) {
                return sure ? emit(x) : QStringLiteral("ifnull(") + emit(x) + QStringLiteral(",'')");
            };
            if ((lsure || rsure) && plainText(l) && plainText(r))
                return QLatin1Char('(') + wrap(l, lsure) + QStringLiteral(" || ") + wrap(r, rsure) + QLatin1Char(')');
            return fn("jet_amp");
        }
        if (o == QLatin1String("+")) {
            // The order of these tests matters. Money is also a number, so the test for Currency
            // has to come before the plain "+" below it, and a literal Null comes first because
            // the sum is Null whatever the other side is. What is left has an uncertain type and
            // is decided by jet_plus at run time.
            if (l.ty == Ty::Null || r.ty == Ty::Null) return infix(" + ");
            // Text + Null is Null in Jet, which is just what || gives, so nothing is wrapped here,
            // unlike for "&".
            if (l.ty == Ty::Text && r.ty == Ty::Text) return infix(" || ");
            if (n.ty == Ty::Currency) return fn("jet_cadd");
            if (isNumeric(l.ty) && isNumeric(r.ty)) return infix(" + ");
            if (l.ty == Ty::Date && isNumeric(r.ty)) return fn("jet_dateplus");
            if (isNumeric(l.ty) && r.ty == Ty::Date)
                return QStringLiteral("jet_dateplus(") + emit(r) + QLatin1Char(',') + emit(l) + QLatin1Char(')');
            return fn("jet_plus");
        }
        if (o == QLatin1String("-")) {
            // A date less n days is written as jet_dateplus(d,-(n)). The brackets around the
            // number keep a negative literal from forming "--", which starts a comment in SQL.
            if (l.ty == Ty::Date && isNumeric(r.ty))
                return QStringLiteral("jet_dateplus(") + emit(l) + QStringLiteral(",-(") + emit(r) + QStringLiteral("))");
            // Two dates are stored as texts, so they go through julianday first; '2024-03-05' less
            // '2024-03-01' gives 4 days.
            if (l.ty == Ty::Date && r.ty == Ty::Date)
                return QStringLiteral("(julianday(") + emit(l) + QStringLiteral(") - julianday(") + emit(r) + QStringLiteral("))");
            if (n.ty == Ty::Currency) return fn("jet_csub");
            return infix(" - ");
        }
        if (o == QLatin1String("*")) return n.ty == Ty::Currency ? fn("jet_cmul") : infix(" * ");
        // SQLite's own "/" cuts between whole numbers, 5 / 2 giving 2, so the division goes to a
        // function.
        if (o == QLatin1String("/")) return fn("jet_div");
        if (o == QLatin1String("\\")) return fn("jet_idiv");
        if (o == QLatin1String("mod")) return fn("jet_mod");
        if (o == QLatin1String("^")) return fn("jet_pow");
        syntax(dao::errSyntaxExpression, o);
    }
    }
    return QString();
}

// A value written into a column is converted to the column's type the way
// the engine does: date texts become dates, True and non-zero become -1,
// money is rounded to four decimals, whole numbers round half to even and
// must fit (3349), a value that is not a number fails (3464). Without
// fail-on-error a value that does not convert becomes Null.
QString Translator::coerce(Node& v, const dao::Field* f)
{
    if (!f) return emit(v);
    // The jet_store_ functions receive the flag as an argument, so a value that is known only at
    // run time follows the same setting as a literal refused here.
    const QString lenient = m_opt.lenient ? QStringLiteral("1") : QStringLiteral("0");
    // Settles a literal that does not fit the column while still translating: Null without
    // fail-on-error, otherwise the mismatch or overflow error. Callers return its result directly.
    auto refused = [&](long number) -> QString {
        if (m_opt.lenient) return QStringLiteral("NULL");
        if (number == dao::errTypeMismatch) mismatch();
        throw AppError(dao::errNumericOverflow, QStringLiteral("Numeric field overflow.\nStatement: ") + m_sql,
                       QStringLiteral("DAO.Database"));
    };
    // A quoted number counts as well, so '12' written into a Long column is converted here and not
    // by a function for each row.
    const bool literal = v.k == NK::Num || v.k == NK::Str;
    // A date written into a number column is its day number.
    auto value = [&]() {
        return v.ty == Ty::Date ? QStringLiteral("jet_datenum(") + emit(v) + QLatin1Char(')') : emit(v);
    };
    switch (f->Type) {
    case dao::dbDate:
        if (v.k == NK::Null || v.k == NK::Date) return emit(v);
        if (v.k == NK::Str) {
            // An empty text is refused for a date column; it is not taken as Null unless the
            // lenient setting makes it so.
            if (v.s.trimmed().isEmpty()) return refused(dao::errTypeMismatch);
            const QDateTime d = ParseJetDate(v.s);
            if (!d.isValid()) return refused(dao::errTypeMismatch);
            return sqlString(StorageDate(d));
        }
        if (v.ty == Ty::Date) return emit(v);
        return QStringLiteral("jet_store_date(") + emit(v) + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbBoolean:
        // A Yes/No column holds no Null, so Null is stored as No.
        if (v.k == NK::Null) return QStringLiteral("0");
        if (v.k == NK::Num) return v.s.toDouble() != 0 ? QStringLiteral("-1") : QStringLiteral("0");
        return QStringLiteral("jet_store_bool(") + emit(v) + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbCurrency:
        if (v.k == NK::Null) return emit(v);
        if (literal) {
            const QString t = v.s.trimmed();
            if (t.isEmpty()) return refused(dao::errTypeMismatch);
            Currency c;
            // The text is read as money directly first, which keeps its decimals exact. Only what
            // that refuses goes through a double, such as a form with an exponent.
            if (Currency::tryParse(t, &c)) return c.toString();
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok || !std::isfinite(d)) return refused(dao::errTypeMismatch);
            // The size is tested on the double before fromDouble is called, so a value that is too
            // large raises the overflow and is not converted first.
            if (!(std::fabs(d) < 922337203685477.0)) return refused(dao::errNumericOverflow);
            return Currency::fromDouble(d).toString();
        }
        if (v.ty == Ty::Currency) return emit(v);
        return QStringLiteral("jet_store_cur(") + value() + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong: {
        const qint64 lo = f->Type == dao::dbByte ? 0 : (f->Type == dao::dbInteger ? -32768 : INT32_MIN);
        const qint64 hi = f->Type == dao::dbByte ? 255 : (f->Type == dao::dbInteger ? 32767 : INT32_MAX);
        if (v.k == NK::Null) return emit(v);
        if (literal) {
            bool ok = false;
            const double d = v.s.trimmed().toDouble(&ok);
            if (!ok || std::isnan(d) || v.s.trimmed().isEmpty()) return refused(dao::errTypeMismatch);
            // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before
            // the range test, so 255.4 still fits a Byte as 255, while 255.5 becomes 256 and
            // overflows.
            const double r = std::nearbyint(d);
            if (!(r >= double(lo) && r <= double(hi))) return refused(dao::errNumericOverflow);
            return QString::number(qint64(r));
        }
        // A whole number goes into a Long column unchanged. Byte and Integer are narrower, so
        // there even a Long value passes through jet_store_int with the column's limits.
        if (v.ty == Ty::Long && f->Type == dao::dbLong) return emit(v);
        return QStringLiteral("jet_store_int(%1,%2,%3,%4)").arg(value()).arg(lo).arg(hi).arg(lenient);
    }
    case dao::dbSingle:
    case dao::dbDouble: {
        const QString single = f->Type == dao::dbSingle ? QStringLiteral("1") : QStringLiteral("0");
        if (literal) {
            bool ok = false;
            const QString t = v.s.trimmed();
            const double d = t.toDouble(&ok);
            if (!ok || !std::isfinite(d)) return refused(dao::errTypeMismatch);
            if (f->Type == dao::dbSingle && std::fabs(d) > 3.402823466e38) return refused(dao::errNumericOverflow);
            // The text of the literal is kept, so its digits are not changed by a trip through
            // double and back.
            return t;
        }
        if (v.k == NK::Null || isNumeric(v.ty)) return emit(v);
        return QStringLiteral("jet_store_real(") + value() + QLatin1Char(',') + single + QLatin1Char(',') + lenient + QLatin1Char(')');
    }
    case dao::dbText:
    case dao::dbMemo:
        if (v.k == NK::Num && v.ty == Ty::Double) {
            // A number written into a text column loses its needless decimals: 5.0 is stored as
            // '5' and 2.50 as '2.5'. Whole values go through an integer, which keeps an exponent
            // out of the text; others get at most 15 digits.
            const double d = v.s.toDouble();
            return sqlString(d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15));
        }
        if (v.ty == Ty::Text || v.ty == Ty::Long || v.ty == Ty::Date || v.ty == Ty::Null || literal) return emit(v);
        return QStringLiteral("jet_store_text(") + emit(v) + QLatin1Char(')');
    default: return emit(v);
    }
}

// A query that groups or aggregates may show a column only inside an
// aggregate or when it is grouped by (3122), as the engine requires.
void Translator::checkAggregates(const SelectScope& s)
{
    // Without GROUP BY, HAVING or an aggregate in the select list there is nothing to enforce, and
    // the trees are left alone.
    bool aggregated = s.grouped;
    for (const auto& i : s.items) aggregated = aggregated || containsAggregate(*i);
    if (!aggregated) return;
    QSet<QString> grouped;
    std::vector<const dao::Field*> groupedFields;
    for (const auto& g : s.groups) {
        // Grouped expressions are remembered in two ways: as SQL text in lower case, which finds
        // Left(Name,1) again, and below as the schema column, which finds Name again when the list
        // spells it t.Name.
        grouped.insert(emit(*g).toLower());
        if (g->k == NK::Col && g->field) groupedFields.push_back(g->field);
    }
    // Walks down an expression and stops at whatever is allowed: an aggregate, a subquery or a
    // grouped part. What it reaches as a bare column after that raises the error. With ordering
    // set, a name given by AS in the select list is allowed too.
    std::function<void(const Node&, bool)> check = [&](const Node& n, bool ordering) {
        if (isAggregate(n) || n.k == NK::Sub || n.k == NK::Exists) return;
        if (n.k == NK::Col) {
            // A column that the schema does not know cannot be judged and passes.
            if (!n.field || n.s == QLatin1String("*")) return;
            if (std::find(groupedFields.begin(), groupedFields.end(), n.field) != groupedFields.end()) return;
            if (ordering && n.q.isEmpty() && s.aliases.contains(n.s.toLower())) return;
        }
        if (grouped.contains(emit(n).toLower())) return;
        if (n.k == NK::Col) {
            const QString name = n.q.isEmpty() ? n.s : n.q + QLatin1Char('.') + n.s;
            throw AppError(dao::errNotInAggregate,
                           QStringLiteral("You tried to execute a query that does not include the specified expression '%1' "
                                          "as part of an aggregate function.\nStatement: ")
                                   .arg(name)
                               + m_sql,
                           QStringLiteral("DAO.Database"));
        }
        // The expression as a whole is not grouped by, so its parts must be: with GROUP BY a, the
        // item a + 1 passes because its column a does.
        for (const auto& c : n.a) check(*c, ordering);
    };
    for (const auto& i : s.items) check(*i, false);
    for (const auto& o : s.orders) check(*o, true);
}

// Reads a name at a given token without moving the cursor, so callers step over it themselves. Any
// word is accepted, keywords included.
QString Translator::identAt(size_t i) const
{
    if (tok(i).t != T::Ident) syntax(dao::errSyntax, m_sql.mid(tok(i).pos));
    return tok(i).v;
}

// Emits tokens [m_i, end) as SQLite text: keywords as they are, expressions
// rebuilt for the clause they stand in, subqueries translated. topSelect:
// the outermost SELECT (INTO is handled there by the caller, its LIMIT
// placed by the caller).
QString Translator::walk(size_t end, int depth, bool topSelect)
{
    QStringList out;
    QString limit;
    bool percent = false;
    const bool outer = topSelect && depth == 0;
    // Usually empty. After SELECT ... INTO it holds the select list that the first walk read, so
    // the second walk can check it against the GROUP BY it is about to meet. The member is emptied
    // at once, so a subquery met on the way starts with a scope of its own.
    SelectScope scope = std::move(m_pendingScope);  // a SELECT continued after INTO
    m_pendingScope = SelectScope();
    Clause clause = Clause::None;
    int selects = 0, item = 0;
    bool starSeen = false;
    // Checks the SELECT that ends here and clears its scope. It runs before each new SELECT, at a
    // union word and at the end, so the parts of a union are judged apart.
    auto finish = [&]() {
        if (scope.open) checkAggregates(scope);
        scope = SelectScope();
    };
    while (m_i < end && cur().t != T::End) {
        const Tok& t = cur();
        // The extra columns belong at the end of the select list, which is right before the FROM
        // token. The text starts with its own comma.
        if (m_i == m_extraAt) out << m_extraColumns;
        if (t.is("select")) {
            // A second SELECT at this level follows a union, so the earlier one is closed first.
            // selects counts them, as types and insert targets are taken from the first.
            finish();
            scope.open = true;
            clause = Clause::Select;
            ++selects;
            item = 0;
            starSeen = false;
            out << QStringLiteral("SELECT");
            ++m_i;
            for (;;) {
                // DISTINCTROW and ALL are dropped, DISTINCT is copied, and TOP is held back
                // because SQLite writes it as a LIMIT at the end. The loop accepts them in any
                // order.
                if (cur().is("distinctrow")) { ++m_i; continue; }
                if (cur().is("distinct")) { out << QStringLiteral("DISTINCT"); ++m_i; continue; }
                if (cur().is("all")) { ++m_i; continue; }
                if (cur().is("top")) {
                    ++m_i;
                    if (cur().t != T::Num) syntax(dao::errSyntax, m_sql.mid(t.pos));
                    limit = cur().v;
                    ++m_i;
                    if (cur().is("percent")) { percent = true; ++m_i; }
                    continue;
                }
                break;
            }
            continue;
        }
        if (t.is("union") || t.is("intersect") || t.is("except")) {
            if (!limit.isEmpty()) syntax(dao::errSyntax, QStringLiteral("TOP in a union"));
            finish();
            clause = Clause::None;
            out << t.v.toUpper();
            ++m_i;
            continue;
        }
        if (t.is("transform") || t.is("pivot") || t.is("parameters") || t.is("procedure"))
            syntax(dao::errSyntax, t.v);
        if (t.is("into") && depth == 0 && topSelect) {
            // The cursor stays on INTO, and translateSelect reads the table name and walks on from
            // there. Moving the scope away keeps finish from checking the list before GROUP BY has
            // been read.
            m_pendingScope = std::move(scope);  // SELECT ... INTO: the caller takes it from here
            scope = SelectScope();
            break;
        }
        if (t.op("(")) {
            // A bracket that holds a SELECT or a join is walked like a piece of the statement,
            // while other brackets belong to an expression and go to parseExpr. Inner brackets are
            // skipped in the search, since they are judged in their own turn when they are walked.
            const size_t close = matching(m_i);
            bool structural = tok(m_i + 1).is("select");
            for (size_t k = m_i + 1; k < close && !structural; ++k) {
                const Tok& x = m_t[k];
                if (x.is("join") || x.is("inner") || x.is("left") || x.is("right") || x.is("on") || x.is("from")
                    || x.is("as") || x.is("select"))
                    structural = true;
                if (x.op("(")) k = matching(k);
            }
            if (structural) {
                if (tok(m_i + 1).is("select")) {
                    out << walkSubquery();
                } else {
                    ++m_i;
                    out << QLatin1Char('(') + walk(close, depth + 1, false) + QLatin1Char(')');
                    m_i = close + 1;
                }
                continue;
            }
        }
        // The clause is only noted here. The word itself is a keyword, so it passes the expression
        // test below and is copied in upper case at the end of the loop.
        if (t.t == T::Ident && !t.bracket) {
            if (t.is("from")) clause = Clause::From;
            else if (t.is("where")) clause = Clause::Where;
            else if (t.is("group") || t.is("having")) { clause = t.is("group") ? Clause::GroupBy : Clause::Having; scope.grouped = true; }
            else if (t.is("order")) clause = Clause::OrderBy;
            else if (t.is("on")) clause = Clause::On;
        }
        if (clause == Clause::Select && t.is("as")) {
            out << QStringLiteral("AS");
            ++m_i;
            if (cur().t == T::Ident || cur().t == T::Str) {
                out << quoteIdent(cur().v);
                // Kept in lower case for checkAggregates, which lets ORDER BY use the name. The
                // alias may also be written as a quoted text and becomes a quoted name.
                scope.aliases.insert(cur().v.toLower());
                ++m_i;
            }
            continue;
        }
        // Counts the position in the select list, which picks the insert target. Commas between
        // function arguments do not reach this line, as parseExpr has used them up.
        if (clause == Clause::Select && t.op(",")) ++item;
        if (startsExpression(t)) {
            NodeP e = parseExpr(0);
            switch (clause) {
            case Clause::Where:
            case Clause::Having:
            case Clause::On: out << emitCond(*e); break;
            case Clause::Select: {
                const bool star = e->k == NK::Star || (e->k == NK::Col && e->s == QLatin1String("*"));
                const bool first = selects == 1;
                // Values of INSERT ... SELECT are converted for the column at the same position.
                // After a t.* the position no longer tells the column, so later values are written
                // unchanged. Subqueries are deeper and are not touched.
                if (first && depth == 0 && !starSeen && !star && size_t(item) < m_insertTargets.size())
                    out << coerce(*e, m_insertTargets[size_t(item)]);
                else
                    out << emitSorted(*e);
                if (outer && first) {
                    if (star) {
                        m_star = true;
                        m_tailTypes.clear();
                    } else {
                        (m_star ? m_tailTypes : m_headTypes).push_back(jetType(e->ty));
                    }
                }
                starSeen = starSeen || star;
                scope.items.push_back(std::move(e));
                break;
            }
            case Clause::GroupBy:
                out << emitSorted(*e);
                scope.groups.push_back(std::move(e));
                break;
            case Clause::OrderBy:
                out << emitSorted(*e);
                scope.orders.push_back(std::move(e));
                break;
            // Table names and aliases in FROM also come this way: they are parsed as if they were
            // columns and written as quoted names.
            default: out << emit(*e); break;
            }
            continue;
        }
        // run has already removed semicolons from the end, so one found here has more text behind
        // it.
        if (t.op(";")) syntax(dao::errSyntax, QStringLiteral("Characters found after end of SQL statement."));
        if (t.t == T::Op) {
            out << t.v;
        } else if (t.t == T::Ident) {
            out << t.v.toUpper();
        } else {
            syntax(dao::errSyntax, m_sql.mid(t.pos));
        }
        ++m_i;
    }
    finish();
    QString s = out.join(QLatin1Char(' '));
    // The key order goes in before the limit is built, because Top n must take the first rows of
    // that order.
    if (outer) s += m_extraOrder;
    // For Top 10 Percent of 25 rows x is 2.5, which is above its whole part 2, so the limit is 3;
    // 20 rows give exactly 2. The form of arg with two texts fills both places in one pass, so a
    // percent sign in the statement itself is not taken for a place.
    if (!limit.isEmpty()) {
        // Top n Percent: n percent of the rows, a part of a row counting whole.
        const QString lim = percent ? QStringLiteral(" LIMIT (SELECT CASE WHEN x > CAST(x AS INTEGER) THEN CAST(x AS INTEGER) + 1 "
                                                     "ELSE CAST(x AS INTEGER) END FROM (SELECT count(*) * %1 / 100.0 AS x FROM (%2)))")
                                          .arg(limit, s)
                                    : QStringLiteral(" LIMIT ") + limit;
        // The outer limit is handed to translateSelect, as with INTO the rest of the statement is
        // still to be walked and the LIMIT has to come after it. A subquery has no such rest and
        // gets its limit here.
        if (outer) m_topLimit = lim;
        else s += lim;
    }
    return s;
}

// Writes the column list, converts each value for its column and keeps the VALUES and SELECT forms
// apart. cols and fields run in parallel; an unknown column has a null field, and its value is
// written without conversion.
QString Translator::translateInsert()
{
    // INSERT INTO t [(cols)] {VALUES (...) | SELECT ...}
    ++m_i;
    expectWord("into", dao::errSyntaxInsert);
    const QString tableName = identAt(m_i);
    ++m_i;
    const dao::TableDef* td = table(tableName);
    QStringList cols;
    std::vector<const dao::Field*> fields;
    if (cur().op("(")) {
        const size_t close = matching(m_i);
        ++m_i;
        while (m_i < close) {
            if (cur().t != T::Ident) syntax(dao::errSyntaxInsert);
            QString c = cur().v;
            ++m_i;
            // A name like t.Col loses its qualifier, as SQLite's column list takes bare names.
            if (cur().op(".")) { ++m_i; c = identAt(m_i); ++m_i; }
            cols << c;
            fields.push_back(td ? td->FindField(c) : nullptr);
            if (cur().op(",")) ++m_i;
            else if (m_i != close) syntax(dao::errSyntaxInsert);
        }
        m_i = close + 1;
    }
    // Without fail-on-error SQLite skips a row that breaks a key or another constraint instead of
    // stopping the statement.
    QString head = (m_opt.lenient ? QStringLiteral("INSERT OR IGNORE INTO ") : QStringLiteral("INSERT INTO ")) + quoteIdent(tableName);
    if (cur().is("values")) {
        ++m_i;
        if (!cur().op("(")) syntax(dao::errSyntaxInsert);
        const size_t close = matching(m_i);
        ++m_i;
        std::vector<NodeP> values;
        while (m_i < close) {
            values.push_back(parseExpr(0));
            if (cur().op(",")) ++m_i;
            else if (m_i != close) syntax(dao::errSyntaxInsert);
        }
        m_i = close + 1;
        if (cur().t != T::End) syntax(dao::errSyntaxInsert, QStringLiteral("Characters found after end of SQL statement."));
        if (cols.isEmpty()) {
            // Positional values fill the first columns in stored order.
            if (td) {
                // Fewer values than columns are fine: three values fill the first three columns,
                // and the list written below names just those.
                if (values.size() > td->Fields.size()) syntax(dao::errSyntaxInsert, QStringLiteral("too many values"));
                for (size_t k = 0; k < values.size(); ++k) {
                    cols << td->Fields[k].Name;
                    fields.push_back(&td->Fields[k]);
                }
            }
        } else if (cols.size() != int(values.size())) {
            syntax(dao::errSyntaxInsert, QStringLiteral("the number of values does not match the columns"));
        }
        QStringList vs;
        for (size_t k = 0; k < values.size(); ++k) vs << coerce(*values[k], k < fields.size() ? fields[k] : nullptr);
        QStringList qc;
        for (const QString& c : cols) qc << quoteIdent(c);
        return head + (qc.isEmpty() ? QString() : QStringLiteral(" (") + qc.join(QLatin1Char(',')) + QLatin1Char(')'))
               + QStringLiteral(" VALUES (") + vs.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (!cur().is("select")) syntax(dao::errSyntaxInsert);
    QStringList qc;
    for (const QString& c : cols) qc << quoteIdent(c);
    // The SELECT's values are converted as written into their columns.
    if (td && cols.isEmpty())
        for (const dao::Field& f : td->Fields) m_insertTargets.push_back(&f);
    else
        m_insertTargets = fields;
    // With topSelect false a TOP of the SELECT is written as its LIMIT right here, as there is no
    // later step that would add it.
    const QString select = walk(m_t.size(), 0, false);
    m_insertTargets.clear();
    const QString columns = qc.isEmpty() ? QString() : QStringLiteral(" (") + qc.join(QLatin1Char(',')) + QLatin1Char(')');
    if (m_opt.lenient) {
        // For the row by row form the SELECT is kept apart, and the insert ends after its column
        // list, with no values behind it.
        m_rowsSql = select;
        m_rowSql = QStringLiteral("INSERT OR IGNORE INTO ") + quoteIdent(tableName) + columns;
    }
    return head + columns + QLatin1Char(' ') + select;
}

// SQLite updates one table and reads others through FROM, so the joined side moves into FROM and
// the join's condition goes into WHERE beside the statement's own. For UPDATE a INNER JOIN b ON c
// SET x = 1 WHERE d the result is UPDATE a SET x=1 FROM b WHERE c AND d.
QString Translator::translateUpdate()
{
    // UPDATE t SET ... [WHERE ...]
    // UPDATE a [AS x] INNER JOIN b [AS y] ON cond SET ... [WHERE ...]
    ++m_i;
    while (cur().op("(")) {  // UPDATE (a INNER JOIN b ON ...) SET
        const size_t close = matching(m_i);
        if (!tok(close + 1).is("set")) syntax(dao::errSyntaxUpdate);
        // The closing bracket is removed first; removing the opening one first would move it down
        // by one and make close point at the wrong token.
        m_t.erase(m_t.begin() + long(close));
        m_t.erase(m_t.begin() + long(m_i));
    }
    const QString target = identAt(m_i);
    ++m_i;
    QString alias;
    if (cur().is("as")) { ++m_i; alias = identAt(m_i); ++m_i; }
    else if (cur().t == T::Ident && !isClauseKeyword(cur())) { alias = cur().v; ++m_i; }
    QString from, joinCond;
    if (cur().is("inner") || cur().is("join")) {
        if (cur().is("inner")) ++m_i;
        expectWord("join", dao::errSyntaxUpdate);
        // The joined side runs up to the ON that belongs to this join.
        size_t k = m_i;
        // Counts the joins inside the joined side that still wait for their ON. In a JOIN b JOIN c
        // ON p ON q the second JOIN raises it to 1, ON p brings it back to 0, and ON q is then the
        // one that belongs to the first join.
        int nested = 0;
        size_t onAt = 0;
        for (; k < m_t.size() && !tok(k).is("set"); ++k) {
            if (tok(k).op("(")) { k = matching(k); continue; }
            if (tok(k).is("join")) ++nested;
            if (tok(k).is("on")) {
                if (nested == 0) { onAt = k; break; }
                --nested;
            }
        }
        // 0 stands for not found, which is unambiguous because token 0 is the word UPDATE.
        if (!onAt) syntax(dao::errSyntaxUpdate, QStringLiteral("JOIN without ON"));
        size_t setAt = onAt;
        while (setAt < m_t.size() && !tok(setAt).is("set")) {
            if (tok(setAt).op("(")) setAt = matching(setAt);
            ++setAt;
        }
        from = walk(onAt, 1, false);
        m_i = onAt + 1;
        NodeP cond = parseExpr(0);
        // When SET does not follow the condition, another join does, and that form is refused.
        if (!cur().is("set")) syntax(dao::errSyntaxUpdate, QStringLiteral("only INNER JOIN can be updated"));
        joinCond = emitCond(*cond);
    } else if (cur().is("left") || cur().is("right") || cur().op(",")) {
        syntax(dao::errSyntaxUpdate, QStringLiteral("only INNER JOIN can be updated"));
    }
    expectWord("set", dao::errSyntaxUpdate);
    const dao::TableDef* td = table(target);
    QStringList assigns;
    for (;;) {
        if (cur().t != T::Ident) syntax(dao::errSyntaxUpdate);
        QString q, c = cur().v;
        ++m_i;
        if (cur().op(".")) {
            ++m_i;
            q = c;
            c = identAt(m_i);
            ++m_i;
            // Only the target, by its name or its alias, can be assigned to. The check is needed
            // because the qualifier is then dropped, and a column of the joined table would
            // silently become one of the target.
            if (q.compare(target, Qt::CaseInsensitive) != 0 && q.compare(alias, Qt::CaseInsensitive) != 0)
                syntax(dao::errSyntaxUpdate, QStringLiteral("only the first table of the join can be updated"));
        }
        if (!cur().op("=")) syntax(dao::errSyntaxUpdate);
        ++m_i;
        NodeP v = parseExpr(0);
        assigns << quoteIdent(c) + QStringLiteral("=") + coerce(*v, td ? td->FindField(c) : nullptr);
        if (cur().op(",")) { ++m_i; continue; }
        break;
    }
    QString where;
    if (cur().is("where")) {
        ++m_i;
        NodeP w = parseExpr(0);
        where = emitCond(*w);
    }
    if (cur().t != T::End) syntax(dao::errSyntaxUpdate, m_sql.mid(cur().pos));
    QString s = (m_opt.lenient ? QStringLiteral("UPDATE OR IGNORE ") : QStringLiteral("UPDATE ")) + quoteIdent(target);
    if (!alias.isEmpty()) s += QStringLiteral(" AS ") + quoteIdent(alias);
    s += QStringLiteral(" SET ") + assigns.join(QLatin1Char(','));
    if (!from.isEmpty()) s += QStringLiteral(" FROM ") + from;
    QStringList conds;
    if (!joinCond.isEmpty()) conds << joinCond;
    if (!where.isEmpty()) conds << where;
    // An Or is written inside its own brackets, so joining the two conditions with AND cannot
    // regroup them.
    const QString condition = conds.join(QStringLiteral(" AND "));
    if (!conds.isEmpty()) s += QStringLiteral(" WHERE ") + condition;
    if (m_opt.lenient) {
        const QString ref = quoteIdent(alias.isEmpty() ? target : alias);
        // Finds the rows to change first. DISTINCT is there because a join can meet the same row
        // several times, and each row is to be changed once.
        m_rowsSql = QStringLiteral("SELECT DISTINCT ") + ref + QStringLiteral(".rowid FROM ") + quoteIdent(target)
                    + (alias.isEmpty() ? QString() : QStringLiteral(" AS ") + quoteIdent(alias))
                    + (from.isEmpty() ? QString() : QStringLiteral(", ") + from)
                    + (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
        // The same UPDATE narrowed to one row. The rowid takes the number after the statement's
        // own parameters: with two of them it is ?3, so their bindings stay as they are.
        m_rowSql = s + (conds.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + ref + QStringLiteral(".rowid = ?")
                   + QString::number(m_params + 1);
    }
    return s;
}

QString Translator::translateDelete()
{
    // DELETE [*|t.*] FROM t [joins] [WHERE ...]
    ++m_i;
    QString target;
    // The star is optional and carries no information. A name before it, as in DELETE t.* FROM
    // ..., says which table of a join loses its rows.
    if (cur().op("*")) ++m_i;
    else if (cur().t == T::Ident && !isClauseKeyword(cur()) && tok(m_i + 1).op(".") && tok(m_i + 2).op("*")) {
        target = cur().v;
        m_i += 3;
    }
    if (!cur().is("from")) syntax(dao::errSyntaxDelete, QStringLiteral("Specify the table containing the records you want to delete."));
    ++m_i;
    // One table: DELETE FROM t WHERE ...
    size_t k = m_i;
    bool joined = false;
    for (; tok(k).t != T::End && !tok(k).is("where"); ++k) {
        // A comma or bracket before WHERE counts as a join too. The simple form below reads one
        // table with an alias at most.
        if (tok(k).is("join") || tok(k).op(",") || tok(k).op("(")) joined = true;
    }
    // Fills the two row statements when fail-on-error is off: a query for the rowids and a DELETE
    // for one of them, whose parameter follows those of the statement. It is called after the
    // conditions are parsed, since m_params must be complete.
    auto rowWise = [&](const QString& table, const QString& rows) {
        if (!m_opt.lenient) return;
        m_rowsSql = rows;
        m_rowSql = QStringLiteral("DELETE FROM ") + quoteIdent(table) + QStringLiteral(" WHERE rowid = ?") + QString::number(m_params + 1);
    };
    if (!joined) {
        const QString t = identAt(m_i);
        ++m_i;
        QString alias;
        if (cur().is("as")) { ++m_i; alias = identAt(m_i); ++m_i; }
        else if (cur().t == T::Ident && !isClauseKeyword(cur())) { alias = cur().v; ++m_i; }
        QString s = QStringLiteral("DELETE FROM ") + quoteIdent(t);
        QString rest;
        if (!alias.isEmpty()) rest += QStringLiteral(" AS ") + quoteIdent(alias);
        if (cur().is("where")) {
            ++m_i;
            NodeP w = parseExpr(0);
            rest += QStringLiteral(" WHERE ") + emitCond(*w);
        }
        if (cur().t != T::End) syntax(dao::errSyntaxDelete, m_sql.mid(cur().pos));
        rowWise(t, QStringLiteral("SELECT ") + quoteIdent(alias.isEmpty() ? t : alias) + QStringLiteral(".rowid FROM ") + quoteIdent(t) + rest);
        return s + rest;
    }
    // Over a join: the rows of the named (or first) table that the join finds.
    const size_t fromStart = m_i;
    if (target.isEmpty()) {
        // With no table named before FROM the first one is meant, found behind any opening
        // brackets: in FROM ((a INNER JOIN b ... it is a.
        size_t j = fromStart;
        while (tok(j).op("(")) ++j;
        target = identAt(j);
    }
    // The target may be an alias. Inside the subquery the alias has to be used, but DELETE FROM
    // needs the table's real name.
    const QString table = m_alias.value(target.toLower(), target);
    const QString rest = walk(m_t.size(), 0, false);
    const QString rows = QStringLiteral("SELECT ") + quoteIdent(target) + QStringLiteral(".rowid FROM ") + rest;
    rowWise(table, rows);
    // SQLite has no DELETE over a join, so the join goes into a subquery that gives the rowids. A
    // row that is found twice does no harm there.
    return QStringLiteral("DELETE FROM ") + quoteIdent(table) + QStringLiteral(" WHERE rowid IN (") + rows + QLatin1Char(')');
}

// Reads one column of CREATE TABLE or ADD COLUMN and leaves the cursor on the comma or bracket
// behind it. With pkOut the key is reported to the caller, who writes it as a constraint of the
// table; without it the key would be written with the column.
QString Translator::columnDef(const QString& tableName, bool inAlter, QStringList* pkOut, bool* autoPk)
{
    const QString name = identAt(m_i);
    ++m_i;
    if (cur().t != T::Ident) syntax(dao::errSyntaxDdl, QStringLiteral("missing type of ") + name);
    QString typeWord = cur().v;
    ++m_i;
    // -1 says that no size was written. In Decimal(10,2) only the 10 is kept, and the scale is
    // stepped over.
    int size = -1;
    if (cur().op("(")) {
        ++m_i;
        if (cur().t != T::Num) syntax(dao::errSyntaxDdl);
        size = cur().v.toInt();
        ++m_i;
        if (cur().op(",")) { m_i += 2; }  // precision, scale
        if (!cur().op(")")) syntax(dao::errSyntaxDdl);
        ++m_i;
    }
    // "Double Precision", "Long Integer"...
    if (typeWord.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0 && cur().is("precision")) ++m_i;
    JetColumnType type;
    if (!JetTypeFromDdl(typeWord, size, &type)) syntax(dao::errSyntaxDdl, QStringLiteral("unknown type ") + typeWord);
    bool notNull = false, pk = false;
    QStringList extra;
    for (;;) {
        if (cur().is("not") && tok(m_i + 1).is("null")) { notNull = true; m_i += 2; continue; }
        // NULL, like the compression words below, is accepted and left out.
        if (cur().is("null")) { ++m_i; continue; }
        if (cur().is("with") && (tok(m_i + 1).is("compression") || tok(m_i + 1).is("comp"))) { m_i += 2; continue; }
        if (cur().is("default")) {
            ++m_i;
            NodeP v = parseExpr(0);
            // A field with nothing but the type is enough for coerce, so a default is stored in
            // the same form as a written value: DEFAULT True on a Yes/No column becomes DEFAULT
            // (-1).
            dao::Field f;
            f.Type = type.type;
            extra << QStringLiteral("DEFAULT (") + coerce(*v, &f) + QLatin1Char(')');
            continue;
        }
        QString cname;
        if (cur().is("constraint")) { ++m_i; cname = identAt(m_i); ++m_i; }
        if (cur().is("primary") && tok(m_i + 1).is("key")) {
            m_i += 2;
            // SQLite's ADD COLUMN accepts neither a key nor a unique column, so both are refused
            // here with a message of their own.
            if (inAlter) syntax(dao::errSyntaxDdl, QStringLiteral("a key cannot be added with a column"));
            pk = true;
            if (pkOut) *pkOut << name;
            (void)cname;
            continue;
        }
        if (cur().is("unique")) {
            ++m_i;
            if (inAlter) syntax(dao::errSyntaxDdl, QStringLiteral("an index cannot be added with a column"));
            extra << QStringLiteral("UNIQUE");
            continue;
        }
        if (cur().is("references")) {
            ++m_i;
            QString r = QStringLiteral("REFERENCES ") + quoteIdent(identAt(m_i));
            ++m_i;
            if (cur().op("(")) {
                ++m_i;
                r += QLatin1Char('(') + quoteIdent(identAt(m_i)) + QLatin1Char(')');
                ++m_i;
                if (!cur().op(")")) syntax(dao::errSyntaxDdl);
                ++m_i;
            }
            if (!cname.isEmpty()) r = QStringLiteral("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' ') + r;
            extra << r;
            continue;
        }
        // A constraint name must be followed by one of the rules above; left over here, it has
        // none.
        if (!cname.isEmpty()) syntax(dao::errSyntaxDdl, cname);
        break;
    }
    (void)tableName;
    if (type.autoIncrement && autoPk) *autoPk = true;
    QStringList constraints;
    if (pk && !pkOut) constraints << QStringLiteral("PRIMARY KEY");
    constraints << extra;
    return JetColumnSql(name, type, notNull, constraints.join(QLatin1Char(' ')));
}

QString Translator::translateCreate(Translation& out)
{
    ++m_i;
    out.kind = Translation::Ddl;
    bool unique = false;
    if (cur().is("unique")) { unique = true; ++m_i; }
    if (cur().is("index")) {
        ++m_i;
        const QString idx = identAt(m_i);
        ++m_i;
        expectWord("on", dao::errSyntaxDdl);
        const QString t = identAt(m_i);
        ++m_i;
        if (!cur().op("(")) syntax(dao::errSyntaxDdl);
        const size_t close = matching(m_i);
        ++m_i;
        QStringList cols;
        while (m_i < close) {
            QString c = quoteIdent(identAt(m_i));
            ++m_i;
            if (cur().is("asc") || cur().is("desc")) { c += QLatin1Char(' ') + cur().v.toUpper(); ++m_i; }
            cols << c;
            if (cur().op(",")) ++m_i;
            else if (m_i != close) syntax(dao::errSyntaxDdl);
        }
        m_i = close + 1;
        if (cur().is("with")) {
            ++m_i;
            while (cur().t == T::Ident) {
                // WITH PRIMARY makes the index unique, since a key allows no duplicates. The other
                // words after WITH are stepped over.
                if (cur().is("primary")) unique = true;
                ++m_i;
            }
        }
        if (cur().t != T::End) syntax(dao::errSyntaxDdl);
        return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
               + quoteIdent(idx) + QStringLiteral(" ON ") + quoteIdent(t) + QLatin1Char('(') + cols.join(QLatin1Char(','))
               + QLatin1Char(')');
    }
    expectWord("table", dao::errSyntaxDdl);
    const QString t = identAt(m_i);
    ++m_i;
    if (!cur().op("(")) syntax(dao::errSyntaxDdl);
    const size_t close = matching(m_i);
    ++m_i;
    QStringList parts, pk, constraints;
    QString pkName;
    bool autoPk = false;
    QString autoCol;
    while (m_i < close) {
        if (cur().is("constraint") || cur().is("primary") || cur().is("foreign") || cur().is("unique")) {
            QString cname;
            if (cur().is("constraint")) { ++m_i; cname = identAt(m_i); ++m_i; }
            // Reads a bracketed list of columns and leaves the cursor behind it. The names come
            // back without quotes, because the key's name is compared with the counter's further
            // down; callers quote them when they write them. ASC and DESC are dropped.
            auto colList = [&]() {
                if (!cur().op("(")) syntax(dao::errSyntaxDdl);
                const size_t c2 = matching(m_i);
                ++m_i;
                QStringList cs;
                while (m_i < c2) {
                    cs << identAt(m_i);
                    ++m_i;
                    if (cur().is("asc") || cur().is("desc")) ++m_i;
                    if (cur().op(",")) ++m_i;
                }
                m_i = c2 + 1;
                return cs;
            };
            if (cur().is("primary")) {
                m_i += 1;
                expectWord("key", dao::errSyntaxDdl);
                pk = colList();
                pkName = cname;
            } else if (cur().is("unique")) {
                ++m_i;
                QStringList cs = colList();
                for (QString& c : cs) c = quoteIdent(c);
                constraints << (cname.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' '))
                                   + QStringLiteral("UNIQUE (") + cs.join(QLatin1Char(',')) + QLatin1Char(')');
            } else if (cur().is("foreign")) {
                ++m_i;
                expectWord("key", dao::errSyntaxDdl);
                QStringList cs = colList();
                expectWord("references", dao::errSyntaxDdl);
                const QString rt = identAt(m_i);
                ++m_i;
                QStringList rc;
                if (cur().op("(")) rc = colList();
                for (QString& c : cs) c = quoteIdent(c);
                for (QString& c : rc) c = quoteIdent(c);
                QString fk = (cname.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' '))
                             + QStringLiteral("FOREIGN KEY (") + cs.join(QLatin1Char(',')) + QStringLiteral(") REFERENCES ")
                             + quoteIdent(rt);
                if (!rc.isEmpty()) fk += QLatin1Char('(') + rc.join(QLatin1Char(',')) + QLatin1Char(')');
                while (cur().is("on")) {  // ON UPDATE/DELETE CASCADE | SET NULL | NO ACTION
                    fk += QStringLiteral(" ON");
                    ++m_i;
                    // Copies words up to the next ON, so ON UPDATE CASCADE ON DELETE SET NULL is
                    // taken in two rounds.
                    while (cur().t == T::Ident && !cur().is("on")) { fk += QLatin1Char(' ') + cur().v.toUpper(); ++m_i; }
                }
                constraints << fk;
            } else {
                syntax(dao::errSyntaxDdl, cname);
            }
        } else {
            const QString colName = identAt(m_i);
            bool isAuto = false;
            QStringList colPk;
            parts << columnDef(t, false, &colPk, &isAuto);
            if (!colPk.isEmpty()) pk = colPk;
            // Only the first counter of the table is remembered.
            if (isAuto && autoCol.isEmpty()) { autoCol = colName; autoPk = true; }
        }
        if (cur().op(",")) ++m_i;
        else if (m_i != close) syntax(dao::errSyntaxDdl, m_sql.mid(cur().pos));
    }
    m_i = close + 1;
    if (cur().t != T::End) syntax(dao::errSyntaxDdl);
    // A counter that is the key (or the table has no other key) numbers the
    // rows itself.
    if (autoPk && (pk.isEmpty() || (pk.size() == 1 && pk[0].compare(autoCol, Qt::CaseInsensitive) == 0))) {
        // SQLite counts by itself only in a column declared INTEGER PRIMARY KEY AUTOINCREMENT in
        // exactly that form, so the definition found by its quoted name is replaced as a whole.
        for (QString& p : parts)
            if (p.startsWith(quoteIdent(autoCol) + QLatin1Char(' '), Qt::CaseInsensitive))
                p = quoteIdent(autoCol) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        // The key now stands with the column; writing it again below would give the table two
        // primary keys, which SQLite refuses.
        pk.clear();
    }
    if (!pk.isEmpty()) {
        QStringList q;
        for (const QString& c : pk) q << quoteIdent(c);
        parts << (pkName.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + quoteIdent(pkName) + QLatin1Char(' '))
                     + QStringLiteral("PRIMARY KEY (") + q.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // Table constraints must follow the last column in SQLite, wherever they stood in the Jet
    // statement, so they were collected apart.
    parts << constraints;
    return QStringLiteral("CREATE TABLE ") + quoteIdent(t) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString Translator::translateAlter(Translation& out)
{
    ++m_i;
    out.kind = Translation::Ddl;
    expectWord("table", dao::errSyntaxDdl);
    const QString t = identAt(m_i);
    ++m_i;
    if (cur().is("add")) {
        ++m_i;
        if (cur().is("column")) ++m_i;
        // SQLite's ALTER TABLE can add a column but no constraint, so this is refused before
        // columnDef would take the word for a column name.
        if (cur().is("constraint") || cur().is("primary") || cur().is("foreign"))
            syntax(dao::errSyntaxDdl, QStringLiteral("constraints cannot be added to an existing table"));
        const QString def = columnDef(t, true, nullptr, nullptr);
        if (cur().t != T::End) syntax(dao::errSyntaxDdl, m_sql.mid(cur().pos));
        return QStringLiteral("ALTER TABLE ") + quoteIdent(t) + QStringLiteral(" ADD COLUMN ") + def;
    }
    if (cur().is("drop")) {
        ++m_i;
        if (cur().is("column")) ++m_i;
        if (cur().is("constraint")) syntax(dao::errSyntaxDdl, QStringLiteral("constraints cannot be dropped"));
        const QString c = identAt(m_i);
        ++m_i;
        if (cur().t != T::End) syntax(dao::errSyntaxDdl);
        return QStringLiteral("ALTER TABLE ") + quoteIdent(t) + QStringLiteral(" DROP COLUMN ") + quoteIdent(c);
    }
    syntax(dao::errSyntaxDdl, QStringLiteral("only ADD and DROP are supported"));
}

QString Translator::translateDrop(Translation& out)
{
    ++m_i;
    out.kind = Translation::Ddl;
    if (cur().is("table")) {
        ++m_i;
        const QString t = identAt(m_i);
        ++m_i;
        if (cur().t != T::End) syntax(dao::errSyntaxDdl);
        out.intoTable = t;  // named in the error when it does not exist
        return QStringLiteral("DROP TABLE ") + quoteIdent(t);
    }
    if (cur().is("index")) {
        ++m_i;
        const QString idx = identAt(m_i);
        ++m_i;
        // Jet names the table of the index, DROP INDEX i ON t. SQLite finds an index by its name
        // alone, so ON and the table are stepped over.
        if (cur().is("on")) m_i += 2;
        if (cur().t != T::End) syntax(dao::errSyntaxDdl);
        return QStringLiteral("DROP INDEX ") + quoteIdent(idx);
    }
    syntax(dao::errSyntaxDdl);
}

// Looks over the tokens first to learn the shape of the outer SELECT, then lets walk write it. The
// hidden identity columns and the key order must be set before walk runs, as it places them while
// it goes along. They are added only where one result row stands for one row of one table.
QString Translator::translateSelect(Translation& out)
{
    // The shape of the outer SELECT: one table, no grouping, no aggregate.
    int depth = 0;
    size_t fromAt = 0;
    bool grouped = false, hasOrder = false, joined = false, distinct = false, aggregate = false, union_ = false, into = false;
    // An aggregate is looked for at any bracket depth but only before FROM, so Nz(Sum(x), 0) is
    // found. The other marks count at depth 0 only, which keeps the words of subqueries out.
    const QSet<QString>& aggregates = aggregateNames();
    for (size_t k = 0; k < m_t.size(); ++k) {
        const Tok& x = m_t[k];
        if (x.op("(")) { ++depth; continue; }
        if (x.op(")")) { --depth; continue; }
        if (x.t == T::Ident && !x.bracket && tok(k + 1).op("(") && aggregates.contains(x.v.toLower()) && !fromAt)
            aggregate = true;
        if (depth != 0) continue;
        if (x.is("from") && !fromAt) fromAt = k;
        else if (x.is("group") || x.is("having")) grouped = true;
        else if (x.is("order")) hasOrder = true;
        else if (x.is("into")) into = true;
        else if (x.is("distinct") || x.is("distinctrow")) distinct = distinct || x.is("distinct");
        else if (x.is("union")) union_ = true;
        else if (fromAt && (x.is("join") || x.op(","))) {
            // a comma after FROM but before WHERE joins tables
            bool inFrom = true;
            // The clauses between FROM and the comma decide: in FROM a, b it joins tables, in
            // ORDER BY x, y it does not.
            for (size_t j = fromAt; j < k; ++j)
                if (m_t[j].is("where") || m_t[j].is("order") || m_t[j].is("group")) inFrom = false;
            if (inFrom) joined = true;
        }
    }
    // A bracket right after FROM holds a join or a subquery, so no single table stands there.
    if (fromAt && tok(fromAt + 1).op("(")) joined = true;
    out.columns = outputColumns(fromAt);
    const bool single = fromAt && !grouped && !joined && !aggregate && !union_ && !distinct && m_tables.size() >= 1;
    if (single && !into) {
        const QString singleTable = tok(fromAt + 1).v;
        QString singleRef = singleTable;
        size_t j = fromAt + 2;
        if (tok(j).is("as")) ++j;
        if (tok(j).t == T::Ident && !isClauseKeyword(tok(j))) singleRef = tok(j).v;
        out.singleTable = singleTable;
        // Once a table has an alias, SQLite knows it in the statement by that alias only, so the
        // added columns use it.
        const QString ref = quoteIdent(singleRef) + QLatin1Char('.');
        if (const dao::TableDef* td = table(singleTable)) {
            if (m_opt.wantRowid) {
                // The row's identity rides along as hidden last columns.
                out.rowidColumn = true;
                out.keyed = !td->PrimaryKey.isEmpty();
                // The key identifies a row; a table without one is identified by the values of its
                // whole row.
                if (out.keyed) out.identity = td->PrimaryKey;
                else
                    for (const dao::Field& f : td->Fields) out.identity << f.Name;
                // For a table t with the key A, B this adds "t".rowid as cv_rowid, "t"."A" as
                // cv_id1 and "t"."B" as cv_id2, in the order of out.identity.
                m_extraColumns = QStringLiteral(", ") + ref + QStringLiteral("rowid AS \"cv_rowid\"");
                for (qsizetype k = 0; k < out.identity.size(); ++k)
                    m_extraColumns += QStringLiteral(", ") + ref + quoteIdent(out.identity[k]) + QStringLiteral(" AS \"cv_id%1\"").arg(k + 1);
                m_extraAt = fromAt;
            }
            // Rows come in key order when no order is asked, as the engine gave them.
            if (!hasOrder && !td->PrimaryKey.isEmpty()) {
                const dao::Field* k0 = td->FindField(td->PrimaryKey[0]);
                const bool rowidKey = td->PrimaryKey.size() == 1 && k0 && k0->Type == dao::dbLong;
                if (!rowidKey) {
                    QStringList keys;
                    for (const QString& k : td->PrimaryKey) keys << ref + quoteIdent(k);
                    // Sorts by the whole key in its own order of columns, qualified so that a
                    // select alias of the same name is not taken instead.
                    m_extraOrder = QStringLiteral(" ORDER BY ") + keys.join(QLatin1Char(','));
                }
            }
        }
    }
    // Stops at INTO if there is one, with the cursor on it; otherwise it has written the whole
    // statement except the outer LIMIT.
    QString sql = walk(m_t.size(), 0, true);
    out.columnTypes.head = m_headTypes;
    out.columnTypes.tail = m_tailTypes;
    out.columnTypes.star = m_star;
    if (cur().is("into")) {
        // SELECT list INTO t FROM ...: the caller makes the table from the SELECT.
        ++m_i;
        out.kind = Translation::SelectInto;
        out.intoTable = identAt(m_i);
        ++m_i;
        if (cur().is("in")) syntax(dao::errSyntax, QStringLiteral("SELECT ... INTO ... IN"));
        // The INTO part is left out of the SQL, and the rest from FROM on is joined to the select
        // list. The limit comes last, behind any ORDER BY in that rest.
        sql += QLatin1Char(' ') + walk(m_t.size(), 0, false) + m_topLimit;
        out.singleTable.clear();
        return sql;
    }
    return sql + m_topLimit;
}

// The visible columns of the outermost SELECT, told from its select list
// and FROM items: which table or alias each column is read from, and
// whether AS names it.
std::vector<Translation::Column> Translator::outputColumns(size_t fromAt) const
{
    // An empty list tells the caller that the columns cannot be told, here and wherever a star
    // stands for a table that is not known.
    if (!tok(0).is("select")) return {};
    struct Item {
        QString name;  // alias, or the table as spelled
        const dao::TableDef* def;
    };
    std::vector<Item> items;
    // Turns false at a subquery or an unknown table in FROM. A bare star cannot be expanded then,
    // since the number of its columns is open.
    bool allKnown = true;
    auto endsFrom = [](const Tok& x) {
        return x.t == T::End || x.is("where") || x.is("group") || x.is("order") || x.is("having") || x.is("union")
               || x.is("into");
    };
    // Finds the end of an ON condition, so that the columns named in it are not taken for tables.
    // Left and Right end it as join words but not when "(" follows, where they are functions.
    auto endsCondition = [&](size_t k) {
        const Tok& y = tok(k);
        if (y.op(")") || y.op(",") || y.is("join") || y.is("inner") || y.is("outer") || endsFrom(y)) return true;
        return (y.is("left") || y.is("right")) && !tok(k + 1).op("(");
    };
    if (fromAt) {
        int depth = 0;
        bool expectItem = true;
        for (size_t k = fromAt + 1; k < m_t.size();) {
            const Tok& x = m_t[k];
            if (depth == 0 && endsFrom(x)) break;
            if (x.op("(")) {
                if (tok(k + 1).is("select")) {
                    allKnown = false;
                    k = matching(k) + 1;
                    expectItem = false;
                    continue;
                }
                ++depth;
                ++k;
                continue;
            }
            if (x.op(")")) {
                if (depth == 0) break;
                --depth;
                ++k;
                continue;
            }
            if (x.op(",") || x.is("join")) {
                expectItem = true;
                ++k;
                continue;
            }
            if (x.is("on")) {
                ++k;
                while (!endsCondition(k)) k = tok(k).op("(") ? matching(k) + 1 : k + 1;
                continue;
            }
            if (expectItem && x.t == T::Ident && !isClauseKeyword(x)) {
                // The item starts with the table's own name, and an alias replaces it below, so
                // the name is the one the statement uses for that table.
                Item it{x.v, table(x.v)};
                if (!it.def) allKnown = false;
                ++k;
                if (tok(k).is("as")) ++k;
                if (tok(k).t == T::Ident && !isClauseKeyword(tok(k))) it.name = tok(k++).v;
                items.push_back(it);
                expectItem = false;
                continue;
            }
            ++k;
        }
    }
    // Looks through the aliases first and the real table names second, so an alias that equals the
    // name of another table wins. Null means that the name belongs to no item.
    auto item = [&](const QString& name) -> const Item* {
        for (const Item& it : items)
            if (it.name.compare(name, Qt::CaseInsensitive) == 0) return &it;
        for (const Item& it : items)
            if (it.def && it.def->Name.compare(name, Qt::CaseInsensitive) == 0) return &it;
        return nullptr;
    };

    size_t k = 1;
    for (;;) {
        // Steps over the words that may stand before the list; TOP takes two tokens with its
        // number and three with PERCENT.
        if (tok(k).is("distinct") || tok(k).is("distinctrow") || tok(k).is("all")) ++k;
        else if (tok(k).is("top")) k += tok(k + 2).is("percent") ? 3 : 2;
        else break;
    }
    std::vector<Translation::Column> cols;
    int depth = 0;
    // The current item lies between a and b. A comma at depth 0 or the end of the list closes it,
    // and a then moves behind the comma.
    size_t a = k;
    for (;; ++k) {
        const Tok& x = tok(k);
        if (x.op("(")) ++depth;
        else if (x.op(")")) --depth;
        // Depth may fall below zero when the SELECT itself stands in brackets, so the test is for
        // zero or less.
        const bool last = depth <= 0 && (x.t == T::End || x.is("from") || endsFrom(x));
        if (!(last || (depth == 0 && x.op(",")))) continue;
        size_t b = k;
        Translation::Column c;
        // "x AS y" takes at least three tokens. The last two are cut off, so the tests below see
        // the bare expression and n counts its tokens.
        if (b >= a + 3 && tok(b - 2).is("as") && tok(b - 1).t == T::Ident) {
            c.named = true;
            b -= 2;
        }
        const size_t n = b - a;
        if (n == 1 && tok(a).op("*")) {
            if (!allKnown || items.empty()) return {};
            // One entry for each field of each FROM item, in FROM order: two tables with 3 and 4
            // columns give 7.
            for (const Item& it : items)
                for (size_t f = 0; f < it.def->Fields.size(); ++f) cols.push_back({it.name, false});
        } else if (n == 3 && tok(a).t == T::Ident && tok(a + 1).op(".") && tok(a + 2).op("*")) {
            const Item* it = item(tok(a).v);
            if (!it || !it->def) return {};
            for (size_t f = 0; f < it->def->Fields.size(); ++f) cols.push_back({it->name, false});
        } else {
            if (n == 1 && tok(a).t == T::Ident) {
                // A bare name belongs to the first FROM item that has such a field, the same rule
                // as in resolve.
                for (const Item& it : items)
                    if (it.def && it.def->FindField(tok(a).v)) {
                        c.qualifier = it.name;
                        break;
                    }
            } else if ((n == 3 || n == 5) && tok(b - 3).t == T::Ident && tok(b - 2).op(".") && tok(b - 1).t == T::Ident) {
                const Item* it = item(tok(b - 3).v);
                c.qualifier = it ? it->name : tok(b - 3).v;
            }
            // An expression keeps its place in the list with an empty qualifier, so positions
            // still match the result's columns.
            cols.push_back(c);
        }
        if (last) break;
        a = k + 1;
    }
    return cols;
}

// Translates a bare condition, without SELECT or WHERE, against the columns of one row. The whole
// text must be one expression; anything behind it is an error.
Translation Translator::criteria(const dao::TableDef& row)
{
    Translation out;
    m_t = tokenize(m_sql);
    // A list with nothing but End means an empty text.
    if (m_t.size() <= 1) syntax(dao::errSyntaxExpression);
    collectAliases();
    // The row goes to the front of the tables so that an unqualified name is looked up there
    // first. This must follow collectAliases, which may add tables of subqueries, and come before
    // the parsing.
    m_tables.prepend(row.Name);
    m_alias.insert(row.Name.toLower(), row.Name);
    NodeP e = parseExpr(0);
    if (cur().t != T::End) syntax(dao::errSyntaxExpression, m_sql.mid(cur().pos));
    // Written as a value and not as a condition, so a truth comes out as -1 or 0.
    out.sql = emit(*e);
    out.verb = QStringLiteral("SELECT");
    out.parameterCount = m_params;
    return out;
}

Translation Translator::run()
{
    Translation out;
    m_t = tokenize(m_sql);
    while (m_t.size() >= 2 && m_t[m_t.size() - 2].op(";")) m_t.erase(m_t.end() - 2);
    // Nothing is left once trailing semicolons are gone, so the statement is empty.
    if (m_t.size() <= 1) syntax(dao::errInvalidSql);
    // Has to come before any parsing, since columns get their types through these tables.
    collectAliases();
    out.aliases = m_alias;
    const Tok& first = m_t[0];
    out.verb = first.t == T::Ident ? first.v.toUpper() : QString();
    // A SELECT in brackets starts with an operator token, so its verb is set by hand.
    if (first.op("(") && tok(1).is("select")) out.verb = QStringLiteral("SELECT");
    if (out.verb == QLatin1String("SELECT") || first.op("(")) {
        out.kind = Translation::Select;
        out.sql = translateSelect(out);
    } else if (out.verb == QLatin1String("INSERT")) {
        out.kind = Translation::Action;
        out.sql = translateInsert();
    } else if (out.verb == QLatin1String("UPDATE")) {
        out.kind = Translation::Action;
        out.sql = translateUpdate();
    } else if (out.verb == QLatin1String("DELETE")) {
        out.kind = Translation::Action;
        out.sql = translateDelete();
    } else if (out.verb == QLatin1String("CREATE")) {
        out.sql = translateCreate(out);
    } else if (out.verb == QLatin1String("ALTER")) {
        out.sql = translateAlter(out);
    } else if (out.verb == QLatin1String("DROP")) {
        out.sql = translateDrop(out);
    } else {
        syntax(dao::errInvalidSql);
    }
    // The translate methods stop where their statement ends, and the cursor must then be on End.
    // This catches text left over by one that does not check for itself.
    if (m_i < m_t.size() - 1) syntax(dao::errSyntax, QStringLiteral("Characters found after end of SQL statement."));
    out.parameterCount = m_params;
    // Empty unless fail-on-error is off and the statement is one that changes rows.
    out.rowsSql = m_rowsSql;
    out.rowSql = m_rowSql;
    return out;
}

}  // namespace

Translation Translate(const QString& jetSql, const SchemaLookup& schema, const Options& options)
{
    Translator t(jetSql, schema, options);
    return t.run();
}

Translation TranslateCriteria(const QString& criteria, const dao::TableDef& row, const SchemaLookup& schema)
{
    // The row answers to its own name before the schema is asked, so its columns are found even if
    // the schema has no such table or another one of that name. The function refers to row and
    // schema without copying them, which is enough because the translator ends with this call.
    const SchemaLookup lookup = [&](const QString& name) -> const dao::TableDef* {
        if (name.compare(row.Name, Qt::CaseInsensitive) == 0) return &row;
        return schema ? schema(name) : nullptr;
    };
    // Default options are used, as a condition writes no values into columns.
    Translator t(criteria, lookup, Options());
    return t.criteria(row);
}

}  // namespace jet
