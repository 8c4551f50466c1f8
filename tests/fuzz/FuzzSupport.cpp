#include "tests/fuzz/FuzzSupport.h"

#include "core/ErrorReporting.h"
#include "core/controls/Form.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "tests/support/RowsText.h"
#include "tests/support/SettingsMirrors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

std::vector<FuzzTarget>& FuzzTargets()
{
    // Local to the function so that it is built on the first call. A registration object
    // constructed before this file's own globals still finds a working list.
    static std::vector<FuzzTarget> targets;
    return targets;
}

FuzzRegistration::FuzzRegistration(const char* name, FuzzFunction run)
{
    FuzzTargets().push_back({name, run});
}

namespace fuzz {
namespace {

// Every question gets its first answer: OK, Yes, Abort or Retry; every
// chooser is cancelled. A damaged file must be refused without a person.
class AnsweringDialogs final : public DialogProvider {
public:
    int messageBox(const QString&, int flags, const QString&) override
    {
        ++questions;
        // The low three bits hold the set of buttons, and icon bits lie above them. A Yes/No
        // question with the critical icon is 4 + 16 = 20, and 20 & 7 gives 4 again, so the answer
        // is Yes.
        switch (flags & 7) {
        case vbYesNo:
        case vbYesNoCancel: return vbYes;
        case vbAbortRetryIgnore: return vbAbort;
        case vbRetryCancel: return vbCancel;
        default: return vbOK;
        }
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> passwordBox(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> choosePrinter(const QStringList&, const QString&) override { return std::nullopt; }
    std::optional<QColor> chooseColor(const QColor&) override { return std::nullopt; }
    int questions = 0;
};

// Counts error reports instead of showing them; ErrorReports hands the count to the targets.
class CountingErrors final : public ErrorDisplay {
public:
    void showError(const ErrorReport&) override { ++reports; }
    int reports = 0;
};

// Patients, claims and items the fixtures' files name, so that reconciling
// and marking find rows to change.
const char* const kSeedRows[] = {
    "Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice, FName, LName) "
    "Values ('AAA', '0000', '123456', '00', 'N', 'Sam', 'Solo')",
    "Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, Sex) "
    "Values (1, '7342159089', 'CD', 'Ben', 'Baker', #1982/07/09#, 'M')",
    "Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, Sex) "
    "Values (2, '4526183977', 'AB', 'Ann', 'Archer', #1990/01/02#, 'F')",
    "Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, PatientID, HealthNum, VersionCode, FName, LName, "
    "DateCreated, MOHClaim) Values (1, '202612150001', '00000001', 'AAA', 'HCP - P', 1, '7342159089', 'CD', 'Ben', "
    "'Baker', #2026/12/15#, Null)",
    "Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, PatientID, HealthNum, VersionCode, FName, LName, "
    "DateCreated, MOHClaim) Values (2, '202612150001', '00000002', 'AAA', 'HCP - P', 2, '4526183977', 'AB', 'Ann', "
    "'Archer', #2026/12/15#, Null)",
    "Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, Status) "
    "Values (1, 1, 'A007A', '401', 1, 33.7, #2026/12/15#, 0)",
    "Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, Status) "
    "Values (1, 2, 'G538A', '401', 1, 10, #2026/12/15#, 0)",
    "Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, Status) "
    "Values (2, 1, 'A007A', '250', 1, 33.7, #2026/12/15#, 0)",
};

// Owns what the global hooks point to, so it must outlive their use. Members are destroyed in
// reverse order, which removes the temporary folder last.
struct Session {
    std::unique_ptr<QTemporaryDir> dir;  // only when no program folder was given
    QString home;
    std::unique_ptr<ManualClock> clock;
    AnsweringDialogs dialogs;
    CountingErrors errors;
    QByteArray seeded;   // the database file after seeding
    QString seededTables;
};

// Null until Start and again after Stop. Only those two check it; the other functions use it
// directly.
std::unique_ptr<Session> gSession;
// While empty, Fail ends the process.
std::function<void(const QString&)> gFailureHandler;

// Returns null if an application already exists, which is then used as it is.
QApplication* EnsureApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    // Qt reads the platform when the application is constructed, so this must be set before then.
    // A platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and last as long as it
    // does.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);  // lives as long as the process
    QApplication::setApplicationName(QStringLiteral("Corvantile"));
    return app;
}

// Prefers the template beside the program, then the one under CV_BINARY_DIR. The second path is
// not checked here; if it is missing, the copy in Start fails and ends the process.
QString TemplatePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/cvblank.db");
    if (QFileInfo::exists(beside))
        return beside;
    return qEnvironmentVariable("CV_BINARY_DIR") + QStringLiteral("/bin/cvblank.db");
}

QString DatabasePath()
{
    return gSession->home + QStringLiteral("medical.mdb");
}

void OpenDatabase()
{
    gOpenedDb = dao::Database::Open(DatabasePath());
    gMainDb = gOpenedDb;
}

void WriteDatabaseFile(const QByteArray& bytes)
{
    QFile f(DatabasePath());
    // A short write counts as a failure too, since going on with half a database would make every
    // later result meaningless.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(DatabasePath()));
        std::abort();
    }
}

}  // namespace

