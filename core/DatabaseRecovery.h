#pragma once
// What start-up does when the office's database is missing or damaged. A
// missing "medical.mdb" is never quietly replaced by an empty database while a
// copy of the office's data lies beside it: the copy is offered instead. A
// database that was not closed cleanly last time, or once a day, gets the
// engine's quick check before any window writes to it; damage is told and the
// latest backup offered.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// A copy of the program's database that opens as a sound one.
struct DatabaseCopy {
    QString path;
    QDateTime changed;  // last written
    long patients = 0;
    long claims = 0;
};

// The files in folders named like copies of the database ("medical-c.mdb"
// when asked for, and the dated names of backups and set-aside databases),
// the one written last first.
QStringList DatabaseCopiesIn(const QStringList& folders, bool withCompactionCopy);
// The first of the paths that opens as a sound database of the program.
std::optional<DatabaseCopy> FirstSoundCopy(const QStringList& paths);

// Copies through a synced temporary file beside the target, so an interrupted
// copy never leaves a half database under the real name; the new database is
// the user's alone. Raises 75 when it cannot.
void InstallDatabaseCopy(const QString& from, const QString& to);

// Start-up's answer when "medical.mdb" of the program folder is missing,
// before anything is installed there.
enum class MissingDatabase {
    None,            // nothing of the office's lies beside it: the template may go there
    RestorePending,  // a sound prepared restore waits: the swap puts it in place
    CopyInstalled,   // the user took the copy offered, which is now "medical.mdb"
    Refused,         // the user declined the copy: nothing is installed, start-up ends
};
MissingDatabase ProvideMissingDatabase(const QString& folder);

// Run on the open main database right after start-up opened it: marks the
// session as running and, when the last session did not end cleanly or today
// has not been checked, runs the quick check; on damage says so and offers
// the latest backup (the program folder's database only: a workstation is
// told to restore on the master computer). A backup taken is put in place of
// the damaged file, which is kept under a dated name, and opened.
void CheckDatabaseAtStartup();
// A clean end of the session: the next start needs no check for it.
void MarkSessionClosed();
