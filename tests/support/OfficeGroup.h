#pragma once
// An office's group: a group other than the test's own for the folders the
// office opens to it, and another account in that group alone (nobody, as a
// second workstation's user) that reads what the program made there.
#include "tests/support/AccountRun.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The group of path; -1 when there is nothing.
inline long GroupOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? long(st.st_gid) : -1;
}

// A group the test may give its files besides its own: as root the system
// group "users" (every Debian has it), else another group of the user's;
// nothing, with the reason in why, where there is none.
inline std::optional<gid_t> SecondGroup(QString* why)
{
    const gid_t own = ::getegid();
    if (::geteuid() == 0) {
        if (const group* users = ::getgrnam("users"); users && users->gr_gid != own)
            return users->gr_gid;
    }
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != own)
            return groups[i];
    if (why)
        *why = QStringLiteral("the test runs in one group only and not as root: no second group to give a folder");
    return std::nullopt;
}

// The account nobody in one group alone, running commands through setpriv;
// only root may take another account.
class OtherAccount : public AccountRun {
public:
    explicit OtherAccount(gid_t group) : AccountRun(Nobody().uid(), group)
    {
        if (!::getpwnam("nobody"))
            refuse(QStringLiteral("there is no account nobody"));
    }
    // Whether the account may enter and list folder.
    bool lists(const QString& folder) const
    {
        const Result r = run({QStringLiteral("ls"), QStringLiteral("-a"), QStringLiteral("--"), folder});
        return r.ran && r.exitCode == 0;
    }
};
