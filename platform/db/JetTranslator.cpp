#include "platform/db/JetTranslator.h"

#include "platform/db/JetTypes.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <vector>

namespace jet {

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
    if (number != dao::errSyntaxExpression && !detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    text += QStringLiteral("\nStatement: ") + sql;
    throw AppError(number, text, QStringLiteral("DAO.Database"));
}

// ---------------------------------------------------------------- dates

namespace {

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

template <class C>
bool storageDate(const C* p, qsizetype n, QDate* date, QTime* time, bool* hasTime)
{
    if ((n != 10 && n != 19) || unsigned(p[4]) != '-' || unsigned(p[7]) != '-') return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || mo < 0 || d < 0) return false;
    const QDate dt(y, mo, d);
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
    return storageDate(reinterpret_cast<const unsigned char*>(text), size, date, time, hasTime);
}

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
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4})([/\-.])(\d{1,2})\2(\d{1,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = re.match(input);
    if (!m.hasMatch() || input.trimmed().isEmpty())
        return {};
    QDate date(1899, 12, 30);
    if (m.capturedLength(1) > 0) {
        const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
        int y, mo, d;
        if (a.size() == 4 || (a.size() >= 3)) {  // year first
            y = a.toInt(); mo = b.toInt(); d = c.toInt();
            if (c.size() > 2) return {};
        } else {  // month/day/year
            mo = a.toInt(); d = b.toInt(); y = c.toInt();
            if (c.size() == 3) return {};
            if (c.size() <= 2) y += (y <= 30) ? 2000 : 1900;
        }
        date = QDate(y, mo, d);
        if (!date.isValid()) return {};
    }
    QTime time(0, 0);
    if (m.capturedLength(5) > 0) {
        int h = m.captured(5).toInt();
        const int mi = m.captured(6).toInt();
        const int s = m.capturedLength(7) ? m.captured(7).toInt() : 0;
        const QString ap = m.captured(8).toUpper();
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12) return {};
            if (ap == QLatin1String("PM") && h != 12) h += 12;
            if (ap == QLatin1String("AM") && h == 12) h = 0;
        }
        time = QTime(h, mi, s);
        if (!time.isValid()) return {};
        if (hasTime) *hasTime = true;
    } else if (m.capturedLength(1) == 0) {
        return {};
    }
    return QDateTime(date, time);
}

qsizetype FormatStorageDate(const QDate& date, const QTime* time, char* out)
{
    const int y = date.year();
    if (y < 1000 || y > 9999) return -1;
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
    const bool midnight = t == QTime(0, 0);
    char buf[20];
    const qsizetype n = FormatStorageDate(d, midnight ? nullptr : &t, buf);
    if (n > 0) return QString::fromLatin1(buf, n);
    if (midnight)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// ---------------------------------------------------------------- tokens

enum class T { Ident, Str, Num, Date, Op, Param, End };

struct Tok {
    T t = T::End;
    QString v;           // identifier, string value, number text, operator, date text
    bool bracket = false;
    int pos = 0;
    bool is(const char* word) const
    {
        return t == T::Ident && !bracket && v.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool op(const char* o) const { return t == T::Op && v == QLatin1String(o); }
};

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
            const int close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) RaiseSyntax(s, dao::errSyntaxExpression, s.mid(i));
            t.t = T::Ident;
            t.v = s.mid(i + 1, close - i - 1);
            t.bracket = true;
            i = close + 1;
        } else if (c == QLatin1Char('#')) {
            const int close = s.indexOf(QLatin1Char('#'), i + 1);
            if (close < 0) RaiseSyntax(s, dao::errSyntaxExpression, s.mid(i));
            t.t = T::Date;
            t.v = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == QLatin1Char('.')) { ++j; while (j < n && s[j].isDigit()) ++j; }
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
            int j = i + 2;
            while (j < n && QStringLiteral("0123456789abcdefABCDEF").contains(s[j])) ++j;
            t.t = T::Num;
            t.v = QString::number(s.mid(i + 2, j - i - 2).toLongLong(nullptr, 16));
            i = j;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j])) ++j;
            if (j < n && s[j] == QLatin1Char('$')) ++j;  // Left$, Chr$
            t.t = T::Ident;
            t.v = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            t.t = T::Param;
            t.v = QStringLiteral("?");
            ++i;
        } else {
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
                t.v = QString(c == QLatin1Char('!') ? QLatin1Char('.') : c);
                ++i;
            }
        }
        out.push_back(t);
    }
    Tok end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that are clause structure, never the start of an expression.
bool isClauseKeyword(const Tok& t)
{
    if (t.t != T::Ident || t.bracket) return false;
    static const QSet<QString> words = {
        "select", "from", "where", "as", "order", "by", "group", "having", "on", "join", "inner", "left", "right",
        "outer", "full", "cross", "set", "values", "into", "insert", "update", "delete", "distinct", "distinctrow",
        "all", "union", "asc", "desc", "create", "alter", "drop", "table", "index", "add", "column", "constraint",
        "primary", "key", "foreign", "references", "unique", "with", "top", "percent", "and", "or", "xor", "eqv",
        "imp", "is", "in", "like", "between", "mod", "escape", "except", "intersect", "transform", "pivot",
        "parameters", "procedure", "limit", "alike"};
    return words.contains(t.v.toLower());
}

// Functions whose names are also clause words: Left(, Right(, Asc(.
bool isKeywordFunction(const Tok& t, const Tok& next)
{
    return next.op("(") && (t.is("left") || t.is("right") || t.is("asc"));
}

