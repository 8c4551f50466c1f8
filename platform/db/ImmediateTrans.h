#pragma once
// A transaction that takes the file's write lock when it begins, not at its
// first write: a second workstation saving at the same moment waits the busy
// time-out for the lock (then 3167) before it has read anything, so what it
// reads under the lock is what the first one left. Ended by CommitTrans or
// Rollback like BeginTrans. Inside an open transaction it is a savepoint of
// that transaction, which holds whatever lock it holds.
namespace dao {
class Database;
void BeginTransImmediate(Database& db);
}  // namespace dao
