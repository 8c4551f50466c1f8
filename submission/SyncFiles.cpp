/*
 * Keeps the patients tables of two sites in step through text files. One side lists the number
 * ranges it holds, the other answers with the numbers it lacks, and the first sends an Insert
 * record for each of those it can supply. Received records are not run as they stand: Lexer and
 * Parser turn a line into a SyncChange checked against the table definition, and Apply builds its
 * own statement from that with bound values. Deletes that may reach more than one patient are only
 * collected by ApplySyncFile and wait for a separate call of ApplyHeldDeletes.
 */
#include "submission/SyncFiles.h"

#include "core/RepairPlaceholders.h"
#include "core/WriteTransaction.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace {

// --- files --------------------------------------------------------------------------------------

// A whole text file written under a temporary name and moved into place, so a
// failed write leaves no half file for the peer.
class TextOut {
public:
    // Opens the temporary file at once, so a path that cannot be written raises error 75 before
    // any work is done. The source text names the operation in each error raised by this class.
    TextOut(const QString& path, const char* source) : m_file(path), m_source(QString::fromLatin1(source))
    {
        if (!ownerfiles::OpenOwnerFile(m_file))
            RaiseError(75, QStringLiteral("Path/File access error: ") + path, m_source);
    }
    // Adds the CR LF itself, so callers pass text without a line end. Lines gather in m_buffer and
    // go to the file once more than 65536 bytes are waiting.
    void line(const QString& text)
    {
        m_buffer += text.toLatin1();
        m_buffer += "\r\n";
        if (m_buffer.size() > (1 << 16))
            flush();
    }
    // Must be the last call: it writes what is still buffered and then moves the file into place.
    // When an error leaves the caller before this, QSaveFile drops the temporary file and whatever
    // stood at the path stays.
    void commit()
    {
        flush();
        if (!m_file.commit())
            RaiseError(57, QStringLiteral("Device I/O error: ") + m_file.fileName(), m_source);
    }

private:
    // A short write counts as a failure, and the buffer is emptied only after all of it went out.
    // With nothing buffered, 0 bytes written equals size 0 and passes.
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size())
            RaiseError(57, QStringLiteral("Device I/O error: ") + m_file.fileName(), m_source);
        m_buffer.clear();
    }
    QSaveFile m_file;
    QString m_source;
    QByteArray m_buffer;
};

// The lines of a received file, CR LF or LF ended, as Latin-1.
QStringList ReadLines(const QString& path, const char* source)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(75, QStringLiteral("Path/File access error: ") + path, QString::fromLatin1(source));
    const QByteArray all = file.readAll();
    // readAll returns what it got even when reading broke off, so the error state is asked for
    // separately; otherwise a cut-off file would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        RaiseError(57, QStringLiteral("Device I/O error: ") + path, QString::fromLatin1(source));
    QStringList lines = QString::fromLatin1(all).split(QLatin1Char('\n'));
    // The piece after the final line feed is no line: "a\r\nb\r\n" splits into three and gives "a"
    // and "b", and an empty file gives no lines. Blank lines in between stay, so an index plus one
    // is still the line number in the file.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// The numbers of the patients held, a repair's placeholders left out: a peer
// is never offered one, and is asked for the record it stands for.
std::vector<std::int64_t> LocalIds(dao::Database& db)
{
    std::vector<std::int64_t> ids;
    // LName <> ? is not true for a Null name, so without the Is Null test patients with no last
    // name would be left out. The ascending order is needed by CompareRanges and by the single
    // pass in WriteMissingFile.
    auto rs = db.OpenRecordset(QStringLiteral("Select PatientID From patients Where PatientID Is Not Null And (LName Is "
                                              "Null Or LName <> ?) Order By PatientID"),
                               QVariantList{LostInRepairName()}, dao::dbOpenForwardOnly);
    while (!rs->EOF_()) {
        ids.push_back(rs->Fields(0).toLongLong());
        rs->MoveNext();
    }
    rs->Close();
    return ids;
}

// Blanks around the number are dropped and a sign is taken. An empty text, "12.5" or a number
// beyond 64 bits gives no value, so callers can tell a bad number from 0.
std::optional<std::int64_t> SyncWholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// --- record grammar -----------------------------------------------------------------------------

struct Token {
    // End closes each token list that run() completes, so the parser can look ahead without
    // testing for the end of the list. A minus sign is a Symbol and not part of a Number.
    enum Type { End, Word, Number, Text, Symbol };
    Type type = End;
    QString text;  // Text: the value with quotes undone
};

