#include "platform/FileSteps.h"

#include "platform/HeldFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesteps {

namespace {

Gate& ActiveGate()
{
    static Gate gate;
    return gate;
}

// Whether the step may run; a refused step fails as the disk would.
bool Pass(Step step, const QString& path)
{
    const Gate& gate = ActiveGate();
    if (gate && !gate(step, path)) {
        errno = EIO;
        return false;
    }
    return true;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The error of the failed call survives the clean-up after it.
class KeepErrno {
public:
    KeepErrno() : m_errno(errno) {}
    ~KeepErrno() { errno = m_errno; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int m_errno;
};

void CloseKeepingErrno(int fd)
{
    KeepErrno keep;
    ::close(fd);
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// File systems without hard links answer one of these.
bool LinksUnsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS ||
           error == EXDEV;
}

}  // namespace

// The umask may have taken bits that were asked for. A disk that keeps no
// modes (a FAT backup stick) refuses the change and still takes the file.
void GiveExactMode(int fd, unsigned mode)
{
    KeepErrno keep;
    (void)::fchmod(fd, mode_t(mode));
}

bool GiveModeOf(int fd, const QString& like)
{
    KeepErrno keep;
    struct stat st {};
    if (::stat(Native(like).constData(), &st) != 0)
        return false;
    // A group the user is no member of stays the user's own.
    (void)::fchown(fd, uid_t(-1), st.st_gid);
    (void)::fchmod(fd, st.st_mode & 0777);
    return true;
}

bool OpenedToGroup(const QString& folder)
{
    struct stat st {};
    return ::stat(Native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) &&
           (st.st_mode & S_IRWXG) == S_IRWXG;
}

unsigned NewFileModeIn(const QString& folder, unsigned asked)
{
    if (asked != kAsFolder)
        return asked;
    return OpenedToGroup(folder) ? kOfficeGroup : kOwnerOnly;
}

void SetGate(Gate gate)
{
    ActiveGate() = std::move(gate);
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool CreateEmpty(const QString& path, unsigned mode)
{
    if (!Pass(Step::Create, path))
        return false;
    mode = NewFileModeIn(FolderOf(path), mode);
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return false;
    GiveExactMode(fd, mode);
    return ::close(fd) == 0;
}

namespace {

// A descriptor closed when it goes, as the end of the program would close it.
class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile()
    {
        if (m_fd >= 0)
            CloseKeepingErrno(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    bool close()
    {
        return ::close(release()) == 0;
    }

private:
    int m_fd;
};

// Copies from into a new file at to, synced; the new file's descriptor, still
// open, or -1 with no file left at to. Held, the new file is locked before
// anything is written to it; -1 with EBUSY when a clean-up had taken it for a
// leftover first (which removes it).
int CopyIntoNew(const QString& from, const QString& to, unsigned mode, bool held)
{
    if (!Pass(Step::Copy, from))
        return -1;
    mode = NewFileModeIn(FolderOf(to), mode);
    const OpenFile in(::open(Native(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd() < 0)
        return -1;
    OpenFile out(::open(Native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode)));
    if (out.fd() < 0)
        return -1;
    if (held && (!heldfiles::Lock(out.fd()) || !heldfiles::StillNamed(out.fd(), to))) {
        errno = EBUSY;
        return -1;
    }
    GiveExactMode(out.fd(), mode);
    bool ok = true;
    static constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (ok) {
        const ssize_t n = ::read(in.fd(), buffer.get(), kChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out.fd(), buffer.get(), n);
    }
    if (ok && ::fsync(out.fd()) == 0)
        return out.release();
    KeepErrno keep;
    ::unlink(Native(to).constData());
    return -1;
}

}  // namespace

bool CopyNew(const QString& from, const QString& to, unsigned mode)
{
    OpenFile out(CopyIntoNew(from, to, mode, false));
    if (out.fd() < 0)
        return false;
    if (!out.close()) {
        KeepErrno keep;
        ::unlink(Native(to).constData());
        return false;
    }
    return true;
}

bool SyncFile(const QString& path)
{
    if (!Pass(Step::Sync, path))
        return false;
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fsync(fd) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    return ::close(fd) == 0;
}

bool SyncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!Pass(Step::SyncFolder, folder))
        return false;
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
    if (!synced) {
        CloseKeepingErrno(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool Rename(const QString& from, const QString& to)
{
    if (!Pass(Step::Rename, from))
        return false;
    return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

bool Remove(const QString& path)
{
    if (!Pass(Step::Remove, path))
        return false;
    return ::unlink(Native(path).constData()) == 0 || errno == ENOENT;
}

bool TakeModeOf(const QString& path, const QString& like)
{
    if (!Pass(Step::Mode, path))
        return false;
    struct stat st {};
    if (::stat(Native(like).constData(), &st) != 0)
        return false;
    return GiveModeAndGroup(path, st.st_mode & 0777, st.st_gid);
}

bool GiveModeAndGroup(const QString& path, unsigned mode, unsigned group)
{
    const QByteArray target = Native(path);
    // A group the user is no member of stays the user's own.
    (void)::chown(target.constData(), uid_t(-1), gid_t(group));
    return ::chmod(target.constData(), mode_t(mode)) == 0;
}

bool KeepAs(const QString& file, const QString& kept)
{
    if (!Pass(Step::Link, file))
        return false;
    if (::link(Native(file).constData(), Native(kept).constData()) == 0)
        return true;
    struct stat st {};
    if (errno == EEXIST) {
        // Kept already, by a replacement stopped before its rename.
        struct stat other {};
        const bool same = ::stat(Native(file).constData(), &st) == 0 && ::stat(Native(kept).constData(), &other) == 0 &&
                          st.st_dev == other.st_dev && st.st_ino == other.st_ino;
        errno = EEXIST;
        return same;
    }
    if (!LinksUnsupported(errno))
        return false;
    if (::stat(Native(file).constData(), &st) != 0)
        return false;
    if (!CopyNew(file, kept, st.st_mode & 0777))
        return false;
    TakeModeOf(kept, file);
    return true;
}

bool Replace(const QString& replacement, const QString& target, const QString& keepAs)
{
    const bool hasTarget = Exists(target);
    // Best effort: a share that keeps no modes still takes the file.
    if (hasTarget)
        TakeModeOf(replacement, target);
    if (!SyncFile(replacement))
        return false;
    const bool keep = hasTarget && !keepAs.isEmpty();
    // A name that is taken (an earlier copy) is never touched.
    if (keep && !KeepAs(target, keepAs))
        return false;
    if (keep && !SyncFolderOf(keepAs)) {
        KeepErrno error;
        Remove(keepAs);
        return false;
    }
    if (!Rename(replacement, target)) {
        KeepErrno error;
        if (keep)
            Remove(keepAs);
        return false;
    }
    // The names changed in the cache whatever this says.
    SyncFolderOf(target);
    return true;
}

QString InstallingName(const QString& to)
{
    return to + QStringLiteral(".new");
}

bool InstallCopy(const QString& from, const QString& to, unsigned mode, const QString& temporary)
{
    const QString writing = temporary.isEmpty() ? InstallingName(to) : temporary;
    if (!Remove(writing) || !CopyNew(from, writing, mode))
        return false;
    if (!Rename(writing, to)) {
        KeepErrno error;
        Remove(writing);
        return false;
    }
    SyncFolderOf(to);
    return true;
}

bool InstallHeldCopy(const QString& from, const QString& to, unsigned mode, const QString& temporary)
{
    const QString writing = temporary.isEmpty() ? InstallingName(to) : temporary;
    // Another workstation's start may take the new file for a killed copy's
    // in the moment before it is held: it is made again then.
    for (int tries = 0; tries < 3; ++tries) {
        {
            QFile left(writing);
            if (!heldfiles::TakeLeftover(left) && Exists(writing)) {
                errno = EBUSY;  // a copy of that name at work
                return false;
            }
            if (!Remove(writing))
                return false;
        }
        OpenFile out(CopyIntoNew(from, writing, mode, true));
        if (out.fd() < 0 && errno == EBUSY)
            continue;
        if (out.fd() < 0)
            return false;
        // Held until it is in place.
        if (!Rename(writing, to)) {
            KeepErrno error;
            Remove(writing);
            return false;
        }
        // Synced before: the close has nothing of the file's left to report.
        (void)out.close();
        SyncFolderOf(to);
        return true;
    }
    errno = EBUSY;
    return false;
}

}  // namespace filesteps
