#pragma once
// The permission bits of a file or folder, as a test compares them with the
// owner-only modes.
#include <QFile>
#include <QString>
#include <array>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// For the life of the object the calling thread reads and writes as the
// permission bits say, also as root: the capabilities that override them
// leave its effective set (they stay permitted and come back at the end).
// A file of mode 000 then cannot be opened, as for any other account.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (!get(m_saved))
            return;
        Caps bound = m_saved;
        bound[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        m_changed = set(bound);
    }
    ~PermissionsBind()
    {
        if (m_changed)
            set(m_saved);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    using Caps = std::array<__user_cap_data_struct, 2>;
    static bool get(Caps& caps)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, caps.data()) == 0;
    }
    static bool set(Caps& caps)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, caps.data()) == 0;
    }
    Caps m_saved{};
    bool m_changed = false;
};
