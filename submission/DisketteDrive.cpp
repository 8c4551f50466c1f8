#include "submission/DisketteDrive.h"

#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/Mounts.h"
#include "platform/OwnerFiles.h"
#include "reconciliation/MinistryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diskette {

namespace {

Copier& CurrentCopier()
{
    static Copier copier;
    return copier;
}

std::function<QString()>& ReadyFolderSource()
{
    static std::function<QString()> source;
    return source;
}

struct MountSources {
    QStringList mediaFolders;
    QString fstab;
};

MountSources& TestSources()
{
    static MountSources sources;
    return sources;
}

QString FstabPath()
{
    const QString fstab = TestSources().fstab;
    return fstab.isEmpty() ? QStringLiteral("/etc/fstab") : fstab;
}

// The folders the system's table of file systems names as mount points
// (its second field), each as written and cleaned.
QStringList FstabMountPoints()
{
    QFile fstab(FstabPath());
    if (!fstab.open(QIODevice::ReadOnly))
        return {};
    QStringList points;
    for (const QByteArray& line : fstab.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[0].startsWith('#') || !fields[1].startsWith('/'))
            continue;
        points << QDir::cleanPath(mounts::Unescaped(fields[1]));
    }
    return points;
}

// Whether the system's table names the folder as a mount point, by its path
// as given or as it resolves.
bool NamedInFstab(const QString& folder)
{
    const QString given = QDir::cleanPath(folder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString& point : FstabMountPoints()) {
        if (point == given || point == canonical)
            return true;
        const QString resolved = QFileInfo(point).canonicalFilePath();
        if (!resolved.isEmpty() && resolved == canonical)
            return true;
    }
    return false;
}

bool ListedAsMountPoint(const QString& canonical)
{
    return mounts::Points().contains(canonical);
}

QString UserName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The mount points of disks under the media folders, each once.
QStringList MountedMedia(const QStringList& mediaFolders)
{
    QStringList roots;
    for (const QString& folder : mediaFolders) {
        roots << WithSlash(folder);
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            roots << WithSlash(canonical);
    }
    QStringList media;
    for (const QString& point : mounts::Points()) {
        const bool under = std::any_of(roots.cbegin(), roots.cend(), [&point](const QString& root) {
            return point.size() > root.size() && point.startsWith(root);
        });
        if (under && !media.contains(point) && IsMountPoint(point))
            media << point;
    }
    return media;
}

// The media folder that folder lies below (as given or as it resolves), with
// a trailing "/"; empty when it lies below none.
QString MediaFolderAbove(const QString& folder, const QStringList& mediaFolders)
{
    const QString given = WithSlash(QDir::cleanPath(folder));
    const QString canonical = WithSlash(QFileInfo(folder).canonicalFilePath());
    for (const QString& media : mediaFolders) {
        for (const QString& root : {WithSlash(QDir::cleanPath(media)), WithSlash(QFileInfo(media).canonicalFilePath())}) {
            if (root.size() > 1 && ((given.size() > root.size() && given.startsWith(root)) ||
                                    (canonical.size() > root.size() && canonical.startsWith(root))))
                return root;
        }
    }
    return QString();
}

// Whether the file system that holds folder is a disk mounted below the
// media folder media: a folder the desktop made there for a disk and left
// when the disk went lies on the local disk.
bool OnMountedMedia(const QString& folder, const QString& media)
{
    const QString root = WithSlash(QFileInfo(media).canonicalFilePath());
    if (const std::optional<mounts::Mount> mount = mounts::MountOf(folder)) {
        const QString point = WithSlash(mount->point);
        return point.size() > root.size() && point.startsWith(root);
    }
    // Without the mount table: a file system of its own.
    struct stat self {}, above {};
    return ::stat(QFile::encodeName(folder).constData(), &self) == 0 &&
           ::stat(QFile::encodeName(root).constData(), &above) == 0 && self.st_dev != above.st_dev;
}

// A disk pulled during a copy keeps the copy under its temporary name, a
// whole claim file the ministry never gets: the next copy onto the disk
// throws it away.
void RemoveUnfinishedCopies(const QString& folder)
{
    const QString suffix = QStringLiteral(".part");
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::Hidden)) {
        if (IsMinistryFileName(name.chopped(suffix.size())))
            (void)::unlink(QFile::encodeName(folder + name).constData());
    }
}

