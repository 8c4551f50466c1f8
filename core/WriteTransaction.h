#pragma once
// One all-or-nothing unit of writes on a database that takes the file's write
// lock at its start: another workstation holding the lock is waited for
// within the busy time-out, after which it fails before anything is done
// (3167) instead of halfway through. Leaving the scope without Commit rolls
// everything back.
//
//     WriteTransaction trans(*gMainDb);
//     gMainDb->Execute(...);
//     trans.Commit();
namespace dao {
class Database;
}

class WriteTransaction {
public:
    explicit WriteTransaction(dao::Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void Commit();
    // Ends the transaction without keeping anything; done by the destructor too.
    void Rollback();

private:
    dao::Database& m_db;
    bool m_open = false;
};
