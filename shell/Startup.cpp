#include "shell/Startup.h"

#include "admin/BackupRestore.h"
#include "admin/frmNetwork.h"
#include "appointments/book/frmAppBook.h"
#include "appointments/details/frmAppDetails.h"
#include "claims/history/modSplit.h"
#include "core/AppVersion.h"
#include "core/Conversions.h"
#include "core/DatabaseRecovery.h"
#include "core/RandomData.h"
#include "core/StartupLeftovers.h"
#include "core/StartupSplash.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modAlarms.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "core/modNorv.h"
#include "core/ProgramState.h"
#include "core/modSettings.h"
#include "core/modUpgrade.h"
#include "exchange/frmInvis.h"
#include "exchange/modHL7.h"
#include "exchange/modPellorand.h"
#include "patients/frmAlarm.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PdfPrinter.h"
#include "printing/modReports.h"
#include "shell/frmCMain.h"
#include "submission/modEDTPasswords.h"
#include "submission/FrmCheckHealth.h"
#include "submission/SubmissionLeftovers.h"
#include "submission/modHCV.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

bool gStartedOnce = false;
double gStartTime = 0;
QPointer<QLabel> gDdeLabel;

namespace {

const QString kTemplate = QStringLiteral("cvblank.db");
const QString kRestore = QStringLiteral("medical-r.mdb");

// The blank template at the database's name, unless a copy of the office's
// data lies beside it in the program folder of a database kept there, which
// is offered instead. false when the user declined
// that copy: start-up ends, and no empty database is made over it.
bool InstallTemplate(const QString& folder)
{
    // A workstation keeps the office's database on the share, not here.
    const bool workstation = !GetSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QString()).isEmpty();
    switch (workstation ? MissingDatabase::None : ProvideMissingDatabase(folder)) {
    case MissingDatabase::None:
        if (QFile::exists(folder + kTemplate))
            InstallDatabaseCopy(folder + kTemplate, folder + MainDatabaseFileName());
        return true;
    case MissingDatabase::Refused:
        return false;
    case MissingDatabase::RestorePending:
    case MissingDatabase::CopyInstalled:
        return true;
    }
    return true;
}

// Drops a waiting restore: its file is kept under a dated name no start reads.
void DropRestore(const QString& folder, const QString& setAsideName)
{
    if (!SetRestoreAside(folder, setAsideName))
        MsgBox(QStringLiteral("The restore could not be dropped: ") + QString::fromLocal8Bit(std::strerror(errno)) +
                   QStringLiteral("\r\n\r\nIt waits for the next start."),
               vbExclamation, QStringLiteral("Restore"));
}

// Why a prepared restore cannot go in now; the program goes on with the
// current database, and the user keeps the restore waiting, knowing what
// becomes of the work entered meanwhile, or drops it.
void AskWhetherTheRestoreWaits(const QString& folder, const QString& why)
{
    const QString aside = SetAsideRestoreName(folder, Now());
    const int answer = MsgBox(
        QStringLiteral("The restored database \"") + kRestore + QStringLiteral("\" was not put in place:\r\n") + why +
            QStringLiteral("\r\n\r\nCorvantile goes on with the current database.\r\n\r\n"
                           "Should the restore wait for the next start?\r\n\r\n"
                           "Yes: it waits. Whatever is entered until it goes in, here or on a workstation, will not "
                           "be in the restored data: it is set aside with the current database, under a dated "
                           "name.\r\n"
                           "No: the restore is dropped, and its file is kept in this folder as \"") +
            aside + QStringLiteral("\". The current database stays in use."),
        vbYesNo | vbQuestion, QStringLiteral("Restore"));
    if (answer == vbNo)
        DropRestore(folder, aside);
}

// Whether the database was written after the restore was prepared: its file
// as the restore window left it, else (no record of it) its date against the
// restore file's.
bool WrittenSincePrepared(const QString& stamp, const QDateTime& changed, const QString& restore,
                          const std::optional<PreparedRestore>& prepared)
{
    if (prepared && !prepared->currentStamp.isEmpty())
        return stamp != prepared->currentStamp;
    return changed > QFileInfo(restore).lastModified();
}

