/*
 * Runs Jet SQL against a SQLite file behind a DAO-style interface and looks after the file itself.
 * A statement passes through translate, which rewrites the text using the loaded table
 * definitions, then prepare, BindValue and step; engine failures go to RaiseSqliteError, which
 * turns them into DAO numbers. Translations, statements and definitions are cached against the
 * schema cookie: when it moves, schemaMoved drops them and SchemaMoved is thrown so that the work
 * can start over. A lock file beside the database tells who has it open, and backup, compaction
 * and repair build a second file next to the first.
 */
#include "platform/db/DbInternal.h"
#include "platform/db/ImmediateTrans.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetTypes.h"
#include "platform/FileSteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

QString Field::TypeName() const { return JetTypeName(*this); }

// Linear search without regard to case; the first match wins. The pointer leads into Fields, so it
// is good for as long as that vector is not changed or reloaded.
const Field* TableDef::FindField(const QString& name) const
{
    for (const Field& f : Fields)
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Throws, so callers use it as the end of a branch and need no return after it.
void RaiseDao(long number, const QString& description)
{
    throw AppError(number, description, QStringLiteral("DAO.Database"));
}

// ---------------------------------------------------------------- error mapping

void RaiseSqlite(sqlite3* db, int rc, const QString& jetSql, const QString& verb, const QString& table)
{
    // Text and code are both taken from the connection, so this has to run before another call on
    // it overwrites its last error. With no connection, as after a failed open, rc alone supplies
    // both.
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    RaiseSqliteError(ext, msg, jetSql, verb, table);
}

// Works from the most specific sign to the least: a number carried in the message itself, then the
// primary result code, then the wording of SQLite's message, and last the verb of the statement.
// It throws on every path, so the order of the tests decides which number the caller gets.
void RaiseSqliteError(int ext, const QString& msg, const QString& jetSql, const QString& verb, const QString& table)
{
    // The low byte is the primary code and the rest narrows it down: a broken unique index is
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    const int primary = ext & 0xff;
    long number = errSyntax;
    QString text;
    // A message of the form #number#text carries its own DAO number. "#13#abc" gives number 13 and
    // text "abc"; the dot-matches-everything option lets the text run over several lines.
    static const QRegularExpression own(QStringLiteral("^#(\\d+)#(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const auto m = own.match(msg);
    // Gives what follows a fixed piece of SQLite's message: from "NOT NULL constraint failed:
    // Visits.Day" and the prefix "failed:" it returns "Visits.Day".
    auto after = [&](const QString& prefix) { return msg.mid(msg.indexOf(prefix) + prefix.size()).trimmed(); };
    if (m.hasMatch()) {
        number = m.captured(1).toLong();
        text = m.captured(2);
    } else if (primary == SQLITE_CONSTRAINT) {
        if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_ROWID) {
            number = errDuplicateKey;
            text = QStringLiteral("The changes you requested to the table were not successful because they would create "
                                  "duplicate values in the index, primary key, or relationship. Change the data in the "
                                  "field or fields that contain duplicate data, remove the index, or redefine the index "
                                  "to permit duplicate entries and try again.");
        } else if (ext == SQLITE_CONSTRAINT_CHECK && msg.contains(QLatin1String("cvlen_"))) {
            // Text lengths are enforced by CHECK constraints whose names begin with cvlen_, and
            // the rest of the name is shown as the field: "CHECK constraint failed: cvlen_City"
            // reports City. Other CHECK failures fall through to the validation rule message
            // below.
            number = errFieldTooSmall;
            text = QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                                  "Try inserting or pasting less data. (field '%1')")
                       .arg(after(QStringLiteral("cvlen_")));
        } else if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            number = errFieldRequired;
            text = QStringLiteral("The field '%1' cannot contain a Null value because the Required property for this "
                                  "field is set to True. Enter a value in this field.")
                       .arg(after(QStringLiteral("failed:")));
        } else if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) {
            // SQLite has one code for both directions of a broken reference, so the verb tells
            // them apart: a DELETE leaves related records behind, anything else is reported as a
            // missing parent.
            if (verb == QLatin1String("DELETE")) {
                number = errRelatedRecordsExist;
                text = QStringLiteral("The record cannot be deleted or changed because another table includes related records.");
            } else {
                number = errRelatedRecordRequired;
                text = QStringLiteral("You cannot add or change a record because a related record is required in another table.");
            }
        } else {
            number = 3317;
            text = QStringLiteral("One or more values are prohibited by the validation rule set for the table.");
        }
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        // The file is locked by another workstation past the busy time-out.
        // Callers retry on this number (the day sheet's guarded count).
        number = errLocked;
        text = QStringLiteral("Could not update; currently locked by another user. Try again later.");
    } else if (primary == SQLITE_READONLY) {
        number = errCannotUpdate;
        text = QStringLiteral("Cannot update. Database or object is read-only.");
    } else if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        number = errUnrecognizedFormat;
        text = QStringLiteral("Unrecognized database format '%1'.").arg(table);
    } else if (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_AUTH) {
        number = errCannotOpenFile;
        text = QStringLiteral("The database engine cannot open the file '%1'. You need permission to view its data.").arg(table);
    } else if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
        number = 3026;
        text = QStringLiteral("Not enough space on disk, or the disk could not be written: ") + msg;
    } else if (primary == SQLITE_MISMATCH) {
        number = errTypeMismatch;
        text = QStringLiteral("Data type mismatch in criteria expression.");
    } else if (msg.startsWith(QLatin1String("no such table:"))) {
        // SQLite may put the schema before the name; the last part is kept, so "main.Visits" is
        // reported as Visits.
        const QString name = after(QStringLiteral("no such table:")).section(QLatin1Char('.'), -1);
        if (verb == QLatin1String("DROP")) {
            number = errTableNotFound;
            text = QStringLiteral("Table '%1' does not exist.").arg(name);
        } else {
            number = errInputTableNotFound;
            text = QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it exists "
                                  "and that its name is spelled correctly.")
                       .arg(name);
        }
    } else if (msg.startsWith(QLatin1String("no such column:"))) {
        number = errTooFewParameters;
        text = QStringLiteral("Too few parameters. Expected 1. (unknown name '%1')").arg(after(QStringLiteral("no such column:")));
    } else if (msg.contains(QLatin1String("has no column named"))) {
        number = 3127;
        text = QStringLiteral("The INSERT INTO statement contains the following unknown field name: '%1'. Make sure "
                              "you have typed the name correctly, and try the operation again.")
                   .arg(after(QStringLiteral("has no column named")));
    } else if (msg.startsWith(QLatin1String("ambiguous column name:"))) {
        number = 3079;
        text = QStringLiteral("The specified field '%1' could refer to more than one table listed in the FROM clause "
                              "of your SQL statement.")
                   .arg(after(QStringLiteral("ambiguous column name:")));
    } else if (msg.startsWith(QLatin1String("no such function:")) || msg.startsWith(QLatin1String("wrong number of arguments"))) {
        number = errUndefinedFunction;
        // The two messages hold the name in different places: "no such function: Foo", and "wrong
        // number of arguments to function Foo()", from which the brackets are removed as well.
        QString f = msg.startsWith(QLatin1String("no such function:")) ? after(QStringLiteral("no such function:"))
                                                                        : after(QStringLiteral("to function")).remove(QStringLiteral("()"));
        text = QStringLiteral("Undefined function '%1' in expression.").arg(f);
    } else if (msg.startsWith(QLatin1String("table ")) && msg.endsWith(QLatin1String("already exists"))) {
        number = errTableExists;
        // The second word of the message is the name as written in the SQL, so its quotes are
        // removed: from table "Visits" already exists comes Visits.
        text = QStringLiteral("Table '%1' already exists.").arg(msg.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char('"')));
    } else if (msg.startsWith(QLatin1String("index ")) && msg.endsWith(QLatin1String("already exists"))) {
        number = 3375;
        text = QStringLiteral("Table already has an index named '%1'.").arg(msg.section(QLatin1Char(' '), 1, 1));
    } else if (msg.startsWith(QLatin1String("duplicate column name:"))) {
        number = errFieldExists;
        text = QStringLiteral("Field '%1' already exists in table '%2'.").arg(after(QStringLiteral("duplicate column name:")), table);
    } else if (msg.startsWith(QLatin1String("no such index:"))) {
        number = errItemNotFound;
        text = QStringLiteral("Item not found in this collection.");
    } else {
        // Nothing above recognised the message, so the verb picks the number. SQLite's own wording
        // is kept in the text, since the number says no more than which kind of statement failed.
        if (verb == QLatin1String("INSERT")) number = errSyntaxInsert;
        else if (verb == QLatin1String("UPDATE")) number = errSyntaxUpdate;
        else if (verb == QLatin1String("DELETE")) number = errSyntaxDelete;
        else if (verb == QLatin1String("CREATE") || verb == QLatin1String("ALTER") || verb == QLatin1String("DROP")) number = errSyntaxDdl;
        else number = errSyntaxExpression;
        text = QStringLiteral("Syntax error in statement: ") + msg;
    }
    if (!jetSql.isEmpty()) text += QStringLiteral("\nStatement: ") + jetSql;
    throw AppError(number, text, QStringLiteral("DAO.Database"));
}

[[noreturn]] void Database::Impl::raise(int rc, const QString& jetSql, const jet::Translation* t) const
{
    // Without a translation the file's path goes in as the table name, because the messages for an
    // unknown format and for a file that cannot be opened quote that argument.
    RaiseSqlite(db, rc, jetSql, t ? t->verb : QString(), t ? t->intoTable : path);
}

// ---------------------------------------------------------------- values

void BindValue(sqlite3_stmt* s, int i, const QVariant& v)
{
    // Parameter positions count from 1. An invalid variant and a null one of a known type both
    // become SQL NULL, before the type is looked at.
    if (!v.isValid() || v.isNull()) { sqlite3_bind_null(s, i); return; }
    const int id = v.metaType().id();
    // Tested before the switch because the id of a registered type is given at run time and cannot
    // be a case label.
    if (id == qMetaTypeId<Currency>()) { sqlite3_bind_double(s, i, v.value<Currency>().toDouble()); return; }
    switch (id) {
    // Yes is stored as -1 and No as 0. The reading side takes any value other than zero for True.
    case QMetaType::Bool: sqlite3_bind_int(s, i, v.toBool() ? -1 : 0); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: sqlite3_bind_int64(s, i, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(s, i, v.toDouble()); return;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        char buf[20];
        const qsizetype n = jet::FormatStorageDate(d, nullptr, buf);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so the buffer on
        // the stack, and the byte arrays in the other cases, may go as soon as this method ends.
        if (n > 0) { sqlite3_bind_text(s, i, buf, int(n), SQLITE_TRANSIENT); return; }
        const QByteArray u = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(s, i, u.constData(), u.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray u = jet::StorageDate(v.toDateTime()).toUtf8();
        sqlite3_bind_text(s, i, u.constData(), u.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(s, i, u.constData(), u.size(), SQLITE_TRANSIENT);
    }
    }
}

namespace {

// Where a value is read from: a column of the current row of a statement,
// or a value kept as SQLite gave it (see RawValue).
struct ColumnSource {
    // Borrowed: the source is good while the statement stands on its current row, and must not
    // outlive the next step or reset.
    sqlite3_stmt* s;
    int c;
    int type() const { return sqlite3_column_type(s, c); }
    qint64 integer() const { return sqlite3_column_int64(s, c); }
    double real() const { return sqlite3_column_double(s, c); }
    QString text() const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    }
    QByteArray blob() const { return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)); }
    // The bytes of a text value, for the date reader.
    std::pair<const char*, int> textBytes() const
    {
        // The pointer belongs to the statement. It stays good until the row is left or the column
        // is read as another type, so the date reader has to finish with it at once.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        return {p, sqlite3_column_bytes(s, c)};
    }
};

