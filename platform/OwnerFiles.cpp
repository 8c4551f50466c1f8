#include "platform/OwnerFiles.h"

#include "platform/FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <utility>
#include <sys/stat.h>

namespace ownerfiles {

namespace {

QFileDevice::Permissions PermissionsOf(unsigned mode)
{
    using P = QFileDevice;
    static const std::pair<unsigned, QFileDevice::Permissions> bits[] = {
        {0400, P::ReadOwner | P::ReadUser}, {0200, P::WriteOwner | P::WriteUser}, {0100, P::ExeOwner | P::ExeUser},
        {040, P::ReadGroup},                {020, P::WriteGroup},                 {010, P::ExeGroup},
        {04, P::ReadOther},                 {02, P::WriteOther},                  {01, P::ExeOther},
    };
    QFileDevice::Permissions p;
    for (const auto& [bit, permission] : bits)
        if (mode & bit)
            p |= permission;
    return p;
}

bool IsFolder(const QByteArray& native)
{
    struct stat st {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One level; a folder made meanwhile by another process counts as made.
bool MakeOne(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (IsFolder(native))
        return true;
    const unsigned mode = NewFolderMode(QFileInfo(folder).path());
    if (::mkdir(native.constData(), mode & 0777) != 0)
        return errno == EEXIST && IsFolder(native);
    // The umask may have taken bits that were asked for.
    (void)::chmod(native.constData(), mode);
    return true;
}

QString FolderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

}  // namespace

unsigned NewFolderMode(const QString& parent)
{
    return filesteps::OpenedToGroup(parent) ? kOfficeFolderMode : kFolderMode;
}

bool MakeOwnerFolderOnly(const QString& folder)
{
    return !folder.isEmpty() && MakeOne(QDir::cleanPath(folder));
}

bool MakeOwnerFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (IsFolder(QFile::encodeName(clean)))
        return true;
    // The missing folders from the top down.
    QStringList missing;
    for (QString at = clean; !at.isEmpty() && !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& level : std::as_const(missing))
        if (!MakeOne(level))
            return false;
    return IsFolder(QFile::encodeName(clean));
}

bool OpenOwnerFile(QFile& file, QIODeviceBase::OpenMode mode, unsigned newMode)
{
    const bool existed = QFileInfo::exists(file.fileName());
    const QFileDevice::Permissions made = PermissionsOf(filesteps::NewFileModeIn(FolderOf(file.fileName()), newMode));
    if (!file.open(mode, made))
        return false;
    // The umask may have taken bits that were asked for (a group's read).
    if (!existed)
        file.setPermissions(made);
    return true;
}

bool OpenOwnerFile(QSaveFile& file, QIODeviceBase::OpenMode mode, unsigned newMode)
{
    const QString target = file.fileName();
    const bool replaces = QFileInfo::exists(target);
    if (!file.open(mode))
        return false;
    // The temporary file takes the mode before anything is written into it;
    // a disk that keeps no modes refuses the change and still takes the file.
    // The rename gives it no group but its own: the replaced one's is given
    // here.
    if (replaces)
        (void)filesteps::GiveModeOf(int(file.handle()), target);
    else
        file.setPermissions(PermissionsOf(filesteps::NewFileModeIn(FolderOf(target), newMode)));
    return true;
}

bool CopyOwnerFile(const QString& from, const QString& to, unsigned newMode)
{
    return filesteps::CopyNew(from, to, newMode);
}

bool MoveOwnerFile(const QString& from, const QString& to, unsigned newMode)
{
    struct stat st {};
    const bool replaces = ::stat(QFile::encodeName(to).constData(), &st) == 0 && S_ISREG(st.st_mode);
    // A disk that keeps no modes (a FAT stick) refuses the change and still takes the file.
    if (replaces)
        (void)filesteps::TakeModeOf(from, to);
    else
        IntoFolder(from, FolderOf(to), newMode);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // From another file system (a staging folder in a /tmp held in memory):
    // copied beside the target first, so that the name holds a whole file.
    const QString beside = filesteps::InstallingName(to);
    if (::stat(QFile::encodeName(from).constData(), &st) != 0 || !filesteps::Remove(beside) ||
        !filesteps::CopyNew(from, beside, st.st_mode & 0777))
        return false;
    (void)filesteps::TakeModeOf(beside, from);
    if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        (void)filesteps::Remove(beside);
        errno = error;
        return false;
    }
    (void)filesteps::SyncFolderOf(to);
    (void)filesteps::Remove(from);
    return true;
}

void IntoFolder(const QString& file, const QString& folder, unsigned newMode)
{
    const unsigned mode = filesteps::NewFileModeIn(folder, newMode);
    // A rename keeps the group the file had where it was made.
    struct stat st {};
    if (filesteps::OpenedToGroup(folder) && ::stat(QFile::encodeName(folder).constData(), &st) == 0)
        (void)filesteps::GiveModeAndGroup(file, mode, st.st_gid);
    else
        (void)::chmod(QFile::encodeName(file).constData(), mode);
}

unsigned HandOffMode(const QString& folder)
{
    // Without the set-group bit the file has the writer's group, which an
    // agent may share.
    struct stat st {};
    const bool groupTakes = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                            (st.st_mode & S_IRWXG) == S_IRWXG;
    return groupTakes ? kHandedMode : filesteps::kOwnerOnly;
}

QString HandingName(const QString& to)
{
    const QFileInfo info(to);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

bool HandCopy(const QString& from, const QString& to)
{
    // Made in the folder itself: a file made elsewhere and renamed in keeps
    // the group it was made with, and only a member may give it the folder's.
    return filesteps::InstallCopy(from, to, HandOffMode(FolderOf(to)), HandingName(to));
}

bool OpenHandedFile(QFile& file, QIODeviceBase::OpenMode mode)
{
    const QString folder = FolderOf(file.fileName());
    (void)MakeOwnerFolder(folder);
    return OpenOwnerFile(file, mode, HandOffMode(folder));
}

}  // namespace ownerfiles
