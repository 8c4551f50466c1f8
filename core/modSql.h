#pragma once
// Composing SQL text for the main database: quoting of text values and of
// typed search texts, the column-by-column insert/update builder, new keys and
// stepping through a column's values, and the patient change log.
//
// Column and table names given to these procedures are fixed in the calling
// code, never typed by a user; only values pass through the quoting.
#include <QString>
#include <functional>
#include <QVariant>

// Execute options of every action statement, set by start-up to 128 (fail on
// error), so that a statement failing on any row fails as a whole and raises.
extern long gExecOptions;

// Builder state: one statement at a time, from a begin to the next begin.
extern QString gSqlText;     // head of the statement; after execution the statement as sent
extern QString gSqlColumns;  // insert: column names; update: assignments
extern QString gSqlValues;   // insert: values in the order of gSqlColumns
extern bool gSqlIsUpdate;

// A text made safe inside a single-quoted literal: "'" doubled, then every "|"
// written as "'+Chr(124)+'".
QString QuoteSql(const QString& text);
QString QuoteSqlText(const QString& text);
// Every apostrophe doubled; the caller's variable receives the result too.
QString DoubleApostrophes(QString& text);

// The comparison a typed search value asks for: " LIKE " for "?" or "*",
// a leading ">=", "<=", ">" or "<", else "=".
QString SearchOperator(const QString& text);
// The value to put between apostrophes after SearchOperator's comparison.
QString QuoteSearchText(const QString& text);
// A typed search value as a LIKE pattern in which only the user's "*" and "?"
// are wildcards: "[" and "#" stand for themselves, so no typed value makes a
// malformed pattern.
QString TypedLikePattern(const QString& text);
// " Where " + field + comparison + "'" + value + "'".
QString SqlWhere(const QString& field, const QString& text);
// A person's name from its columns, "Lee, Ann" with lastNameFirst, else
// "Ann Lee"; a Null first name (a claim saved without one, a placeholder of
// the repair) gives the last name alone, without the joining text.
QString JoinedNameSql(const QString& firstNameColumn, const QString& lastNameColumn, bool lastNameFirst);

void SqlBeginInsert(const QString& table);
void SqlBeginUpdate(const QString& table);
// A text value is given already quoted (QuoteSqlText); the builder only adds
// the apostrophes. A raw value is a complete SQL expression (a number, True).
// Insert: an empty non-raw value leaves the column out. Update: it writes NULL.
void SqlAddValue(const QString& field, const QVariant& value, bool raw = false);
// Run the statement on gMainDb with gExecOptions. A failure is shown by
// ReportError with the statement as details; the answer says whether the
// statement ran, so callers saving related rows can stop.
bool SqlExecuteInsert();
bool SqlExecuteUpdate(const QString& where);

// The highest value of field in table + 1, or 1 when there is none. The key is
// not reserved. Failures (missing table, closed database) go to the caller.
long NextFreeID(const QString& field, const QString& table);
// New claims take numbers below this; the range above belongs to split companions.
constexpr qint64 kSplitKeyBase = 70000000;
// A new PatientID, below the setting NextIDUnder while numbers below it remain.
long NextPatientID();
// Adds a patient under NextPatientID read inside a write transaction of the
// main database, so that no other workstation can take the number before the
// row is in: insert(id) writes the row there. The number written; a failure
// of the lock or of insert is raised with nothing written.
long InsertUnderNextPatientID(const std::function<void(long id)>& insert);
// The highest patient number given, below under when under > 0 (the limit of
// NextIDUnder); 0 when none was marked.
qint64 PatientNumberMark(long under = 0);
// Marks a patient number as given, as InsertUnderNextPatientID does, for
// patients written another way (an import): a purge never frees it.
void MarkPatientNumberTaken(qint64 id);
// The next larger / smaller value of a text column, or "" when there is none.
QString NextValue(const QString& value, const QString& field, const QString& table);
QString PreviousValue(const QString& value, const QString& field, const QString& table);

// The change log of the patient table, read by the modem synchronisation.
// LogSyncSql appends one complete statement, values written as literals, as
// one Latin-1 line (CR LF) to "Sync-Send/LOG.TXT" under the program folder
// while the log is on (gTrackChanges not empty), making the folder and file
// when missing; otherwise it does nothing. Callers log a statement only after
// it was committed. It never fails: a failure is shown by ReportError with
// "Track SQL", the file and the statement as details.
void LogSyncSql(const QString& sql);
// A text inside a single-quoted literal of a logged statement: quotes doubled,
// "|", "[" and "]" written as concatenations; unlike QuoteSearchText a leading
// "<" or ">" is kept, so the peer stores what was stored here.
QString QuoteLoggedText(const QString& text);