struct RawSource {
    const RawValue& v;
    int type() const { return v.type; }
    qint64 integer() const { return v.integer; }
    // An integer sits in its own member here and has to be widened by hand. For a live column
    // SQLite does the same inside sqlite3_column_double.
    double real() const { return v.type == SQLITE_INTEGER ? double(v.integer) : v.real; }
    QString text() const { return QString::fromUtf8(v.bytes, v.size); }
    QByteArray blob() const { return QByteArray(v.bytes, v.size); }
    std::pair<const char*, int> textBytes() const { return {v.bytes, v.size}; }
};

// Reads a value by its storage class alone, without a column type. convertValue falls back on it
// when the stored value does not suit the declared type, so such a value comes back as it is
// instead of raising.
template <class Src>
QVariant plainValue(const Src& s, int storage)
{
    switch (storage) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = s.integer();
        // A number that fits 32 bits comes back as int, a larger one as qlonglong: 7 is an int,
        // 3000000000 is not. Callers that test the variant's type have to expect both.
        if (v >= INT32_MIN && v <= INT32_MAX) return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT: return QVariant(s.real());
    case SQLITE_BLOB: return QVariant(s.blob());
    default: return QVariant(s.text());
    }
}

// One body for a live column and for a RawValue, so both read alike. Null comes back as an invalid
// variant for every column type, and typed false skips the declared type altogether.
// PlainReadingOf repeats part of these rules and has to change along with them.
template <class Src>
QVariant convertValue(const Src& s, DataTypeEnum type, bool typed)
{
    const int st = s.type();
    if (st == SQLITE_NULL) return QVariant();
    if (!typed) return plainValue(s, st);
    switch (type) {
    case dbText:
    case dbMemo: return QVariant(s.text());
    case dbBoolean:
        // Text in a Yes/No column is handed back as text; reading it as a number would turn a word
        // into False.
        if (st == SQLITE_TEXT) return plainValue(s, st);
        return QVariant(s.real() != 0);
    case dbByte:
    case dbInteger:
    case dbLong:
        if (st == SQLITE_INTEGER) return plainValue(s, st);
        // A fraction in a whole-number column is rounded, halves to the even neighbour under the
        // default rounding mode: 2.5 reads as 2 and 3.5 as 4.
        if (st == SQLITE_FLOAT) return QVariant(int(std::nearbyint(s.real())));
        return plainValue(s, st);
    case dbSingle:
    case dbDouble:
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) return QVariant(s.real());
        return plainValue(s, st);
    case dbCurrency:
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) return QVariant::fromValue(Currency::fromDouble(s.real()));
        return plainValue(s, st);
    case dbDate: {
        if (st != SQLITE_TEXT) return plainValue(s, st);
        const auto [p, n] = s.textBytes();
        {
            // Values as the layer stores them read without the general parser.
            QDate date;
            QTime time;
            bool hasTime = false;
            // Dates are text in the file. A time of midnight, or none, gives a QDate and anything
            // else a QDateTime, here and in the slower parser below, so the type of the result
            // does not depend on which of the two read it.
            if (jet::ParseStorageDate(p, n, &date, &time, &hasTime)) {
                if (!hasTime || time == QTime(0, 0)) return QVariant(date);
                const QDateTime d(date, time);
                if (d.time() == QTime(0, 0)) return QVariant(d.date());
                return QVariant(d);
            }
        }
        const QString t = QString::fromUtf8(p, n);
        bool hasTime = false;
        const QDateTime d = jet::ParseJetDate(t, &hasTime);
        // Text that no parser takes for a date is returned unchanged, so a date column can yield a
        // QString.
        if (!d.isValid()) return QVariant(t);
        if (d.time() == QTime(0, 0)) return QVariant(d.date());
        return QVariant(d);
    }
    default: return plainValue(s, st);
    }
}

}  // namespace

QVariant ReadValue(sqlite3_stmt* s, int c, DataTypeEnum type, bool typed) { return convertValue(ColumnSource{s, c}, type, typed); }

// Tells a caller that holds a storage class and a column type whether convertValue would change
// nothing, so that the value may be read directly. An answer other than None must match what
// convertValue gives, or the two ways of reading would differ.
PlainReading PlainReadingOf(int storage, DataTypeEnum type, bool typed)
{
    // Where convertValue gives plainValue or the column's text of a TEXT value.
    if (storage == SQLITE_TEXT) return type == dbDate && typed ? PlainReading::None : PlainReading::Text;
    if (storage != SQLITE_INTEGER) return PlainReading::None;
    if (!typed) return PlainReading::Integer;
    switch (type) {
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbDate:
    case dbBinary:
    case dbLongBinary: return PlainReading::Integer;
    // Text, Yes/No, floating and currency columns turn an integer into another type, so it is not
    // a plain reading there.
    default: return PlainReading::None;
    }
}

QVariant ConvertValue(const RawValue& v, DataTypeEnum type, bool typed) { return convertValue(RawSource{v}, type, typed); }

// Declared to return a QVariant so that it can stand in a return statement, though it throws. Its
// source is DAO.Field, unlike the errors raised through RaiseDao.
[[noreturn]] static QVariant mismatchValue()
{
    RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("DAO.Field"));
}

// A number column refuses what is not a number and what does not fit, with
// the numbers the engine gives statements.
[[noreturn]] static void numberMismatch()
{
    RaiseDao(errTypeMismatch, QStringLiteral("Data type mismatch in criteria expression."));
}

[[noreturn]] static void numericOverflow() { RaiseDao(errNumericOverflow, QStringLiteral("Numeric field overflow.")); }

// Brings a value given by a caller into the form a field of this type holds, or raises. Binding
// comes later and checks no ranges, so the limits of the Jet types are kept here.
QVariant StorageValue(const QVariant& v, const Field& f)
{
    if (!v.isValid() || v.isNull()) {
        // A Yes/No field has no Null: an empty value is stored as False.
        if (f.Type == dbBoolean) return QVariant(false);
        return QVariant();
    }
    const int id = v.metaType().id();
    switch (f.Type) {
    case dbText:
    case dbMemo:
        // Values that are not text get a fixed spelling here instead of the one QVariant would
        // give them, for instance 2024/03/05 for a date.
        if (id == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (id == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        return v.toString();
    case dbBoolean: {
        if (id == QMetaType::Bool) return v;
        if (id == QMetaType::QString) {
            // Words are tried before numbers, and case and outer blanks do not count. " Yes " is
            // True, "0" is False and "2" is True; text that is neither word nor number, the empty
            // string included, raises a type mismatch.
            const QString t = v.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok) mismatchValue();
            return QVariant(d != 0);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) mismatchValue();
        return QVariant(d != 0);
    }
    case dbByte:
    case dbInteger:
    case dbLong: {
        // True becomes -1 here too. In a Byte field this path therefore returns before the range
        // test below.
        if (id == QMetaType::Bool) return QVariant(v.toBool() ? -1 : 0);
        double d;
        if (id == qMetaTypeId<Currency>()) {
            // Divides the scaled integer itself, and rounds to a whole number right away; the
            // rounding after the branch then leaves it as it is.
            d = std::nearbyint(double(v.value<Currency>().raw()) / double(Currency::Scale));
        } else {
            bool ok = false;
            d = id == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            if (!ok || std::isnan(d)) numberMismatch();
        }
        // Rounding comes before the range test, so the limits apply to the value that would be
        // stored: for a Byte 255.4 becomes 255 and fits, while 255.5 becomes 256 and overflows.
        const double r = std::nearbyint(d);
        const double lo = f.Type == dbByte ? 0 : (f.Type == dbInteger ? -32768 : double(INT32_MIN));
        const double hi = f.Type == dbByte ? 255 : (f.Type == dbInteger ? 32767 : double(INT32_MAX));
        // Written as a negation so that a value that compares false with everything would be
        // refused as well; infinity fails the comparison in the usual way.
        if (!(r >= lo && r <= hi)) numericOverflow();
        return QVariant(qlonglong(r));
    }
    case dbSingle:
    case dbDouble: {
        if (id == QMetaType::Bool) return QVariant(v.toBool() ? -1.0 : 0.0);
        bool ok = false;
        const double d = id == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok || std::isnan(d)) numberMismatch();
        // A Single is held as a double here, so a size beyond the largest 32-bit float has to be
        // refused by comparison: 1e39 raises for dbSingle and passes for dbDouble.
        if (!std::isfinite(d) || (f.Type == dbSingle && std::fabs(d) > 3.402823466e38)) numericOverflow();
        return QVariant(d);
    }
    case dbCurrency: {
        if (id == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            Currency c;
            // The currency parser goes first, which spares the text a detour through binary
            // floating point. Text it declines gets a second chance as an ordinary number.
            if (Currency::tryParse(t, &c)) return QVariant::fromValue(c);
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok || std::isnan(d)) numberMismatch();
            // The size is tested before the conversion, so fromDouble is not called with a number
            // beyond this bound.
            if (!(std::fabs(d) < 922337203685477.0)) numericOverflow();
            return QVariant::fromValue(Currency::fromDouble(d));
        }
        Currency c;
        // The currency type reports failures with numbers of its own. They are turned into the two
        // numbers that the other numeric fields raise, so a caller handles one pair for all of
        // them.
        try {
            c = Currency::fromVariant(v);
        } catch (const AppError& e) {
            if (e.number() == vbErrOverflow) numericOverflow();
            numberMismatch();
        }
        return QVariant::fromValue(c);
    }
    case dbDate: {
        if (id == QMetaType::QDate || id == QMetaType::QDateTime) return v;
        if (id == QMetaType::QString) {
            const QDateTime d = jet::ParseJetDate(v.toString());
            if (!d.isValid()) mismatchValue();
            return QVariant(d);
        }
        // A number or a Boolean is not taken as a date; it raises.
        return mismatchValue();
    }
    default: return v;
    }
}

// ---------------------------------------------------------------- schema

void Database::Impl::requireOpen() const
{
    if (!db) RaiseDao(errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
}

// The file's schema version (SQLite's schema cookie).
static int readSchemaCookie(Database::Impl& d)
{
    // Prepared once and kept outside the statement cache, because the cookie is read again and
    // again. Neither finalizeAll nor clearStatements touches it, so Close has to finalize it.
    if (!d.cookieStmt) {
        const int rc = sqlite3_prepare_v2(d.db, "PRAGMA schema_version", -1, &d.cookieStmt, nullptr);
        if (rc != SQLITE_OK) d.raise(rc, QString(), nullptr);
    }
    const int rc = sqlite3_step(d.cookieStmt);
    const int cookie = rc == SQLITE_ROW ? sqlite3_column_int(d.cookieStmt, 0) : 0;
    // Reset before the result is judged: a statement left standing on its row would keep its read
    // lock on the file. The connection still holds the error for the raise below.
    sqlite3_reset(d.cookieStmt);
    if (rc != SQLITE_ROW) d.raise(sqlite3_extended_errcode(d.db), QString(), nullptr);
    return cookie;
}

// Rebuilds the definitions from the catalogue in the file. Pointers and references handed out
// earlier by table and TableDefs are dead after this, since defs is filled anew.
void Database::Impl::loadSchema()
{
    defs.clear();
    defIndex.clear();
    // Read before the tables: a change made meanwhile is noticed next time.
    schemaCookie = readSchemaCookie(*this);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY rowid", -1, &st, nullptr);
    if (rc != SQLITE_OK) raise(rc, QString(), nullptr);
    std::vector<std::pair<QString, QString>> tables;
    // The list is read to its end and its statement finalized before table_info is asked, so the
    // two queries do not overlap and st can be used again.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) raise(rc, QString(), nullptr);
    for (const auto& [name, sql] : tables) {
        TableDef td;
        td.Name = name;
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) td.Attributes = dbSystemObject;
        const QByteArray q = ("PRAGMA table_info(\"" + QString(name).replace('"', "\"\"") + "\")").toUtf8();
        rc = sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK) raise(rc, QString(), nullptr);
        std::vector<std::pair<int, QString>> pk;
        while (sqlite3_step(st) == SQLITE_ROW) {
            Field f;
            f.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            JetTypeFromDeclared(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))), &f);
            f.Required = sqlite3_column_int(st, 3) != 0;
            f.OrdinalPosition = int(td.Fields.size());
            f.SourceTable = name;
            f.SourceField = f.Name;
            // Zero for a column outside the primary key, else its place within the key counted
            // from 1, which need not follow the order of the columns.
            const int pkPos = sqlite3_column_int(st, 5);
            if (pkPos > 0) pk.emplace_back(pkPos, f.Name);
            td.Fields.push_back(f);
        }
        sqlite3_finalize(st);
        // Sorting the pairs puts the key's columns in key order: with places (2, Day) and (1,
        // Room) the result is Room, Day.
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk) td.PrimaryKey << p.second;
        // table_info does not tell about AUTOINCREMENT, so the CREATE statement is searched for
        // the word, and a key of one column gets the attribute.
        if (sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) && td.PrimaryKey.size() == 1)
            if (Field* f = const_cast<Field*>(td.FindField(td.PrimaryKey[0]))) f->Attributes |= dbAutoIncrField;
        // Looked up under the lower-case name, as table does, so that names match without regard
        // to case. The value is the position the definition is about to take in defs.
        defIndex.insert(name.toLower(), int(defs.size()));
        defs.push_back(std::move(td));
    }
    schemaLoaded = true;
}

