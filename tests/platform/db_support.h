#pragma once
// Fixture for the database layer's tests: a fresh database in the case's
// program folder with a few tables shaped like the system's.
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

class DbTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        dbPath = path("medical.mdb");
        db = dao::Database::Create(dbPath);
    }
    void TearDown() override
    {
        if (db) db->Close();
        db.reset();
        ProgramFolderTest::TearDown();
    }
    void exec(const QString& sql) { db->Execute(sql, dao::dbFailOnError); }
    QVariant scalar(const QString& sql)
    {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        return rs->EOF_() ? QVariant() : rs->Fields(0);
    }
    long errorOf(const std::function<void()>& f) { return ErrorNumberOf(f); }
    void makePatients()
    {
        exec("Create Table patients (PatientID Long Constraint PatientID_PK Primary Key, HealthNum Text(10), "
             "VersionCode Text(2), LName Text(30), FName Text(30), DOB DateTime, Balance Currency, Active YesNo)");
    }
    // The program's statements with their placeholders filled: (id, Jet text).
    static std::vector<std::pair<QString, QString>> CorpusStatements()
    {
        QFile corpus(sourceDir() + "/tests/platform/data/jet_corpus.txt");
        EXPECT_TRUE(corpus.open(QIODevice::ReadOnly));
        std::vector<std::pair<QString, QString>> out;
        for (const QString& line : QString::fromUtf8(corpus.readAll()).split('\n', Qt::SkipEmptyParts))
            out.emplace_back(line.section('\t', 0, 0), line.section('\t', 1));
        return out;
    }
    // The tables the corpus statements are written against.
    void makeCorpusSchema()
    {
        QFile schema(sourceDir() + "/tests/platform/data/jet_corpus_schema.sql");
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n', Qt::SkipEmptyParts)) exec(line);
    }
    QString dbPath;
    std::shared_ptr<dao::Database> db;
};

// Translates one statement strictly and asks SQLite to prepare the result.
struct PreparedOutcome {
    bool translated = false;
    QString error;        // the layer's message when it could not translate
    QString sqliteText;   // the translation
    bool prepared = false;
    QString sqliteError;  // SQLite's message when it refused the translation
};
inline PreparedOutcome TranslateAndPrepare(dao::Database& db, const QString& sql)
{
    PreparedOutcome out;
    jet::Options o;
    o.lenient = false;
    try {
        out.sqliteText = db.impl()->translate(sql, o).sql;
        out.translated = true;
    } catch (const AppError& e) {
        out.error = e.description();
        return out;
    }
    sqlite3_stmt* st = nullptr;
    out.prepared = sqlite3_prepare_v2(db.impl()->db, out.sqliteText.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK;
    out.sqliteError = QString::fromUtf8(sqlite3_errmsg(db.impl()->db));
    sqlite3_finalize(st);
    return out;
}