// ---------------------------------------------------------------- expression tree

enum class Ty { Unknown, Text, Number, Date, Null };
enum class NK { Str, Num, Null, Date, Col, Star, Func, Unary, Binary, Paren, Sub, Between, In, IsNull, Param, Raw };

struct Node;
using NodeP = std::unique_ptr<Node>;
struct Node {
    NK k = NK::Raw;
    QString s;      // string value, number text, op, function name, column name, raw text
    QString q;      // qualifier of a column
    bool bracket = false;
    bool negate = false;
    std::vector<NodeP> a;
    Ty ty = Ty::Unknown;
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

QString sqlString(const QString& v)
{
    QString r = v;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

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
    case dao::dbBinary:
    case dao::dbLongBinary: return Ty::Unknown;
    default: return Ty::Number;
    }
}

bool isConstText(const Node& n) { return n.k == NK::Str; }

// ---------------------------------------------------------------- translator

class Translator {
public:
    Translator(const QString& sql, const SchemaLookup& schema, const Options& options)
        : m_sql(sql), m_schema(schema), m_opt(options)
    {
    }

    Translation run();

private:
    const Tok& tok(size_t i) const { return i < m_t.size() ? m_t[i] : m_t.back(); }
    const Tok& cur() const { return tok(m_i); }
    [[noreturn]] void syntax(long number = dao::errSyntax, const QString& detail = QString()) const
    {
        RaiseSyntax(m_sql, number, detail);
    }
    void expectWord(const char* w, long number)
    {
        if (!cur().is(w)) syntax(number, QStringLiteral("expected %1").arg(QLatin1String(w)));
        ++m_i;
    }

    void collectAliases();
    const dao::TableDef* table(const QString& name) const { return m_schema ? m_schema(name) : nullptr; }
    const dao::Field* resolve(const QString& q, const QString& name) const;

    // Expressions.
    bool startsExpression(const Tok& t) const;
    NodeP parseExpr(int minBp = 0);
    NodeP parseUnary();
    NodeP parsePrimary();
    NodeP parseParenOrList();
    QString emit(const Node& n);
    QString emitCompare(const Node& n);
    QString emitOperand(const Node& n) { return emit(n); }
    QString coerce(Node& value, const dao::Field* f);
    void fold(Node& n);

    // Statements.
    QString walk(size_t end, int depth, bool topSelect);
    size_t matching(size_t open) const;
    QString walkSubquery();  // at "(" SELECT ..., consumes through ")"
    QString selectHead(bool& topLimitSet, QString& limit);
    QString translateSelect(Translation& out);
    QString translateInsert();
    QString translateUpdate();
    QString translateDelete();
    QString translateCreate(Translation& out);
    QString translateAlter(Translation& out);
    QString translateDrop(Translation& out);
    QString columnDef(const QString& tableName, bool inAlter, QStringList* pkOut, bool* autoPk);
    QString identAt(size_t i) const;

    QString m_sql;
    SchemaLookup m_schema;
    Options m_opt;
    std::vector<Tok> m_t;
    size_t m_i = 0;
    QHash<QString, QString> m_alias;  // lower -> table
    QStringList m_tables;             // in order of appearance
    int m_params = 0;
};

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

void Translator::collectAliases()
{
    // Table names follow FROM, JOIN, UPDATE, INTO and the commas of a FROM
    // list; an identifier after a table (with or without AS) is its alias.
    std::vector<int> fromDepth;
    int depth = 0;
    bool expect = false;
    for (size_t i = 0; i + 1 < m_t.size(); ++i) {
        const Tok& t = m_t[i];
        if (t.op("(")) { ++depth; continue; }
        if (t.op(")")) {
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
            m_alias.insert(t.v.toLower(), t.v);
            size_t j = i + 1;
            if (m_t[j].is("as")) ++j;
            if (m_t[j].t == T::Ident && !isClauseKeyword(m_t[j]) && !m_t[j + 1].op("(")) {
                m_alias.insert(m_t[j].v.toLower(), t.v);
                i = j;
            }
            continue;
        }
        if (expect && !t.op("(")) expect = false;
    }
}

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
            bp = 5;
            negate = true;
        }
        if (bp < 0 || bp <= minBp) {
            if (!(bp == 12 && minBp == 12)) break;  // ^ is left-assoc; fine either way
            break;
        }
        if (negate) ++m_i;
        const Tok op = cur();
        ++m_i;
        if (op.is("xor") || op.is("eqv") || op.is("imp"))
            syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
        if (op.is("is")) {
            auto n = mk(NK::IsNull, QString(), Ty::Number);
            if (cur().is("not")) { n->negate = true; ++m_i; }
            if (!cur().is("null")) syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
            ++m_i;
            n->a.push_back(std::move(left));
            left = std::move(n);
            continue;
        }
        if (op.is("between")) {
            auto n = mk(NK::Between, QString(), Ty::Number);
            n->negate = negate;
            n->a.push_back(std::move(left));
            n->a.push_back(parseExpr(5));
            expectWord("and", dao::errSyntaxExpression);
            n->a.push_back(parseExpr(5));
            left = std::move(n);
            continue;
        }
        if (op.is("in")) {
            auto n = mk(NK::In, QString(), Ty::Number);
            n->negate = negate;
            if (!cur().op("(")) syntax(dao::errSyntaxExpression, m_sql.mid(op.pos));
            n->a.push_back(std::move(left));
            n->a.push_back(parseParenOrList());
            left = std::move(n);
            continue;
        }
        auto n = mk(NK::Binary, op.t == T::Op ? op.v : op.v.toLower());
        if (op.is("alike")) n->s = QStringLiteral("like");
        n->negate = negate;
        n->a.push_back(std::move(left));
        n->a.push_back(parseExpr(op.v == QLatin1String("^") ? bp : bp));
        left = std::move(n);
        fold(*left);
    }
    return left;
}