// Forgets what was derived from the schema: definitions, translations and recordset sources.
// Prepared statements stay; callers that must drop them do so themselves.
void Database::Impl::schemaChanged()
{
    schemaLoaded = false;
    translations.clear();
    clearSources();
}

// Compares the cookie in the file with the one noted by loadSchema. With no schema loaded there is
// nothing to be out of date, and the answer is false without a query. When it returns true the
// caches have been dropped, and references into them are no longer good.
bool Database::Impl::schemaMoved()
{
    if (!schemaLoaded || readSchemaCookie(*this) == schemaCookie) return false;
    schemaChanged();
    clearStatements();
    return true;
}

// Steps a statement and handles the case that its schema has moved. Any other failure comes back
// as a code with the statement already reset, and the caller reads the message from the
// connection.
int Database::Impl::step(sqlite3_stmt* st)
{
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
    // With the older prepare interface a failing step may say no more than SQLITE_ERROR; the reset
    // returns the actual reason, SQLITE_SCHEMA among them.
    rc = sqlite3_reset(st);
    if ((rc & 0xff) == SQLITE_SCHEMA) {
        // Prepared before the schema changed, here (a temporary table of a
        // long result set) or by another connection: nothing has run.
        for (auto it = statements.begin(); it != statements.end(); ++it)
            if (it.value() == st) {
                // This statement can no longer run, so it leaves the cache before it is finalized.
                // If it is not found in the cache it belongs to the caller, who keeps the duty to
                // finalize it.
                statements.erase(it);
                sqlite3_finalize(st);
                ++statementGeneration;
                break;
            }
        schemaMoved();
        // Thrown after the caches are dropped, so a repeat translates and prepares against the
        // current schema.
        throw SchemaMoved{};
    }
    return rc;
}

