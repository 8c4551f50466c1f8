#pragma once
// Shared between the database and result-set sources; not for other code.
#include "platform/db/Dao.h"
#include "platform/db/JetTranslator.h"

#include <QHash>
#include <sqlite3.h>

namespace dao {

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
    QHash<QString, jet::Translation> translations;
    QHash<QString, sqlite3_stmt*> statements;
    int tempCounter = 0;

    void requireOpen() const;
    void loadSchema();
    void schemaChanged();
    const TableDef* table(const QString& name);
    const jet::Translation& translate(const QString& jetSql, const jet::Options& options);
    // A prepared statement from the cache (reset, bindings cleared).
    sqlite3_stmt* prepare(const QString& sql, const QString& jetSql, const jet::Translation* t);
    void finalizeAll();
    [[noreturn]] void raise(int rc, const QString& jetSql, const jet::Translation* t) const;
};

// Error of the engine turned into the program's numbers. One place maps
// SQLite's results to the numbers callers branch on.
[[noreturn]] void RaiseSqlite(sqlite3* db, int rc, const QString& jetSql, const QString& verb, const QString& table = QString());
[[noreturn]] void RaiseSqliteError(int extendedCode, const QString& message, const QString& jetSql, const QString& verb,
                                   const QString& table = QString());
[[noreturn]] void RaiseDao(long number, const QString& description);

void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// The value of a column converted by its Jet type (Null -> null QVariant).
QVariant ReadValue(sqlite3_stmt* stmt, int column, DataTypeEnum type, bool typed);
// A value written through a result set, converted for the column's type.
QVariant StorageValue(const QVariant& value, const Field& field);

}  // namespace dao
