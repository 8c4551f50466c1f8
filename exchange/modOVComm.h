#pragma once
// The requisition program beside this one books appointments of its own into
// the appointments table and lists them in its staging table realreqstage in
// the same database. Those appointments are read-only here: every screen
// that deletes, moves or saves an appointment runs RequisitionGuardRefuses
// first, which logs a refused attempt in "CancelLog.txt".
#include <QString>

// True when the main database has a table named realreqstage, in any case.
// Database failures reach the caller.
bool HasRequisitionStage();

// Appends one line to "CancelLog.txt" in the program folder, made by the
// first entry: a double quote, the date "yyyy/mm/dd" (with the system's date
// separator), a blank, the time "hhmmss", " ----- ", the text as it is, a
// double quote, CR LF. A file that cannot be written raises AppError.
void WriteCancelLog(const QString& text);

// Before a change of appointment appID: true when the requisition program
// made it, and the change must not be made. The attempt is then logged as
// the user name + actionText + appID (" tried to cancel App ID ", " tried to
// change App ID ") and the read-only message shown; a log that cannot be
// written is reported and the refusal stands. Without the staging table
// nothing is read. Database failures reach the caller.
bool RequisitionGuardRefuses(long appID, const QString& actionText);
