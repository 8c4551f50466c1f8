#pragma once
// The rules behind the backup dialog without its window: file names, the
// listing of a backup folder, the messages of a failed copy, and the copies
// themselves, each through a temporary name so no half file is left.
#include <QList>
#include <QString>
#include <functional>

class QDateTime;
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
