/*
 * Finds, opens and closes the main database, in the program's folder or on a mounted network
 * share. OpenMainDatabase picks the place from a setting and calls OpenDatabaseFile, which tries a
 * busy file again until a deadline and leaves the connection in gOpenedDb; on success it becomes
 * gMainDb, which the query functions use. Waits for other workstations are shown through
 * ShowLockWait and taken back by EndShownLockWait. CloseMainDatabase releases the windows, record
 * sets and connections in that order. Other functions name set-aside copies, test a file for use
 * and read text files beside the database.
 */
#include "core/modDatabase.h"

#include "core/AppVersion.h"
#include "core/DatabaseRecovery.h"
#include "core/MainWindowLink.h"
#include "core/ProgramState.h"
#include "core/StartupSplash.h"
#include "core/WindowLook.h"
#include "core/controls/Form.h"
#include "core/modFiles.h"
#include "core/modNorv.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Mounts.h"
#include "platform/ProgramExit.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

// The connection the rest of the program works on; null before OpenMainDatabase succeeds and again
// after CloseMainDatabase.
std::shared_ptr<dao::Database> gMainDb;
// Where OpenDatabaseFile leaves its result. After a normal start it shares one connection with
// gMainDb. Read it only after kOpenOk, since a failed open may leave an earlier connection here.
std::shared_ptr<dao::Database> gOpenedDb;
bool gNetworkMode = false;
// The mounted folder behind the share, a path on this computer. It is set once the share's name
// resolves, even if no database file lies there; gDbPath keeps the name users know.
QString gNetworkDbFolder;
bool gDatabaseFileWork = false;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Between two tries to open a busy file.
constexpr int kBusyOpenPauseMs = 500;

// Tables every database of the program holds; a repaired copy without them is
// no database the program can work on.
const char* const kBaseTables[] = {
    "patients",      "claims",        "items",          "doctors",        "doctorsother",   "thirdparty",
    "servicecodes",  "servicecodesdirect", "diagcodes", "quickservcodes", "quickdiagcodes", "quickfaccodes",
    "quickcitycodes", "provincodes",  "speccodes",      "mohoffices",     "ExplCodes",      "appointments",
    "apptemplates",  "apptimeslots",  "appcolumns",     "batches",        "edtparams",      "alarms",
    "menus",         "patientprofiles", "patientprofilesetup",
};