CopyResult Failed(int error, bool source = false)
{
    return CopyResult{error == 0 ? EIO : error, source};
}

}  // namespace

QStringList MediaFolders()
{
    if (!TestSources().mediaFolders.isEmpty())
        return TestSources().mediaFolders;
    const QString user = UserName();
    if (user.isEmpty())
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}

void SetMountSources(const QString& mountTable, const QStringList& mediaFolders, const QString& fstab)
{
    mounts::SetTableFile(mountTable);
    TestSources() = {mediaFolders, fstab};
}

QString DriveFolder()
{
    QString folder = GetSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A")).trimmed();
    if (folder.isEmpty())
        return QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool IsMountPoint(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return false;
    if (ListedAsMountPoint(canonical))
        return true;
    // Without the mount table: a folder on another device than its parent.
    struct stat self {}, parent {};
    if (::stat(QFile::encodeName(canonical).constData(), &self) != 0 ||
        ::stat(QFile::encodeName(canonical + QStringLiteral("/..")).constData(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

DriveSearch FindDrive()
{
    if (ReadyFolderSource())
        return {ReadyFolderSource()(), QString()};
    const QString setting = QStringLiteral("the setting Drives/A in ") + SettingsFilePath(AppName());
    // The office's own folder is drive A:, a disk mounted there or not.
    const QString folder = DriveFolder();
    if (!folder.isEmpty()) {
        // A mount point with nothing mounted is an empty folder of the local
        // disk: a claim file copied there would never reach the ministry.
        if (QFileInfo(folder).isDir() && NamedInFstab(folder) && !IsMountPoint(folder))
            return {QString(), QStringLiteral("No disk is mounted at ") + folder + QStringLiteral(", the folder that ") + setting +
                                   QStringLiteral(" names (a mount point in ") + FstabPath() + QStringLiteral(").")};
        // So is a folder of the media folders with no disk mounted over it,
        // which the desktop leaves behind when a disk is pulled.
        if (const QString media = MediaFolderAbove(folder, MediaFolders());
            !media.isEmpty() && QFileInfo(folder).isDir() && !OnMountedMedia(folder, media))
            return {QString(), QStringLiteral("No disk is mounted at ") + folder + QStringLiteral(", the folder that ") + setting +
                                   QStringLiteral(" names (a folder in ") + media +
                                   QStringLiteral(", where the desktop mounts removable disks).")};
        if (QFileInfo(folder).isDir())
            return {folder, QString()};
        return {QString(), QStringLiteral("The folder ") + folder + QStringLiteral(" that ") + setting +
                               QStringLiteral(" names does not exist.")};
    }
    // A fresh installation names no drive: a single disk the desktop mounted
    // for this user is the one meant.
    const QStringList folders = MediaFolders();
    const QStringList media = MountedMedia(folders);
    if (media.size() == 1)
        return {WithSlash(media.front()), QString()};
    if (media.isEmpty())
        return {QString(), QStringLiteral("No disk is mounted in ") + folders.join(QStringLiteral(" or ")) +
                               QStringLiteral("; ") + setting + QStringLiteral(" can name the drive's folder.")};
    return {QString(), QStringLiteral("Several disks are mounted (") + media.join(QStringLiteral(", ")) +
                           QStringLiteral("); ") + setting + QStringLiteral(" can name the one to use.")};
}

std::optional<QString> ChooseDriveFolder()
{
    QString start = DriveFolder();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const std::optional<QString> chosen =
        Dialogs().chooseFolder(QStringLiteral("Choose the folder that serves as drive A:"), start);
    if (!chosen || chosen->trimmed().isEmpty())
        return std::nullopt;
    const QString folder = WithSlash(QDir::cleanPath(*chosen));
    SaveSetting(AppName(), QStringLiteral("Drives"), QStringLiteral("A"), folder);
    return folder;
}

std::optional<QString> OfferDriveFolder(const QString& message, const QString& title)
{
    if (MsgBox(message + QStringLiteral("\r\n\r\nWould you like to choose the folder that serves as drive A:?"),
               vbYesNo | vbExclamation, title) != vbYes)
        return std::nullopt;
    return ChooseDriveFolder();
}

QString NamesForMessage(const QStringList& names)
{
    constexpr int kShown = 10;
    QString line = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        line += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return line;
}

QString ReadyFolder()
{
    return FindDrive().folder;
}

CopyResult CopyToDisk(const QString& source, const QString& name)
{
    const DriveSearch drive = FindDrive();
    if (drive.folder.isEmpty())
        return CopyResult{ENOMEDIUM, false, drive.looked};
    return CopyInto(drive.folder, source, name);
}

CopyResult CopyInto(const QString& folder, const QString& source, const QString& name)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Failed(errno, true);
    const QByteArray target = QFile::encodeName(folder + name);
    const QByteArray temporary = QFile::encodeName(folder + name + QStringLiteral(".part"));
    RemoveUnfinishedCopies(folder);
    const int out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, filesteps::kOwnerOnly);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return Failed(error);
    }
    // A .part left by an earlier copy keeps its mode through the open; a copy
    // that replaces one on the disk takes that one's mode and group.
    filesteps::GiveExactMode(out, filesteps::NewFileModeIn(QFileInfo(folder + name).absolutePath()));
    if (QFileInfo::exists(folder + name))
        (void)filesteps::GiveModeOf(out, folder + name);
    CopyResult result;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = Failed(errno, true);
            break;
        }
        if (n == 0)
            break;
        if (!filesteps::WriteAll(out, buffer, n)) {
            result = Failed(errno);
            break;
        }
    }
    ::close(in);
    // A diskette reports a full disk as late as the flush.
    if (result.ok() && ::fsync(out) != 0)
        result = Failed(errno);
    if (::close(out) != 0 && result.ok())
        result = Failed(errno);
    if (result.ok() && ::rename(temporary.constData(), target.constData()) != 0)
        result = Failed(errno);
    if (!result.ok())
        ::unlink(temporary.constData());
    return result;
}

