#include "core/WriteTransaction.h"

#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

WriteTransaction::WriteTransaction(dao::Database& db) : m_db(db)
{
    // Begun with the write lock, so that a lock of another workstation is
    // waited for within the busy time: a transaction that has read first
    // cannot wait for it, the engine refuses its first write at once.
    const bool nested = m_db.InTransaction();
    dao::BeginTransImmediate(m_db);
    m_open = true;
    if (!nested)
        return;
    try {
        // Inside a transaction begun without the lock, a write that changes
        // no row takes it; every database has the claims table.
        m_db.Execute(QStringLiteral("UPDATE claims SET ClaimID = ClaimID WHERE 1 = 0"), dao::dbFailOnError);
    } catch (...) {
        Rollback();
        throw;
    }
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        try {
            Rollback();
        } catch (...) {
            // A closed database has nothing left to roll back.
        }
    }
}

void WriteTransaction::Commit()
{
    m_db.CommitTrans();
    m_open = false;
}

void WriteTransaction::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.Rollback();
}