QString NetworkRoot()
{
    QString root = qEnvironmentVariable("CORVANTILE_NETWORK_ROOT");
    if (root.isEmpty())
        root = QStringLiteral("/mnt");
    root = QDir::fromNativeSeparators(root);
    // Trailing slashes go because ResolveNetworkFolder adds its own: "/srv/net//" becomes
    // "/srv/net". The length test keeps a root of "/" from becoming empty.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

void ShowNotFound(const QString& folder)
{
    MsgBox(QStringLiteral("Corvantile could not find your database ") + QStringLiteral("at this location:") + kCrLf
               + kCrLf + folder + kCrLf + kCrLf + QStringLiteral("Possible causes:") + kCrLf
               + QStringLiteral("* If you are on a network the server computer ") + QStringLiteral("may be turned off.")
               + kCrLf + QStringLiteral("* You may have entered an invalid path on the ")
               + QStringLiteral("Options Screen.") + kCrLf
               + QStringLiteral("* Your database may be damaged or was deleted.") + kCrLf + kCrLf + SupportLines(),
           vbOKOnly | vbQuestion, QStringLiteral("Error"));
}

void ShowPermissionDenied(const QString& folder)
{
    MsgBox(QStringLiteral("Corvantile could not open the database at this location:") + kCrLf + kCrLf + folder
               + kCrLf + kCrLf + QStringLiteral("Reason: Permission was denied.") + kCrLf
               + QStringLiteral("The database file may be read-only,")
               + QStringLiteral(" or you are using a limited account and do not have full access to the folder.")
               + kCrLf + kCrLf + SupportLines(),
           vbOKOnly | vbQuestion, QStringLiteral("Error"));
}

void ShowCouldNotOpen(const QString& folder, long code, const QString& whyNotRepaired)
{
    // The number alone tells the user nothing; a damaged file was offered its backup or the repair already.
    const QString words = code == dao::errUnrecognizedFormat
                              ? UnopenedDatabaseInWords() + kCrLf
                                    + (whyNotRepaired.isEmpty()
                                           ? QStringLiteral("Corvantile could not repair it; the file is left as it was.")
                                           : whyNotRepaired)
                                    + kCrLf
                              : QString();
    MsgBox(QStringLiteral("Could not open the database.") + kCrLf + QStringLiteral("Location: ") + folder + kCrLf
               + QStringLiteral("Error #") + QString::number(code) + kCrLf + words + kCrLf + SupportLines(),
           vbOKOnly | vbExclamation, ProductName());
}

// The file is sound as far as anyone knows, and support can do nothing the
// other workstation's end would not.
void ShowHeldByAnotherWorkstation(const QString& folder)
{
    MsgBox(QStringLiteral("Corvantile could not open the database at this location:") + kCrLf + kCrLf + folder
               + kCrLf + kCrLf + QStringLiteral("Another workstation holds the database: Corvantile waited ")
               + QString::number(kBusyOpenSeconds) + QStringLiteral(" seconds for it.") + kCrLf
               + QStringLiteral("This happens while the database is compacted, repaired or restored there, or while "
                                "it saves a long piece of work.")
               + kCrLf + kCrLf
               + QStringLiteral("Please start Corvantile again once the other workstation is done: it will then open "
                                "the database as usual."),
           vbOKOnly | vbExclamation, ProductName());
}

// Why a database on a mount whose locks never leave this computer is not
// shared: the engine's locks and the presence lock are what keep two
// workstations from writing the file at once; empty where the mount passes
// them on, as far as is known.
QString UnsharedLocksMessage(const QString& share, const QString& file)
{
    const std::optional<mounts::Mount> mount = mounts::MountOf(file);
    // A file whose mount cannot be found is not refused; the empty answer lets the open go on.
    if (!mount)
        return QString();
    // Finds the option as it was mounted, with its value, so the message can quote it: for
    // "local_lock" it may return "local_lock=all". If no option matches, the bare name is
    // returned.
    const auto option = [&mount](const QString& prefix) {
        for (const QString& o : mount->options)
            if (o == prefix || o.startsWith(prefix + QLatin1Char('=')))
                return o;
        return prefix;
    };
    QString kind, instead;
    switch (mounts::LocksOf(*mount)) {
    case mounts::LocalLocks::None:
        return QString();
    case mounts::LocalLocks::Sftp:
        kind = QStringLiteral("an SFTP mount (sshfs), which takes no locks to the master computer");
        instead = QStringLiteral("Share the folder over NFS or SMB instead and mount it with its locks: NFS version 4, "
                                 "or version 3 with the lock service running on both computers, or SMB without the "
                                 "option \"nobrl\".");
        break;
    case mounts::LocalLocks::NfsNoLock:
        kind = QStringLiteral("an NFS mount without locks (the option \"nolock\")");
        instead = QStringLiteral("Mount it again without \"nolock\": with NFS version 4, or version 3 with the lock "
                                 "service running on both computers.");
        break;
    case mounts::LocalLocks::NfsLocal:
        kind = QStringLiteral("an NFS mount that keeps its locks on this computer (the option \"") +
               option(QStringLiteral("local_lock")) + QStringLiteral("\")");
        instead = QStringLiteral("Mount it again without \"") + option(QStringLiteral("local_lock")) +
                  QStringLiteral("\" (or with \"local_lock=none\").");
        break;
    case mounts::LocalLocks::SmbNoBrl:
        kind = QStringLiteral("an SMB mount without byte-range locks (the option \"nobrl\")");
        instead = QStringLiteral("Mount it again without \"nobrl\".");
        break;
    }
    return QStringLiteral("Corvantile cannot share the database at this location:") + kCrLf + kCrLf + share +
           QStringLiteral(" (") + QFileInfo(file).absolutePath() + QLatin1Char(')') + kCrLf + kCrLf +
           QStringLiteral("It lies on ") + kind + QStringLiteral(": ") + mount->type + QStringLiteral(" of ") +
           mount->source + QStringLiteral(" at ") + mount->point +
           QStringLiteral(". The locks of the database stay on this computer, where the other workstations never see "
                          "them: two workstations saving at once would damage the database, each told that its "
                          "work was stored.") +
           kCrLf + kCrLf + instead + kCrLf +
           QStringLiteral("The guide tells how under \"Sharing the database with a group\".");
}

// The windows that hold result sets of the main database; they load again
// when next used.
void UnloadDatabaseForms()
{
    // Each window has its own try, so one that fails to unload does not keep the others loaded
    // with their result sets open.
    for (const char* name : {"frmClaim", "frmPatients", "frmThirdParty", "frmProvider", "frmTable"}) {
        try {
            if (Form* form = FindLoadedForm(QString::fromLatin1(name)))
                form->Unload();
        } catch (...) {
        }
    }
}

// The engine writes its journal and lock files beside the database: a file
// or folder it may not write would open and then fail at the first save.
bool MayWriteDatabaseAt(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // AT_EACCESS asks for the effective user, whose rights count when files are opened; a plain
    // access() would test the real one. The folder needs write and search rights, because creating
    // a file in it takes both.
    return ::faccessat(AT_FDCWD, file.constData(), R_OK | W_OK, AT_EACCESS) == 0
        && ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

QString MainDatabaseFileName()
{
    return QStringLiteral("medical.mdb");
}

QString SetAsideDatabaseName(const QDateTime& when)
{
    // Eight digits for the day and six for the time, so names sort by age as plain text and fit
    // DatedDatabaseNamePattern.
    return QStringLiteral("medical-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".mdb");
}

QString FreeSetAsideDatabaseName(const QString& folder, const QDateTime& when)
{
    const QString in = FolderWithSlash(folder);
    // A taken name moves the time on by one second: if the name ending in 140509 exists, 140510 is
    // tried next. The name is not reserved, so the caller should use it without delay.
    for (QDateTime at = when;; at = at.addSecs(1)) {
        const QString name = SetAsideDatabaseName(at);
        // A link under the name, even one that leads nowhere, takes it too.
        if (const QFileInfo taken(in + name); !taken.exists() && !taken.isSymLink())
            return name;
    }
}

const QRegularExpression& DatedDatabaseNamePattern()
{
    // Any character in the date and time places: the names are read by position.
    static const QRegularExpression pattern(QStringLiteral("^medical-(.{8})-(.{6})\\.mdb$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString DataFilesText()
{
    const QString database = gMainDb && gMainDb->IsOpen() ? QFileInfo(gMainDb->Name()).absoluteFilePath()
                                                              : QStringLiteral("(none open)");
    return QStringLiteral("Database: ") + database + QStringLiteral("\r\nSettings: ") + SettingsFilePath(AppName());
}

bool HasBaseTables(dao::Database& db)
{
    QSet<QString> names;
    // System tables do not count. Both sides are compared in small letters, since the list itself
    // mixes cases, as in "ExplCodes".
    for (const auto& def : db.TableDefs())
        if (!def.IsSystem())
            names.insert(def.Name.toLower());
    for (const char* t : kBaseTables) {
        if (!names.contains(QString::fromLatin1(t).toLower()))
            return false;
    }
    return true;
}

// Returns an empty text for a usable file, else the reason it cannot be used. The damaged pointer
// may be null.
QString UnusableDatabaseReason(const QString& path, bool* damaged)
{
    // Set first, so it stays true when opening or checking throws. It is cleared once the
    // integrity check says "ok"; a sound file that merely lacks the base tables therefore gives a
    // reason with damaged false.
    if (damaged)
        *damaged = true;
    try {
        auto db = dao::Database::Open(path, false, true);
        const QString check = dao::CheckIntegrity(*db);
        const bool tables = HasBaseTables(*db);
        db->Close();
        if (check != QLatin1String("ok"))
            return QStringLiteral("The file is damaged.") + kCrLf + DamageInWords(check);
        if (damaged)
            *damaged = false;
        if (!tables)
            return QStringLiteral("The file is not a Corvantile database.");
        return QString();
    } catch (const AppError& e) {
        return e.number() == dao::errUnrecognizedFormat ? UnopenedDatabaseInWords() : e.description();
    }
}

QString SupportTelephoneNumber()
{
    return QStringLiteral("1-888-555-0142");
}

QString SupportLines()
{
    return QStringLiteral("Please contact Technical Support for assistance.") + kCrLf + SupportTelephoneNumber();
}

// Turns a share name into its folder under the network root: with the default root,
// "\\server\data\" becomes "/mnt/server/data". Text that does not start with two backslashes gives
// an empty string, which callers take as a failure.
QString ResolveNetworkFolder(const QString& networkFolder)
{
    const QString text = networkFolder.trimmed();
    if (!text.startsWith(QLatin1String("\\\\")))
        return {};
    QString rest = text.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without this, a trailing slash would leave an empty last part after the split, and the loop
    // below would refuse the name.
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const QStringList parts = rest.split(QLatin1Char('/'));
    // A computer and a share at least; no part may step outside the root.
    if (parts.size() < 2)
        return {};
    for (const QString& p : parts) {
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return {};
    }
    return NetworkRoot() + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString ShareFolderText(const QString& networkFolder)
{
    QString text = networkFolder.trimmed();
    // The length test protects the two leading backslashes: "\\server\data\" loses its last
    // character, while "\\" alone stays as it is.
    while (text.size() > 2 && (text.endsWith(QLatin1Char('\\')) || text.endsWith(QLatin1Char('/'))))
        text.chop(1);
    return text;
}

QString DatabaseFolderOnDisk(const QString& folder)
{
    if (folder.trimmed().startsWith(QLatin1String("\\\\")))
        return ResolveNetworkFolder(folder);
    return folder;
}

// Reads a text file from the database's folder and returns its lines without their ends. No value
// means the file could not be opened; an empty file gives a list with one empty line.
std::optional<QStringList> ReadDatabaseFolderLines(const QString& fileName)
{
    QString folder = DatabaseFolderOnDisk(gDbPath);
    if (folder.isEmpty() && gMainDb)
        folder = QFileInfo(gMainDb->Name()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    QFile file(folder + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 make the whole file count as Latin-1, in which every byte is
    // a character, so the second decoding cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Splitting at LF alone serves both kinds of line end, as the loop takes off the CR.
    // "a\r\nb\n" gives "a", "b" and a last empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

namespace {

// Waits shorter than this pass unseen.
constexpr int kShownLockWaitMs = 250;

// Holds the hourglass while a lock wait is shown; whether it has a value is also the test for
// "already shown".
std::optional<WaitCursor>& ShownLockWait()
{
    static std::optional<WaitCursor> hourglass;
    return hourglass;
}

// While the open tries a busy file again, its wait lasts from try to try:
// the pause between them does not end what start-up shows.
bool g_openWaits = false;

}  // namespace

// Takes back what ShowLockWait put up. It may be called when nothing is shown: then it at most
// ends the start-up notice.
void EndShownLockWait()
{
    // Between two tries of an open the start-up notice has to stay, so it is left alone until
    // OpenDatabaseFile clears the flag.
    if (!g_openWaits)
        EndStartupWait();
    if (!ShownLockWait())
        return;
    ShownLockWait().reset();
    if (MainWindowLink* main = LoadedMainWindow())
        main->ShowStatusText(gStatusText);
}

namespace {

void ShowLockWait(int waitedMs)
{
    // Besides short waits, this turns away repeated calls within one wait, which would set the
    // cursor and start the timer again, and calls from other threads, since Qt allows its widgets
    // to be used from the main thread alone.
    if (waitedMs < kShownLockWaitMs || ShownLockWait() || !qApp || QThread::currentThread() != qApp->thread())
        return;
    ShownLockWait().emplace();
    ShowStartupWait(QString::fromLatin1(kOtherWorkstationWriting));
    if (MainWindowLink* main = LoadedMainWindow())
        main->ShowStatusTextNow(QString::fromLatin1(kOtherWorkstationWriting));
    // The engine waits inside the statement, where no event may run: the
    // wait is over when they run again.
    QTimer::singleShot(0, qApp, EndShownLockWait);
}

}  // namespace

void WaitForOtherWorkstations(dao::Database& db)
{
    // The timeout is in milliseconds and belongs to this connection, so each newly opened database
    // needs the call. The notice below is not tied to db.
    db.SetBusyTimeout(kBusyOpenSeconds * 1000);
    dao::SetLockWaitNotice(ShowLockWait);
}

// Opens the file into gOpenedDb and returns kOpenOk, one of the other kOpen codes, or the engine's
// error number. It shows no message boxes; the caller decides what a code means.
long OpenDatabaseFile(const QString& path)
{
    // Existence is tested first, because the permission test would fail for a missing file too and
    // report the wrong reason.
    if (!FileExists(path))
        return kOpenFileNotFound;
    if (!MayWriteDatabaseAt(path))
        return kOpenPermissionDenied;
    const qint64 until = TickCount() + qint64(kBusyOpenSeconds) * 1000;
    std::optional<WaitCursor> hourglass;
    // The engine's waits inside each try are shown as those of statements are.
    dao::SetLockWaitNotice(ShowLockWait);
    // The open's own hourglass tells of its waits; none stays after them.
    struct WaitsOver {
        ~WaitsOver()
        {
            g_openWaits = false;
            EndShownLockWait();
        }
    } waitsOver;
    for (;;) {
        try {
            gOpenedDb = dao::Database::Open(path, false, false);
            WaitForOtherWorkstations(*gOpenedDb);
            return kOpenOk;
        } catch (const AppError& e) {
            // Only these two errors can pass by themselves, so other failures return at once. The
            // deadline is checked after a try, so the file is tried at least once, and a file
            // still busy then returns its busy error for the caller to explain.
            const bool busy = e.number() == dao::errExclusive || e.number() == dao::errLocked;
            if (!busy || TickCount() >= until)
                return e.number() > 0 ? e.number() : kOpenFailed;
        } catch (const std::exception&) {
            return kOpenFailed;
        }
        // Entered at the first busy answer alone; a file that opens at once shows no hourglass or
        // notice from here.
        if (!hourglass) {
            hourglass.emplace();
            g_openWaits = true;
            ShowStartupWait(QString::fromLatin1(kOtherWorkstationWriting));
        }
        IdleWait(kBusyOpenPauseMs);
    }
}

// Returns 1 when gMainDb is open and 2 when the network database could not be used. A failed local
// open shows its reason and ends the program, so the 0 at the end would be reached only if
// ExitProgram came back.
int OpenMainDatabase()
{
    const QString networkFolder = GetSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QString());
    gNetworkMode = !networkFolder.isEmpty();

    if (!gNetworkMode) {
        gDbPath = GetAppPath();
        gDbPPath = gDbPath;
        SaveAllSettings();
    } else {
        // The settings and the options dialog keep the share as users know it
        // ("\\computer\share"), which other workstations read too; only the
        // file is reached through the mounted folder.
        const QString mounted = ResolveNetworkFolder(networkFolder);
        // Emptied first, so that a share name that does not resolve and a folder without the file
        // both end in the same test below and answer 2.
        gDbPath.clear();
        if (!mounted.isEmpty()) {
            gNetworkDbFolder = mounted;
            if (FileExists(mounted + QLatin1Char('/') + MainDatabaseFileName()))
                gDbPath = ShareFolderText(networkFolder);
        }
    }
    gDbPPath = gDbPath;

    if (gNetworkMode) {
        // Every failure answers 2: the caller offers the network location dialog.
        if (gDbPath.isEmpty())
            return 2;
        const QString file = gNetworkDbFolder + QLatin1Char('/') + MainDatabaseFileName();
        // Checked before the file is opened, so that no connection is made on a mount that keeps
        // its locks to this computer.
        if (const QString refused = UnsharedLocksMessage(gDbPath, file); !refused.isEmpty()) {
            MsgBox(refused, vbOKOnly | vbExclamation, ProductName());
            return 2;
        }
        if (OpenDatabaseFile(file) != kOpenOk)
            return 2;
        gMainDb = gOpenedDb;
        return 1;
    }

    // No slash is added here, unlike in network mode, so GetAppPath has to return the folder with
    // one at its end.
    const QString file = gDbPath + MainDatabaseFileName();
    long code = OpenDatabaseFile(file);
    QString whyNotRepaired;
    // One repair and one more open, without a loop. If the second open fails too, its own code
    // goes to the switch; if the repair was not done, the first code stays and whyNotRepaired may
    // hold the reason.
    if (code == 3343 && RepairUnopenedDatabase(file, &whyNotRepaired))
        code = OpenDatabaseFile(file);

    switch (code) {
    case kOpenOk:
        gMainDb = gOpenedDb;
        return 1;
    case kOpenFileNotFound:
    case 3044:
        ShowNotFound(gDbPath);
        break;
    case 3051:
        ShowPermissionDenied(gDbPath);
        break;
    case dao::errExclusive:
    case dao::errLocked:
        ShowHeldByAnotherWorkstation(gDbPath);
        break;
    default:
        ShowCouldNotOpen(gDbPath, code, whyNotRepaired);
        break;
    }
    ExitProgram(1);
    return 0;
}

// Every step swallows its errors, so that one failure does not leave the later ones undone. With
// no database open the steps find nothing to close, so calling it twice does no harm.
void CloseMainDatabase()
{
    // The windows go first, because they hold result sets of the database that is about to close.
    UnloadDatabaseForms();
    try {
        if (gMainDb) {
            auto sets = gMainDb->Recordsets();
            // Closes the sets still open, from the last in the list to the first. The inner try
            // lets the loop go on past one that fails.
            for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
                try {
                    (*it)->Close();
                } catch (...) {
                }
            }
        }
    } catch (...) {
    }
    try {
        if (gMainDb)
            gMainDb->Close();
    } catch (...) {
    }
    try {
        // Usually both pointers share one connection, already closed above. A different one is
        // left when a file was opened without becoming the main database.
        if (gOpenedDb && gOpenedDb != gMainDb)
            gOpenedDb->Close();
    } catch (...) {
    }
    // Done even after a failed close, so that later checks of gMainDb see no database instead of a
    // half-closed one.
    gMainDb.reset();
    gOpenedDb.reset();
}

// The caller owns the returned set. With no open database this raises an error, so callers need
// not test for a null result on that account.
std::unique_ptr<dao::Recordset> OpenMainRecordset(const QString& sql, int type)
{
    if (!gMainDb)
        RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    return gMainDb->OpenRecordset(sql, type);
}
