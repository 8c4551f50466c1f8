#pragma once
// An office's group: a group other than the test's own for the folders the
// office opens to it, and another account in that group alone (nobody, as a
// second workstation's user) that reads what the program made there.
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
class OtherAccount {
public:
    explicit OtherAccount(gid_t group) : m_group(group)
    {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0)
            m_why = QStringLiteral("not run as root: no other account to read as");
        else if (!nobody)
            m_why = QStringLiteral("there is no account nobody");
        else if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            m_why = QStringLiteral("setpriv is not installed");
        else
            m_uid = nobody->pw_uid;
    }
    // Whether the account can be taken; why() says why not.
    bool usable() const { return m_why.isEmpty(); }
    const QString& why() const { return m_why; }

    struct Result {
        bool ran = false;
        int exitCode = -1;
        QByteArray output;
    };
    Result run(const QStringList& command) const
    {
        Result result;
        if (!usable())
            return result;
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_group),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                          command);
        result.ran = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.output = process.readAllStandardOutput();
        return result;
    }
    // The bytes of path as the account reads them; nothing where it cannot.
    std::optional<QByteArray> read(const QString& path) const
    {
        const Result r = run({QStringLiteral("cat"), QStringLiteral("--"), path});
        return r.ran && r.exitCode == 0 ? std::optional<QByteArray>(r.output) : std::nullopt;
    }
    // Whether the account may enter and list folder.
    bool lists(const QString& folder) const
    {
        const Result r = run({QStringLiteral("ls"), QStringLiteral("-a"), QStringLiteral("--"), folder});
        return r.ran && r.exitCode == 0;
    }

private:
    gid_t m_group;
    uid_t m_uid = 0;
    QString m_why;
};