void Start()
{
    if (gSession)
        return;
    EnsureApplication();
    gSession = std::make_unique<Session>();
    // A folder given in the environment is used as it stands, and its medical.mdb is deleted and
    // replaced below, so it must be one that can be spared.
    QString home = qEnvironmentVariable("CORVANTILE_HOME");
    if (home.isEmpty()) {
        gSession->dir = std::make_unique<QTemporaryDir>();
        home = gSession->dir->path() + QLatin1Char('/');
        QDir().mkpath(home + QStringLiteral(".config"));
        qputenv("CORVANTILE_HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral(".config")).toUtf8());
    }
    // The other paths are made by plain joining, so home has to end in a slash.
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    gSession->home = home;
    QDir().mkpath(home + QStringLiteral("DownLoad"));
    QDir().mkpath(home + QStringLiteral("Sync-Send"));
    QDir().mkpath(home + QStringLiteral("Sync-Receive"));
    // A fixed time, five days after the seeded claims' date, so that an input gives the same
    // result on any day.
    gSession->clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(9, 0)));
    SetClock(gSession->clock.get());
    SetDialogProvider(&gSession->dialogs);
    SetErrorDisplay(&gSession->errors);
    // Modal forms return at once, as nobody is there to close them.
    SetModalFormRunner([](Form&) {});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Canada));
    ResetSettingsMirrors();
    gExecOptions = dao::dbFailOnError;

    // QFile::copy does not overwrite, so an earlier database has to go first.
    QFile::remove(DatabasePath());
    if (!QFile::copy(TemplatePath(), DatabasePath())) {
        std::fprintf(stderr, "fuzz: no template at %s\n", qPrintable(TemplatePath()));
        std::abort();
    }
    // The copy takes over the template's permissions, which may be read-only.
    QFile::setPermissions(DatabasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OpenDatabase();
    for (const char* sql : kSeedRows)
        gMainDb->Execute(QString::fromLatin1(sql), dao::dbFailOnError);
    // Closed before its bytes are read, so that the snapshot is of a finished file and not one
    // still in use.
    CloseMainDatabase();
    QFile seeded(DatabasePath());
    if (!seeded.open(QIODevice::ReadOnly))
        std::abort();
    gSession->seeded = seeded.readAll();
    seeded.close();
    OpenDatabase();
    // Taken from the reopened snapshot, so it is the same text a Restore leads back to.
    gSession->seededTables = Tables();
}

// The hooks are cleared while the session still exists; resetting it first would leave them
// pointing at destroyed objects.
void Stop()
{
    if (!gSession)
        return;
    CloseMainDatabase();
    SetModalFormRunner(nullptr);
    SetErrorDisplay(nullptr);
    SetDialogProvider(nullptr);
    SetClock(nullptr);
    gSession.reset();
}

QString Home()
{
    return gSession->home;
}

// Creates missing folders, replaces a file of the same name and returns the full path.
QString WriteInput(const QString& relative, const std::uint8_t* data, std::size_t size)
{
    const QString p = gSession->home + relative;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(p));
        std::abort();
    }
    return p;
}

QString Tables()
{
    QString out;
    // The fixed order makes equal contents give equal text. Only these four tables are compared,
    // so a change confined to another one, such as doctors, is not noticed by RestoreIfChanged.
    for (const char* sql : {"Select * From claims Order By ClaimID", "Select * From items Order By ClaimID, ItemID",
                            "Select * From patients Order By PatientID",
                            "Select * From ministryfiles Order By FileName, Kind, Digest"}) {
        out += RowsText(*gMainDb, QString::fromLatin1(sql)) + QStringLiteral("--\n");
    }
    return out;
}

const QString& SeededTables()
{
    return gSession->seededTables;
}

// Compares text first, so the file is rewritten only after an input that changed one of those
// tables.
void RestoreIfChanged()
{
    if (Tables() != gSession->seededTables)
        Restore();
}

void Restore()
{
    // The database must be closed before its file is overwritten. A leftover journal is deleted
    // before reopening, because SQLite could otherwise roll its old pages back into the restored
    // file.
    CloseMainDatabase();
    WriteDatabaseFile(gSession->seeded);
    QFile::remove(DatabasePath() + QStringLiteral("-journal"));
    OpenDatabase();
}

// Returns when a handler is set, so a caller must not count on the process ending here.
void Fail(const QString& what)
{
    if (gFailureHandler) {
        gFailureHandler(what);
        return;
    }
    std::fprintf(stderr, "fuzz: %s\n", qPrintable(what));
    std::abort();
}

void SetFailureHandler(std::function<void(const QString&)> handler)
{
    gFailureHandler = std::move(handler);
}

int ErrorReports()
{
    return gSession->errors.reports;
}

void ClearCounts()
{
    gSession->errors.reports = 0;
    gSession->dialogs.questions = 0;
}

}  // namespace fuzz
