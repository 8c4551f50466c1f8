#pragma once
// Fixture for the database layer's tests: a fresh database in the case's
// program folder with a few tables shaped like the system's.
#include "platform/db/Dao.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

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
    long errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const AppError& e) {
            return e.number();
        }
        return 0;
    }
    void makePatients()
    {
        exec("Create Table patients (PatientID Long Constraint PatientID_PK Primary Key, HealthNum Text(10), "
             "VersionCode Text(2), LName Text(30), FName Text(30), DOB DateTime, Balance Currency, Active YesNo)");
    }
    QString dbPath;
    std::shared_ptr<dao::Database> db;
};
