#pragma once
// Shared between the database and result-set sources; not for other code.
#include "platform/db/Dao.h"
#include "platform/db/JetTranslator.h"

#include <QHash>
#include <sqlite3.h>

namespace dao {

// What a result set knows of its columns: read once from the prepared
// statement and shared by every set opened on the same text.
struct ColumnSet {
    std::vector<Field> fields;
    std::vector<bool> typed;      // the column has a declared type
    QHash<QString, int> byName;   // lower-case name (and bare name) -> column
    // The same names as spelled, with the answers byName gives: most look-ups
    // spell a name as the column does and need neither lower-casing nor
    // hashing then.
    std::vector<std::pair<QString, int>> spelled;
    // Per visible column: the table or alias it is read through ("" for an
    // expression), which answers "X.col".
    std::vector<QString> qualifier;
    int columnCount = 0;          // visible columns
    int width = 0;                // visible and hidden columns
    int rowidCol = -1;            // the first hidden column: the rowid of an updatable set's table
    bool anyUntyped = false;      // expression columns, typed from each run's first row
};

// A statement text opened as a result set: its translation and, once it has
// run, its columns together with the prepared statement they were read from.
struct RecordsetSource {
    std::shared_ptr<const jet::Translation> tr;
    bool tableName = false;       // opened by a bare table name
    std::shared_ptr<const ColumnSet> columns;
    sqlite3_stmt* stmt = nullptr;
    quint64 generation = 0;       // of the statement cache when stmt was taken
};

// Thrown inside the layer when a statement was made from a schema that has
// changed since (DDL of another workstation): the public call starts over
// with the schema as it is now. Never leaves the layer.
struct SchemaMoved {};

struct Database::Impl {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    bool exclusive = false;
    int lockFd = -1;
    int busyMs = 3000;
    long affected = 0;
    int transDepth = 0;
    std::vector<Recordset*> recordsets;
    std::vector<TableDef> defs;
    QHash<QString, int> defIndex;  // lower-case name -> index in defs
    bool schemaLoaded = false;
    int schemaCookie = 0;          // the file's schema version when defs were read
    sqlite3_stmt* cookieStmt = nullptr;
    bool justTranslated = false;   // a translation was just made after checking the cookie
    QHash<QString, jet::Translation> translations;
    QHash<QString, sqlite3_stmt*> statements;
    quint64 statementGeneration = 1;  // changes whenever cached statements are finalized
    // Result-set sources by statement text, one table per kind of set
    // (with or without the rowid of an updatable set).
    QHash<QString, std::shared_ptr<RecordsetSource>> sources[2];
    // The last texts opened, tried before the table: comparing a text costs
    // less than hashing it.
    struct RecentSource {
        QString text;
        bool rowid = false;
        std::shared_ptr<RecordsetSource> src;
    };
    RecentSource recentSources[8];
    int recentNext = 0;
    std::shared_ptr<RecordsetSource> findSource(const QString& text, bool rowid);
    void rememberSource(const QString& text, bool rowid, const std::shared_ptr<RecordsetSource>& src);
    void clearSources();
    int tempCounter = 0;

    void requireOpen() const;
    void loadSchema();
    void schemaChanged();
    // Whether the file's schema has changed since defs were read (another
    // connection's DDL); when it has, all that was made from the old one is
    // dropped.
    bool schemaMoved();
    // A table by name from defs; never reads the schema again while a
    // statement is being translated (it holds fields of defs).
    const TableDef* table(const QString& name);
    // The same for a caller outside translation: a name not found is looked
    // up again when the schema has changed meanwhile.
    const TableDef* currentTable(const QString& name);
    // A translation from the cache; a text not translated before is
    // translated after checking that defs are current.
    const jet::Translation& translate(const QString& jetSql, const jet::Options& options);
    // A prepared statement from the cache (reset, bindings cleared). Cached
    // statements fail with SQLITE_SCHEMA rather than run when the schema
    // changed after they were prepared (see step); a new one is prepared
    // only after checking that defs are current (else SchemaMoved), but for
    // a statement on this connection's own temporary tables (ownTable).
    sqlite3_stmt* prepare(const QString& sql, const QString& jetSql, const jet::Translation* t, bool ownTable = false);
    // sqlite3_step with the failure's own code (SQLite's legacy statements
    // give it on reset). A statement prepared before a schema change throws
    // SchemaMoved, nothing having run; a statement of the cache is then
    // finalized.
    int step(sqlite3_stmt* st);
    // A result set's source by its text (a table name or a SELECT).
    std::shared_ptr<RecordsetSource> source(const QString& sqlOrTable, int type);
    void finalizeAll();
    // Empties the statement cache but for statements being stepped.
    void clearStatements();
    [[noreturn]] void raise(int rc, const QString& jetSql, const jet::Translation* t) const;
};

// Runs f, again from the start when it met a schema changed meanwhile.
template <class F>
void RetryOnSchemaChange(F&& f)
{
    for (int attempt = 1;; ++attempt) {
        try {
            f();
            return;
        } catch (const SchemaMoved&) {
            if (attempt == 5) throw AppError(errLocked, QStringLiteral("Could not update; currently locked by another user. Try again later."),
                                             QStringLiteral("DAO.Database"));
        }
    }
}

// Error of the engine turned into the program's numbers. One place maps
// SQLite's results to the numbers callers branch on.
[[noreturn]] void RaiseSqlite(sqlite3* db, int rc, const QString& jetSql, const QString& verb, const QString& table = QString());
[[noreturn]] void RaiseSqliteError(int extendedCode, const QString& message, const QString& jetSql, const QString& verb,
                                   const QString& table = QString());
[[noreturn]] void RaiseDao(long number, const QString& description);

void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// The value of a column converted by its Jet type (Null -> null QVariant).
QVariant ReadValue(sqlite3_stmt* stmt, int column, DataTypeEnum type, bool typed);
// A value as SQLite gave it: storage class (SQLITE_INTEGER ...), the number,
// or the bytes of a text or blob (bytes null when SQLite gave no pointer).
struct RawValue {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    int size = 0;
};
// Whether ReadValue of such a value needs nothing but the value itself, so
// that it can be kept raw and converted later with ConvertValue.
inline bool CanKeepRaw(int storage, DataTypeEnum type, bool typed)
{
    // Text read from a number or a blob, and a Yes/No read from a blob, take
    // SQLite's own conversions; everything else reads the value as it is.
    if (!typed || storage == SQLITE_NULL) return true;
    if (type == dbText || type == dbMemo) return storage == SQLITE_TEXT;
    if (type == dbBoolean) return storage != SQLITE_BLOB;
    return true;
}
// What ReadValue gives for the value.
QVariant ConvertValue(const RawValue& value, DataTypeEnum type, bool typed);
// When ReadValue of a value of that storage class gives a plain text (the
// value's own) or a whole number (int or qlonglong); None for every other
// reading (dates, money, Yes/No, doubles, conversions, blobs) and for Null.
enum class PlainReading { None, Text, Integer };
PlainReading PlainReadingOf(int storage, DataTypeEnum type, bool typed);
// A value written through a result set, converted for the column's type.
QVariant StorageValue(const QVariant& value, const Field& field);

}  // namespace dao
