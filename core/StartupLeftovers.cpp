#include "core/StartupLeftovers.h"

#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FileSteps.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// The names exactly as the program writes them: a name the office gave a
// file of its own, however like, is never matched.
const QRegularExpression& DatedName()
{
    static const QRegularExpression pattern(QStringLiteral("^medical-\\d{8}-\\d{6}\\.mdb$"));
    return pattern;
}

// A backup's copy on its way, with the identity of the database copied
// (none from before copies carried it).
const QRegularExpression& BackupCopyName()
{
    static const QRegularExpression pattern(
        QStringLiteral("^medical-\\d{8}-\\d{6}\\.mdb(?:\\.([0-9a-f]{8}))?\\.part(-journal)?$"));
    return pattern;
}

const QRegularExpression& RestoreCopyName()
{
    static const QRegularExpression pattern(QStringLiteral("^medical-r\\.mdb(?:\\.[0-9a-f]{8})?\\.part(-journal)?$"));
    return pattern;
}

// The names a connection of the program has a presence lock file beside:
// the database's copies, set aside, backed up, restored or at work.
const QRegularExpression& LockedDatabaseName()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(medical-\\d{8}-\\d{6}\\.mdb|medical-r(-\\d{8}-\\d{6})?\\.mdb|medical-c\\.mdb|medical\\.mdb\\.new|"
        "medical\\.mdb\\.repair(\\.repair)?)\\.lock$"));
    return pattern;
}

// A copy another computer, or another office, may be writing into a folder
// they share goes only once nothing can have written it for a day.
constexpr qint64 kOthersCopyHours = 24;

using FileId = std::pair<dev_t, ino_t>;

// A regular file itself (a link to one is the office's own doing).
std::optional<struct stat> RegularFile(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

bool SameFile(const QString& a, const QString& b)
{
    const auto x = RegularFile(a);
    const auto y = RegularFile(b);
    return x && y && x->st_dev == y->st_dev && x->st_ino == y->st_ino;
}

class Removal {
public:
    void file(const QString& path)
    {
        if (!RegularFile(path))
            return;
        if (filesteps::Remove(path))
            m_removed << path;
    }
    // A second name of the same file as kept, which keeps the data.
    void secondName(const QString& path, const QString& kept)
    {
        if (SameFile(path, kept))
            file(path);
    }
    // The names are gone for good only once their folder is synced.
    void syncFolders()
    {
        QStringList folders;
        for (const QString& path : std::as_const(m_removed))
            if (const QString folder = QFileInfo(path).absolutePath(); !folders.contains(folder)) {
                folders << folder;
                filesteps::SyncFolderOf(path);
            }
    }
    // Removed by other means; counted once it is gone.
    void gone(const QString& path)
    {
        if (!QFileInfo::exists(path))
            m_removed << path;
    }
    QStringList removed() const { return m_removed; }

private:
    QStringList m_removed;
};

// In the database folder every copy goes: its lock shows nobody is at work
// on the database. In a backup folder of its own, only the database's own,
// and what is a day old.
void RemoveBackupCopies(const QString& folder, const QString& database, bool sharedFolder, Removal& removal)
{
    const QString own = dao::DatabaseIdentity(database);
    const QDateTime dayAgo = Now().addSecs(-kOthersCopyHours * 3600);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch copy = BackupCopyName().match(name);
        if (!copy.hasMatch())
            continue;
        if (sharedFolder && copy.captured(1) != own && QFileInfo(folder + name).lastModified() > dayAgo)
            continue;
        removal.file(folder + name);
    }
}

// Lock files nobody holds, beside the program's copies of the database: the
// lock is taken, so no connection has it, and its release removes the file.
void RemoveFreeLockFiles(const QString& folder, Removal& removal)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!LockedDatabaseName().match(name).hasMatch() || !RegularFile(folder + name))
            continue;
        try {
            const dao::FileLock lock(folder + name.chopped(5));  // without ".lock"
        } catch (const AppError& e) {
            if (e.number() == dao::errExclusive)
                continue;  // held: a connection is at work on that file
            throw;
        }
        removal.gone(folder + name);
    }
}

// Dated names that are a second name of the working file, or of another
// dated name: the working file's, or else the latest, stays.
void RemoveSecondNames(const QString& folder, const QString& database, Removal& removal)
{
    const auto working = RegularFile(database);
    std::map<FileId, QStringList> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!DatedName().match(name).hasMatch())
            continue;
        const auto st = RegularFile(folder + name);
        if (!st || st->st_nlink < 2)
            continue;
        if (working && st->st_dev == working->st_dev && st->st_ino == working->st_ino)
            removal.secondName(folder + name, database);
        else
            names[{st->st_dev, st->st_ino}] << name;
    }
    for (auto& [id, same] : names) {
        // In name order, which is the order of the dates.
        const QString kept = folder + same.takeLast();
        for (const QString& name : std::as_const(same))
            removal.secondName(folder + name, kept);
    }
}

}  // namespace

QStringList RemoveFileWorkLeftovers(const QString& databaseFolder, const QString& backupFolder)
{
    const QString folder = FolderWithSlash(databaseFolder);
    const QString database = folder + MainDatabaseFileName();
    // Without the database, what lies beside it may be all there is of the
    // office's data: the start that offers a copy deals with it.
    const auto working = RegularFile(database);
    if (folder.isEmpty() || !working || working->st_size == 0)
        return {};
    std::optional<dao::FileLock> lock;
    try {
        // While it is held no workstation opens the file, and none is at work on it.
        lock.emplace(database);
    } catch (const AppError& e) {
        if (e.number() == dao::errExclusive)
            return {};
        throw;
    }
    Removal removal;
    for (const QString& name :
         {QStringLiteral("medical-c.mdb"), QStringLiteral("medical-c.mdb-journal"),
          filesteps::InstallingName(MainDatabaseFileName()), MainDatabaseFileName() + QStringLiteral(".repair"),
          MainDatabaseFileName() + QStringLiteral(".repair-journal"),
          MainDatabaseFileName() + QStringLiteral(".repair.repair"),
          MainDatabaseFileName() + QStringLiteral(".repair.repair-journal")})
        removal.file(folder + name);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (RestoreCopyName().match(name).hasMatch())
            removal.file(folder + name);
    RemoveSecondNames(folder, database, removal);
    RemoveBackupCopies(folder, database, false, removal);
    RemoveFreeLockFiles(folder, removal);
    const QString backups = FolderWithSlash(backupFolder);
    if (!backups.isEmpty() && QFileInfo(backups).isDir() &&
        QFileInfo(backups).canonicalFilePath() != QFileInfo(folder).canonicalFilePath()) {
        RemoveBackupCopies(backups, database, true, removal);
        RemoveFreeLockFiles(backups, removal);
    }
    removal.syncFolders();
    return removal.removed();
}

void RemoveLeftoversAtStart(const QString& programFolder)
{
    if (!GetSetting(gAppName, QStringLiteral("AL"), QStringLiteral("NP"), QString()).isEmpty())
        return;
    try {
        RemoveFileWorkLeftovers(programFolder, GetSetting(gAppName, QStringLiteral("Backup"),
                                                          QStringLiteral("BackupPath"), QString()));
    } catch (const AppError&) {
        // Left for the next start: nothing of the office's depends on it.
    }
}
