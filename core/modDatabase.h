#pragma once
// Where the database file "medical.mdb" lives, opening it into the one
// database object every subsystem uses, and closing it for file work (backup,
// restore, compaction, a change of network location).
//
// Local mode: the file is in the program folder. Network mode (setting AL/NP
// not empty): the file is in the shared folder "\\computer\share", which is
// reached here as the mounted folder <network root>/computer/share; the root
// is CORVANTILE_NETWORK_ROOT, or /mnt.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dao {
class Database;
class Recordset;
}

// The open main database; every query and statement runs on it.
extern std::shared_ptr<dao::Database> gMainDb;
// The database of the last successful OpenDatabaseFile (the same object).
extern std::shared_ptr<dao::Database> gOpenedDb;
// True when the setting AL/NP names a network folder.
extern bool gNetworkMode;
// The mounted folder of the network share (no trailing "/"), set before the
// file in it is looked for; the network timer watches it still holds the file.
extern QString gNetworkDbFolder;
// gDbPath / gDbPPath (modSettings): the database folder. Local mode: the
// program folder ending in "/". Network mode: the share as the setting AL/NP
// names it, "\\computer\share" without a trailing "\", or "" when no usable
// folder is known; DatabaseFolderOnDisk gives the folder to work in.

// The name of the database file in its folder.
QString MainDatabaseFileName();  // "medical.mdb"
// "medical-YYYYMMDD-HHMMSS.mdb": the name a database set aside by a restore gets.
QString SetAsideDatabaseName(const class QDateTime& when);
// That name for the first second from when that no file of the folder bears
// yet: a backup or another set-aside file of the same second keeps its name.
QString FreeSetAsideDatabaseName(const QString& folder, const class QDateTime& when);
// The dated names of backups and set-aside databases: "medical-", eight
// characters, "-", six characters, ".mdb" (any case); the two groups are
// the date and the time as written.
const class QRegularExpression& DatedDatabaseNamePattern();
// Where the office's data and this user's settings are: the database file in
// use and the settings file, one line each.
QString DataFilesText();

// The mounted folder for a network folder written "\\computer\share" (more
// levels allowed), without a trailing "/"; "" when the text is not of that
// form or a part of it would leave the network root ("..", ".").
QString ResolveNetworkFolder(const QString& networkFolder);

// The share text "\\computer\share" without blanks around it or a final "\".
QString ShareFolderText(const QString& networkFolder);
// The folder on this workstation for a database folder as gDbPath holds it:
// a share "\\computer\share" becomes its mounted folder ("" when it cannot
// be resolved), any other folder stays as it is.
QString DatabaseFolderOnDisk(const QString& folder);
// The lines of an office's text file in the database folder (gDbPath on this
// workstation, else the open file's folder), read whole so that it is closed
// before any line is used: UTF-8, or Latin-1 when it is not; CR LF or LF.
// nullopt when it cannot be read.
std::optional<QStringList> ReadDatabaseFolderLines(const QString& fileName);

// Result codes of OpenDatabaseFile besides the engine's own error numbers.
enum : long { kOpenOk = 0, kOpenFileNotFound = 3024, kOpenFailed = 2, kOpenPermissionDenied = 3051 };

// 3024 when FileExists says no (the engine is not touched); 3051 when this
// user may not write the file or its folder, where the engine keeps its
// journal and lock files. Otherwise opens the file shared, read and write,
// into gOpenedDb and answers 0, or the engine's error number (3044 path, 3343
// damaged or not a database, …). A file another workstation holds busy (the
// commit of a long write, a compaction) is tried again for up to
// kBusyOpenSeconds with the hourglass before its number is answered.
long OpenDatabaseFile(const QString& path);
inline constexpr int kBusyOpenSeconds = 30;

// The file opened by OpenDatabaseFile waits for another workstation's lock
// (its save, the commit of a long import) as long as the open waits for a
// busy file, at start-up and in every save alike. A wait past a quarter
// second shows the hourglass and kOtherWorkstationWriting on the main
// window's status line (during start-up on its splash) until events run
// again; the open's own tries show the same.
void WaitForOtherWorkstations(dao::Database& db);
inline constexpr char kOtherWorkstationWriting[] = "Another workstation is writing...";
// Puts the hourglass and the status line of a wait shown back at once;
// events running again do it by themselves.
void EndShownLockWait();

// Decides the location, opens the file, answers 1 (gMainDb open) or 2 (no
// usable database in the network folder: the caller shows the network location
// dialog). In local mode every failure shows its message and ends the program;
// when the exit seam lets the call return, the answer is 0.
int OpenMainDatabase();

// Unloads the forms that work on the database, closes its result sets and the
// database, and leaves gMainDb and gOpenedDb empty. Never fails.
void CloseMainDatabase();

// A result set on the main database. While it is closed (around backup,
// restore, compaction) this raises 3420 instead of touching a null pointer.
std::unique_ptr<dao::Recordset> OpenMainRecordset(const QString& sql, int type);

// True while the database file is closed or renamed for file work
// (compaction): the main window's timers skip their work meanwhile.
extern bool gDatabaseFileWork;

// Whether the database holds every base table of the program.
bool HasBaseTables(dao::Database& db);
// Why the file at path is no database to work on (it does not open read-only,
// fails the engine's integrity check or lacks a base table), in words; ""
// when usable. damaged, when given, is set when the file does not open or
// fails the check (not for a sound database without the base tables).
QString UnusableDatabaseReason(const QString& path, bool* damaged = nullptr);

// The support telephone number that ends the could-not-open messages.
QString SupportTelephoneNumber();
// "Please contact Technical Support for assistance." and that number, the
// end of the messages about the database file.
QString SupportLines();
