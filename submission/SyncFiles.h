#pragma once
// The files of the modem synchronisation of patients, apart from the line:
// the identifier ranges a side holds (COMPARE), those the other side lacks
// (MISSING), the patients sent in full (ADD) and the applying of received
// change and patient records.
//
// Received records are statement-shaped text from another installation. They
// are never run: each line is taken apart by a small grammar, its table must
// be `patients`, its columns known ones with values of their kind, and the
// change is applied through a statement of our own with bound values.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

namespace dao {
class Database;
class Recordset;
struct TableDef;
}

// The line after the last range of COMPARE.TXT.
inline constexpr char kCompareEndMarker[] = "### [end-of-file]";

// Runs of consecutive ascending identifiers, each as "first-last".
QStringList CompareRanges(const std::vector<std::int64_t>& ascendingIds);
// A repair's placeholders ("(lost in repair)") count as missing here: they
// are offered to no peer, asked of it, and its record replaces them.
//
// COMPARE.TXT of every PatientID of db, replacing path. AppError on failure.
void WriteCompareFile(dao::Database& db, const QString& path);
// Patient numbers are Longs.
inline constexpr std::int64_t kLastPatientNumber = 2147483647;
// More numbers than any practice holds: a COMPARE.TXT covering more is damaged.
inline constexpr std::int64_t kMostComparedNumbers = 10'000'000;
// "Invalid file format": a COMPARE.TXT over that limit.
inline constexpr long kErrDamagedCompareFile = 321;
// MISSING.TXT: every identifier of the peer's ranges that db lacks, one a line,
// ascending. A range line without "-" is skipped; reading stops at a line
// beginning with "#". A range that is not two patient numbers, first to last,
// is AppError 13 naming the line, ranges covering more than
// kMostComparedNumbers AppError kErrDamagedCompareFile; either leaves no file
// at missingPath. AppError on failure.
void WriteMissingFile(dao::Database& db, const QString& comparePath, const QString& missingPath);
// ADD.TXT: the patient record of each identifier of MISSING.TXT that db holds,
// once each, in the order of the identifier's first line.
// A line that is not a whole number is AppError 13 naming it.
void WriteAddFile(dao::Database& db, const QString& missingPath, const QString& addPath);
// The patient record of the current row of a `Select * From patients`: the
// columns neither null nor empty, in the table's order.
QString PatientRecordLine(const dao::Recordset& rs);

// A value of a text or date column between quotes: quotes doubled, "|" written
// as a concatenation with Chr(124). Nothing else is changed, so a leading "<"
// arrives as it was.
QString QuotedRecordText(const QString& text);
// Dates travel in one form whatever either side's settings: yyyy/mm/dd, with
// " hh:mm:ss" when the value has a time of day.
QString RecordDateText(const QVariant& value);

// One received line taken apart and checked against the table's columns.
struct SyncChange {
    enum Kind { Insert, Update, Delete };
    Kind kind = Insert;
    QStringList columns;   // insert and update: the stored column names
    QVariantList values;   // their values, ready to bind
    std::int64_t patientID = 0;  // update: the patient changed
    // Delete: the condition on PatientID, built here from the received
    // comparisons ("PatientID>=? And PatientID<=?"), and its numbers.
    QString condition;
    QVariantList conditionValues;
    bool singlePatient = false;  // delete: exactly "PatientID=n"
};

struct SyncRefusal {
    long number = 0;
    QString reason;
};

// The change a line asks for, or why it is refused. patients is the table's
// definition; only its columns are accepted.
std::optional<SyncChange> ParseSyncLine(const QString& line, const dao::TableDef& patients, SyncRefusal& refusal);

struct HeldDelete {
    QString line;
    SyncChange change;
};

struct SyncApplyResult {
    long applied = 0;
    QStringList errors;             // each "number description", one per refused line
    std::vector<HeldDelete> held;   // deletes that may remove several patients
};

// Applies a received file to db's `patients` in one transaction: a line that
// is refused, by the grammar or by the database, is left out and listed with
// its number and text. Patient records (onlyInserts) accept inserts alone;
// an insert under a placeholder's number takes its place.
// Deletes of more than one patient are not applied but held for the caller to
// ask about. A file that cannot be read is one error and nothing is applied.
// A failed commit leaves nothing applied and throws.
SyncApplyResult ApplySyncFile(dao::Database& db, const QString& path, bool onlyInserts);
// Runs held deletes in one transaction; the patients removed.
long ApplyHeldDeletes(dao::Database& db, const std::vector<HeldDelete>& held);
