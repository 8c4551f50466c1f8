#include "platform/db/IndexStatistics.h"

#include "platform/db/DbInternal.h"

namespace dao {

namespace {

// One statement on the engine's own figures table, which the Jet dialect
// cannot name; true when it gave a row.
bool Run(Database::Impl& d, const char* sql, const QStringList& values = {})
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(d.db, sql, -1, &st, nullptr);
    QList<QByteArray> bound;
    for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
        bound << values[i].toUtf8();
        rc = sqlite3_bind_text(st, i + 1, bound.last().constData(), int(bound.last().size()), SQLITE_STATIC);
    }
    const int step = rc == SQLITE_OK ? sqlite3_step(st) : rc;
    sqlite3_finalize(st);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        RaiseSqlite(d.db, step, QString::fromLatin1(sql), QStringLiteral("SetIndexStatistics"));
    return step == SQLITE_ROW;
}

}  // namespace

bool SetIndexStatistics(Database& db, const QString& table, const QString& index, const QString& figures, bool replace)
{
    Database::Impl& d = *db.impl();
    d.requireOpen();
    if (db.ReadOnly())
        RaiseDao(errCannotUpdate, QStringLiteral("Cannot update. Database or object is read-only."));
    const QStringList key{table, index};
    // Asked at every start: when the figures are there, nothing is written.
    const bool haveTable = Run(d, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='sqlite_stat1'");
    if (!replace && haveTable &&
        Run(d, "SELECT 1 FROM sqlite_stat1 WHERE tbl=?1 COLLATE NOCASE AND idx=?2 COLLATE NOCASE", key))
        return false;
    // Analysing the schema table reads nothing, but makes the figures table
    // when it is missing.
    if (!haveTable)
        Run(d, "ANALYZE sqlite_master");
    Run(d, "DELETE FROM sqlite_stat1 WHERE tbl=?1 COLLATE NOCASE AND idx=?2 COLLATE NOCASE", key);
    Run(d, "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?1, ?2, ?3)", {table, index, figures});
    // Has the planner read the figures again.
    Run(d, "ANALYZE sqlite_master");
    // Prepared statements keep the plans made without the figures.
    d.clearStatements();
    return true;
}

}  // namespace dao
