// The write transaction the reconciliation applies a file in.
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/WriteTransaction.h"
#include "platform/db/Dao.h"

TEST_F(ReconcileTest, AWriteTransactionKeepsOnlyWhatIsCommitted)
{
    {
        WriteTransaction trans(*gMainDb);
        addClaim(1, QStringLiteral("00000001"));
    }
    EXPECT_FALSE(gMainDb->InTransaction());
    EXPECT_EQ(claimField(1, QStringLiteral("AcctNum")), QStringLiteral("<no claim>"));
    {
        WriteTransaction trans(*gMainDb);
        addClaim(2, QStringLiteral("00000002"));
        trans.Commit();
    }
    EXPECT_EQ(claimField(2, QStringLiteral("AcctNum")), QStringLiteral("00000002"));
}

TEST_F(ReconcileTest, AWriteTransactionTakesTheWriteLockAtItsStart)
{
    auto other = dao::Database::Open(gMainDb->Name());
    {
        WriteTransaction mine(*gMainDb);
        // Another workstation cannot start writing once it is open...
        other->SetBusyTimeout(20);
        try {
            WriteTransaction theirs(*other);
            ADD_FAILURE() << "the lock was not held";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 3167);
        }
        EXPECT_FALSE(other->InTransaction());
    }
    // ...and can once it has ended.
    WriteTransaction theirs(*other);
    theirs.Commit();
    other->Close();
}