static bool sameText(const QString& a, const QString& b)
{
    // Strings that share their data are equal without a look at the characters, which is the quick
    // way out when the same QString is passed again.
    return a.size() == b.size()
           && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

// Two levels: a short ring of the latest texts, compared directly, then the table that belongs to
// the rowid flag. A hit in the table is put into the ring, and a miss gives a null pointer.
std::shared_ptr<RecordsetSource> Database::Impl::findSource(const QString& text, bool rowid)
{
    for (const RecentSource& r : recentSources)
        if (r.src && r.rowid == rowid && sameText(r.text, text)) return r.src;
    std::shared_ptr<RecordsetSource> src = sources[rowid ? 1 : 0].value(text);
    if (src) rememberSource(text, rowid, src);
    return src;
}

// Overwrites the oldest slot of the ring. It does not enter the source in the larger table, so a
// caller with a new source has to do that as well.
void Database::Impl::rememberSource(const QString& text, bool rowid, const std::shared_ptr<RecordsetSource>& src)
{
    RecentSource& r = recentSources[recentNext];
    recentNext = (recentNext + 1) % int(std::size(recentSources));
    r.text = text;
    r.rowid = rowid;
    r.src = src;
}

// Both levels go together; a source left in the ring would still be found there after the schema
// it was built on has changed.
void Database::Impl::clearSources()
{
    for (auto& t : sources) t.clear();
    for (RecentSource& r : recentSources) r = RecentSource();
}

// Loads the schema on first use and answers null for an unknown name. It does not look at the
// cookie; that is left to currentTable, translate and prepare. The pointer leads into defs and
// lasts until the next load.
const TableDef* Database::Impl::table(const QString& name)
{
    if (!schemaLoaded) loadSchema();
    const auto it = defIndex.find(name.toLower());
    return it == defIndex.end() ? nullptr : &defs[it.value()];
}

// The cookie is read just when the name is unknown, so a hit costs no query and a table made a
// moment ago by another connection is still found.
const TableDef* Database::Impl::currentTable(const QString& name)
{
    const TableDef* t = table(name);
    if (!t && schemaMoved()) t = table(name);
    return t;
}

// Translates a statement once and keeps the result by text and options. The reference leads into
// the cache, so a caller that goes on to do something that may clear it has to take a copy.
const jet::Translation& Database::Impl::translate(const QString& jetSql, const jet::Options& o)
{
    // The options change the translation, so they are part of the key: lenient counts 1 and
    // wantRowid 2, which makes "3:" the prefix when both are set.
    const QString key = QString::number(int(o.lenient) | (int(o.wantRowid) << 1)) + QLatin1Char(':') + jetSql;
    auto it = translations.find(key);
    if (it != translations.end()) {
        justTranslated = false;
        return it.value();
    }
    // The columns' types decide the translation: read them again first
    // when another connection has changed the schema.
    schemaMoved();
    if (!schemaLoaded) loadSchema();
    jet::Translation t = jet::Translate(jetSql, [this](const QString& n) { return table(n); }, o);
    // A plain upper bound: past 4000 entries the whole cache is dropped, and statements in use are
    // translated again as they come.
    if (translations.size() > 4000) translations.clear();
    // Tells the prepare that follows that the schema has just been compared, so it need not read
    // the cookie a second time. A translation found in the cache clears the flag instead.
    justTranslated = true;
    return translations.insert(key, std::move(t)).value();
}

// Returns a statement owned by the cache, reset and with its bindings cleared. The caller must not
// finalize it, and a later call that clears the cache can take it away unless it is being stepped.
sqlite3_stmt* Database::Impl::prepare(const QString& sql, const QString& jetSql, const jet::Translation* t, bool ownTable)
{
    // The flag is used up by one call, whether or not the statement is cached. With ownTable set
    // the check is skipped and the flag is left for the next statement.
    const bool checked = justTranslated || ownTable;
    if (!ownTable) justTranslated = false;
    auto it = statements.find(sql);
    if (it != statements.end()) {
        // No look at the cookie is needed for a cached statement: if the schema has moved, its
        // step fails with SQLITE_SCHEMA and step deals with it. Clearing the bindings keeps values
        // of the last run from showing up as parameters of this one.
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    // A statement made from a translation or from defs of an older schema
    // must not run: SQLite would prepare it against the new one.
    if (!checked && schemaMoved()) throw SchemaMoved{};
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // The legacy interface: a statement whose schema has changed fails
    // instead of being prepared again silently from the same text.
    const int rc = sqlite3_prepare(db, u.constData(), u.size(), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raise(rc, jetSql, t);
    }
    // Bounds the number of open statements. This is done before the new one is entered, so the
    // statement about to be returned survives.
    if (statements.size() >= 300) clearStatements();
    statements.insert(sql, st);
    return st;
}

void Database::Impl::clearStatements()
{
    // A statement being stepped stays: its caller is still reading from it.
    for (auto it = statements.begin(); it != statements.end();) {
        if (sqlite3_stmt_busy(it.value())) {
            ++it;
            continue;
        }
        sqlite3_finalize(it.value());
        it = statements.erase(it);
    }
    ++statementGeneration;
}

// Unlike clearStatements this also ends statements that are still being read, and raises the
// generation, by which a holder of a statement can tell that its pointer is dead.
void Database::Impl::finalizeAll()
{
    for (sqlite3_stmt* s : std::as_const(statements)) sqlite3_finalize(s);
    statements.clear();
    ++statementGeneration;
}

// ---------------------------------------------------------------- presence lock

// Each connection holds a shared lock on a small file beside the database, an
// exclusive connection (and compaction) an exclusive one, so that "in use"
// can be told even while no SQLite lock is held.
static int takePresenceLock(const QString& dbPath, bool exclusive, bool* refused)
{
    *refused = false;
    const QByteArray p = QFile::encodeName(dbPath + QStringLiteral(".lock"));
    // The lock is shared as the database is: whoever may write the file may
    // lock it, and nobody else may even open it.
    struct stat db {};
    const bool known = ::stat(QFile::encodeName(dbPath).constData(), &db) == 0;
    // Keeps the read and write bits of the database file and adds those of the owner: 0640 stays
    // 0640, and 0444 becomes 0644. If the file cannot be examined, the lock file is the owner's
    // alone.
    const mode_t mode = known ? (db.st_mode & 0666) | 0600 : 0600;
    // O_EXCL makes this succeed just for the one who creates the file, so group and mode are set
    // once, by the creator. The mode is set again by fchmod because the umask may have taken bits
    // from it.
    int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (known) (void)::fchown(fd, uid_t(-1), db.st_gid);
        (void)::fchmod(fd, mode);
    }
    // The usual case is that the file exists already. Read-only is the last resort; it is enough
    // for the shared lock, but an exclusive lock needs a descriptor open for writing.
    if (fd < 0) fd = ::open(p.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;  // a folder we cannot write: no presence lock
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // One byte stands for the whole database. The structure was zeroed first, which locks of this
    // kind need, since their process id field has to be 0.
    fl.l_len = 1;
    // The lock belongs to the open file and not to the process, so two connections within one
    // program hold each other off too. The call does not wait, and any failure of it is reported
    // as refused.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        ::close(fd);
        *refused = true;
        return -1;
    }
    // The last user removes the file when it leaves: a lock taken on a file
    // removed meanwhile holds nobody off, so it is taken again on the new one.
    struct stat locked {}, named {};
    if (::fstat(fd, &locked) == 0 && (::stat(p.constData(), &named) != 0 || named.st_ino != locked.st_ino ||
                                      named.st_dev != locked.st_dev)) {
        ::close(fd);
        // Device and inode differ, or the name is gone, so the lock was taken on a file that has
        // already been removed. Starting over creates or opens the one that bears the name now.
        return takePresenceLock(dbPath, exclusive, refused);
    }
    return fd;
}

// Takes back what takePresenceLock gave; -1 means that no lock was held and is ignored.
static void releasePresenceLock(const QString& dbPath, int fd)
{
    if (fd < 0) return;
    // The last user removes the lock file.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // Turning the lock into an exclusive one succeeds when nobody else holds a shared one, which
    // marks the last user. The name is removed while the lock is still held, and closing the
    // descriptor then lets go of it.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) QFile::remove(dbPath + QStringLiteral(".lock"));
    ::close(fd);
}

// The files whose FileLock this program holds, so that the layer's own work
// on such a file works within the lock instead of being refused by it.
static QSet<QString>& heldFileLocks()
{
    static QSet<QString> held;
    return held;
}

// Absolute and cleaned, so that "a/../b.db" and "b.db" give one key. Symbolic links are not
// resolved, so two names of one file count as two.
static QString lockKey(const QString& dbPath) { return QDir::cleanPath(QFileInfo(dbPath).absoluteFilePath()); }

FileLock::FileLock(const QString& dbPath) : m_key(lockKey(dbPath))
{
    // Asked before the lock itself, because the program's own lock would otherwise look like that
    // of another user.
    if (heldFileLocks().contains(m_key))
        RaiseDao(errExclusive, QStringLiteral("The database '%1' is already locked for work on the file.").arg(dbPath));
    bool refused = false;
    // Where the lock file cannot be made, the descriptor is -1 and not refused. The object then
    // holds no lock on disk, but its key is still entered below.
    m_fd = takePresenceLock(dbPath, true, &refused);
    if (refused)
        RaiseDao(errExclusive, QStringLiteral("You attempted to open a database that is already opened by another user. "
                                              "Try again when the database is available. (%1)")
                                   .arg(dbPath));
    heldFileLocks().insert(m_key);
}

FileLock::~FileLock()
{
    // The key is an absolute path, so the lock file is found again even if the working directory
    // has changed since the constructor ran.
    heldFileLocks().remove(m_key);
    releasePresenceLock(m_key, m_fd);
}

// ---------------------------------------------------------------- waiting for a lock

namespace {

// A static within a function is made on first use, so setting it is possible from other static
// initialisers. One waiter serves all connections of the program.
LockWait& ActiveLockWait()
{
    static LockWait wait;
    return wait;
}

LockWaitNotice& ActiveLockWaitNotice()
{
    static LockWaitNotice notice;
    return notice;
}

// The engine's own steps, so that a lock held briefly costs a short wait.
constexpr int kBusyDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr int kBusySteps = int(std::size(kBusyDelays));

// Waits while another connection holds the lock a statement needs, up to the
// connection's busy time-out counted in the waits asked for, so that a wait
// that passes no time (a test's) still ends where a real one would.
int WaitWhileBusy(void* impl, int count)
{
    // Read at each call, so a change by SetBusyTimeout takes effect in a wait that is already
    // under way.
    const int limit = static_cast<Database::Impl*>(impl)->busyMs;
    // count is how often SQLite has asked before for the same lock, and before becomes the sum of
    // the waits already granted. For count 3 it is 1 + 2 + 5 = 8; for count 13 it is 328 for the
    // twelve steps plus 100 for one more at the last length.
    int before = 0;
    for (int i = 0; i < std::min(count, kBusySteps); ++i) before += kBusyDelays[i];
    if (count > kBusySteps) before += (count - kBusySteps) * kBusyDelays[kBusySteps - 1];
    int delay = kBusyDelays[std::min(count, kBusySteps - 1)];
    // Cuts the last wait to what is left. With a limit of 15, count 3 has 8 behind it and would
    // add 10, so it waits 7; the next call finds 18 behind it, the delay falls below zero, and
    // returning 0 makes the statement fail as busy.
    if (before + delay > limit) delay = limit - before;
    if (delay <= 0) return 0;
    // Told before the wait begins, with the total that will have passed when it ends and not the
    // length of this one step.
    if (const LockWaitNotice& notice = ActiveLockWaitNotice()) notice(before + delay);
    if (const LockWait& wait = ActiveLockWait()) wait(delay);
    else sqlite3_sleep(delay);
    return 1;
}

}  // namespace

// An empty function brings back the ordinary sleep, since WaitWhileBusy tests it before use.
void SetLockWait(LockWait wait) { ActiveLockWait() = std::move(wait); }
void SetLockWaitNotice(LockWaitNotice notice) { ActiveLockWaitNotice() = std::move(notice); }

// impl is the connection whose busy time-out is waited; a connection of the
// layer's own file work (compaction, repair) has none and waits for nobody.
static void configure(sqlite3* db, Database::Impl* impl, bool readOnly)
{
    // RaiseSqliteError tells a duplicate key from a missing value or a broken reference by the
    // extended code, so it has to be switched on first.
    sqlite3_extended_result_codes(db, 1);
    // Without this SQLite reads an unknown name in double quotes as a string. Switched off, a
    // misspelt field raises "no such column" instead of comparing with its own name.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // SQLite keeps the bare pointer to impl, so the Impl must stay at its address for as long as
    // the connection is open.
    if (impl) sqlite3_busy_handler(db, WaitWhileBusy, impl);
    RegisterJetFunctions(db);
    // The setting belongs to the connection and not to the file, and SQLite ignores it inside a
    // transaction, so it is made right after opening.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // A list of a large practice reads and sorts tens of megabytes: keep its
    // pages and its sort in memory instead of the engine's 2 MB default.
    sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    // A large transaction keeps its changed pages in memory to the commit:
    // written out early they would take the exclusive lock for the rest of
    // it, and no other workstation could read, nor even open, the file.
    sqlite3_exec(db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
    (void)readOnly;
}

// ---------------------------------------------------------------- Database

Database::Database() : d(std::make_unique<Impl>()) { Currency::registerMetaType(); }

Database::~Database() { Close(); }

// Opens an existing file in a fixed order: the path, the presence lock, the engine, a first read,
// and last the exclusive lock if asked for. A failure after the presence lock was taken gives that
// lock back and closes the handle before it raises.
std::shared_ptr<Database> Database::Open(const QString& path, bool exclusive, bool readOnly)
{
    const QFileInfo fi(path);
    if (!fi.exists()) {
        if (!fi.absoluteDir().exists())
            RaiseDao(errPathNotFound, QStringLiteral("'%1' is not a valid path. Make sure that the path name is spelled "
                                                     "correctly and that you are connected to the server on which the "
                                                     "file resides.")
                                          .arg(path));
        RaiseDao(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    if (fi.isDir() || !fi.isReadable() || (!readOnly && !fi.isWritable()))
        RaiseDao(errCannotOpenFile, QStringLiteral("The database engine cannot open the file '%1'. It is already opened "
                                                   "exclusively by another user, or you need permission to view its data.")
                                        .arg(path));
    std::shared_ptr<Database> db(new Database());
    Impl& d = *db->d;
    d.path = path;
    d.readOnly = readOnly;
    d.exclusive = exclusive;
    bool refused = false;
    // Taken before SQLite sees the file, so an exclusive user holds newcomers off even while no
    // statement is running.
    d.lockFd = takePresenceLock(path, exclusive, &refused);
    if (refused) {
        if (exclusive)
            RaiseDao(3045, QStringLiteral("Could not use '%1'; file already in use.").arg(path));
        RaiseDao(errExclusive, QStringLiteral("You attempted to open a database that is already opened exclusively by "
                                              "another user. Try again when the database is available. (%1)")
                                   .arg(path));
    }
    const QByteArray p = QFile::encodeName(path);
    // Without the create flag SQLite will not make a missing file. NOMUTEX leaves out its locking
    // of the connection, so one connection must not be used by two threads at the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(p.constData(), &d.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it has to be closed. The
        // pointer is set to null so that the destructor's Close finds nothing left to do.
        sqlite3_close_v2(d.db);
        d.db = nullptr;
        releasePresenceLock(path, d.lockFd);
        d.lockFd = -1;
        RaiseSqlite(nullptr, rc, QString(), QString(), path);
    }
    configure(d.db, &d, readOnly);
    // Read the schema now: a file that is not a database fails here.
    rc = sqlite3_exec(d.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // The journal mode is fixed to a rollback journal that is deleted after each transaction, so a
    // file set to write-ahead logging is switched back. Doing so may need to write, hence not for
    // a read-only connection.
    if (rc == SQLITE_OK && !readOnly) {
        char* mode = nullptr;
        rc = sqlite3_exec(d.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &mode);
        sqlite3_free(mode);
    }
    if (rc == SQLITE_OK && exclusive) {
        // The mode by itself takes no lock; it keeps those taken from now on. The empty exclusive
        // transaction that follows takes the write lock, and it stays after the COMMIT. A
        // read-only connection keeps a shared lock in the same way.
        sqlite3_exec(d.db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(d.db, readOnly ? "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT" : "BEGIN EXCLUSIVE; COMMIT",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // Code and text are saved first, because closing the handle takes them away.
        const int ext = sqlite3_extended_errcode(d.db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(d.db));
        sqlite3_close_v2(d.db);
        d.db = nullptr;
        releasePresenceLock(path, d.lockFd);
        d.lockFd = -1;
        if ((ext & 0xff) == SQLITE_NOTADB || (ext & 0xff) == SQLITE_CORRUPT)
            RaiseDao(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
        if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
            RaiseDao(errExclusive, QStringLiteral("You attempted to open a database that is already opened exclusively "
                                                  "by another user. Try again when the database is available. (%1)")
                                       .arg(path));
        RaiseDao(errCannotOpenFile, QStringLiteral("The database engine cannot open the file '%1'. %2").arg(path, msg));
    }
    return db;
}

// Makes the file with a handle of its own, closes it and then opens it like any other, so a new
// database gets its locks and settings by the same path as an old one.
std::shared_ptr<Database> Database::Create(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists()) RaiseDao(errDatabaseExists, QStringLiteral("Database already exists."));
    if (!fi.absoluteDir().exists())
        RaiseDao(errPathNotFound, QStringLiteral("'%1' is not a valid path. Make sure that the path name is spelled "
                                                 "correctly and that you are connected to the server on which the file "
                                                 "resides.")
                                      .arg(path));
    sqlite3* raw = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    // An SQLite database nothing was written to is an empty file. Setting the user version writes
    // the first page, so there is a proper header on disk.
    if (rc == SQLITE_OK) rc = sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA user_version=1", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        RaiseDao(errCannotOpenFile, QStringLiteral("The database engine cannot create the file '%1'.").arg(path));
    }
    return Open(path, false, false);
}

void Database::SetBusyTimeout(int ms)
{
    // A negative time counts as zero, and with zero WaitWhileBusy gives up at its first call.
    d->busyMs = std::max(ms, 0);
}

bool Database::IsOpen() const { return d->db != nullptr; }
QString Database::Name() const { return d->path; }
bool Database::ReadOnly() const { return d->readOnly; }
long Database::RecordsAffected() const { return d->affected; }

// A failure of one row: a key, rule or reference broken, a value that does
// not convert.
static bool rowLevelFailure(int ext, const QString& msg)
{
    // Besides constraint and mismatch codes, errors raised with a number of their own count as
    // failures of one row when that number is 3464, 3349 or 13.
    const int primary = ext & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || msg.startsWith(QLatin1String("#3464#"))
           || msg.startsWith(QLatin1String("#3349#")) || msg.startsWith(QLatin1String("#13#"));
}

// Does again, row by row, a statement that failed as a whole, and skips the rows that cannot be
// changed. The translation supplies two texts for this: rowsSql finds the rows and rowSql changes
// one of them. Returns the number of rows changed.
static long executeRowByRow(sqlite3* db, const jet::Translation& t, const QVariantList& params, const QString& jetSql)
{
    // The rows are read first, then changed: a table is not changed while
    // it is being read.
    sqlite3_stmt* rows = nullptr;
    int rc = sqlite3_prepare_v2(db, t.rowsSql.toUtf8().constData(), -1, &rows, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(rows);
        RaiseSqlite(db, rc, jetSql, t.verb);
    }
    for (int i = 0; i < params.size(); ++i) BindValue(rows, i + 1, params[i]);
    // An INSERT takes the values, an UPDATE or DELETE the rowids.
    const bool insert = t.verb == QLatin1String("INSERT");
    const int width = insert ? sqlite3_column_count(rows) : 1;
    // Values for an INSERT lie in one flat list, row after row: with a width of 3, column 1 of row
    // 2 is at 2 * 3 + 1 = 7. They are duplicates, because the value of a column is gone after the
    // next step.
    std::vector<sqlite3_value*> cells;
    std::vector<qint64> ids;
    // Frees the duplicates on every way out, the throwing ones included. It refers to the vector
    // above, so it has to be declared after it and be destroyed before it.
    struct Free {
        std::vector<sqlite3_value*>& c;
        ~Free() { for (sqlite3_value* v : c) sqlite3_value_free(v); }
    } freeCells{cells};
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        if (!insert) ids.push_back(sqlite3_column_int64(rows, 0));
        else
            for (int c = 0; c < width; ++c) cells.push_back(sqlite3_value_dup(sqlite3_column_value(rows, c)));
    }
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(rows);
        // A lock counts as no row changed, as it does in the caller's lenient path, and is not
        // raised.
        if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED) return 0;
        RaiseSqliteError(ext, msg, jetSql, t.verb);
    }
    sqlite3_finalize(rows);
    const size_t count = insert ? cells.size() / size_t(std::max(width, 1)) : ids.size();
    if (count == 0) return 0;

    // The statement's own parameters keep places 1 to n and the values of the row follow. With two
    // parameters and three columns the row takes ?3, ?4 and ?5; an UPDATE or DELETE has its rowid
    // at ?3.
    const int first = int(params.size()) + 1;
    QString rowSql = t.rowSql;
    if (insert) {
        QStringList values;
        for (int c = 0; c < width; ++c) values << QStringLiteral("?%1").arg(first + c);
        rowSql += QStringLiteral(" VALUES (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    sqlite3_stmt* change = nullptr;
    rc = sqlite3_prepare_v2(db, rowSql.toUtf8().constData(), -1, &change, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(change);
        RaiseSqlite(db, rc, jetSql, t.verb);
    }
    // Gives the loop a point to return to. Outside a transaction the savepoint opens one, and its
    // release commits the rows together.
    sqlite3_exec(db, "SAVEPOINT cv_rows", nullptr, nullptr, nullptr);
    long affected = 0;
    for (size_t r = 0; r < count; ++r) {
        sqlite3_reset(change);
        sqlite3_clear_bindings(change);
        for (int i = 0; i < params.size(); ++i) BindValue(change, i + 1, params[i]);
        if (insert)
            for (int c = 0; c < width; ++c) sqlite3_bind_value(change, first + c, cells[r * size_t(width) + size_t(c)]);
        else
            sqlite3_bind_int64(change, first, ids[r]);
        rc = sqlite3_step(change);
        if (rc == SQLITE_DONE) {
            affected += long(sqlite3_changes(db));
            continue;
        }
        const int ext = sqlite3_extended_errcode(db);
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        // Code and message are taken before the reset. The reset then ends the failed change, and
        // the statement is free for the next row.
        sqlite3_reset(change);
        // SQLite has undone the change of this one row by itself, so the loop can go on and the
        // rows before it stay.
        if (rowLevelFailure(ext, msg)) continue;
        // Anything else undoes the statement.
        sqlite3_finalize(change);
        // Rolling back to a savepoint leaves it on the stack, so it is released as well. A lock
        // met at this point makes the result 0, since the rows already changed have been undone.
        sqlite3_exec(db, "ROLLBACK TO cv_rows; RELEASE cv_rows", nullptr, nullptr, nullptr);
        if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED) return 0;
        RaiseSqliteError(ext, msg, jetSql, t.verb);
    }
    sqlite3_finalize(change);
    sqlite3_exec(db, "RELEASE cv_rows", nullptr, nullptr, nullptr);
    return affected;
}

void Database::Execute(const QString& sql, long options) { Execute(sql, QVariantList(), options); }

static void executeOnce(Database::Impl* d, const QString& sql, const QVariantList& params, long options);

void Database::Execute(const QString& sql, const QVariantList& params, long options)
{
    d->requireOpen();
    // The whole run is inside the lambda, the translation included, so a repeat starts from the
    // new schema and not from a text made for the old one.
    RetryOnSchemaChange([&] { executeOnce(d.get(), sql, params, options); });
}

static void executeOnce(Database::Impl* d, const QString& sql, const QVariantList& params, long options)
{
    // Cleared first, so a statement that raises leaves 0 and not the count of the one before.
    d->affected = 0;
    jet::Options o;
    o.lenient = !(options & dbFailOnError);
    // A copy on purpose: the branches below clear the translation cache and still need the verb
    // and the table name afterwards.
    const jet::Translation t = d->translate(sql, o);
    if (t.kind == jet::Translation::Select)
        RaiseDao(errCannotExecuteSelect, QStringLiteral("Cannot execute a select query.\nStatement: ") + sql);
    if (d->readOnly) RaiseDao(errCannotUpdate, QStringLiteral("Cannot update. Database or object is read-only."));
    // The number must match exactly; a parameter too many raises the same error as one too few.
    if (t.parameterCount != params.size())
        RaiseDao(errTooFewParameters, QStringLiteral("Too few parameters. Expected %1.").arg(t.parameterCount));

    if (t.kind == jet::Translation::SelectInto) {
        // The new table takes the Jet types of the columns it copies.
        if (d->table(t.intoTable))
            RaiseDao(errTableExists, QStringLiteral("Table '%1' already exists.").arg(t.intoTable));
        // Prepared to learn the names and types of its columns and not stepped. The rows are
        // copied by a second statement further down.
        sqlite3_stmt* st = d->prepare(t.sql, sql, &t);
        QStringList cols;
        QSet<QString> seen;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            // A column that is an expression has its text as name, which does not make a field
            // name. It is called after its position: column 0 becomes Expr1000 and column 2
            // Expr1002. A name already taken gets a 1 appended until it is free, so three columns
            // Day become Day, Day1 and Day11.
            if (name.contains(QRegularExpression(QStringLiteral("[()+\\-*/&'|,=<> ]")))) name = QStringLiteral("Expr%1").arg(1000 + i);
            while (seen.contains(name.toLower())) name += QLatin1Char('1');
            seen.insert(name.toLower());
            // Columns keep their Jet type, text size and Yes/No default;
            // expressions take the type the statement gives them.
            const char* decl = sqlite3_column_decltype(st, i);
            Field f;
            bool typed = true;
            if (decl) {
                JetTypeFromDeclared(QString::fromUtf8(decl), &f);
            } else if (const int hint = t.columnTypes.at(i, sqlite3_column_count(st))) {
                f.Type = DataTypeEnum(hint);
                f.Size = f.Type == dbText ? 255 : 0;
            } else {
                // Neither the source nor the translation knows a type. The column is declared
                // without one, and SQLite then keeps each value as the statement delivers it.
                typed = false;
            }
            cols << (typed ? JetColumnSql(name, JetTypeOfField(f), false)
                           : QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'));
        }
        // The statement has served its purpose. Reset, it holds no lock while the table is
        // created.
        sqlite3_reset(st);
        const QString create = QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(QString(t.intoTable).replace('"', "\"\""), cols.join(", "));
        // Creating the table and filling it stand or fall together: a failure rolls back to here,
        // so no empty table is left behind.
        sqlite3_exec(d->db, "SAVEPOINT cv_into", nullptr, nullptr, nullptr);
        int rc = sqlite3_exec(d->db, create.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            const QString ins = QStringLiteral("INSERT INTO \"%1\" ").arg(QString(t.intoTable).replace('"', "\"\"")) + t.sql;
            sqlite3_stmt* is = nullptr;
            rc = sqlite3_prepare_v2(d->db, ins.toUtf8().constData(), -1, &is, nullptr);
            if (rc == SQLITE_OK) {
                for (int i = 0; i < params.size(); ++i) BindValue(is, i + 1, params[i]);
                rc = sqlite3_step(is);
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
            if (rc != SQLITE_OK) {
                const int ext = sqlite3_extended_errcode(d->db);
                sqlite3_finalize(is);
                sqlite3_exec(d->db, "ROLLBACK TO cv_into; RELEASE cv_into", nullptr, nullptr, nullptr);
                d->schemaChanged();
                RaiseSqlite(d->db, ext, sql, t.verb);
            }
            d->affected = long(sqlite3_changes(d->db));
            sqlite3_finalize(is);
        }
        if (rc != SQLITE_OK) {
            const int ext = sqlite3_extended_errcode(d->db);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db));
            sqlite3_exec(d->db, "ROLLBACK TO cv_into; RELEASE cv_into", nullptr, nullptr, nullptr);
            (void)msg;
            RaiseSqlite(d->db, ext, sql, t.verb);
        }
        sqlite3_exec(d->db, "RELEASE cv_into", nullptr, nullptr, nullptr);
        // The cached statements were prepared before the new table existed. They are finalized,
        // and the definitions are read again at the next use.
        d->finalizeAll();
        d->schemaChanged();
        return;
    }

    // The cached statements are finalized first, since one that is still being read would keep
    // SQLite from dropping or altering its table. The lenient option plays no part in this branch.
    if (t.kind == jet::Translation::Ddl) {
        // DDL is not cached and always raises.
        d->finalizeAll();
        const QByteArray u = t.sql.toUtf8();
        char* err = nullptr;
        const int rc = sqlite3_exec(d->db, u.constData(), nullptr, nullptr, &err);
        sqlite3_free(err);
        // Done before the result is looked at, so the definitions are read again after a failed
        // statement too.
        d->schemaChanged();
        if (rc != SQLITE_OK) RaiseSqlite(d->db, sqlite3_extended_errcode(d->db), sql, t.verb, t.intoTable);
        return;
    }

    sqlite3_stmt* st = d->prepare(t.sql, sql, &t);
    for (int i = 0; i < params.size(); ++i) BindValue(st, i + 1, params[i]);
    // Goes through the connection's step and not SQLite's, so that a moved schema ends in a repeat
    // of executeOnce instead of an error.
    const int rc = d->step(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        d->affected = long(sqlite3_changes(d->db));
        sqlite3_reset(st);
        return;
    }
    // The error is read from the connection before the statement is reset once more, and both
    // parts are kept for the decision below.
    const int ext = sqlite3_extended_errcode(d->db);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(d->db));
    sqlite3_reset(st);
    if (o.lenient) {
        // Without fail-on-error the rows that go in are changed and the
        // others skipped: a statement that failed on a row is done again
        // row by row. A lock, or a statement of one row, changes nothing.
        if (!t.rowsSql.isEmpty() && rowLevelFailure(ext, msg)) {
            // The failed attempt has been undone by SQLite as a whole, so starting again from the
            // first row changes nothing twice.
            d->affected = executeRowByRow(d->db, t, params, sql);
            return;
        }
        const int primary = ext & 0xff;
        if (primary == SQLITE_CONSTRAINT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_MISMATCH
            || msg.startsWith(QLatin1String("#3464#")) || msg.startsWith(QLatin1String("#13#")))
            return;
    }
    RaiseSqliteError(ext, msg, sql, t.verb, t.intoTable);
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& sqlOrTable, int type, long options)
{
    (void)options;
    return OpenRecordset(sqlOrTable, QVariantList(), type);
}

// The reference leads into the connection's own list, so it must not be kept across a call that
// may load the schema again. The cookie is compared first, which brings in tables made by other
// connections.
const std::vector<TableDef>& Database::TableDefs()
{
    d->requireOpen();
    d->schemaMoved();
    if (!d->schemaLoaded) d->loadSchema();
    return d->defs;
}

// As with the whole list, the definition is good until the schema is next loaded. An unknown name
// raises here, where TableExists answers false.
const TableDef& Database::TableDefs(const QString& name)
{
    d->requireOpen();
    d->schemaMoved();
    const TableDef* t = d->table(name);
    if (!t) RaiseDao(errItemNotFound, QStringLiteral("Item not found in this collection. (table '%1')").arg(name));
    return *t;
}

bool Database::TableExists(const QString& name)
{
    d->requireOpen();
    return d->currentTable(name) != nullptr;
}

std::vector<Recordset*> Database::Recordsets() const { return d->recordsets; }

// Transactions nest, which SQLite's own do not: the outermost is a real one and those within it
// are savepoints named after the depth. The third BeginTrans in a row runs SAVEPOINT cv_t2.
void Database::BeginTrans()
{
    d->requireOpen();
    const QByteArray s = d->transDepth == 0 ? QByteArray("BEGIN") : QByteArray("SAVEPOINT cv_t") + QByteArray::number(d->transDepth);
    const int rc = sqlite3_exec(d->db, s.constData(), nullptr, nullptr, nullptr);
    // Raises before the depth is counted up, so transDepth keeps telling how many levels are
    // really open.
    if (rc != SQLITE_OK) d->raise(sqlite3_extended_errcode(d->db), QString(), nullptr);
    ++d->transDepth;
}

// Takes the write lock at the start, where a plain BEGIN waits for the first statement that needs
// one. Two users who read and then write therefore queue here and do not meet in the middle of
// their work.
void BeginTransImmediate(Database& db)
{
    Database::Impl& d = *db.impl();
    if (d.transDepth > 0) {
        // BEGIN is an error within a transaction, so a nested call becomes a savepoint. It takes
        // no lock beyond those the outer transaction has.
        db.BeginTrans();
        return;
    }
    d.requireOpen();
    // The busy handler waits the time-out for another connection's lock.
    const int rc = sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) d.raise(sqlite3_extended_errcode(d.db), QString(), nullptr);
    ++d.transDepth;
}

