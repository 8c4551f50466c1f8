#pragma once
// A sibling database for tests: an in-memory SQLite database that runs the
// statements it is given ($1, $2, ... bound as in PostgreSQL) and records each
// statement with its parameters.
#include "platform/sibling/SiblingDatabase.h"

struct sqlite3;

class FakeSiblingDatabase final : public SiblingConnection {
public:
    FakeSiblingDatabase();
    ~FakeSiblingDatabase() override;

    // Runs set-up statements (CREATE TABLE, INSERT); AppError on failure.
    void exec(const QString& sql);

    struct Call {
        QString sql;
        QVariantList parameters;
    };
    std::vector<Call> calls;
    bool open = true;

    bool IsOpen() const override { return open; }
    std::unique_ptr<SiblingRecordset> Query(const QString& sql, const QVariantList& parameters = {}) override;
    void Close() override { open = false; }

private:
    sqlite3* m_db = nullptr;
};