NodeP Translator::parseUnary()
{
    const Tok& t = cur();
    if (t.is("not")) {
        ++m_i;
        auto n = mk(NK::Unary, QStringLiteral("NOT"), Ty::Number);
        n->a.push_back(parseExpr(4));
        return n;
    }
    if (t.op("-") || t.op("+")) {
        ++m_i;
        auto inner = parseExpr(11);
        if (t.op("+")) return inner;
        if (inner->k == NK::Num) {
            inner->s = inner->s.startsWith(QLatin1Char('-')) ? inner->s.mid(1) : QLatin1Char('-') + inner->s;
            return inner;
        }
        auto n = mk(NK::Unary, QStringLiteral("-"), inner->ty == Ty::Date ? Ty::Number : inner->ty);
        n->a.push_back(std::move(inner));
        return n;
    }
    return parsePrimary();
}

NodeP Translator::parseParenOrList()
{
    // At "(": a subquery, or one expression, or a list of expressions.
    const size_t open = m_i;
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
    if (n->a.size() == 1) n->ty = n->a[0]->ty;
    return n;
}

QString Translator::walkSubquery()
{
    const size_t open = m_i;
    const size_t close = matching(open);
    m_i = open + 1;
    QString body = walk(close, 1, false);
    m_i = close + 1;
    return QLatin1Char('(') + body + QLatin1Char(')');
}

static Ty funcType(const QString& lname, const std::vector<NodeP>& args)
{
    static const QSet<QString> text = {"chr", "left", "right", "mid", "ucase", "lcase", "trim", "ltrim", "rtrim",
                                       "cstr", "format", "space", "string", "replace", "strconv", "str", "hex", "oct"};
    static const QSet<QString> number = {"len", "instr", "asc", "val", "clng", "cint", "cdbl", "ccur", "csng", "cbool",
                                         "cbyte", "year", "month", "day", "weekday", "hour", "minute", "second",
                                         "datediff", "datepart", "int", "fix", "sgn", "abs", "count", "sum", "avg",
                                         "round", "sqr", "exp", "log", "strcomp", "instrrev"};
    static const QSet<QString> date = {"datevalue", "dateserial", "dateadd", "cdate", "date", "now", "time",
                                       "timeserial", "timevalue", "cvdate"};
    if (text.contains(lname)) return Ty::Text;
    if (number.contains(lname)) return Ty::Number;
    if (date.contains(lname)) return Ty::Date;
    if ((lname == QLatin1String("max") || lname == QLatin1String("min") || lname == QLatin1String("first")
         || lname == QLatin1String("last"))
        && args.size() == 1)
        return args[0]->ty;
    if (lname == QLatin1String("nz") && !args.empty()) return args[0]->ty;
    if (lname == QLatin1String("iif") && args.size() == 3 && args[1]->ty == args[2]->ty) return args[1]->ty;
    return Ty::Unknown;
}

