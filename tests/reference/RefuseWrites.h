#pragma once
// Makes the engine refuse a kind of statement on a table of the database
// file, through a second connection, so that a test can force a failure in
// the middle of a save or a deletion. With a condition (over OLD or NEW) only
// the rows that meet it are refused.
#include <QString>
#include <sqlite3.h>

inline bool RefuseWrites(const QString& dbFile, const QString& table, const QString& operation,
                         const QString& condition = QString())
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QString sql = QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 %3 BEGIN "
                                       "SELECT RAISE(ABORT, 'refused by the test'); END")
                            .arg(table, operation,
                                 condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition);
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
