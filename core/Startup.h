#pragma once
// Start-up: everything the windows take for granted, prepared in a fixed order,
// then the main window. Runs once at program start, and again (without its
// first-entry steps) after the network location dialog stores a new location.
#include <QLabel>
#include <QPointer>
#include <QString>

extern bool gStartedOnce;
// Seconds on the monotonic clock at which the minimum start-up time starts.
extern double gStartTime;
extern bool gEmrLaunchReady;
extern bool gHL7On;
// Execute options of every action statement: the engine's fail-on-error.
extern long gExecOptions;
extern QString gStatusText;
// "," or ".": the decimal separator of the user's currency format.
extern QString gDecimalSeparator;
// The patient window's hidden label, the client end of the label program's link.
extern QPointer<QLabel> gDdeLabel;

// The minimum time from start to the main window.
constexpr int kMinimumStartupMs = 5000;

void Main();
void ShowAboutMessage();
// Where the office's data and this user's settings are: the database file in
// use and the settings file, one line each.
QString DataFilesText();

// Takes the one-instance lock of this workstation's user; false when another
// instance holds it. The lock is held until the process ends.
bool AcquireSingleInstanceLock();
// Where the lock lives (the user's runtime folder).
QString SingleInstanceLockPath();

// Whether a new database (the template, or the earlier product's) may be put
// at path: only when nothing is there or an empty regular file is. A link, say
// to a share that is not mounted, or anything else stays as it is, for the
// open to report.
bool MayInstallDatabaseAt(const QString& path);

// The earlier product's database: CORVANTILE_EARLIER_DB, else its folder under /opt.
QString EarlierProductDatabasePath();
// "medical-YYYYMMDD-HHMMSS.mdb": the name a database set aside by a restore gets.
QString SetAsideDatabaseName(const class QDateTime& when);
// The dated names of backups and set-aside databases: "medical-", eight
// characters, "-", six characters, ".mdb" (any case); the two groups are
// the date and the time as written.
const class QRegularExpression& DatedDatabaseNamePattern();
// "," when the locale's currency text of 0.5 uses a comma, else ".".
QString DecimalSeparatorOf(const class QLocale& locale);
// Swaps a prepared restore into place: the current "medical.mdb" keeps the
// dated name before one rename puts the restore in its place, so a crash
// anywhere leaves one of the two under the name (platform/FileSteps.h); with
// no database there the restore simply takes the name. Throws AppError when a
// step fails, "medical.mdb" as it was. A restore file that does not open as
// a sound database is renamed "medical-r-YYYYMMDD-HHMMSS.mdb", reported, and
// the current database stays.
void SwapInPreparedRestore(const QString& folder);