void Database::CommitTrans()
{
    d->requireOpen();
    if (d->transDepth == 0)
        RaiseDao(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    // The counterpart of BeginTrans, seen from one level further in: depth 1 is the real COMMIT
    // and depth 3 releases cv_t2. Nothing is durable before the outermost commit.
    const QByteArray s = d->transDepth == 1 ? QByteArray("COMMIT") : QByteArray("RELEASE cv_t") + QByteArray::number(d->transDepth - 1);
    const int rc = sqlite3_exec(d->db, s.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) d->raise(sqlite3_extended_errcode(d->db), QString(), nullptr);
    // Reached after success alone. A COMMIT refused because of a reader leaves the transaction
    // open and the depth as it was, so it can be tried again or rolled back.
    --d->transDepth;
}

void Database::Rollback()
{
    d->requireOpen();
    if (d->transDepth == 0)
        RaiseDao(3034, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    const QByteArray n = QByteArray::number(d->transDepth - 1);
    // ROLLBACK TO undoes the work but keeps the savepoint, so it is released too; else the next
    // BeginTrans at this level would stack a second one of the same name.
    const QByteArray s = d->transDepth == 1 ? QByteArray("ROLLBACK") : "ROLLBACK TO cv_t" + n + "; RELEASE cv_t" + n;
    // The result is not examined: after some failures, a full disk for one, SQLite may have rolled
    // back the transaction itself, and then there is nothing left to undo. The depth goes down
    // either way.
    sqlite3_exec(d->db, s.constData(), nullptr, nullptr, nullptr);
    --d->transDepth;
    // The work undone may have included new or altered tables, so the definitions are read again
    // at the next use.
    d->schemaChanged();
}

bool Database::InTransaction() const { return d->transDepth > 0; }

// The number changes when another connection has changed the file, and not through this
// connection's own commits. It can be compared with an earlier value from the same connection but
// means nothing between two of them.
qint64 Database::DataVersion()
{
    d->requireOpen();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(d->db, "PRAGMA data_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        const int ext = sqlite3_extended_errcode(d->db);
        sqlite3_finalize(st);
        RaiseSqlite(d->db, ext, QString(), QString());
    }
    const qint64 version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return version;
}

// The counter is in the file itself, so unlike DataVersion it can be compared between connections
// and across reopening. There is no value when the file cannot be read this way.
std::optional<quint32> Database::FileChangeCounter()
{
    d->requireOpen();
    sqlite3_file* file = nullptr;
    // The handle may have no methods when no real file is open behind it, and calling xRead would
    // then go through a null pointer.
    if (sqlite3_file_control(d->db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    // Read through the engine's own handle: a handle of our own, closed,
    // would drop the locks the engine holds on the file.
    unsigned char bytes[4] = {};
    // Four bytes from offset 24 of the file, where the SQLite format keeps its change counter. A
    // file too short to hold them fails the read and gives no value.
    if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) return std::nullopt;
    // The highest byte comes first: bytes 0, 0, 1 and 2 give 256 + 2 = 258.
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

// Takes the connection down in the reverse order of its making: recordsets, transaction,
// statements, handle, presence lock. A second call finds no handle and returns, so the destructor
// may follow an explicit Close.
void Database::Close()
{
    if (!d->db) return;
    // Open sets keep the database alive; hold it while they close.
    std::shared_ptr<Database> keep;
    // The loop below relies on Recordset::Close taking the set off this list. The last set to go
    // could also drop the last reference to this object, which keep prevents until the method
    // ends.
    if (!d->recordsets.empty()) keep = shared_from_this();
    while (!d->recordsets.empty()) d->recordsets.back()->Close();
    // Work that was not committed is lost. One ROLLBACK ends the outer transaction and the
    // savepoints within it.
    if (d->transDepth > 0) sqlite3_exec(d->db, "ROLLBACK", nullptr, nullptr, nullptr);
    d->transDepth = 0;
    d->finalizeAll();
    sqlite3_finalize(d->cookieStmt);
    d->cookieStmt = nullptr;
    sqlite3_close_v2(d->db);
    d->db = nullptr;
    // The presence lock goes last, when SQLite has let go of the file, so nobody is told that the
    // database is free while it is still open here.
    releasePresenceLock(d->path, d->lockFd);
    d->lockFd = -1;
    d->defs.clear();
    d->defIndex.clear();
    d->schemaLoaded = false;
    d->translations.clear();
    d->clearSources();
}

// ---------------------------------------------------------------- compact and repair

static QString integrity(sqlite3* db, int* rcOut, const char* pragma = "PRAGMA integrity_check")
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, pragma, -1, &st, nullptr);
    QString result;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + '\n';
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    *rcOut = rc;
    return result.trimmed();
}

// A short mark for one database on one machine, made from the machine, its name and the path. The
// same file gives the same mark each time, and another machine or path is expected to give
// another.
QString DatabaseIdentity(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    const QString canonical = info.canonicalFilePath();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QSysInfo::machineUniqueId());
    hash.addData(QSysInfo::machineHostName().toUtf8());
    hash.addData(QByteArrayView("\n"));
    // The canonical path has its links resolved, so two ways to one file agree. It is empty for a
    // file that does not exist, and the absolute path stands in then.
    hash.addData(QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8());
    // Four bytes of the hash make eight hexadecimal digits, short enough to go into a file name.
    return QString::fromLatin1(hash.result().left(4).toHex());
}

// For a target day.db this gives a name like day.db.1a2b3c4d.part in the same folder, so that it
// can take the target's place by a rename. The name is the same at every attempt, so a remnant of
// a broken run is found and removed by the next.
QString BackupWorkName(const QString& dst, const QString& sourcePath)
{
    return dst + QLatin1Char('.') + DatabaseIdentity(sourcePath) + QStringLiteral(".part");
}

// Copies the open database into a work file and renames it over dst when it is complete, so dst
// keeps its old content on any failure before that. systemErrno, if given, is 0 or the system's
// reason for the failure.
void BackupDatabase(Database& db, const QString& dst, int* systemErrno)
{
    if (systemErrno) *systemErrno = 0;
    sqlite3* src = db.impl() ? db.impl()->db : nullptr;
    if (!src) RaiseDao(errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    const QString tmp = BackupWorkName(dst, db.Name());
    const QByteArray t = QFile::encodeName(tmp);
    // The one way out on failure: it closes the copy, removes it and its journal, and throws. The
    // reason is passed in as arguments, since closing and unlinking could overwrite errno and the
    // handle's message.
    auto fail = [&](sqlite3* out, int err, const QString& why) {
        if (systemErrno) *systemErrno = err;
        sqlite3_close_v2(out);
        ::unlink(t.constData());
        ::unlink((t + "-journal").constData());
        RaiseDao(3026, QStringLiteral("The database could not be copied to '%1': %2").arg(dst, why));
    };
    ::unlink(t.constData());
    // The copy is the user's alone (the office's group's in a folder opened
    // to it), or shared as the file it replaces is.
    if (!filesteps::CreateEmpty(tmp)) {
        // Saved at once, before another call can change it.
        const int err = errno;
        fail(nullptr, err, QString::fromLocal8Bit(std::strerror(err)));
    }
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(t.constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) fail(out, out ? sqlite3_system_errno(out) : 0, QString::fromUtf8(sqlite3_errstr(rc)));
    // The copy is thrown away on any failure, so it needs no journal of its own.
    // The copy is synced once, whole, before it takes its name.
    sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE", nullptr,
                 nullptr, nullptr);
    // Errors of the backup are kept in the handle of the destination, so the messages below are
    // read from out and not from src.
    sqlite3_backup* b = sqlite3_backup_init(out, "main", src, "main");
    if (!b) fail(out, sqlite3_system_errno(out), QString::fromUtf8(sqlite3_errmsg(out)));
    // All pages in one step: the source's read lock is held throughout, so the
    // copy is one committed state; writers wait for it within their busy time.
    rc = sqlite3_backup_step(b, -1);
    // Both are read before the backup is finished, which may replace what the handle remembers of
    // the failing step.
    const int stepErrno = sqlite3_system_errno(out);
    const QString stepMsg = QString::fromUtf8(sqlite3_errmsg(out));
    const int finishRc = sqlite3_backup_finish(b);
    // A step that ends other than with DONE is a failure, a busy source included; no second
    // attempt is made here. If the step went through, the reason is the one given by finish.
    if (rc != SQLITE_DONE || finishRc != SQLITE_OK)
        fail(out, stepErrno, rc == SQLITE_DONE ? QString::fromUtf8(sqlite3_errstr(finishRc)) : stepMsg);
    // The plain close refuses while something on the handle is still open, where the _v2 form
    // would put off the closing. The file has to be closed for good before it is renamed.
    if (sqlite3_close(out) != SQLITE_OK) fail(nullptr, errno, QStringLiteral("the copy could not be closed"));
    // Synced, given the mode of the file it replaces, and put in its place by one rename.
    if (!filesteps::Replace(tmp, dst, QString())) {
        const int err = errno;
        fail(nullptr, err, QString::fromLocal8Bit(std::strerror(err)));
    }
}

static QString check(Database& db, const char* pragma)
{
    sqlite3* h = db.impl() ? db.impl()->db : nullptr;
    if (!h) RaiseDao(errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    int rc = SQLITE_OK;
    // found may hold text even when rc tells of an error, so the two are judged separately below.
    const QString found = integrity(h, &rc, pragma);
    // A file another connection keeps locked was not checked: no finding.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) RaiseSqlite(h, rc, QString(), QString());
    // What was found before the check could go no further is kept.
    if (rc != SQLITE_OK) return found.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : found + '\n' + QString::fromUtf8(sqlite3_errstr(rc));
    return found;
}

QString CheckIntegrity(Database& db)
{
    return check(db, "PRAGMA integrity_check");
}

// The quick form leaves out comparing the indexes with their tables. It takes less time on a large
// file and can miss an index that does not match its rows.
QString QuickCheck(Database& db)
{
    return check(db, "PRAGMA quick_check");
}

// Writes a packed copy of src to dst, which must not exist yet, and leaves src in place. Nobody
// else may have the source open meanwhile, and whatever fails, the unfinished dst is removed
// before the error is raised.
void CompactDatabase(const QString& src, const QString& dst)
{
    if (!QFileInfo::exists(src)) RaiseDao(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(src));
    if (QFileInfo::exists(dst)) RaiseDao(errDatabaseExists, QStringLiteral("Database already exists."));
    // The copy is made the user's alone (or its folder's group's) before the engine writes into it.
    if (!filesteps::CreateEmpty(dst))
        RaiseDao(3026, QStringLiteral("The database could not be compacted: ") + QString::fromLocal8Bit(std::strerror(errno)));
    std::optional<FileLock> lock;  // unless the caller holds it, and this works within it
    // A caller that already holds a FileLock on this file would be refused by its own lock, so
    // none is taken in that case.
    if (!heldFileLocks().contains(lockKey(src))) {
        try {
            lock.emplace(src);
        } catch (const AppError&) {
            QFile::remove(dst);
            throw;
        }
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(src).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // With no connection to wait for, no busy handler is set: a lock held by somebody else
        // shows at once as busy and is reported as "in use" below.
        configure(db, nullptr, false);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // VACUUM INTO accepts an existing target if it is empty, which is why dst could be created
        // beforehand with its access rights.
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray d = QFile::encodeName(dst);
            sqlite3_bind_text(st, 1, d.constData(), d.size(), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    // Read before the handle is closed, since the messages below need them afterwards.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close_v2(db);
    // Released after the source is closed and before an error can be raised. When the caller holds
    // the lock, the optional is empty and this does nothing.
    lock.reset();
    if (rc != SQLITE_OK) {
        QFile::remove(dst);
        if ((ext & 0xff) == SQLITE_NOTADB || (ext & 0xff) == SQLITE_CORRUPT)
            RaiseDao(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(src));
        if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
            RaiseDao(errExclusive, QStringLiteral("The database '%1' is in use by another user.").arg(src));
        RaiseDao(3026, QStringLiteral("The database could not be compacted: ") + msg);
    }
}

// Lets SQLite undo a write that was cut off, and tells what has become of the journal. SQLite
// rolls such a journal back by itself when the database is next read, so a plain query is enough.
// The answer is None when nothing is left, Busy when somebody is still writing, and Stays when the
// journal could not be dealt with.
UnfinishedWrite UndoUnfinishedWrite(const QString& dbPath)
{
    const QString journal = dbPath + QStringLiteral("-journal");
    const auto left = [&](bool reserved) {
        // Examined anew at each call, because the query may have removed the journal since the
        // first look.
        const QFileInfo j(journal);
        if (!j.exists() || j.size() == 0) return UnfinishedWrite::None;
        // A journal beside a file whose write lock is held belongs to a transaction in progress,
        // so it is not a remnant.
        if (reserved) return UnfinishedWrite::Busy;
        // The engine's own test of the header: its first byte.
        QFile f(journal);
        char first = 1;  // a journal that cannot be read is taken for one that counts
        if (f.open(QIODevice::ReadOnly) && f.read(&first, 1) != 1) first = 1;
        return first != 0 ? UnfinishedWrite::Stays : UnfinishedWrite::None;
    };
    // A file that does not exist also has the size 0 here, so one test covers both a missing and
    // an empty journal.
    if (QFileInfo(journal).size() == 0) return UnfinishedWrite::None;
    if (!QFileInfo::exists(dbPath)) return left(false);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool reserved = false;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // No busy handler: a lock of another connection is told at once.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods) {
            int held = 0;
            // Asks the engine's own file layer whether some connection holds the lock of a writer.
            // If it cannot tell, the flag stays false and the result of the query decides.
            if (file->pMethods->xCheckReservedLock(file, &held) == SQLITE_OK) reserved = held != 0;
        }
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) reserved = true;
    sqlite3_close_v2(db);
    return left(reserved);
}

// A value read from the engine, as a result set would give it untyped.
static QVariant valueOf(sqlite3_stmt* st, int col)
{
    // A whole number is given as qlonglong whatever its size, where plainValue would give an int
    // for a small one.
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return sqlite3_column_double(st, col);
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    default: return {};
    }
}

// What the indexes of table q (quoted for the engine) hold of the rows whose
// rowids are not among kept (sorted): every index of plain columns is read
// from its start and from its end, each time up to the first damage.
static std::map<qint64, QVariantMap> tracesOf(sqlite3* src, const QString& q, const std::vector<sqlite3_int64>& kept)
{
    // Keyed by rowid. Several indexes may add columns to the same row, so a lost row is pieced
    // together from whatever indexes cover it.
    std::map<qint64, QVariantMap> traces;
    std::vector<std::pair<QString, QStringList>> indexes;
    // Runs a query and hands over its rows until the end or the first error; a query that cannot
    // be prepared yields no rows. The cache is emptied after the statement is finalized, since
    // pages in use cannot be released and a damaged one must be checked again at the next read.
    const auto each = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(src, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
        sqlite3_db_release_memory(src);
    };
    const auto quoted = [](QString name) { return '"' + name.replace('"', "\"\"") + '"'; };
    each("PRAGMA index_list(\"" + q + "\")", [&](sqlite3_stmt* st) {
        if (sqlite3_column_int(st, 4) == 0)  // a partial index holds only some rows
            indexes.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), {}});
    });
    for (auto& entry : indexes) {
        // Named, not bound: clang before 16 lets no lambda use a structured binding.
        const QString& index = entry.first;
        QStringList& columns = entry.second;
        // Cleared when a part of the index is not a named column. Such an index is left out, as
        // its entries could not be given back as fields.
        bool plain = true;
        each("PRAGMA index_info(" + quoted(index) + ")", [&](sqlite3_stmt* st) {
            if (sqlite3_column_type(st, 2) == SQLITE_NULL) plain = false;  // an expression
            else columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        });
        if (!plain || columns.isEmpty()) continue;
        QString list, descending;
        for (const QString& c : std::as_const(columns)) {
            list += ',' + quoted(c);
            descending += quoted(c) + " DESC,";
        }
        // Asks for nothing but the rowid and the indexed columns, so SQLite can answer from the
        // index without touching the damaged table. INDEXED BY makes the query fail, instead of
        // quietly reading the table, if this index cannot be used.
        const QString read = "SELECT rowid" + list + " FROM \"" + q + "\" INDEXED BY " + quoted(index);
        // The same query twice: once in the index's own order, which stops at the first damage,
        // and once from the far end, which reaches the entries behind it. For the columns A and B
        // the second ends in ORDER BY "A" DESC,"B" DESC,rowid DESC.
        for (const QString& order : {QString(), " ORDER BY " + descending + "rowid DESC"}) {
            each(read + order, [&](sqlite3_stmt* st) {
                const sqlite3_int64 rowid = sqlite3_column_int64(st, 0);
                if (std::binary_search(kept.begin(), kept.end(), rowid)) return;
                // Creates the entry even if each of the indexed values is Null, so the result also
                // tells that a row with this rowid existed.
                QVariantMap& row = traces[rowid];
                for (int i = 0; i < columns.size(); ++i)
                    if (sqlite3_column_type(st, i + 1) != SQLITE_NULL) row.insert(columns[i], valueOf(st, i + 1));
            });
        }
    }
    return traces;
}