// The restore is about to set aside a database written after it was
// prepared: true when the user lets it, else the restore is dropped and the
// current database stays in use, so the same question never comes back.
bool MaySetAsideWorkSince(const QString& folder, const std::optional<PreparedRestore>& prepared,
                          const QString& keepAs)
{
    const QString current = folder + MainDatabaseFileName();
    OfficeCounts now;
    ClaimStates states;
    try {
        auto db = dao::Database::Open(current, false, true);
        now = CountsOf(*db);
        states = ClaimStatesOf(*db);
        db->Close();
    } catch (const AppError&) {
        // told as not counted
    }
    const QDateTime when = prepared && prepared->prepared.isValid() ? prepared->prepared
                                                                    : QFileInfo(folder + kRestore).lastModified();
    const QString backup = prepared && !prepared->dateText.isEmpty()
                               ? QStringLiteral("The backup made on ") + prepared->dateText + QStringLiteral(" at ") +
                                     prepared->timeText
                               : QStringLiteral("The restored backup");
    const QString aside = SetAsideRestoreName(folder, Now());
    const int answer = MsgBox(
        backup + QStringLiteral(" is ready to take the place of the current database, but the current database was "
                                "written after the restore was prepared on ") +
            when.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" at ") +
            when.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(", here or on a workstation:\r\n") +
            WorkSinceLines(prepared, now.patients, now.claims, states) +
            QStringLiteral("\r\n\r\nAll that was entered, sent, paid or changed since then would be set aside: "
                           "it would stay only in the current database, kept as \"") +
            QFileInfo(keepAs).fileName() +
            QStringLiteral("\", and not be in the database in use.\r\n\r\n"
                           "Put the backup in place all the same?\r\n\r\n"
                           "Yes: the backup takes the place of the current database.\r\n"
                           "No: Corvantile goes on with the current database and drops the restore; its file is kept "
                           "in this folder as \"") +
            aside +
            QStringLiteral("\". To restore the backup later, choose it again under Backup / Restore."),
        vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Restore"));
    if (answer == vbYes)
        return true;
    DropRestore(folder, aside);
    return false;
}

// An override is used when stored and a colour number (red + 256 x green +
// 65536 x blue); otherwise the default stays.
void ApplyColorOverride(long& color, const QString& key)
{
    const QString text = GetSetting(gAppName, QStringLiteral("Corvantile"), key, QString()).trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const long value = text.toLong(&ok);
    if (ok && value >= 0 && value <= 0xFFFFFF)
        color = value;
}

// false when start-up must end (a copy of the office's data was declined).
bool FirstRunOffer(const QString& folder)
{
    if (GetSetting(gAppName, QStringLiteral("DB"), QStringLiteral("ROT"), QString()) == QLatin1String("X"))
        return true;
    const QString earlier = EarlierProductDatabasePath();
    const QString database = folder + MainDatabaseFileName();
    if (MayInstallDatabaseAt(database) && FileExists(earlier)) {
        const int answer = MsgBox(QStringLiteral("First Time Run: This will only be asked once!\r\n\r\n"
                                                 "We have located your Brelloway database.\r\n"
                                                 "Would you like to copy it over to Corvantile?"),
                                  vbYesNo | vbQuestion, QStringLiteral("Database..."));
        if (answer == vbYes) {
            InstallDatabaseCopy(earlier, database);
        } else if (!InstallTemplate(folder)) {
            return false;
        }
    }
    SaveSetting(gAppName, QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
    return true;
}

// The command window and the details dialog reach the book and the records
// program through hooks, so those folders need not know the book.
void ConnectAppointmentLinks()
{
    frmInvis::onShowAppointmentFind = [] { FormInstance<frmAppBook>().ShowFindMaximised(); };
    frmInvis::onFindPatientAppointments = [](const QString& id) {
        FormInstance<frmAppBook>().FindPatientAppointments(id);
    };
    frmInvis::onFocusAppointmentBook = [] { FormInstance<frmAppBook>().FocusBook(); };
    onOpenPellorand = [](double patient) { OpenPellorand(patient); };
}

void WaitForMinimumStartupTime()
{
    // The monotonic clock does not restart at midnight.
    while (TickCount() / 1000.0 - gStartTime < kMinimumStartupMs / 1000.0) {
        const qint64 left = qint64(gStartTime * 1000.0) + kMinimumStartupMs - TickCount();
        IdleWait(int(std::clamp<qint64>(left, 1, 50)));
    }
}

} // namespace

bool MayInstallDatabaseAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

QString SingleInstanceLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/corvantile.lock");
}

