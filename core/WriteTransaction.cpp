#include "core/WriteTransaction.h"

#include "platform/db/Dao.h"

WriteTransaction::WriteTransaction(dao::Database& db) : m_db(db)
{
    m_db.BeginTrans();
    m_open = true;
    try {
        // A write that changes no row still takes the write lock, as an
        // immediate transaction would; every database has the claims table.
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
