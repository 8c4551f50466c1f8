#pragma once
// The rules behind the backup dialog without its window: file names, the
// listing of a backup folder, the messages of a failed copy, and the copies
// themselves, each through a temporary name so no half file is left.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace dao {
class Database;
}

// Copies the open database db to dst; raises AppError on failure and sets
// systemErrno to the system's error number (0 when it has none). The real one
// is dao::BackupDatabase; tests put a failing one in its place.
using DatabaseCopier = std::function<void(dao::Database& db, const QString& dst, int* systemErrno)>;
DatabaseCopier& ActiveDatabaseCopier();

// The folder as typed, with a final "/" (a final "\" counts as one too).
QString BackupFolderText(const QString& folder);
// "medical-YYYYMMDD-HHMMSS.mdb" for the moment given.
QString BackupFileName(const QDateTime& when);

// A backup file found in a folder, by its name.
struct BackupFileEntry {
    QString fileName;  // "medical-YYYYMMDD-HHMMSS.mdb"
    QString dateText;  // "yyyy/mm/dd"
    QString timeText;  // "hh:mm:ss"
};
// The files of the folder named like backups, in name order (oldest first).
QList<BackupFileEntry> ListBackupFiles(const QString& folder);
// The file name a chooser row (date "yyyy/mm/dd", time "hh:mm:ss") stands for.
QString BackupFileNameForRow(const QString& dateText, const QString& timeText);

// The program's number for a failed copy's system error: 61 disk full, 70
// permission denied, 71 disk not ready, 75 path or file access; 0 for the rest.
int BackupErrorNumber(int systemErrno);
// Title and text of the warning for 61, 70, 71 and 75; empty for the rest.
struct BackupMessage {
    QString title;
    QString text;
};
BackupMessage BackupErrorMessage(int number);

// The restore file in the program folder the next start swaps in.
QString RestoreFileName();  // "medical-r.mdb"
// Copies a backup already found sound to folder + "medical-r.mdb".
void CopyRestoreFile(const QString& source, const QString& programFolder);
// The one question before a restore: the backup's date ("yyyy/mm/dd") and
// time ("hh:mm:ss"), what it holds, and what becomes of the current data.
QString RestoreQuestion(const QString& dateText, const QString& timeText, long patients, long claims,
                        const QString& programFolder);

// Where the office's claims stand, for telling what a restore would set
// aside: the claim files sent, and the claims by the state of their lines as
// the claim lists show them (a claim whose lines are in several states counts
// in each). -1 where not counted.
struct ClaimStates {
    long batches = -1;    // claim files sent
    long pending = -1;    // waiting to be sent
    long submitted = -1;  // outstanding: sent, or billed elsewhere, a line not yet answered
    long paid = -1;
    long rejected = -1;
    long closed = -1;
    // Each batch recorded, as its identifier, a tab and the moment it was
    // sent ("yyyy-MM-ddTHH:mm:ss", empty while it waits), in order: a batch
    // reversed and another sent since leave the count as it was, not these.
    // Empty where not listed (a record of an earlier version).
    QStringList sent;
    bool operator==(const ClaimStates&) const = default;
};
// The batches of now not among those of then: the claim files sent since
// (a batch sent since it was prepared counts too); -1 where either is not
// listed.
long BatchesSentSince(const ClaimStates& then, const ClaimStates& now);
ClaimStates ClaimStatesOf(dao::Database& db);

// What the restore window knew of the restore it prepared, kept beside the
// restore file for the start that puts it in: the file as it was when its
// backup had been checked, so that start checks only that it is unchanged, and
// the current database as the program left it, so that start can tell what
// was entered since.
struct PreparedRestore {
    QString dateText, timeText;  // of the backup: "yyyy/mm/dd", "hh:mm:ss"
    QDateTime prepared;
    QString restoreStamp;        // FileStamp of the restore file
    bool checked = false;        // the backup checked is the file copied
    QString currentStamp;        // FileStamp of the current database when the program ended
    long patients = -1, claims = -1;  // the current database's then; -1 not counted
    ClaimStates states;               // the current database's then
};
// The lines of the question before a restore sets aside a database written
// after it was prepared: patients and claims added, claim files sent, and the
// claims by state then and now (then: the record, nullopt without one).
QString WorkSinceLines(const std::optional<PreparedRestore>& then, long patientsNow, long claimsNow,
                       const ClaimStates& statesNow);
// "medical-r.txt", beside the restore file.
QString PreparedRestoreRecordName();
// The size and modification time (to the nanosecond) of a file, and of a
// database the engine's count of its commits, as text; "" when there is none.
// Opened and closed to read the count: never for a file that a connection of
// this program reads or writes in a transaction, whose locks that would drop.
QString FileStamp(const QString& path);
// The same stamp of the open database's file, read through the connection;
// inside a transaction, of the file the transaction reads.
QString DatabaseStamp(dao::Database& db);
// Writes the record into the program folder whole or not at all; false when it could not.
bool WritePreparedRestore(const QString& programFolder, const PreparedRestore& record);
// The record of the restore file now in the program folder; nullopt when
// there is none, or it was written for another file or the file has changed.
std::optional<PreparedRestore> ReadPreparedRestore(const QString& programFolder);
void RemovePreparedRestoreRecord(const QString& programFolder);
// "medical-r-YYYYMMDD-HHMMSS.mdb" for the first second from when whose name is
// free in the folder: a restore set aside, which no start reads again.
QString SetAsideRestoreName(const QString& programFolder, const QDateTime& when);
// Renames the restore file to that name (the folder synced) and drops its
// record; false with errno set when the rename failed.
bool SetRestoreAside(const QString& programFolder, const QString& setAsideName);