// Cuts one line into tokens without judging their order, which is the parser's work. It keeps only
// a reference to the line, so the string has to outlive it.
class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // False with a reason when the line holds something no record has.
    bool run(std::vector<Token>& out, QString& reason)
    {
        const int n = int(m_s.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_s[i];
            if (c.isSpace()) {
                ++i;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                while (j < n && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_')))
                    ++j;
                out.push_back({Token::Word, m_s.mid(i, j - i)});
                i = j;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_s[i + 1].isDigit())) {
                // Takes "12", "12.5", "12." and ".5". A second point starts a new token: "1.2.3"
                // becomes "1.2" and ".3", which the parser then refuses because no value is
                // followed directly by another.
                int j = i;
                while (j < n && m_s[j].isDigit())
                    ++j;
                if (j < n && m_s[j] == QLatin1Char('.')) {
                    ++j;
                    while (j < n && m_s[j].isDigit())
                        ++j;
                }
                out.push_back({Token::Number, m_s.mid(i, j - i)});
                i = j;
            } else if (c == QLatin1Char('\'')) {
                // Two quotes in a row stand for one inside the text, so 'O''B' gives O'B; a single
                // one ends it. Reaching the end of the line first is refused, since the rest of
                // the record would have been swallowed as text.
                QString value;
                int j = i + 1;
                for (;;) {
                    if (j >= n) {
                        reason = QStringLiteral("a quoted text is not closed");
                        return false;
                    }
                    if (m_s[j] == QLatin1Char('\'')) {
                        if (j + 1 < n && m_s[j + 1] == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    value += m_s[j++];
                }
                out.push_back({Token::Text, value});
                i = j + 1;
            } else {
                static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
                // Two-character comparisons are tried first, otherwise "<=" would fall apart into
                // "<" and "=" and no longer match the operators remove() knows.
                const QString two = m_s.mid(i, 2);
                if (pairs.contains(two)) {
                    out.push_back({Token::Symbol, two});
                    i += 2;
                } else if (QStringLiteral("(),=<>+&;-").contains(c)) {
                    out.push_back({Token::Symbol, QString(c)});
                    ++i;
                } else {
                    reason = QStringLiteral("the character \"%1\" has no place in a record").arg(c);
                    return false;
                }
            }
        }
        // The parser relies on this last token: peek() falls back on it and next() does not move
        // past it.
        out.push_back({Token::End, QString()});
        return true;
    }

private:
    const QString& m_s;
};

// A value as received, before it is checked against its column.
struct Literal {
    // The kind tells how the value was written, not what its column needs. For a Number, text
    // holds the digits as received with any minus in front, and valueFor converts them; boolean
    // counts only for the kind Boolean.
    enum Kind { Null, Text, Number, Boolean };
    Kind kind = Null;
    QString text;
    bool boolean = false;
};

// Reads the tokens from left to right, one method for each part of a record, with m_pos at the
// next unread token. It refers to the table definition without copying it, so the definition must
// outlive the parser; the token list has to be the result of a successful Lexer run.
class Parser {
public:
    Parser(std::vector<Token> tokens, const dao::TableDef& table) : m_t(std::move(tokens)), m_table(table) {}

    // Gives the change, or nothing with the refusal filled in. One closing ";" is allowed;
    // whatever comes after it, such as a second statement, refuses the whole line.
    std::optional<SyncChange> parse(SyncRefusal& refusal)
    {
        try {
            SyncChange change = statement();
            accept(QStringLiteral(";"));
            if (peek().type != Token::End)
                fail(dao::errSyntax, QStringLiteral("more follows the end of the record"));
            return change;
        } catch (const SyncRefusal& r) {
            refusal = r;
            return std::nullopt;
        }
    }

private:
    // A refusal in the grammar is thrown from here and caught in parse(), so the methods in
    // between need no error returns and a half-read change is dropped.
    [[noreturn]] void fail(long number, const QString& reason) { throw SyncRefusal{number, reason}; }
    // Does not return, so the cases in valueFor that end with it do not run on into the next case.
    [[noreturn]] void mismatch(const dao::Field& f, const char* kind)
    {
        fail(dao::errTypeMismatch, f.Name + QStringLiteral(" takes ") + QLatin1String(kind));
    }

    // A position past the end gives the End token, so looking one token ahead at the end of a line
    // is allowed.
    const Token& peek(int ahead = 0) const { return m_t[std::min<size_t>(m_pos + ahead, m_t.size() - 1)]; }
    // Returns a copy and stays on End once it is reached, so reading on after the last token
    // yields End again and ends in a refusal.
    Token next()
    {
        Token t = peek();
        if (m_pos < m_t.size() - 1)
            ++m_pos;
        return t;
    }
    bool isWord(const Token& t, const char* word) const
    {
        return t.type == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token& t, const QString& s) const { return t.type == Token::Symbol && t.text == s; }
    bool accept(const QString& symbol)
    {
        if (!isSymbol(peek(), symbol))
            return false;
        next();
        return true;
    }
    void expectWord(const char* word)
    {
        if (!isWord(peek(), word))
            fail(dao::errSyntax, QStringLiteral("\"%1\" expected").arg(QLatin1String(word)));
        next();
    }
    void expectSymbol(const QString& s)
    {
        if (!accept(s))
            fail(dao::errSyntax, QStringLiteral("\"%1\" expected").arg(s));
    }

    // Insert, Update and Delete each pass through here right after their opening words, so a
    // record for another table is refused before its columns or values are read.
    void table()
    {
        const Token t = next();
        if (t.type != Token::Word)
            fail(dao::errSyntax, QStringLiteral("a table name expected"));
        if (t.text.compare(QLatin1String("patients"), Qt::CaseInsensitive) != 0)
            fail(dao::errInvalidSql, QStringLiteral("only the patients table is synchronised, not ") + t.text);
    }

    // Refers to the table's own field, not to the text received. Callers store its Name, so the
    // column names that Apply later puts into a statement come from the table definition.
    const dao::Field& column()
    {
        const Token t = next();
        if (t.type != Token::Word)
            fail(dao::errSyntax, QStringLiteral("a column name expected"));
        const dao::Field* f = m_table.FindField(t.text);
        if (!f)
            fail(dao::errItemNotFound, QStringLiteral("patients has no column ") + t.text);
        return *f;
    }

    // Quoted texts and Chr(124), Chr(91) or Chr(93) joined by "+" or "&";
    // a whole number, decimal number, True, False or Null. Any other name, a
    // parenthesis or a Select is refused.
    Literal literal()
    {
        // Refers into m_t, which next() leaves unchanged, so t is still the first token of the
        // value after the position has moved on.
        const Token& t = peek();
        // The sign is its own token and is joined to the digits here: "-" and "5" become "-5". A
        // minus before anything else is refused further down.
        if (isSymbol(t, QStringLiteral("-")) && peek(1).type == Token::Number) {
            next();
            return {Literal::Number, QLatin1Char('-') + next().text};
        }
        if (t.type == Token::Number)
            return {Literal::Number, next().text};
        if (isWord(t, "True") || isWord(t, "False")) {
            const bool b = isWord(t, "True");
            next();
            return {Literal::Boolean, QString(), b};
        }
        if (isWord(t, "Null")) {
            next();
            return {Literal::Null, QString(), false};
        }
        if (t.type == Token::Text || isWord(t, "Chr")) {
            // Pieces are joined until no "+" or "&" follows. A joining sign must be followed by
            // another text piece, so 'a' + 5 is refused.
            QString text = textPiece();
            while (isSymbol(peek(), QStringLiteral("+")) || isSymbol(peek(), QStringLiteral("&"))) {
                next();
                text += textPiece();
            }
            return {Literal::Text, text};
        }
        if (isWord(t, "Select") || isSymbol(t, QStringLiteral("(")))
            fail(dao::errInvalidSql, QStringLiteral("a subquery is not a value"));
        if (t.type == Token::Word && isSymbol(peek(1), QStringLiteral("(")))
            fail(dao::errUndefinedFunction, QStringLiteral("the function ") + t.text + QStringLiteral(" is not a value"));
        fail(dao::errSyntax, QStringLiteral("a value expected"));
    }

    // One piece of a joined text: 'a' + Chr(124) + 'b' is read in three calls and gives a|b.
    // Tokens consumed on a failed attempt need not be put back, because each other outcome is a
    // refusal.
    QString textPiece()
    {
        const Token t = next();
        if (t.type == Token::Text)
            return t.text;
        if (isWord(t, "Chr") && accept(QStringLiteral("("))) {
            const Token n = next();
            if (n.type == Token::Number && accept(QStringLiteral(")"))) {
                if (n.text == QLatin1String("124"))
                    return QStringLiteral("|");
                if (n.text == QLatin1String("91"))
                    return QStringLiteral("[");
                if (n.text == QLatin1String("93"))
                    return QStringLiteral("]");
            }
        }
        fail(dao::errUndefinedFunction, QStringLiteral("only Chr(124), Chr(91) and Chr(93) may join quoted texts"));
    }

    // Tries the forms without a time first; a text that has a time matches none of them in full
    // and goes on to the others. An impossible day such as 2023/2/30 matches nothing and gives no
    // value.
    static std::optional<QVariant> DateValue(const QString& text)
    {
        const QString s = text.trimmed();
        static const char* const forms[] = {"yyyy/M/d H:mm:ss", "yyyy-M-d H:mm:ss", "yyyy/M/d H:mm", "yyyy-M-d H:mm",
                                            "yyyy-M-ddTH:mm:ss"};
        static const char* const dayForms[] = {"yyyy/M/d", "yyyy-M-d"};
        for (const char* f : dayForms) {
            const QDate d = QDate::fromString(s, QLatin1String(f));
            if (d.isValid())
                return QVariant(d);
        }
        for (const char* f : forms) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            // Midnight is handed on as a plain date, so "2024/3/5 0:00:00" and "2024/3/5" give the
            // same value.
            if (dt.isValid())
                return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        return std::nullopt;
    }

    // The literal as a value of the column's kind, or a refusal.
    QVariant valueFor(const dao::Field& f, const Literal& v)
    {
        // Null is accepted for each column but the key, whatever the column's type. The type
        // checks below can therefore count on a value being there.
        if (v.kind == Literal::Null) {
            if (f.Name.compare(QLatin1String("PatientID"), Qt::CaseInsensitive) == 0)
                fail(dao::errFieldRequired, QStringLiteral("PatientID cannot be empty"));
            return QVariant();
        }
        switch (f.Type) {
        case dao::dbText:
        case dao::dbMemo:
            if (v.kind != Literal::Text)
                mismatch(f, "quoted text");
            // A size of 0 sets no limit here. With a size of 30, a text of 30 characters passes
            // and one of 31 is refused, not cut.
            if (f.Size > 0 && v.text.size() > f.Size)
                fail(dao::errFieldTooSmall, f.Name + QStringLiteral(" holds at most %1 characters").arg(f.Size));
            return v.text;
        case dao::dbDate: {
            if (v.kind != Literal::Text)
                mismatch(f, "a quoted date");
            if (const auto d = DateValue(v.text))
                return *d;
            mismatch(f, "a date as yyyy/mm/dd");
        }
        case dao::dbBoolean:
            if (v.kind == Literal::Boolean)
                return v.boolean;
            // A whole number also stands for a Yes/No value: 0 is False, -1 and 1 are both True. A
            // fraction such as 0.5 is refused.
            if (v.kind == Literal::Number && SyncWholeNumber(v.text))
                return *SyncWholeNumber(v.text) != 0;
            mismatch(f, "True or False");
        case dao::dbByte:
        case dao::dbInteger:
        case dao::dbLong:
            if (v.kind != Literal::Number)
                mismatch(f, "a whole number");
            // The conversion takes no decimal point, so 5.0 is refused just as 5.5 is, and nothing
            // is rounded.
            if (const auto n = SyncWholeNumber(v.text))
                return QVariant::fromValue<qlonglong>(*n);
            mismatch(f, "a whole number");
        case dao::dbSingle:
        case dao::dbDouble:
        case dao::dbCurrency: {
            bool ok = false;
            const double d = v.text.toDouble(&ok);
            // The kind is tested along with the conversion: a quoted '5' would convert but is
            // still refused for a number column.
            if (v.kind != Literal::Number || !ok)
                mismatch(f, "a number");
            return d;
        }
        default:
            fail(dao::errTypeMismatch, f.Name + QStringLiteral(" is not synchronised"));
        }
    }

    // The first word picks the form of the record. Insert and Delete need their second word as
    // well, and any other opening, a Select included, is refused.
    SyncChange statement()
    {
        if (isWord(peek(), "Insert")) {
            next();
            expectWord("Into");
            return insert();
        }
        if (isWord(peek(), "Update")) {
            next();
            return update();
        }
        if (isWord(peek(), "Delete")) {
            next();
            expectWord("From");
            return remove();
        }
        fail(dao::errInvalidSql, QStringLiteral("not an insert, update or delete of patients"));
    }

    // Adds the name as the table spells it and compares without regard to case, so LName and lname
    // in one record count as the same column given twice.
    void addColumn(SyncChange& c, const dao::Field& f)
    {
        for (const QString& known : c.columns)
            if (known.compare(f.Name, Qt::CaseInsensitive) == 0)
                fail(dao::errSyntax, QStringLiteral("the column ") + f.Name + QStringLiteral(" is given twice"));
        c.columns << f.Name;
    }

    SyncChange insert()
    {
        SyncChange c;
        c.kind = SyncChange::Insert;
        table();
        expectSymbol(QStringLiteral("("));
        // Keeps the columns in the order given, since each value is checked against the column at
        // the same position.
        std::vector<const dao::Field*> fields;
        do {
            const dao::Field& f = column();
            addColumn(c, f);
            fields.push_back(&f);
        } while (accept(QStringLiteral(",")));
        expectSymbol(QStringLiteral(")"));
        expectWord("Values");
        expectSymbol(QStringLiteral("("));
        // Exactly one value is read for each column. Two columns with one value fail at the
        // missing comma, and two columns with three values fail at the closing parenthesis below.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0 && !accept(QStringLiteral(",")))
                fail(dao::errSyntaxInsert, QStringLiteral("the values do not match the columns"));
            c.values << valueFor(*fields[i], literal());
        }
        if (!accept(QStringLiteral(")")))
            fail(dao::errSyntaxInsert, QStringLiteral("the values do not match the columns"));
        // The key is looked up among the columns given. valueFor has already refused Null for it,
        // so a record that gets past this point names its patient.
        const int key = int(c.columns.indexOf(QStringLiteral("PatientID"), 0));
        if (key < 0)
            fail(dao::errFieldRequired, QStringLiteral("a new patient needs its PatientID"));
        c.patientID = c.values[key].toLongLong();
        return c;
    }

    // Reads the number with its optional minus, which is a separate token. A quoted number fails
    // as a syntax error, while 7.5 is a number token but fails the whole-number conversion.
    std::int64_t patientNumber()
    {
        bool negative = accept(QStringLiteral("-"));
        const Token n = next();
        if (n.type != Token::Number)
            fail(dao::errSyntax, QStringLiteral("PatientID is compared with a whole number only"));
        const auto id = SyncWholeNumber(n.text);
        if (!id)
            fail(dao::errTypeMismatch, QStringLiteral("PatientID is compared with a whole number only"));
        return negative ? -*id : *id;
    }

    // Used for the conditions of Update and Delete, which keeps both from selecting patients by
    // name or by other columns.
    void patientIdColumn()
    {
        const Token t = next();
        if (t.type != Token::Word || t.text.compare(QLatin1String("PatientID"), Qt::CaseInsensitive) != 0)
            fail(dao::errInvalidSql, QStringLiteral("only conditions on PatientID are accepted"));
    }

    // Takes exactly one PatientID after Where, so a record changes one patient at most. A further
    // "And" is left unread and makes parse() refuse the line as having more after its end.
    SyncChange update()
    {
        SyncChange c;
        c.kind = SyncChange::Update;
        table();
        expectWord("Set");
        do {
            const dao::Field& f = column();
            addColumn(c, f);
            expectSymbol(QStringLiteral("="));
            c.values << valueFor(f, literal());
        } while (accept(QStringLiteral(",")));
        expectWord("Where");
        patientIdColumn();
        expectSymbol(QStringLiteral("="));
        c.patientID = patientNumber();
        return c;
    }

    // PatientID compared with whole numbers, the comparisons joined by And.
    SyncChange remove()
    {
        SyncChange c;
        c.kind = SyncChange::Delete;
        table();
        expectWord("Where");
        QStringList parts;
        int terms = 0;
        bool equality = false;
        do {
            patientIdColumn();
            const Token op = next();
            static const QStringList ops = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                                            QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
            if (op.type != Token::Symbol || !ops.contains(op.text))
                fail(dao::errSyntaxDelete, QStringLiteral("a comparison expected after PatientID"));
            const std::int64_t id = patientNumber();
            // The condition is rebuilt with a mark in place of each number, and the numbers go
            // into conditionValues in the same order. "PatientID>=10 And PatientID<20" becomes
            // "PatientID>=? And PatientID<?" with 10 and 20.
            parts << QStringLiteral("PatientID") + op.text + QLatin1Char('?');
            c.conditionValues << QVariant::fromValue<qlonglong>(id);
            if (op.text == QLatin1String("=")) {
                equality = true;
                c.patientID = id;
            }
            ++terms;
            if (!isWord(peek(), "And"))
                break;
            next();
        } while (true);
        c.condition = parts.join(QStringLiteral(" And "));
        // Only a lone "PatientID=n" counts as a single patient. Ranges, and also two equalities
        // joined by And, do not, and ApplySyncFile holds them back.
        c.singlePatient = terms == 1 && equality;
        return c;
    }

    std::vector<Token> m_t;
    size_t m_pos = 0;
    const dao::TableDef& m_table;
};