void SetReadyFolder(std::function<QString()> folder)
{
    ReadyFolderSource() = std::move(folder);
}

void SetCopier(Copier copier)
{
    CurrentCopier() = std::move(copier);
}

CopyResult Copy(const QString& source, const QString& name)
{
    const Copier& copier = CurrentCopier();
    return copier ? copier(source, name) : CopyToDisk(source, name);
}

Failure Classify(const CopyResult& result)
{
    if (result.sourceFailed)
        return Failure::Other;
    switch (result.error) {
    case ENOSPC:
        return Failure::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return Failure::WriteProtected;
    case ENOENT:
    case ENOMEDIUM:
        return Failure::NoDisk;
    default:
        return Failure::Other;
    }
}

FailureMessage OtherFailure(long number, const QString& description)
{
    return {QStringLiteral("Error"), QStringLiteral("Could not copy the submission file to the disk.\r\n(Error: ") +
                                         QString::number(number) + QLatin1Char('/') + description +
                                         QStringLiteral(")\r\nIf you already have a disk inserted,\r\n"
                                                        "it may be unformatted, full or defective.")};
}

FailureMessage MessageFor(const CopyResult& result)
{
    switch (Classify(result)) {
    case Failure::DiskFull:
        return {QStringLiteral("Disk Full"), QStringLiteral("The disk in floppy drive A: is full.\r\n"
                                                            "Please get another disk and click OK to try again.")};
    case Failure::WriteProtected:
        return {QStringLiteral("Disk Error"),
                QStringLiteral("The disk in floppy drive A: is write protected.\r\n"
                               "Please remove the protection and click OK to try again.")};
    case Failure::NoDisk:
        return {QStringLiteral("Error - No Disk"),
                QStringLiteral("There is no disk in floppy drive A:\r\n"
                               "If you already have a disk inserted,\r\n"
                               "it may be full or defective.") +
                    (result.looked.isEmpty() ? QString() : QStringLiteral("\r\n") + result.looked)};
    case Failure::Other:
        break;
    }
    return OtherFailure(result.error, QString::fromLocal8Bit(std::strerror(result.error)));
}

}  // namespace diskette
