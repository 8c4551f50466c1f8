#pragma once
// The permission bits of a file or folder, as a test compares them with the
// owner-only modes.
#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of path (set-id and sticky bits included); -1 when there is nothing.
inline int FileModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets the umask for the life of the object, the usual one unless told: what
// is made without care is then readable by all.
class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask = 022) : m_old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_old); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_old;
};