// Builds an entry of the error list as the number, a blank and the text: 75 and "no access" give
// "75 no access".
QString ErrorEntry(long number, const QString& description)
{
    return QString::number(number) + QLatin1Char(' ') + description;
}

}  // namespace

// --- the identifier files -----------------------------------------------------------------------

QStringList CompareRanges(const std::vector<std::int64_t>& ids)
{
    // Needs ascending numbers. 1, 2, 3, 7, 9, 10 give "1-3", "7-7" and "9-10"; a number standing
    // alone is still written as a range, because the reader skips lines without a dash. No numbers
    // give no lines.
    QStringList out;
    size_t i = 0;
    while (i < ids.size()) {
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        out << QString::number(ids[i]) + QLatin1Char('-') + QString::number(ids[j]);
        i = j + 1;
    }
    return out;
}

// The end marker follows the last range and is written even when no patient is held. An error
// during the query leaves before commit(), so no partial list reaches the path.
void WriteCompareFile(dao::Database& db, const QString& path)
{
    TextOut out(path, "CreateFullCompareFile");
    for (const QString& range : CompareRanges(LocalIds(db)))
        out.line(range);
    out.line(QString::fromLatin1(kCompareEndMarker));
    out.commit();
}

namespace {

// What an earlier session answered is no answer to a damaged file either.
[[noreturn]] void RefuseCompareFile(const QString& missingPath, long number, const QString& description)
{
    QFile::remove(missingPath);
    RaiseError(number, description, QStringLiteral("PerformFullCompareFile"));
}

}  // namespace

