#pragma once
// What start-up does when the office's database is missing or damaged. A
// missing "medical.mdb" is never quietly replaced by an empty database while a
// copy of the office's data lies beside it: the copy is offered instead. A
// database that was not closed cleanly last time, or once a day, gets the
// engine's quick check before any window writes to it; damage is told in
// words and the latest backup offered, or, with none, a repair into a new file.
#include "core/RepairPlaceholders.h"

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
// The file as a copy, when it opens as a sound database of the program; why,
// when given, receives what is wrong with it otherwise (empty where only its
// patients and claims could not be counted), damaged whether that is damage.
std::optional<DatabaseCopy> SoundCopy(const QString& path, QString* why = nullptr, bool* damaged = nullptr);
// The first of the paths that opens as a sound database of the program.
// damaged, when given, receives the path and the damage in words of each
// damaged database file passed over.
std::optional<DatabaseCopy> FirstSoundCopy(const QStringList& paths, QStringList* damaged = nullptr);

// Copies through a synced temporary file beside the target, so an interrupted
// copy never leaves a half database under the real name; the new database is
// the user's alone. Raises 75 when it cannot.
void InstallDatabaseCopy(const QString& from, const QString& to);

// What the engine's check found (the lines of its integrity or quick check,
// or its error text) in words a user reads, one sentence a line; "" for "ok".
QString DamageInWords(const QString& found);

OfficeCounts CountsOf(dao::Database& db);

// A repair of a damaged database into a new file that takes its name.
struct RepairOutcome {
    bool repaired = false;
    QString why;          // not repaired: why, in words
    OfficeCounts before;  // as far as the damaged file could be read
    OfficeCounts after;   // what the salvage kept, without the placeholders
    Placeholders placeholders;
    // The claims kept whose service lines (some or all) could not be read, by
    // what the damaged file's indexes still named: "00000012 (Doe, John)".
    QStringList linesLost;
};
// Salvages what the damaged file at path still holds into a new file, which
// must open and hold the base tables and gets the placeholders for the lost
// records other rows refer to before it takes the name; the damaged file is
// kept as keepAs first and never written. Refused while another workstation
// has the file open, and when the disk has not about twice the file's size
// free. Raises nothing: a failure is in why.
RepairOutcome RepairIntoNewFile(const QString& path, const QString& keepAs);
// The room a repair of a file of that size needs free on its disk.
qint64 RepairRoomNeeded(qint64 fileSize);
// The open's answer to a file the engine takes for no database (3343): the
// latest sound backup offered first, as for damage found at start-up, and
// put in its place when taken; else the repair above, told with what it
// saved. True when path is now the backup or the repaired file; false leaves
// the file as it was, whyNot saying in words what was tried and why it
// failed, and the could-not-open message to the caller.
bool RepairUnopenedDatabase(const QString& path, QString* whyNot = nullptr);
// The line the could-not-open message gives a file the engine takes for no
// database and that could not be repaired.
QString UnopenedDatabaseInWords();

// Start-up's answer when "medical.mdb" of the program folder is missing,
// before anything is installed there.
enum class MissingDatabase {
    None,            // nothing of the office's lies beside it, or the user chose an empty
                     // database over the damaged copies named: the template may go there
    RestorePending,  // a sound prepared restore waits: the swap puts it in place
    CopyInstalled,   // the user took the copy offered, which is now "medical.mdb"
    Refused,         // the user declined the copy, or an empty database beside damaged
                     // copies: nothing is installed, start-up ends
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