NodeP Translator::parsePrimary()
{
    const Tok t = cur();
    switch (t.t) {
    case T::Str: ++m_i; return mk(NK::Str, t.v, Ty::Text);
    case T::Num: ++m_i; return mk(NK::Num, t.v, Ty::Number);
    case T::Param: ++m_i; ++m_params; return mk(NK::Param, QStringLiteral("?"));
    case T::Date: {
        ++m_i;
        const QDateTime d = ParseJetDate(t.v);
        if (!d.isValid()) syntax(dao::errSyntaxExpression, QLatin1Char('#') + t.v + QLatin1Char('#'));
        return mk(NK::Date, StorageDate(d), Ty::Date);
    }
    case T::Op:
        if (t.op("(")) return parseParenOrList();
        if (t.op("*")) { ++m_i; return mk(NK::Star, QStringLiteral("*")); }
        break;
    case T::Ident: {
        if (!t.bracket) {
            if (t.is("null")) { ++m_i; return mk(NK::Null, QStringLiteral("NULL"), Ty::Null); }
            if (t.is("true")) { ++m_i; return mk(NK::Num, QStringLiteral("-1"), Ty::Number); }
            if (t.is("false")) { ++m_i; return mk(NK::Num, QStringLiteral("0"), Ty::Number); }
            if (isClauseKeyword(t) && !isKeywordFunction(t, tok(m_i + 1))) break;
        }
        ++m_i;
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
            if (cur().op(".") && tok(m_i + 1).t == T::Ident) {  // db.table.column: keep the last two
                ++m_i;
                n->q = n->s;
                n->s = cur().v;
                ++m_i;
            }
        }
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
void Translator::fold(Node& n)
{
    if (n.k == NK::Func) {
        const QString f = n.s.toLower();
        if (f == QLatin1String("chr") && n.a.size() == 1 && n.a[0]->k == NK::Num) {
            bool ok = false;
            const int code = n.a[0]->s.toInt(&ok);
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
            if (!d.isValid())
                throw AppError(dao::errTypeMismatch,
                               QStringLiteral("Data type mismatch in criteria expression.\nStatement: ") + m_sql,
                               QStringLiteral("DAO.Database"));
            if (f == QLatin1String("datevalue")) d.setTime(QTime(0, 0));
            n.k = NK::Date;
            n.s = StorageDate(d);
            n.a.clear();
            n.ty = Ty::Date;
        }
        return;
    }
    if (n.k == NK::Binary && (n.s == QLatin1String("&") || n.s == QLatin1String("+"))) {
        Node& l = *n.a[0];
        Node& r = *n.a[1];
        if (isConstText(l) && isConstText(r)) {
            n.k = NK::Str;
            n.s = l.s + r.s;
            n.a.clear();
            n.ty = Ty::Text;
        } else if (n.s == QLatin1String("&") && ((isConstText(l) && r.k == NK::Null) || (l.k == NK::Null && isConstText(r)))) {
            n.k = NK::Str;
            n.s = isConstText(l) ? l.s : r.s;
            n.a.clear();
            n.ty = Ty::Text;
        } else if (n.s == QLatin1String("&")) {
            n.ty = Ty::Text;
        } else if (l.ty == Ty::Text || r.ty == Ty::Text) {
            n.ty = Ty::Text;
        } else if (l.ty == Ty::Number && r.ty == Ty::Number) {
            n.ty = Ty::Number;
        } else if ((l.ty == Ty::Date && r.ty == Ty::Number) || (l.ty == Ty::Number && r.ty == Ty::Date)) {
            n.ty = Ty::Date;
        }
        return;
    }
    if (n.k == NK::Binary) {
        const QString& o = n.s;
        if (o == QLatin1String("-")) {
            const Ty l = n.a[0]->ty, r = n.a[1]->ty;
            n.ty = (l == Ty::Date && r == Ty::Number) ? Ty::Date : Ty::Number;
        } else {
            n.ty = Ty::Number;
        }
    }
}

// An expression that cannot be Null: a literal, or a "&" join holding one.
static bool neverNull(const Node& n)
{
    if (n.k == NK::Str || n.k == NK::Num || n.k == NK::Date) return true;
    if (n.k == NK::Binary && n.s == QLatin1String("&")) return neverNull(*n.a[0]) || neverNull(*n.a[1]);
    return false;
}

static bool isPlainTextColumn(const Node& n) { return n.k == NK::Col && n.ty == Ty::Text; }

QString Translator::emitCompare(const Node& n)
{
    Node& l = *n.a[0];
    Node& r = *n.a[1];
    // A quoted date text compared with a date column is a date.
    auto dateFix = [](Node& col, Node& lit) {
        if (col.k == NK::Col && col.ty == Ty::Date && lit.k == NK::Str) {
            const QDateTime d = ParseJetDate(lit.s);
            if (d.isValid()) { lit.k = NK::Date; lit.s = StorageDate(d); lit.ty = Ty::Date; }
        }
    };
    dateFix(l, r);
    dateFix(r, l);
    QString ls = emit(l), rs = emit(r);
    QString op = n.s;
    if (op == QLatin1String("like")) {
        QString out = ls + QStringLiteral(" LIKE ") + rs;
        // A constant prefix pattern on a text column becomes a range in the
        // JET collation, which an index on the column can serve. It is exact:
        // that collation compares the case-folded text without trailing
        // blanks, folding keeps every character in place, and so the texts
        // in [folded prefix, folded prefix with its last character raised)
        // are those whose first characters fold as the prefix's, which is
        // what the pattern matches. Other values (Null, numbers, binary)
        // fall outside the range as they fail the pattern.
        if (isPlainTextColumn(l) && r.k == NK::Str && r.s.endsWith(QLatin1Char('*'))) {
            const QString prefix = r.s.left(r.s.size() - 1);
            static const QString special = QStringLiteral("*?#[]");
            bool plain = !prefix.isEmpty() && !prefix.endsWith(QLatin1Char(' '));
            for (QChar c : prefix)
                if (special.contains(c) || c.isSurrogate()) plain = false;
            if (plain) {
                const QString folded = prefix.toCaseFolded();
                QString upper = folded;
                const QChar last = upper.back();
                // The bound is compared folded and trimmed too: it must stay
                // above the prefix then ("ŷ" is followed by "Ÿ", which folds
                // to "ÿ").
                const QChar next(char16_t(last.unicode() + 1));
                if (last.unicode() < 0xD7FF && next != QLatin1Char(' ') && next.toCaseFolded().unicode() > last.unicode()) {
                    upper.back() = next;
                    out = ls + QStringLiteral(" >= ") + sqlString(folded) + QStringLiteral(" COLLATE JET AND ") + ls
                          + QStringLiteral(" < ") + sqlString(upper) + QStringLiteral(" COLLATE JET");
                }
            }
        }
        if (n.negate) return QStringLiteral("NOT (") + out + QLatin1Char(')');
        return QLatin1Char('(') + out + QLatin1Char(')');
    }
    // Text compares without case and trailing blanks; columns carry that
    // collation, other text expressions get it here.
    const bool lcol = l.k == NK::Col && l.field;
    const bool rcol = r.k == NK::Col && r.field;
    if (!lcol && !rcol && (l.ty == Ty::Text || r.ty == Ty::Text))
        ls = QLatin1Char('(') + ls + QStringLiteral(") COLLATE JET");
    return QLatin1Char('(') + ls + QLatin1Char(' ') + op + QLatin1Char(' ') + rs + QLatin1Char(')');
}

QString Translator::emit(const Node& n)
{
    switch (n.k) {
    case NK::Str: return sqlString(n.s);
    case NK::Num: return n.s;
    case NK::Null: return QStringLiteral("NULL");
    case NK::Date: return sqlString(n.s);
    case NK::Param: return QStringLiteral("?");
    case NK::Star: return QStringLiteral("*");
    case NK::Raw: return n.s;
    case NK::Sub: return n.s;
    case NK::Col: {
        QString r;
        if (!n.q.isEmpty()) r = quoteIdent(n.q) + QLatin1Char('.');
        return r + (n.s == QLatin1String("*") && !n.q.isEmpty() ? n.s : quoteIdent(n.s));
    }
    case NK::Paren: {
        QStringList parts;
        for (const auto& c : n.a) parts << emit(*c);
        return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case NK::Func: {
        QStringList parts;
        for (const auto& c : n.a) parts << emit(*c);
        return quoteIdent(n.s) + QLatin1Char('(') + (n.negate ? QStringLiteral("DISTINCT ") : QString()) + parts.join(QLatin1Char(','))
               + QLatin1Char(')');
    }
    case NK::Unary:
        if (n.s == QLatin1String("NOT")) return QStringLiteral("(NOT ") + emit(*n.a[0]) + QLatin1Char(')');
        return QStringLiteral("(-") + emit(*n.a[0]) + QLatin1Char(')');
    case NK::IsNull:
        return QLatin1Char('(') + emit(*n.a[0]) + (n.negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    case NK::Between: {
        Node& x = *n.a[0];
        for (int i = 1; i <= 2; ++i) {
            Node& b = *n.a[i];
            if (x.k == NK::Col && x.ty == Ty::Date && b.k == NK::Str) {
                const QDateTime d = ParseJetDate(b.s);
                if (d.isValid()) { b.k = NK::Date; b.s = StorageDate(d); }
            }
        }
        return QLatin1Char('(') + emit(x) + (n.negate ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
               + emit(*n.a[1]) + QStringLiteral(" AND ") + emit(*n.a[2]) + QLatin1Char(')');
    }
    case NK::In: {
        Node& x = *n.a[0];
        Node& list = *n.a[1];
        if (x.k == NK::Col && x.ty == Ty::Date)
            for (auto& b : list.a)
                if (b->k == NK::Str) {
                    const QDateTime d = ParseJetDate(b->s);
                    if (d.isValid()) { b->k = NK::Date; b->s = StorageDate(d); }
                }
        return QLatin1Char('(') + emit(x) + (n.negate ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN ")) + emit(list)
               + QLatin1Char(')');
    }
    case NK::Binary: {
        const QString& o = n.s;
        const Node& l = *n.a[0];
        const Node& r = *n.a[1];
        if (o == QLatin1String("=") || o == QLatin1String("<>") || o == QLatin1String("<") || o == QLatin1String(">")
            || o == QLatin1String("<=") || o == QLatin1String(">=") || o == QLatin1String("like"))
            return emitCompare(n);
        if (o == QLatin1String("and") || o == QLatin1String("or"))
            return QLatin1Char('(') + emit(l) + QLatin1Char(' ') + o.toUpper() + QLatin1Char(' ') + emit(r) + QLatin1Char(')');
        if (o == QLatin1String("&")) {
            // Null counts as empty text; only Null & Null stays Null.
            const bool lsure = neverNull(l), rsure = neverNull(r);
            auto wrap = [&](const Node& x, bool sure) {
                return sure ? emit(x) : QStringLiteral("ifnull(") + emit(x) + QStringLiteral(",'')");
            };
            if (lsure || rsure)
                return QLatin1Char('(') + wrap(l, lsure) + QStringLiteral(" || ") + wrap(r, rsure) + QLatin1Char(')');
            return QStringLiteral("jet_amp(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        }
        if (o == QLatin1String("+")) {
            if (l.ty == Ty::Text || r.ty == Ty::Text)
                return QLatin1Char('(') + emit(l) + QStringLiteral(" || ") + emit(r) + QLatin1Char(')');
            if (l.ty == Ty::Number && r.ty == Ty::Number)
                return QLatin1Char('(') + emit(l) + QStringLiteral(" + ") + emit(r) + QLatin1Char(')');
            if (l.ty == Ty::Date && r.ty == Ty::Number)
                return QStringLiteral("jet_dateplus(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
            if (l.ty == Ty::Number && r.ty == Ty::Date)
                return QStringLiteral("jet_dateplus(") + emit(r) + QLatin1Char(',') + emit(l) + QLatin1Char(')');
            return QStringLiteral("jet_plus(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        }
        if (o == QLatin1String("-")) {
            if (l.ty == Ty::Date && r.ty == Ty::Number)
                return QStringLiteral("jet_dateplus(") + emit(l) + QStringLiteral(",-(") + emit(r) + QStringLiteral("))");
            if (l.ty == Ty::Date && r.ty == Ty::Date)
                return QStringLiteral("(julianday(") + emit(l) + QStringLiteral(") - julianday(") + emit(r) + QStringLiteral("))");
            return QLatin1Char('(') + emit(l) + QStringLiteral(" - ") + emit(r) + QLatin1Char(')');
        }
        if (o == QLatin1String("*"))
            return QLatin1Char('(') + emit(l) + QStringLiteral(" * ") + emit(r) + QLatin1Char(')');
        if (o == QLatin1String("/"))
            return QStringLiteral("jet_div(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        if (o == QLatin1String("\\"))
            return QStringLiteral("jet_idiv(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        if (o == QLatin1String("mod"))
            return QStringLiteral("jet_mod(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        if (o == QLatin1String("^"))
            return QStringLiteral("jet_pow(") + emit(l) + QLatin1Char(',') + emit(r) + QLatin1Char(')');
        syntax(dao::errSyntaxExpression, o);
    }
    }
    return QString();
}

// A value written into a column is converted to the column's type the way
// the engine does: date texts become dates, True and non-zero become -1,
// money is rounded to four decimals, number texts become numbers.
QString Translator::coerce(Node& v, const dao::Field* f)
{
    if (!f) return emit(v);
    const QString lenient = m_opt.lenient ? QStringLiteral("1") : QStringLiteral("0");
    auto mismatch = [&]() -> QString {
        if (m_opt.lenient) return QStringLiteral("NULL");
        throw AppError(dao::errTypeMismatch,
                       QStringLiteral("Data type mismatch in criteria expression.\nStatement: ") + m_sql,
                       QStringLiteral("DAO.Database"));
    };
    switch (f->Type) {
    case dao::dbDate:
        if (v.k == NK::Null || v.k == NK::Date) return emit(v);
        if (v.k == NK::Str) {
            if (v.s.trimmed().isEmpty()) return mismatch();
            const QDateTime d = ParseJetDate(v.s);
            if (!d.isValid()) return mismatch();
            return sqlString(StorageDate(d));
        }
        if (v.ty == Ty::Date) return emit(v);
        return QStringLiteral("jet_store_date(") + emit(v) + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbBoolean:
        if (v.k == NK::Null) return QStringLiteral("0");
        if (v.k == NK::Num) return v.s.toDouble() != 0 ? QStringLiteral("-1") : QStringLiteral("0");
        return QStringLiteral("jet_store_bool(") + emit(v) + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbCurrency:
        if (v.k == NK::Null) return emit(v);
        if (v.k == NK::Num || v.k == NK::Str) {
            Currency c;
            if (v.k == NK::Str && v.s.trimmed().isEmpty()) return mismatch();
            if (!Currency::tryParse(v.s, &c)) return mismatch();
            return c.toString();
        }
        return QStringLiteral("jet_store_cur(") + emit(v) + QLatin1Char(',') + lenient + QLatin1Char(')');
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbSingle:
    case dao::dbDouble:
        if (v.k == NK::Str) {
            bool ok = false;
            const QString t = v.s.trimmed();
            t.toDouble(&ok);
            if (!ok) return mismatch();
            return t;
        }
        return emit(v);
    default: return emit(v);
    }
}

QString Translator::identAt(size_t i) const
{
    if (tok(i).t != T::Ident) syntax(dao::errSyntax, m_sql.mid(tok(i).pos));
    return tok(i).v;
}

// Emits tokens [m_i, end) as SQLite text: keywords as they are, expressions
// rebuilt, subqueries translated. topSelect: the outermost SELECT (TOP and
// INTO are handled there by the caller).
QString Translator::walk(size_t end, int depth, bool topSelect)
{
    QStringList out;
    QString limit;
    while (m_i < end && cur().t != T::End) {
        const Tok& t = cur();
        if (t.is("select")) {
            out << QStringLiteral("SELECT");
            ++m_i;
            for (;;) {
                if (cur().is("distinctrow")) { ++m_i; continue; }
                if (cur().is("distinct")) { out << QStringLiteral("DISTINCT"); ++m_i; continue; }
                if (cur().is("all")) { ++m_i; continue; }
                if (cur().is("top")) {
                    ++m_i;
                    if (cur().t != T::Num) syntax(dao::errSyntax, m_sql.mid(t.pos));
                    limit = cur().v;
                    ++m_i;
                    if (cur().is("percent")) syntax(dao::errSyntax, QStringLiteral("TOP ... PERCENT"));
                    continue;
                }
                break;
            }
            continue;
        }
        if (t.is("union") || t.is("intersect") || t.is("except")) {
            if (!limit.isEmpty()) syntax(dao::errSyntax, QStringLiteral("TOP in a union"));
            out << t.v.toUpper();
            ++m_i;
            continue;
        }
        if (t.is("transform") || t.is("pivot") || t.is("parameters") || t.is("procedure"))
            syntax(dao::errSyntax, t.v);
        if (t.is("into") && depth == 0 && topSelect)
            break;  // SELECT ... INTO: the caller takes it from here
        if (t.op("(")) {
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
        if (startsExpression(t)) {
            NodeP e = parseExpr(0);
            out << emit(*e);
            continue;
        }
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
    QString s = out.join(QLatin1Char(' '));
    if (!limit.isEmpty()) s += QStringLiteral(" LIMIT ") + limit;
    return s;
}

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
            if (cur().op(".")) { ++m_i; c = identAt(m_i); ++m_i; }
            cols << c;
            fields.push_back(td ? td->FindField(c) : nullptr);
            if (cur().op(",")) ++m_i;
            else if (m_i != close) syntax(dao::errSyntaxInsert);
        }
        m_i = close + 1;
    }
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
    const QString select = walk(m_t.size(), 0, false);
    return head + (qc.isEmpty() ? QString() : QStringLiteral(" (") + qc.join(QLatin1Char(',')) + QLatin1Char(')'))
           + QLatin1Char(' ') + select;
}

QString Translator::translateUpdate()
{
    // UPDATE t SET ... [WHERE ...]
    // UPDATE a [AS x] INNER JOIN b [AS y] ON cond SET ... [WHERE ...]
    ++m_i;
    while (cur().op("(")) {  // UPDATE (a INNER JOIN b ON ...) SET
        const size_t close = matching(m_i);
        if (!tok(close + 1).is("set")) syntax(dao::errSyntaxUpdate);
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
        if (!onAt) syntax(dao::errSyntaxUpdate, QStringLiteral("JOIN without ON"));
        size_t setAt = onAt;
        while (setAt < m_t.size() && !tok(setAt).is("set")) {
            if (tok(setAt).op("(")) setAt = matching(setAt);
            ++setAt;
        }
        from = walk(onAt, 1, false);
        m_i = onAt + 1;
        NodeP cond = parseExpr(0);
        if (!cur().is("set")) syntax(dao::errSyntaxUpdate, QStringLiteral("only INNER JOIN can be updated"));
        joinCond = emit(*cond);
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
        where = emit(*w);
    }
    if (cur().t != T::End) syntax(dao::errSyntaxUpdate, m_sql.mid(cur().pos));
    QString s = (m_opt.lenient ? QStringLiteral("UPDATE OR IGNORE ") : QStringLiteral("UPDATE ")) + quoteIdent(target);
    if (!alias.isEmpty()) s += QStringLiteral(" AS ") + quoteIdent(alias);
    s += QStringLiteral(" SET ") + assigns.join(QLatin1Char(','));
    if (!from.isEmpty()) s += QStringLiteral(" FROM ") + from;
    QStringList conds;
    if (!joinCond.isEmpty()) conds << joinCond;
    if (!where.isEmpty()) conds << where;
    if (!conds.isEmpty()) s += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    return s;
}

QString Translator::translateDelete()
{
    // DELETE [*|t.*] FROM t [joins] [WHERE ...]
    ++m_i;
    QString target;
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
        if (tok(k).is("join") || tok(k).op(",") || tok(k).op("(")) joined = true;
    }
    if (!joined) {
        const QString t = identAt(m_i);
        ++m_i;
        QString alias;
        if (cur().is("as")) { ++m_i; alias = identAt(m_i); ++m_i; }
        else if (cur().t == T::Ident && !isClauseKeyword(cur())) { alias = cur().v; ++m_i; }
        QString s = QStringLiteral("DELETE FROM ") + quoteIdent(t);
        if (!alias.isEmpty()) s += QStringLiteral(" AS ") + quoteIdent(alias);
        if (cur().is("where")) {
            ++m_i;
            NodeP w = parseExpr(0);
            s += QStringLiteral(" WHERE ") + emit(*w);
        }
        if (cur().t != T::End) syntax(dao::errSyntaxDelete, m_sql.mid(cur().pos));
        return s;
    }
    // Over a join: the rows of the named (or first) table that the join finds.
    const size_t fromStart = m_i;
    if (target.isEmpty()) {
        size_t j = fromStart;
        while (tok(j).op("(")) ++j;
        target = identAt(j);
    }
    const QString table = m_alias.value(target.toLower(), target);
    const QString rest = walk(m_t.size(), 0, false);
    return QStringLiteral("DELETE FROM ") + quoteIdent(table) + QStringLiteral(" WHERE rowid IN (SELECT ") + quoteIdent(target)
           + QStringLiteral(".rowid FROM ") + rest + QLatin1Char(')');
}

QString Translator::columnDef(const QString& tableName, bool inAlter, QStringList* pkOut, bool* autoPk)
{
    const QString name = identAt(m_i);
    ++m_i;
    if (cur().t != T::Ident) syntax(dao::errSyntaxDdl, QStringLiteral("missing type of ") + name);
    QString typeWord = cur().v;
    ++m_i;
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
    QString def = quoteIdent(name) + QLatin1Char(' ') + type.declared;
    bool notNull = false, pk = false;
    QStringList extra;
    for (;;) {
        if (cur().is("not") && tok(m_i + 1).is("null")) { notNull = true; m_i += 2; continue; }
        if (cur().is("null")) { ++m_i; continue; }
        if (cur().is("with") && (tok(m_i + 1).is("compression") || tok(m_i + 1).is("comp"))) { m_i += 2; continue; }
        if (cur().is("default")) {
            ++m_i;
            NodeP v = parseExpr(0);
            dao::Field f;
            f.Type = type.type;
            extra << QStringLiteral("DEFAULT (") + coerce(*v, &f) + QLatin1Char(')');
            continue;
        }
        QString cname;
        if (cur().is("constraint")) { ++m_i; cname = identAt(m_i); ++m_i; }
        if (cur().is("primary") && tok(m_i + 1).is("key")) {
            m_i += 2;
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
        if (!cname.isEmpty()) syntax(dao::errSyntaxDdl, cname);
        break;
    }
    (void)tableName;
    if (type.autoIncrement && autoPk) *autoPk = true;
    if (type.yesNo) def += QStringLiteral(" NOT NULL DEFAULT 0");
    else if (notNull) def += QStringLiteral(" NOT NULL");
    if (type.text) def += QStringLiteral(" COLLATE JET");
    if (pk && !pkOut) def += QStringLiteral(" PRIMARY KEY");
    for (const QString& e : extra) def += QLatin1Char(' ') + e;
    if (type.text && type.size > 0)
        def += QStringLiteral(" CONSTRAINT ") + quoteIdent(QStringLiteral("cvlen_") + name) + QStringLiteral(" CHECK (length(")
               + quoteIdent(name) + QStringLiteral(")<=") + QString::number(type.size) + QLatin1Char(')');
    return def;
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
        for (QString& p : parts)
            if (p.startsWith(quoteIdent(autoCol) + QLatin1Char(' '), Qt::CaseInsensitive))
                p = quoteIdent(autoCol) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        pk.clear();
    }
    if (!pk.isEmpty()) {
        QStringList q;
        for (const QString& c : pk) q << quoteIdent(c);
        parts << (pkName.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + quoteIdent(pkName) + QLatin1Char(' '))
                     + QStringLiteral("PRIMARY KEY (") + q.join(QLatin1Char(',')) + QLatin1Char(')');
    }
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
        if (cur().is("on")) m_i += 2;
        if (cur().t != T::End) syntax(dao::errSyntaxDdl);
        return QStringLiteral("DROP INDEX ") + quoteIdent(idx);
    }
    syntax(dao::errSyntaxDdl);
}

QString Translator::translateSelect(Translation& out)
{
    // The shape of the outer SELECT: one table, no grouping, no aggregate.
    int depth = 0;
    size_t fromAt = 0;
    bool grouped = false, hasOrder = false, joined = false, distinct = false, aggregate = false, union_ = false;
    static const QSet<QString> aggregates = {"count", "sum", "avg", "max", "min", "first", "last", "stdev", "var"};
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
        else if (x.is("distinct") || x.is("distinctrow")) distinct = distinct || x.is("distinct");
        else if (x.is("union")) union_ = true;
        else if (fromAt && (x.is("join") || x.op(","))) {
            // a comma after FROM but before WHERE joins tables
            bool inFrom = true;
            for (size_t j = fromAt; j < k; ++j)
                if (m_t[j].is("where") || m_t[j].is("order") || m_t[j].is("group")) inFrom = false;
            if (inFrom) joined = true;
        }
    }
    if (fromAt && tok(fromAt + 1).op("(")) joined = true;
    const bool single = fromAt && !grouped && !joined && !aggregate && !union_ && !distinct && m_tables.size() >= 1;
    QString singleTable, singleRef;
    if (single) {
        singleTable = tok(fromAt + 1).v;
        singleRef = singleTable;
        size_t j = fromAt + 2;
        if (tok(j).is("as")) ++j;
        if (tok(j).t == T::Ident && !isClauseKeyword(tok(j))) singleRef = tok(j).v;
        out.singleTable = singleTable;
    }
    QString sql = walk(m_t.size(), 0, true);
    if (cur().is("into")) {
        // SELECT list INTO t FROM ...: the caller makes the table from the SELECT.
        ++m_i;
        out.kind = Translation::SelectInto;
        out.intoTable = identAt(m_i);
        ++m_i;
        if (cur().is("in")) syntax(dao::errSyntax, QStringLiteral("SELECT ... INTO ... IN"));
        sql += QLatin1Char(' ') + walk(m_t.size(), 0, false);
        out.singleTable.clear();
        return sql;
    }
    if (single && m_opt.wantRowid && fromAt) {
        // Carry the rowid as a hidden last column for writing rows back.
        const QString marker = QStringLiteral(" FROM ");
        const int at = sql.indexOf(QRegularExpression(QStringLiteral("\\bFROM\\b")));
        if (at > 0) {
            sql.insert(at, QStringLiteral(", ") + quoteIdent(singleRef) + QStringLiteral(".rowid AS \"cv_rowid\" "));
            out.rowidColumn = true;
        }
        (void)marker;
    }
    // Rows come in key order when no order is asked, as the engine gave them.
    if (single && !hasOrder) {
        if (const dao::TableDef* td = table(singleTable)) {
            if (!td->PrimaryKey.isEmpty()) {
                const bool rowidKey = td->PrimaryKey.size() == 1 && td->FindField(td->PrimaryKey[0])
                                      && td->FindField(td->PrimaryKey[0])->Type == dao::dbLong;
                if (!rowidKey) {
                    QStringList keys;
                    for (const QString& k : td->PrimaryKey) keys << quoteIdent(singleRef) + QLatin1Char('.') + quoteIdent(k);
                    const int lim = sql.lastIndexOf(QStringLiteral(" LIMIT "));
                    const QString order = QStringLiteral(" ORDER BY ") + keys.join(QLatin1Char(','));
                    if (lim > 0 && !sql.mid(lim).contains(QLatin1Char(')'))) sql.insert(lim, order);
                    else sql += order;
                }
            }
        }
    }
    return sql;
}

Translation Translator::run()
{
    Translation out;
    m_t = tokenize(m_sql);
    while (m_t.size() >= 2 && m_t[m_t.size() - 2].op(";")) m_t.erase(m_t.end() - 2);
    if (m_t.size() <= 1) syntax(dao::errInvalidSql);
    collectAliases();
    out.aliases = m_alias;
    const Tok& first = m_t[0];
    out.verb = first.t == T::Ident ? first.v.toUpper() : QString();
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
    if (m_i < m_t.size() - 1) syntax(dao::errSyntax, QStringLiteral("Characters found after end of SQL statement."));
    out.parameterCount = m_params;
    return out;
}

}  // namespace

Translation Translate(const QString& jetSql, const SchemaLookup& schema, const Options& options)
{
    Translator t(jetSql, schema, options);
    return t.run();
}

}  // namespace jet