void WriteMissingFile(dao::Database& db, const QString& comparePath, const QString& missingPath)
{
    const QStringList lines = ReadLines(comparePath, "PerformFullCompareFile");
    // The whole file is checked and what it covers added up before a line is
    // written: a damaged range would otherwise write until the disk is full.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::int64_t covered = 0;
    for (const QString& line : lines) {
        // A line starting with "#" ends the list, and whatever follows it is not looked at.
        if (line.startsWith(QLatin1Char('#')))
            break;
        const qsizetype dash = line.indexOf(QLatin1Char('-'));
        if (dash < 0)
            continue;
        const auto first = SyncWholeNumber(line.left(dash));
        const auto last = SyncWholeNumber(line.mid(dash + 1));
        // A first number below 1 or a last one above the limit is refused, as is a range running
        // backwards like "9-5". A line that begins with a dash has an empty first number and is
        // refused too.
        if (!first || !last || *first < 1 || *last > kLastPatientNumber || *first > *last)
            RefuseCompareFile(missingPath, vbErrTypeMismatch, QStringLiteral("Not a range of patient numbers: ") + line);
        // Both ends count, so "10-12" covers 3 numbers. The total is tested after each range, so
        // reading stops at the first one that passes the limit.
        covered += *last - *first + 1;
        if (covered > kMostComparedNumbers)
            RefuseCompareFile(missingPath, kErrDamagedCompareFile,
                              QStringLiteral("COMPARE.TXT is damaged: its ranges cover more than %1 patient numbers")
                                  .arg(QLocale(QLocale::English).toString(qlonglong(kMostComparedNumbers))));
        ranges.emplace_back(*first, *last);
    }
    const std::vector<std::int64_t> local = LocalIds(db);
    TextOut out(missingPath, "PerformFullCompareFile");
    // Up to ten million lines: the numbers are put together as bytes and
    // handed over a run of lines at a time.
    QByteArray run;
    // Hands the gathered lines to out as if they were one line. It does nothing when run is empty,
    // since line() would otherwise add a blank line to the file.
    const auto flush = [&out, &run] {
        if (run.isEmpty())
            return;
        run.chop(2);  // line() ends the run's last line itself
        out.line(QString::fromLatin1(run));
        run.clear();
    };
    // Walks the ranges and the local numbers side by side, so no number needs a search. With 3, 6
    // and 7 held here and the range 5-8, the 3 is passed over, 5 is written, 6 and 7 are matched
    // and 8 is written. k only moves forward, which fits ranges in ascending order as
    // CompareRanges gives them.
    size_t k = 0;
    for (const auto& [first, last] : ranges) {
        for (std::int64_t id = first; id <= last; ++id) {
            while (k < local.size() && local[k] < id)
                ++k;
            if (k < local.size() && local[k] == id) {
                ++k;
                continue;
            }
            // A 64-bit number takes at most 20 characters, so the conversion has room. to_chars
            // adds no closing zero, which is why the length is passed on explicitly.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
            run.append(digits, end - digits).append("\r\n", 2);
            if (run.size() > (1 << 16))
                flush();
        }
    }
    flush();
    out.commit();
}

