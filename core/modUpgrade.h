#pragma once
#include <QString>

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

// items.Errors holds 22 characters, as every database file has it. An error
// list of the ministry that does not fit keeps there its leading codes that
// fit, and the whole list beside it in items.ErrorList (Null while the list
// fits); whatever writes Errors writes ErrorList with it. The upgrade adds the
// column; a database in a network folder gets it from the first error report
// that has a list to keep, and holds no such list until then.
bool HasErrorListColumn();
void EnsureErrorListColumn();
// For an UPDATE that writes Errors: ", ErrorList = Null" where the column is
// there, else nothing.
QString ErrorListCleared();
// The select item, named Errors, of the codes that show an item of the alias
// (empty: no alias): the whole list where one is kept, else Errors.
QString ShownErrorsColumn(const QString& alias = QString());

// items.FeeBilled: the fee a line billed in the claim file that carried it
// last, kept by the preparation before the provider's fee modifier changes
// FeeSubm, so that a reversal or a resubmission bills it again as it was; Null
// for a line not billed since the column came, or whose fee was changed by
// hand since. The upgrade adds it; a database in a network folder gets it from
// its first preparation, and until then no billed fee is known.
bool HasFeeBilledColumn();
void EnsureFeeBilledColumn();
