#pragma once
// Brings an older database file up to the columns and tables this version
// needs. It only adds: nothing is dropped, renamed, retyped or filled, and each
// addition is made only when it is missing, so it runs harmlessly every start.

// Works on gMainDb with gExecOptions; shows nothing. True when no column had
// to be added (creating a table does not count), False when at least one
// column was added; start-up then asks for a restart. Does nothing and answers
// True for a database opened from a network folder. A refused statement or a
// missing table throws AppError to the caller; what was added stays added.
bool UpgradeDatabase();

// The table of the ministry files applied to the database, made when missing.
// The readers call it too: a database in a network folder is never upgraded.
void EnsureMinistryFilesTable();