namespace {

// QuotedRecordText added to out, with no string made for it: a patient file
// of a large practice quotes every text of every patient.
void AppendQuotedRecordText(QString& out, const QString& text)
{
    out += QLatin1Char('\'');
    // Only a text with a quote or a bar goes through QuoteSql; the rest are copied as they are.
    // The outer quotes are added here in both cases.
    if (text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('|')))
        out += QuoteSql(text);
    else
        out += text;
    out += QLatin1Char('\'');
}

}  // namespace

QString QuotedRecordText(const QString& text)
{
    QString quoted;
    AppendQuotedRecordText(quoted, text);
    return quoted;
}

// Writes the time only when there is one: 14:30 on 5 March 2024 gives "2024/03/05 14:30:00",
// midnight gives "2024/03/05". Both are forms that DateValue reads back.
QString RecordDateText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (dt.time() != QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        return dt.date().toString(QStringLiteral("yyyy/MM/dd"));
    }
    return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
}

// Turns the recordset's current row into an Insert line for the peer's parser, with column names
// and values built side by side. A row with PatientID 7, LName A and a Null first name gives
// Insert Into patients (PatientID,LName) Values (7,'A'). The recordset must stand on a row, and
// its position is not moved.
QString PatientRecordLine(const dao::Recordset& rs)
{
    // Built in place: the answer to a large MISSING.TXT is a line per patient.
    QString line = QStringLiteral("Insert Into patients (");
    QString values;
    line.reserve(1024);
    values.reserve(1024);
    bool first = true;
    const std::vector<dao::Field>& fields = rs.FieldList();
    for (int i = 0; i < int(fields.size()); ++i) {
        const QVariant v = rs.Fields(i);
        if (v.isNull())
            continue;
        const dao::Field& f = fields[size_t(i)];
        const bool text = f.Type == dao::dbText || f.Type == dao::dbMemo;
        // An empty text is left out just like a Null, so the peer is not told the two apart.
        if (text && v.toString().isEmpty())
            continue;
        // The comma depends on what has been written and not on i, because the first fields may
        // have been skipped.
        if (!first) {
            line += QLatin1Char(',');
            values += QLatin1Char(',');
        }
        first = false;
        line += f.Name;
        switch (f.Type) {
        case dao::dbText:
        case dao::dbMemo:
            AppendQuotedRecordText(values, v.toString());
            break;
        case dao::dbDate:
            values += QLatin1Char('\'');
            values += RecordDateText(v);
            values += QLatin1Char('\'');
            break;
        case dao::dbBoolean:
            values += v.toBool() ? QLatin1String("True") : QLatin1String("False");
            break;
        case dao::dbCurrency:
            values += Currency::fromVariant(v).toString();
            break;
        case dao::dbSingle:
        case dao::dbDouble:
            values += QString::number(v.toDouble(), 'g', 17);
            break;
        default:
            values += QString::number(v.toLongLong());
        }
    }
    line += QStringLiteral(") Values (");
    line += values;
    line += QLatin1Char(')');
    return line;
}

