// The transaction that takes the write lock when it begins: a second
// connection on the same file cannot begin one (3167 after its busy time-out),
// waits for the lock within the time-out, and reads what the first committed.
#include "platform/db/ImmediateTrans.h"
#include "tests/platform/db_support.h"

#include <atomic>
#include <thread>

class ImmediateTransTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        makePatients();
        other = dao::Database::Open(dbPath);
        other->SetBusyTimeout(50);
    }
    void TearDown() override
    {
        other->Close();
        DbTest::TearDown();
    }
    std::shared_ptr<dao::Database> other;
};

TEST_F(ImmediateTransTest, HoldsTheLockBeforeAnyWriteAndOthersGetLocked)
{
    dao::BeginTransImmediate(*db);
    EXPECT_TRUE(db->InTransaction());
    // Nothing written yet, yet neither a begin nor a write of the other connection gets through.
    EXPECT_EQ(ErrorNumberOf([&] { dao::BeginTransImmediate(*other); }), dao::errLocked);
    EXPECT_FALSE(other->InTransaction());
    EXPECT_EQ(ErrorNumberOf([&] { other->Execute("Insert Into patients (PatientID) Values (2)", dao::dbFailOnError); }),
              dao::errLocked);
    // Reading stays possible while the lock is only reserved.
    EXPECT_EQ(other->OpenRecordset("Select Count(*) From patients", dao::dbOpenSnapshot)->Fields(0).toInt(), 0);

    exec("Insert Into patients (PatientID) Values (1)");
    db->CommitTrans();
    dao::BeginTransImmediate(*other);
    EXPECT_EQ(other->OpenRecordset("Select Max(PatientID) From patients", dao::dbOpenSnapshot)->Fields(0).toInt(), 1);
    other->Rollback();
}

TEST_F(ImmediateTransTest, RollbackDropsTheWritesAndNestingIsASavepoint)
{
    dao::BeginTransImmediate(*db);
    exec("Insert Into patients (PatientID) Values (1)");
    dao::BeginTransImmediate(*db);
    exec("Insert Into patients (PatientID) Values (2)");
    db->Rollback();
    db->CommitTrans();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(scalar("Select Count(*) From patients").toInt(), 1);

    dao::BeginTransImmediate(*db);
    exec("Insert Into patients (PatientID) Values (3)");
    db->Rollback();
    EXPECT_EQ(scalar("Select Count(*) From patients").toInt(), 1);
}

TEST_F(ImmediateTransTest, ASecondConnectionWaitsWithinItsTimeOut)
{
    other->SetBusyTimeout(20000);
    dao::BeginTransImmediate(*db);
    std::atomic<bool> began{false};
    std::thread waiter([&] {
        dao::BeginTransImmediate(*other);
        began = true;
        other->Execute("Insert Into patients (PatientID) Values (2)", dao::dbFailOnError);
        other->CommitTrans();
    });
    exec("Insert Into patients (PatientID) Values (1)");
    EXPECT_FALSE(began.load());
    db->CommitTrans();
    waiter.join();
    EXPECT_TRUE(began.load());
    EXPECT_EQ(scalar("Select Count(*) From patients").toInt(), 2);
}

TEST_F(ImmediateTransTest, AClosedDatabaseRaises)
{
    other->Close();
    EXPECT_EQ(ErrorNumberOf([&] { dao::BeginTransImmediate(*other); }), dao::errObjectInvalid);
}