bool AcquireSingleInstanceLock()
{
    // An advisory lock held by the kernel for the life of the process: it
    // disappears with a crashed instance, so no stale lock can lock users out.
    static int lockFd = -1;
    if (lockFd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(SingleInstanceLockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;  // no runtime folder to lock in: do not refuse to start
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

QString EarlierProductDatabasePath()
{
    const QString env = qEnvironmentVariable("CORVANTILE_EARLIER_DB");
    return env.isEmpty() ? QStringLiteral("/opt/Brelloway/medical.mdb") : env;
}

QString DecimalSeparatorOf(const QLocale& locale)
{
    return locale.toCurrencyString(0.5).contains(QLatin1Char(',')) ? QStringLiteral(",") : QStringLiteral(".");
}

void SwapInPreparedRestore(const QString& folder)
{
    const QString restore = folder + kRestore;
    if (!QFile::exists(restore))
        return;
    // A restore file that does not open as a sound database never takes the
    // place of the working one: it is set aside and the user told. One whose
    // backup was checked when it was chosen, and which is unchanged since, is
    // not read again.
    const std::optional<PreparedRestore> prepared = ReadPreparedRestore(folder);
    if (!prepared || !prepared->checked) {
        if (const QString why = UnusableDatabaseReason(restore); !why.isEmpty()) {
            const QString unusable = SetAsideRestoreName(folder, Now());
            SetRestoreAside(folder, unusable);
            MsgBox(QStringLiteral("The restored database could not be opened:\r\n") + why +
                       QStringLiteral("\r\n\r\nIt was set aside as \"") + unusable +
                       QStringLiteral("\"; Corvantile goes on with the current database."),
                   vbExclamation, QStringLiteral("Restore"));
            return;
        }
    }
    const QString current = folder + MainDatabaseFileName();
    const QString journal = current + QStringLiteral("-journal");
    // Nothing to keep where no database of the office's lies: the restore takes the name.
    const QString keepAs = MayInstallDatabaseAt(current) ? QString() : folder + FreeSetAsideDatabaseName(folder, Now());
    QString waits, journalKept;
    const auto stepFailed = [] {
        return QStringLiteral("It could not take the place of \"") + MainDatabaseFileName() + QStringLiteral("\": ") +
               QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    };
    // The file as it was when the user let its work be set aside.
    QString allowed;
    for (;;) {
        // Held from the journal's check to the rename, so that no workstation
        // opens, and writes into, the file being set aside.
        std::optional<dao::FileLock> lock;
        try {
            lock.emplace(current);
        } catch (const AppError& e) {
            if (e.number() != dao::errExclusive)
                throw;
        }
        // Taken before any journal is played back, which is no new work.
        const QString stamp = FileStamp(current);
        const QDateTime changed = QFileInfo(current).lastModified();
        // A write that never finished leaves the pages it replaced in the
        // journal, and the engine plays a journal back into whatever file bears
        // the name next: it goes back into its own file first.
        const dao::UnfinishedWrite unfinished = lock ? dao::UndoUnfinishedWrite(current) : dao::UnfinishedWrite::Busy;
        if (unfinished == dao::UnfinishedWrite::Busy) {
            waits = lock ? QStringLiteral("Another connection is writing to the database.")
                         : QStringLiteral("The database is open on another workstation.");
            break;
        }
        if (unfinished == dao::UnfinishedWrite::Stays && QFileInfo::exists(current)) {
            waits = QStringLiteral("The unfinished write in \"") + QFileInfo(journal).fileName() +
                    QStringLiteral("\" could not be undone.");
            break;
        }
        if (!keepAs.isEmpty() && stamp != allowed && WrittenSincePrepared(stamp, changed, restore, prepared)) {
            // Counted and asked without the lock, which keeps even this
            // program's connection out; asked again if written meanwhile.
            lock.reset();
            allowed = FileStamp(current);
            if (!MaySetAsideWorkSince(folder, prepared, keepAs))
                return;
            continue;
        }
        if (unfinished == dao::UnfinishedWrite::Stays) {
            // Its database is gone, and the engine would play it into the
            // restore: it is kept under a name the engine never reads.
            journalKept = journal + QLatin1Char('-') + Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            if (!filesteps::Rename(journal, journalKept) || !filesteps::SyncFolderOf(journal) ||
                !filesteps::Replace(restore, current, keepAs))
                waits = stepFailed();
        } else if ((QFileInfo::exists(journal) && !filesteps::Remove(journal)) ||
                   !filesteps::Replace(restore, current, keepAs)) {
            // A journal the engine ignores goes with the file it belongs to:
            // the restored file is never read beside it.
            waits = stepFailed();
        }
        if (waits.isEmpty())
            RemovePreparedRestoreRecord(folder);
        break;
    }
    if (!waits.isEmpty()) {
        AskWhetherTheRestoreWaits(folder, waits);
        return;
    }
    QString kept;
    if (!keepAs.isEmpty())
        kept = QStringLiteral("The data it replaced is kept as \"") + QFileInfo(keepAs).fileName() + QLatin1Char('"');
    else if (!journalKept.isEmpty())
        kept = QStringLiteral("The journal of an unfinished write lay there without its database; it is kept as \"") +
               QFileInfo(journalKept).fileName() + QLatin1Char('"');
    if (!kept.isEmpty())
        MsgBox(QStringLiteral("The restored database is now in use.\r\n\r\n") + kept +
                   QStringLiteral(" in this folder:\r\n") + QDir::toNativeSeparators(folder),
               vbInformation, QStringLiteral("Restore"));
}

void Main()
{
    if (!gStartedOnce) {
        if (!AcquireSingleInstanceLock()) {
            ExitProgram(0);
            return;
        }
        ConnectAppointmentLinks();
        LoadCommandWindow();
    }
    gStartedOnce = true;
    try {
        const StartupSplash splash;
        SetSettingsAppName();
        SaveSetting(gAppName, QStringLiteral("HL7"), QStringLiteral("LCl"), QStringLiteral("0"));
        gEmrLaunchReady = false;
        gHL7On = false;

        ResetColorScheme();
        ApplyColorOverride(gHeaderColor, QStringLiteral("Clr1"));
        ApplyColorOverride(gFieldColor, QStringLiteral("Clr2"));
        ApplyColorOverride(gFocusColor, QStringLiteral("Clr3"));

        Randomize();
        gStartTime = TickCount() / 1000.0;

        const QString folder = GetAppPath();
        RemoveLeftoversAtStart(folder);
        RemoveSubmissionLeftovers(folder);
        if (!FirstRunOffer(folder) || (MayInstallDatabaseAt(folder + MainDatabaseFileName()) && !InstallTemplate(folder))) {
            ExitProgram(0);
            return;
        }

        gAccessLevel = 0;
        LoadPasswords();
        LoadAllSettings();
        InstallPdfPrinter();
        DoEvents();

        ShowStartupStep(QString::fromLatin1(QFile::exists(folder + kRestore) ? kPuttingRestoreInPlace : kOpeningDatabase));
        SwapInPreparedRestore(folder);

        ShowStartupStep(QString::fromLatin1(kOpeningDatabase));
        const int opened = OpenMainDatabase();
        if (opened == 2) {
            // No usable network location: the user names another one.
            FormInstance<frmNetwork>();
            return;
        }
        if (opened != 1)
            return;  // the open has shown its message and ended the program
        // Before anything writes to it.
        CheckDatabaseAtStartup();
        if (!gMainDb)
            return;  // the restored backup did not open: the message has ended the program
        ShowStartupStep(StartingProgramText());

        gStatusText = ProductName() + QLatin1Char(' ') + ProductVersion();
        if (gNetworkMode)
            gStatusText += QStringLiteral(" [Network]");

        ConnectPellorandDatabase();

        gExecOptions = 128;

        if (!gNetworkMode && !UpgradeDatabase()) {
            MsgBox(QStringLiteral("Corvantile has updated your database to current standards.\r\n\r\n"
                                  "Please restart your copy of Corvantile."),
                   vbInformation, QStringLiteral("Updated..."));
            CloseMainDatabase();
            ExitProgram(0);
            return;
        }

        gDecimalSeparator = DecimalSeparatorOf(QLocale::system());
        LoadHotKeys();
        LoadReportLayouts();
        LoadDropDownPicture();

        DoEvents();
        DoEvents();
        FormInstance<frmAppBook>();  // loaded hidden
        DoEvents();
        gDdeLabel = FormInstance<frmPatients>().lblDDE;
        SetAlarmWindow(ShowAlarmWindow);
        RotateEDTPasswords();

        WaitForMinimumStartupTime();

        // The main window's load starts the interface by Options/AutoHL7.
        frmCMain::onStartHL7 = StartHL7;
        FormInstance<frmCMain>();  // loading shows it
        InstallHCVService(FormInstance<frmCMain>().timers);
        InstallValidationWindow(FormInstance<frmCMain>().timers);
        InstallAutoSplit(FormInstance<frmCMain>().timers);
        InstallNetworkWatch(FormInstance<frmCMain>().timers);
    } catch (const AppError& e) {
        ReportError(e);
        ExitProgram(1);
    } catch (const std::exception& e) {
        ReportError(e);
        ExitProgram(1);
    }
}

void ShowAboutMessage()
{
    MsgBox(ProductName() + QStringLiteral(" ") + ProductVersion() +
               QStringLiteral("\r\n\r\nPractice management and billing for physicians' offices in Ontario.") +
               QStringLiteral("\r\n\r\n") + DataFilesText(),
           vbInformation, QStringLiteral("About ") + ProductName());
}
