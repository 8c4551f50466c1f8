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
// The patient window's hidden label, the client end of the label program's link.
extern QPointer<QLabel> gDdeLabel;

// The minimum time from start to the main window.
constexpr int kMinimumStartupMs = 5000;

void Main();
void ShowAboutMessage();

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
// "," when the locale's currency text of 0.5 uses a comma, else ".".
QString DecimalSeparatorOf(const class QLocale& locale);
// Swaps a prepared restore into place: the current "medical.mdb" keeps the
// dated name before one rename puts the restore in its place, so a crash
// anywhere leaves one of the two under the name (platform/FileSteps.h); with
// no database there the restore simply takes the name. The file's exclusive
// lock is held throughout, and a write that never finished is played back
// into its own file first. Says which file was set aside. When the restore
// must wait (the file open on another workstation or being written, a journal
// that cannot be played back, a step that fails), says so and returns with
// "medical.mdb" as it was. A journal whose database is gone is kept under
// another name ("medical.mdb-journal-YYYYMMDD-HHMMSS"). A restore file that
// does not open as a sound database is renamed "medical-r-YYYYMMDD-HHMMSS.mdb",
// reported, and the current database stays.
void SwapInPreparedRestore(const QString& folder);
