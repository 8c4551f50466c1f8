/*
 * Tells a work file in use from a leftover with an flock that never waits and a comparison of
 * device and inode numbers.
 */
#include "platform/HeldFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace heldfiles {

bool Lock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        // Errors other than EINTR, such as ENOLCK, pass as locked.
        if (errno != EINTR)
            return true;
    }
    return true;
}

bool StillNamed(int fd, const QString& path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool TakeLeftover(QFile& file)
{
    // StillNamed comes after Lock, since the name may change hands between open and lock.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) ||
        file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return Lock(file.handle()) && StillNamed(file.handle(), file.fileName());
    return QFileInfo::exists(file.fileName());
}

}  // namespace heldfiles
