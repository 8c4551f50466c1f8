/*
 * Runs each statement through SQLite's prepare, bind, step and finalize cycle and returns the rows
 * as text in a SiblingRecordset, as the PostgreSQL connection does. Tests fill the tables with
 * exec, then let the code under test call Query. Query logs a call before anything can fail, so
 * calls holds refused statements too.
 */
#include "platform/sibling/FakeSiblingDatabase.h"

#include "platform/AppError.h"

#include <sqlite3.h>

namespace {
const QString kFakeSiblingSource = QStringLiteral("FakeSiblingDatabase");
}

FakeSiblingDatabase::FakeSiblingDatabase()
{
    sqlite3_open(":memory:", &m_db);
}

FakeSiblingDatabase::~FakeSiblingDatabase()
{
    sqlite3_close(m_db);
}

void FakeSiblingDatabase::exec(const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        RaiseError(3146, text, kFakeSiblingSource);
    }
}

std::unique_ptr<SiblingRecordset> FakeSiblingDatabase::Query(const QString& sql, const QVariantList& parameters)
{
    calls.push_back({sql, parameters});
    if (!open)
        RaiseError(3146, QStringLiteral("The connection is closed."), kFakeSiblingSource);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        // RaiseError does not return, so the statement is finalized first; a statement left open
        // would keep sqlite3_close from closing the database.
        sqlite3_finalize(stmt);
        RaiseError(3146, message, kFakeSiblingSource);
    }
    for (int i = 0; i < parameters.size(); ++i) {
        // Looked up by name because SQLite numbers named parameters by first appearance: in "b =
        // $2 AND a = $1", $2 has index 1. Index 0 means the statement does not use that parameter,
        // and its value is skipped.
        const int index = sqlite3_bind_parameter_index(stmt, QByteArray("$" + QByteArray::number(i + 1)).constData());
        if (index <= 0)
            continue;
        if (parameters[i].isNull()) {
            sqlite3_bind_null(stmt, index);
        } else {
            // Text as the server would receive it; a numeric column's affinity converts it.
            const QByteArray v = parameters[i].toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as v is gone before the statement
            // runs.
            sqlite3_bind_text(stmt, index, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
    }
    QStringList names;
    const int fields = sqlite3_column_count(stmt);
    for (int f = 0; f < fields; ++f)
        names << QString::fromUtf8(sqlite3_column_name(stmt, f));
    std::vector<QVariantList> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int f = 0; f < fields; ++f)
            row << (sqlite3_column_type(stmt, f) == SQLITE_NULL
                        ? QVariant()
                        : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, f)))));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        RaiseError(3146, message, kFakeSiblingSource);
    }
    sqlite3_finalize(stmt);
    return std::make_unique<SiblingRecordset>(std::move(names), std::move(rows));
}
