// Several workstations on one file: a write transaction waits for the lock
// another one holds, within the busy time, and a new patient's number is
// read under the lock.
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"
#include "tests/core/dbfile_fixture.h"
#include "tests/support/LockWaits.h"

namespace {

class WorkstationLockTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        openAsMain(copyTemplate());
        other = dao::Database::Open(gMainDb->Name());
    }
    void TearDown() override
    {
        other->Close();
        DbFileTest::TearDown();
    }
    static long doctors()
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From doctors"), dao::dbOpenSnapshot);
        return long(rs->Fields(0).toLongLong());
    }
    // The other workstation in the middle of a write of its own.
    void otherWrites()
    {
        dao::BeginTransImmediate(*other);
        other->Execute(QStringLiteral("Insert Into doctors (DoctorID) Values ('OTH')"), dao::dbFailOnError);
    }
    std::shared_ptr<dao::Database> other;
};

}  // namespace

TEST_F(WorkstationLockTest, AWriteTransactionWaitsForTheLockAnotherWorkstationHolds)
{
    otherWrites();
    // A read of this workstation's own comes first, as a save's look-ups do.
    EXPECT_EQ(doctors(), 0);
    ScriptedLockWaits waits([this](int pause) {
        if (pause == 3)
            other->CommitTrans();
    });
    {
        WriteTransaction trans(*gMainDb);
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID) Values ('ME')"), dao::dbFailOnError);
        trans.Commit();
    }
    EXPECT_EQ(waits.pauses, 3);
    EXPECT_EQ(doctors(), 2);
}

TEST_F(WorkstationLockTest, ALockHeldPastTheBusyTimeFailsBeforeAnythingIsWritten)
{
    otherWrites();
    gMainDb->SetBusyTimeout(3000);
    ScriptedLockWaits waits;
    long number = ErrorNumberOf([] {
        WriteTransaction trans(*gMainDb);
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID) Values ('ME')"), dao::dbFailOnError);
        trans.Commit();
    });
    EXPECT_EQ(number, dao::errLocked);
    EXPECT_EQ(waits.waitedMs, 3000);
    EXPECT_FALSE(gMainDb->InTransaction());
    other->Rollback();
    EXPECT_EQ(doctors(), 0);

    // Inside a transaction of this workstation's own it is a part of that one.
    gMainDb->BeginTrans();
    {
        WriteTransaction inner(*gMainDb);
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID) Values ('ME')"), dao::dbFailOnError);
        inner.Commit();
    }
    EXPECT_EQ(ErrorNumberOf([this] { dao::BeginTransImmediate(*other); }), dao::errLocked)
        << "the outer transaction holds the lock";
    gMainDb->Rollback();
    EXPECT_EQ(doctors(), 0);
}

TEST_F(WorkstationLockTest, ANewPatientsNumberIsReadUnderTheLock)
{
    gNextIDUnder = 0;
    gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (7, 'Lee')"), dao::dbFailOnError);
    {
        // Two patients of another workstation are stored while this one waits.
        OtherWorkstationWrites other(gMainDb->Name(),
                                     {QStringLiteral("Insert Into patients (PatientID, LName) Values (8, 'One')"),
                                      QStringLiteral("Insert Into patients (PatientID, LName) Values (9, 'Two')")});
        const long id = InsertUnderNextPatientID([](long next) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Mine')"),
                             {qlonglong(next)}, dao::dbFailOnError);
        });
        EXPECT_EQ(id, 10);
        EXPECT_EQ(other.pauses(), 2);
        EXPECT_TRUE(other.done());
    }

    // A failing insert leaves nothing and is raised.
    EXPECT_EQ(ErrorNumberOf([] {
                  InsertUnderNextPatientID([](long next) {
                      gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'A')"),
                                       {qlonglong(next)}, dao::dbFailOnError);
                      gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'B')"),
                                       {qlonglong(next)}, dao::dbFailOnError);
                  });
              }),
              dao::errDuplicateKey);
    EXPECT_FALSE(gMainDb->InTransaction());
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Max(PatientID) From patients"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).toInt(), 10);
}