// Puts a damaged file in order and returns what the indexes still know of rows that could not be
// read. A file that checks out sound is left with its rows untouched and gives an empty result.
// Otherwise the readable rows go into a new file beside it, which takes the name when it passes
// its own check; unread, if given, receives the ranges of rowids that were not read.
LostRowTraces RepairDatabase(const QString& path, int* systemErrno, UnreadTables* unread)
{
    if (systemErrno) *systemErrno = 0;
    if (unread) unread->clear();
    LostRowTraces lost;
    if (!QFileInfo::exists(path)) RaiseDao(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    // Declared before cutShort, so it is destroyed after it and the header is given back while the
    // lock is still held. It raises if this program already has a FileLock on the file, so the
    // caller must not hold one.
    const FileLock lock(path);
    // Throws, so open handles have to be closed before it is called.
    auto unrecognized = [&]() { RaiseDao(errUnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path)); };

    // A file cut short still names its whole length in its header, and the
    // engine reads none of it: the header is made to name what is there, and
    // given back its own length when nothing could be salvaged.
    struct CutShort {
        QString p;
        QByteArray length;  // the header's own, while changed
        // Runs on every way out, exceptions included. It does nothing unless length holds four
        // bytes, so clearing length is how the code below says that the header is to stay as it
        // is.
        ~CutShort() { write(length); }
        void write(const QByteArray& bytes)
        {
            QFile f(p);
            if (bytes.size() == 4 && f.open(QIODevice::ReadWrite) && f.seek(28)) f.write(bytes);
        }
    } cutShort{path, {}};
    {
        QFile f(path);
        const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(100) : QByteArray();
        if (header.size() == 100 && header.startsWith(QByteArrayView("SQLite format 3", 16))) {
            const auto number = [&](int at, int size) {
                quint32 n = 0;
                for (int i = 0; i < size; ++i) n = n << 8 | uchar(header[at + i]);
                return n;
            };
            // Two bytes cannot hold 65536, so the format writes 1 for that page size.
            const quint32 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
            // Counts the whole pages that are there. A page size below 512 is not valid, and 0
            // pages then switches the correction off. For instance, 40960 bytes with pages of 4096
            // hold 10 pages; a header that names 25 is changed to 10.
            const quint32 pages = pageSize >= 512 ? quint32(f.size() / pageSize) : 0;
            if (pages > 0 && number(28, 4) > pages) {
                f.close();
                const QByteArray length(header.constData() + 28, 4);
                QByteArray named(4, '\0');
                // Written with the highest byte first, as the header is read above: 258 pages
                // become 0, 0, 1, 2.
                for (int i = 0; i < 4; ++i) named[i] = char(pages >> (24 - 8 * i));
                cutShort.write(named);
                // Set after the write, as from here on the destructor will put the old value back.
                cutShort.length = length;
            }
        }
    }

    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) { sqlite3_close_v2(src); unrecognized(); }
    configure(src, nullptr, true);
    const QString check = integrity(src, &rc);
    if (rc == SQLITE_OK && check == QLatin1String("ok")) {
        cutShort.length.clear();  // only its header's length was wrong
        sqlite3_close_v2(src);
        return lost;
    }
    // From here a page whose list of cells is damaged is refused whole: read
    // cell by cell, the engine takes bytes from wherever the list points, even
    // past the page, for rows, and a made-up rowid throws the reading past the
    // damage off its course too. The engine keeps a page it refused, or one
    // the check read, in its cache marked as read and would take its cells
    // unchecked: the cache is emptied now and after every read that met damage.
    sqlite3_exec(src, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(src);

    // Salvage: the schema, then every row that can still be read, into a
    // fresh file that replaces the original only when it is sound.
    std::vector<std::pair<QString, QString>> tables, others;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(src, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'", -1, &st, nullptr);
    if (rc != SQLITE_OK) { sqlite3_finalize(st); sqlite3_close_v2(src); unrecognized(); }
    // Damage in the catalogue ends the loop early, and what was read up to there is used. An empty
    // list of tables is the one case in which the repair gives up here.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        (type == QLatin1String("table") ? tables : others).emplace_back(name, sql);
    }
    sqlite3_finalize(st);
    if (tables.empty()) { sqlite3_close_v2(src); unrecognized(); }

    const QString tmp = path + QStringLiteral(".repair");
    const auto removeTmp = [&] {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
    };
    // A remnant of an earlier attempt goes first, with its journal: the new file must start empty,
    // and SQLite would otherwise try to apply the old journal to it.
    removeTmp();
    sqlite3* dst = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The user's alone before any row is written into it.
    ::chmod(QFile::encodeName(tmp).constData(), filesteps::kOwnerOnly);
    // A write the disk refuses (full, failing, gone) ends the repair with the
    // system's reason; nothing else the new file refuses does.
    int writeErrno = 0;
    QString writeError;
    // Tells a disk that will not take the new file from a row or statement that does not fit into
    // it. The first gives true and is noted once, so the earliest reason is the one reported; the
    // second gives false and the repair goes on. SQLITE_OK gives false as well, so the result of
    // any call can be passed in.
    const auto refused = [&](int code) {
        const int primary = code & 0xff;
        if (primary != SQLITE_FULL && primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY &&
            primary != SQLITE_NOMEM)
            return false;
        if (writeError.isEmpty()) {
            writeErrno = dst ? sqlite3_system_errno(dst) : 0;
            // The engine keeps no system error for a disk that is full.
            if (writeErrno == 0 && primary == SQLITE_FULL) writeErrno = ENOSPC;
            writeError = writeErrno ? QString::fromLocal8Bit(std::strerror(writeErrno))
                                    : QString::fromUtf8(dst ? sqlite3_errmsg(dst) : sqlite3_errstr(code));
        }
        return true;
    };
    const auto raiseRefused = [&] {
        if (systemErrno) *systemErrno = writeErrno;
        RaiseDao(3026, QStringLiteral("Could not write '%1': %2").arg(tmp, writeError));
    };
    if (rc != SQLITE_OK) {
        // Passes a fixed code, so a reason is recorded whatever the open call returned and
        // raiseRefused has something to say.
        refused(SQLITE_CANTOPEN);
        sqlite3_close_v2(dst);
        sqlite3_close_v2(src);
        removeTmp();
        raiseRefused();
    }
    configure(dst, nullptr, false);
    // References are not checked during the copy, since a parent table may be filled later or have
    // lost rows. SQLite ignores this setting inside a transaction, so it comes before the BEGIN.
    sqlite3_exec(dst, "PRAGMA foreign_keys=OFF; PRAGMA journal_mode=DELETE; BEGIN", nullptr, nullptr, nullptr);
    long salvaged = 0;
    bool anyTable = false;
    for (const auto& [name, sql] : tables) {
        if (!writeError.isEmpty()) break;
        // A table whose definition the new file does not accept is left out, and the others are
        // still tried. When the disk refuses, the test at the top of the loop ends it.
        if (const int made = sqlite3_exec(dst, sql.toUtf8().constData(), nullptr, nullptr, nullptr); made != SQLITE_OK) {
            refused(made);
            continue;
        }
        anyTable = true;
        std::vector<sqlite3_int64> kept;  // the rowids read
        bool damaged = false;
        const QString q = QString(name).replace('"', "\"\"");
        sqlite3_stmt* rd = nullptr;
        std::vector<std::pair<qint64, qint64>> stretches;  // not read
        constexpr sqlite3_int64 kFirst = std::numeric_limits<sqlite3_int64>::min();
        constexpr sqlite3_int64 kLast = std::numeric_limits<sqlite3_int64>::max();
        if (sqlite3_prepare_v2(src, ("SELECT rowid, * FROM \"" + q + "\" WHERE rowid >= ?1 ORDER BY rowid").toUtf8().constData(), -1, &rd, nullptr) != SQLITE_OK) {
            sqlite3_finalize(rd);
            // The table cannot be read by rowid at all, so the whole range of rowids is reported
            // as not read.
            if (unread) (*unread)[name].stretches = {{kFirst, kLast}};
            continue;
        }
        const int n = sqlite3_column_count(rd);
        // Column 0 of the reading statement is the rowid, which is copied so that rows keep their
        // identity. With n = 3 the text becomes INSERT OR IGNORE INTO "T" (rowid,"A","B") VALUES
        // (?,?,?). OR IGNORE passes over a row that breaks a key or a required field instead of
        // ending the copy.
        QString ins = "INSERT OR IGNORE INTO \"" + q + "\" (rowid";
        for (int i = 1; i < n; ++i) ins += ",\"" + QString::fromUtf8(sqlite3_column_name(rd, i)).replace('"', "\"\"") + '"';
        ins += ") VALUES (?";
        for (int i = 1; i < n; ++i) ins += ",?";
        ins += ')';
        sqlite3_stmt* wr = nullptr;
        sqlite3_prepare_v2(dst, ins.toUtf8().constData(), -1, &wr, nullptr);
        // What a read from the rowid given meets first: a row (its rowid),
        // the end, or an unreadable page.
        enum class Met { Row, End, Damage };
        // Turns the outcome of a step into one of the three cases and leaves the statement reset.
        // The reset comes before the cache is emptied, as pages held by a running statement cannot
        // be released.
        const auto metAfter = [&](int step) {
            sqlite3_reset(rd);
            if (step == SQLITE_ROW) return Met::Row;
            if (step == SQLITE_DONE) return Met::End;
            sqlite3_db_release_memory(src);
            damaged = true;
            return Met::Damage;
        };
        const auto probe = [&](sqlite3_int64 from, sqlite3_int64* row) {
            sqlite3_reset(rd);
            sqlite3_bind_int64(rd, 1, from);
            const int step = sqlite3_step(rd);
            // Has to be read before metAfter, which resets the statement and with it the current
            // row.
            if (step == SQLITE_ROW && row) *row = sqlite3_column_int64(rd, 0);
            return metAfter(step);
        };
        const auto readsFrom = [&](sqlite3_int64 from) { return probe(from, nullptr) != Met::Damage; };
        // Copies the rows from the rowid given, in rowid order, up to the end,
        // an unreadable page or the rowid before limit (when there is one):
        // what it met last, and the last rowid it copied.
        const auto copyFrom = [&](sqlite3_int64 from, std::optional<sqlite3_int64> limit, std::optional<sqlite3_int64>* last) {
            if (!writeError.isEmpty()) return Met::End;
            sqlite3_reset(rd);
            sqlite3_bind_int64(rd, 1, from);
            int step;
            while ((step = sqlite3_step(rd)) == SQLITE_ROW) {
                const sqlite3_int64 id = sqlite3_column_int64(rd, 0);
                if (limit && id >= *limit) break;
                *last = id;
                // Notes what was read, whether or not the insert below takes it; tracesOf later
                // looks for rowids that are not in this list.
                kept.push_back(id);
                for (int i = 0; i < n; ++i) sqlite3_bind_value(wr, i + 1, sqlite3_column_value(rd, i));
                const int wrote = sqlite3_step(wr);
                sqlite3_reset(wr);
                if (wrote == SQLITE_DONE) ++salvaged;
                else if (refused(wrote)) break;
            }
            if (!writeError.isEmpty()) {
                sqlite3_reset(rd);
                // Reported as the end so that the callers stop asking; the loops around it test
                // writeError themselves.
                return Met::End;
            }
            return metAfter(step);
        };
        // The rows readable between two points of damage: a stride past one
        // stretch of damaged pages can land beyond a sound page between two of
        // them, so the gap it jumped is searched by halves (within a bound, for
        // rowids spread wide) for such pages.
        long probesLeft = 1L << 20;
        std::function<void(sqlite3_int64, sqlite3_int64)> searchGap = [&](sqlite3_int64 lo, sqlite3_int64 hi) {
            // A read from lo meets damage; one from hi does not.
            if (hi - lo <= 1 || --probesLeft < 0) return;
            const sqlite3_int64 mid = lo + (hi - lo) / 2;
            sqlite3_int64 row = 0;
            // A probe finds the first row at or after mid, which splits the gap into three cases.
            // Damage says nothing about either half, so both are searched.
            switch (probe(mid, &row)) {
            case Met::Damage:
                searchGap(lo, mid);
                searchGap(mid, hi);
                return;
            // No row follows mid, so there is nothing more to find in the upper half.
            case Met::End:
                searchGap(lo, mid);
                return;
            case Met::Row:
                break;
            }
            // The probe read soundly from mid, but lo still meets damage, so the lower half has to
            // be searched whatever is found above.
            searchGap(lo, mid);
            // The first row past mid lies outside the gap; it is left to whoever reads from hi on,
            // which keeps a row from being copied twice.
            if (row >= hi) return;  // nothing in [mid, hi)
            std::optional<sqlite3_int64> last;
            // Copies the sound rows from mid up to hi. If damage comes first, the search goes on
            // from the rowid after the last one copied.
            if (copyFrom(mid, hi, &last) == Met::Damage) searchGap(last ? *last + 1 : mid, hi);
        };
        // Rows in rowid order; at an unreadable page the read starts again at
        // the first rowid past it, so a damaged page costs only its own rows.
        sqlite3_int64 from = std::numeric_limits<sqlite3_int64>::min();
        while (wr && writeError.isEmpty()) {
            std::optional<sqlite3_int64> last;
            const Met met = copyFrom(from, std::nullopt, &last);
            // Ends at the end of the table. The second test is for damage after the highest rowid
            // there is, where adding 1 below would overflow.
            if (met != Met::Damage || (last && *last == std::numeric_limits<sqlite3_int64>::max())) break;
            // The first rowid not known to be read: with 57 as the last one copied, bad is 58. If
            // nothing was read it is the place where this read began.
            const sqlite3_int64 bad = last ? *last + 1 : from;
            // Ever longer strides past the damage, then halving back to its
            // end; counted from bad, unsigned, so no stride overflows.
            const quint64 room = quint64(std::numeric_limits<sqlite3_int64>::max()) - quint64(bad);
            const auto at = [&](quint64 offset) { return sqlite3_int64(quint64(bad) + offset); };
            // Say bad is 58 and the rows up to 157 are damaged. Strides of 1, 2, 4 and so on up to
            // 64 land in the damage and 128 lands at 186, which reads. The doubling stops at room,
            // so a stride does not go past the highest rowid.
            quint64 stride = 1;
            while (stride < room && !readsFrom(at(stride))) stride = stride > room / 2 ? room : stride * 2;
            // Here the stride either was readable, has reached room untested, or exceeds it
            // because room is 0. In the last two cases a failure means that the rest of the table
            // is lost.
            if (stride > room || !readsFrom(at(stride))) {  // nothing readable past it
                stretches.emplace_back(bad, kLast);
                break;
            }
            // Halving keeps one rule: at(low) meets damage and at(high) does not. It ends with the
            // two side by side; in the example above with 99 and 100, so reading goes on at 58 +
            // 100 = 158.
            quint64 low = 0, high = stride;
            while (high - low > 1) {
                const quint64 mid = low + (high - low) / 2;
                (readsFrom(at(mid)) ? high : low) = mid;
            }
            from = at(high);
            // In the example this notes 58 to 157. The range tells where damage was met and not
            // that each rowid in it is lost.
            stretches.emplace_back(bad, from - 1);  // the gap's search may find rows in it yet
            searchGap(bad, from);
        }
        sqlite3_finalize(wr);
        sqlite3_finalize(rd);
        if (damaged && writeError.isEmpty()) {
            // tracesOf looks rowids up by binary search, and the last element is taken as the
            // highest one read; both need the list in order.
            std::sort(kept.begin(), kept.end());
            if (auto traces = tracesOf(src, q, kept); !traces.empty()) lost[name] = std::move(traces);
            if (unread && !stretches.empty()) {
                UnreadRows& rows = (*unread)[name];
                rows.stretches = std::move(stretches);
                if (!kept.empty()) rows.highestRead = kept.back();
            }
        }
    }
    // The transaction is still open, so these are part of the same commit. An index that cannot be
    // built, for instance a unique one over rows that clash, is left out and does not fail the
    // repair.
    for (const auto& o : others) {
        if (!writeError.isEmpty()) break;
        refused(sqlite3_exec(dst, o.second.toUtf8().constData(), nullptr, nullptr, nullptr));
    }
    if (writeError.isEmpty()) refused(sqlite3_exec(dst, "COMMIT", nullptr, nullptr, nullptr));
    const QString dcheck = writeError.isEmpty() ? integrity(dst, &rc) : QString();
    // A new file without tables would pass the engine's check as well, hence anyTable. rc comes
    // from the check just made, and is not asked when a write error has skipped it.
    const bool sound = writeError.isEmpty() && rc == SQLITE_OK && dcheck == QLatin1String("ok") && anyTable;
    sqlite3_close_v2(dst);
    sqlite3_close_v2(src);
    (void)salvaged;
    if (!writeError.isEmpty()) {
        removeTmp();
        raiseRefused();
    }
    // The salvage is thrown away and the original stays; cutShort gives its header the old length
    // back on the way out.
    if (!sound) {
        removeTmp();
        unrecognized();
    }
    if (!filesteps::Replace(tmp, path, QString())) {
        // Kept before the work file is removed, since that may change errno.
        const int err = errno;
        removeTmp();
        RaiseDao(3026, QStringLiteral("The repaired database could not replace '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    cutShort.length.clear();  // the name now holds the salvage
    return lost;
}

}  // namespace dao
