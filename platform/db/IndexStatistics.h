#pragma once
// Planner figures for an index, in the engine's form: the table's rows, then
// the rows one key picks out ("100000 20000"). Without them the engine guesses
// that any key picks out a few rows, and walks a join through an index that
// holds a fifth of its table.
#include <QString>

namespace dao {

class Database;

// Figures already kept for the index stay unless replace; true when written.
// Raises 3027 on a read-only database.
bool SetIndexStatistics(Database& db, const QString& table, const QString& index, const QString& figures,
                        bool replace = false);

}  // namespace dao
