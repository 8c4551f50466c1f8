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
    if (::mkdir(native.constData(), kFolderMode) != 0)
        return errno == EEXIST && IsFolder(native);
    // The umask may have taken bits the owner needs.
    (void)::chmod(native.constData(), kFolderMode);
    return true;
}

}  // namespace

QFileDevice::Permissions FilePermissions()
{
    return PermissionsOf(filesteps::kOwnerOnly);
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
    if (!file.open(mode, PermissionsOf(newMode)))
        return false;
    // The umask may have taken bits that were asked for (a group's read).
    if (!existed)
        file.setPermissions(PermissionsOf(newMode));
    return true;
}

bool OpenOwnerFile(QSaveFile& file, QIODeviceBase::OpenMode mode, unsigned newMode)
{
    const bool replaces = QFileInfo::exists(file.fileName());
    if (!file.open(mode))
        return false;
    // The temporary file takes the mode before anything is written into it;
    // a disk that keeps no modes refuses the change and still takes the file.
    if (!replaces)
        file.setPermissions(PermissionsOf(newMode));
    return true;
}

bool CopyOwnerFile(const QString& from, const QString& to, unsigned newMode)
{
    return filesteps::CopyNew(from, to, newMode);
}

bool MoveOwnerFile(const QString& from, const QString& to)
{
    struct stat st {};
    const bool replaces = ::stat(QFile::encodeName(to).constData(), &st) == 0 && S_ISREG(st.st_mode);
    // A disk that keeps no modes (a FAT stick) refuses the change and still takes the file.
    if (replaces)
        (void)filesteps::TakeModeOf(from, to);
    else
        (void)::chmod(QFile::encodeName(from).constData(), filesteps::kOwnerOnly);
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

unsigned HandOffMode(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return filesteps::kOwnerOnly;
    const bool groupMayChange = (st.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP);
    return groupMayChange ? filesteps::kOwnerOnly | 040 : filesteps::kOwnerOnly;
}

bool OpenHandedFile(QFile& file, QIODeviceBase::OpenMode mode)
{
    const QString folder = QFileInfo(file.fileName()).absolutePath();
    (void)MakeOwnerFolder(folder);
    return OpenOwnerFile(file, mode, HandOffMode(folder));
}

}  // namespace ownerfiles