void WriteAddFile(dao::Database& db, const QString& missingPath, const QString& addPath)
{
    const QStringList lines = ReadLines(missingPath, "PrepareMissingRecords");
    TextOut out(addPath, "PrepareMissingRecords");
    // Each number once, in the order first asked for: a damaged file may repeat
    // numbers many times over, and the peer needs each patient once.
    std::vector<std::int64_t> wanted;
    std::unordered_set<std::int64_t> seen;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const auto id = SyncWholeNumber(line);
        // A line that is no number stops the whole answer. As commit() has not run by then,
        // nothing is put in place at addPath.
        if (!id)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch: \"") + line + QStringLiteral("\" is not a patient number"),
                       QStringLiteral("PrepareMissingRecords"));
        // insert reports true only the first time a number is seen, so 5, 9, 5 leaves 5, 9.
        if (seen.insert(*id).second)
            wanted.push_back(*id);
    }
    // Looked up a batch at a time; the batch's records are written in the
    // order they were asked for, whatever order the look-up returns them in.
    constexpr size_t kBatch = 500;
    QHash<std::int64_t, QString> records;
    // 1200 numbers are looked up as 500, 500 and 200. With no number asked for, no query runs and
    // an empty file is written.
    for (size_t first = 0; first < wanted.size(); first += kBatch) {
        const size_t end = std::min(wanted.size(), first + kBatch);
        QVariantList ids;
        QStringList marks;
        for (size_t i = first; i < end; ++i) {
            ids << QVariant::fromValue<qlonglong>(wanted[i]);
            marks << QStringLiteral("?");
        }
        // Emptied for each batch, so no more than one batch of finished lines is held in memory.
        records.clear();
        auto rs = db.OpenRecordset(QStringLiteral("Select * From patients Where PatientID In (") + marks.join(QLatin1Char(','))
                                       + QLatin1Char(')'),
                                   ids, dao::dbOpenForwardOnly);
        // A placeholder is treated as if the patient were not there, so the peer does not receive
        // it as a real record.
        for (; !rs->EOF_(); rs->MoveNext())
            if (!IsLostInRepair(rs->Fields(QStringLiteral("LName"))))
                records.insert(rs->Fields(QStringLiteral("PatientID")).toLongLong(), PatientRecordLine(*rs));
        rs->Close();
        // Numbers without a usable record are passed over without a line or an error; the peer
        // simply gets no answer for them.
        for (size_t i = first; i < end; ++i)
            if (const auto found = records.constFind(wanted[i]); found != records.cend())
                out.line(*found);
    }
    out.commit();
}

