#include "platform/OwnerFiles.h"

#include "platform/FileSteps.h"
#include "platform/HeldFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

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
    // An office's folder takes the set-group bit from the one above as it is
    // made, and a later change of mode by an account outside its group drops
    // that bit: so it is made with all its bits at once, the umask set aside
    // for the one call.
    const bool whole = mode == kOfficeFolderMode;
    const mode_t mask = whole ? ::umask(0) : 0;
    const int made = ::mkdir(native.constData(), mode & 0777);
    const int error = errno;
    if (whole)
        ::umask(mask);
    if (made != 0)
        return error == EEXIST && IsFolder(native);
    // The umask may have taken bits that were asked for, or the folder above
    // passed on a bit that was not.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || (st.st_mode & 07777) != mode)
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

QString HandingFolder(const QString& folder)
{
    return QDir::cleanPath(folder) + QStringLiteral("/.writing");
}

QString HandingName(const QString& to)
{
    const QFileInfo info(to);
    return HandingFolder(info.absolutePath()) + QLatin1Char('/') + info.fileName();
}

namespace {

bool InGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    return std::find(groups, groups + std::max(n, 0), group) != groups + std::max(n, 0);
}

// A file made in a folder has the group the folder gives (its own under the
// set-group bit), and only a member may give it that group afterwards: the
// handing folder, made in the folder, gives the same group, as a fresh one
// does by itself. One that no longer does (the office changed the folder's
// group since) is made again.
bool MakeHandingFolder(const QString& folder)
{
    const QByteArray handing = QFile::encodeName(HandingFolder(folder));
    struct stat above {}, st {};
    if (::stat(QFile::encodeName(folder).constData(), &above) != 0)
        return false;
    for (int tries = 0; tries < 2; ++tries) {
        if (::mkdir(handing.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(handing.constData(), &st) != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        const bool givesGroup = (above.st_mode & S_ISGID) ? (st.st_mode & S_ISGID) && st.st_gid == above.st_gid
                                                          : !(st.st_mode & S_ISGID);
        if (givesGroup || st.st_uid != ::geteuid() || ::rmdir(handing.constData()) != 0)
            break;
    }
    // Where the office opened the folder to its group, its other accounts
    // hand files through it too; a non-member's change of mode would drop the
    // set-group bit.
    if (st.st_uid == ::geteuid() && filesteps::OpenedToGroup(folder) && (st.st_mode & S_IRWXG) != S_IRWXG &&
        InGroup(st.st_gid))
        (void)::chmod(handing.constData(), (st.st_mode & 07777) | S_IRWXG);
    return true;
}

// Regular files of this account, by their full paths.
bool OwnFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

bool HandCopy(const QString& from, const QString& to)
{
    // Written where the taker does not look, yet in the folder, so that it
    // has the group the folder gives.
    if (!MakeHandingFolder(FolderOf(to)))
        return false;
    return filesteps::InstallHeldCopy(from, to, HandOffMode(FolderOf(to)), HandingName(to));
}

QStringList RemoveHandingLeftovers(const QString& folder)
{
    QStringList removed;
    const QString handing = HandingFolder(folder);
    // A copy being handed (by another workstation sharing the folder) is held.
    for (const QString& name : QDir(handing).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile left(handing + QLatin1Char('/') + name);
        if (OwnFile(left.fileName()) && heldfiles::TakeLeftover(left) && filesteps::Remove(left.fileName()))
            removed << left.fileName();
    }
    // Written by earlier versions beside the files handed, as "." + name + ".part".
    const QString dir = QDir::cleanPath(folder) + QLatin1Char('/');
    for (const QString& name : QDir(dir).entryList({QStringLiteral(".?*.part")}, QDir::Files | QDir::Hidden | QDir::System))
        if (OwnFile(dir + name) && filesteps::Remove(dir + name))
            removed << dir + name;
    if (!removed.isEmpty())
        (void)filesteps::SyncFolderOf(removed.constFirst());
    return removed;
}

bool OpenHandedFile(QFile& file, QIODeviceBase::OpenMode mode)
{
    const QString folder = FolderOf(file.fileName());
    (void)MakeOwnerFolder(folder);
    return OpenOwnerFile(file, mode, HandOffMode(folder));
}

}  // namespace ownerfiles