// --- applying -----------------------------------------------------------------------------------

std::optional<SyncChange> ParseSyncLine(const QString& line, const dao::TableDef& patients, SyncRefusal& refusal)
{
    // Runs both stages on one line. A failure of the first has only a reason, so it is given the
    // syntax error number here; the parser brings its own numbers. The refusal is filled in only
    // when nothing is returned.
    std::vector<Token> tokens;
    QString reason;
    if (!Lexer(line).run(tokens, reason)) {
        refusal = {dao::errSyntax, reason};
        return std::nullopt;
    }
    return Parser(std::move(tokens), patients).parse(refusal);
}

namespace {

// Carries out a parsed change. The column names and the condition in the statement were put
// together by Parser from the table definition and fixed words, and all values are bound to marks.
// An error is left to the caller.
void Apply(dao::Database& db, const SyncChange& c)
{
    const long options = dao::dbFailOnError;
    switch (c.kind) {
    case SyncChange::Insert: {
        QStringList marks;
        for (qsizetype i = 0; i < c.columns.size(); ++i)
            marks << QStringLiteral("?");
        db.Execute(QStringLiteral("Insert Into patients (") + c.columns.join(QLatin1Char(',')) +
                       QStringLiteral(") Values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                   c.values, options);
        break;
    }
    case SyncChange::Update: {
        QStringList sets;
        for (const QString& col : c.columns)
            sets << col + QStringLiteral("=?");
        // The marks are filled in order, so the number for Where has to come after the values for
        // Set.
        QVariantList values = c.values;
        values << QVariant::fromValue<qlonglong>(c.patientID);
        db.Execute(QStringLiteral("Update patients Set ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" Where PatientID=?"),
                   values, options);
        break;
    }
    case SyncChange::Delete:
        db.Execute(QStringLiteral("Delete From patients Where ") + c.condition, c.conditionValues, options);
        break;
    }
}

// What is found under a number decides about an insert for it: Nothing lets it be added, Record
// refuses it, and Placeholder has it overwritten.
enum class Held { Nothing, Record, Placeholder };

// What db holds under the number: a patient, a repair's placeholder or nothing.
Held HeldUnder(dao::Database& db, std::int64_t id)
{
    auto rs = db.OpenRecordset(QStringLiteral("Select LName From patients Where PatientID=?"),
                               {QVariant::fromValue<qlonglong>(id)}, dao::dbOpenForwardOnly);
    // The end of the recordset is tested first, since without a row there is no name to look at.
    const Held held = rs->EOF_() ? Held::Nothing : IsLostInRepair(rs->Fields(0)) ? Held::Placeholder : Held::Record;
    rs->Close();
    return held;
}

// The peer's record in the place of a placeholder, in one statement so that a
// value the table refuses leaves the placeholder as it was: the columns the
// record gives, every other one emptied (a Yes/No column No).
void ReplacePlaceholder(dao::Database& db, const dao::TableDef& patients, const SyncChange& insert)
{
    QStringList sets;
    QVariantList values;
    for (const dao::Field& f : patients.Fields) {
        // The key is left as it is, as the row is found by it; its number is bound last, for the
        // Where.
        if (f.Name.compare(QLatin1String("PatientID"), Qt::CaseInsensitive) == 0)
            continue;
        qsizetype given = -1;
        for (qsizetype i = 0; i < insert.columns.size() && given < 0; ++i)
            if (insert.columns[i].compare(f.Name, Qt::CaseInsensitive) == 0)
                given = i;
        sets << f.Name + QStringLiteral("=?");
        values << (given >= 0 ? insert.values[given] : f.Type == dao::dbBoolean ? QVariant(false) : QVariant());
    }
    values << QVariant::fromValue<qlonglong>(insert.patientID);
    db.Execute(QStringLiteral("Update patients Set ") + sets.join(QStringLiteral(", ")) +
                   QStringLiteral(" Where PatientID=?"),
               values, dao::dbFailOnError);
}

}  // namespace

// Applies a received file line by line within one transaction. A refused line becomes an entry in
// errors and does not stop the ones after it. A missing file gives an empty result, and one that
// cannot be read gives a single error. With onlyInserts set, updates and deletes are refused,
// deletes of several patients included, so none of them is held.
SyncApplyResult ApplySyncFile(dao::Database& db, const QString& path, bool onlyInserts)
{
    SyncApplyResult result;
    if (!QFile::exists(path))
        return result;
    const QString name = path.section(QLatin1Char('/'), -1);
    QStringList lines;
    try {
        lines = ReadLines(path, "ApplyReceivedFile");
    } catch (const AppError& e) {
        result.errors << ErrorEntry(e.number(), e.description());
        return result;
    }
    const dao::TableDef& patients = db.TableDefs(QStringLiteral("patients"));
    WriteTransaction trans(db);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        // Names the file and line in the entry and repeats the line, so it can be found again. The
        // reason and the line go in with one arg() call, so a "%4" inside the reason is not taken
        // for the place of the line.
        const auto refuse = [&](long number, const QString& reason) {
            result.errors << ErrorEntry(number, QStringLiteral("%1 line %2 not applied (%3): %4")
                                                    .arg(name)
                                                    .arg(i + 1)
                                                    .arg(reason, line));
        };
        SyncRefusal refusal;
        const std::optional<SyncChange> change = ParseSyncLine(line, patients, refusal);
        if (!change) {
            refuse(refusal.number, refusal.reason);
            continue;
        }
        if (onlyInserts && change->kind != SyncChange::Insert) {
            refuse(dao::errInvalidSql, QStringLiteral("a patient record adds a patient"));
            continue;
        }
        // A delete that is not for one named patient is not carried out here. It is returned with
        // its original line, so the caller can decide and pass it to ApplyHeldDeletes.
        if (change->kind == SyncChange::Delete && !change->singlePatient) {
            result.held.push_back({line, *change});
            continue;
        }
        try {
            // A key taken is refused by name rather than by the engine's wording;
            // the peer's record takes the place of a repair's placeholder.
            if (change->kind == SyncChange::Insert) {
                // Looked up for each insert and not once for the file, so it takes in the lines
                // already applied: a second insert of the same number in one file is refused as
                // existing.
                const Held held = HeldUnder(db, change->patientID);
                if (held == Held::Record) {
                    refuse(dao::errDuplicateKey, QStringLiteral("patient %1 exists already").arg(change->patientID));
                    continue;
                }
                if (held == Held::Placeholder) {
                    ReplacePlaceholder(db, patients, *change);
                    ++result.applied;
                    continue;
                }
            }
            Apply(db, *change);
            // Counts lines whose statement ran without an error, not the rows changed.
            ++result.applied;
        } catch (const AppError& e) {
            // Caught inside the loop, so a value the database rejects costs only its own line.
            refuse(e.number(), e.description());
        }
    }
    trans.Commit();
    return result;
}

// Carries out the deletes that ApplySyncFile held back and returns the number of rows removed.
// Unlike there, errors are not caught for each delete: the first one leaves the function before
// Commit, and the later deletes are not tried.
long ApplyHeldDeletes(dao::Database& db, const std::vector<HeldDelete>& held)
{
    long removed = 0;
    WriteTransaction trans(db);
    for (const HeldDelete& h : held) {
        Apply(db, h.change);
        // Read right after its own statement, before the next one replaces the count. Where ranges
        // overlap, a patient is counted once, because the later delete no longer finds the row.
        removed += db.RecordsAffected();
    }
    trans.Commit();
    return removed;
}
