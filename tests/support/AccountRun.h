#pragma once
// Programs, and a case of this test program itself, run as another account
// through setpriv, for what only an account without root's rights shows (a
// file it may not read, a group it is not in). Only root may take another
// account.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

class AccountRun {
public:
    // Set in the environment of a case run by runThisCase: its argument.
    static constexpr const char* kCaseVariable = "CV_ACCOUNT_CASE";

    // The account uid with gid as its group and groups as its others.
    AccountRun(uid_t uid, gid_t gid, QList<gid_t> groups = {}) : m_uid(uid), m_gid(gid), m_groups(std::move(groups))
    {
        if (::geteuid() != 0)
            m_why = QStringLiteral("not run as root: no other account to run as");
        else if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            m_why = QStringLiteral("setpriv is not installed");
    }
    // The account nobody in its own group alone; not usable where there is no nobody.
    static AccountRun Nobody()
    {
        const passwd* nobody = ::getpwnam("nobody");
        AccountRun account(nobody ? nobody->pw_uid : 0, nobody ? nobody->pw_gid : 0);
        if (!nobody)
            account.refuse(QStringLiteral("there is no account nobody"));
        return account;
    }

    uid_t uid() const { return m_uid; }
    // Whether the account can be taken; why() says why not.
    bool usable() const { return m_why.isEmpty(); }
    const QString& why() const { return m_why; }

    struct Result {
        bool ran = false;
        int exitCode = -1;
        QByteArray output;
    };
    Result run(const QStringList& command, QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
    {
        Result result;
        if (!usable())
            return result;
        QStringList line{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid)};
        if (m_groups.isEmpty()) {
            line << QStringLiteral("--clear-groups");
        } else {
            QStringList names;
            for (gid_t g : m_groups)
                names << QString::number(g);
            line << QStringLiteral("--groups=") + names.join(u',');
        }
        line << QStringLiteral("--") << command;
        // Root's folders are closed to the account.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), QStringLiteral("/"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("setpriv"), line);
        result.ran = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.output = process.readAll();
        return result;
    }
    // The bytes of path as the account reads them; nothing where it cannot.
    std::optional<QByteArray> read(const QString& path) const
    {
        const Result r = run({QStringLiteral("cat"), QStringLiteral("--"), path});
        return r.ran && r.exitCode == 0 ? std::optional<QByteArray>(r.output) : std::nullopt;
    }

    // Runs the current case of this test program once more as the account,
    // argument in its environment (caseArgument()); whether that run passed,
    // its output in why. The program is reached through a descriptor of
    // this process, so no folder above it need be open to the account.
    bool runThisCase(const QString& argument, QString* output) const
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const int self = ::open("/proc/self/exe", O_RDONLY);  // inherited by setpriv on purpose
        if (!test || self < 0) {
            *output = QStringLiteral("cannot open this test program again");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCaseVariable), argument.isEmpty() ? QStringLiteral("-") : argument);
        const Result r = run({QStringLiteral("/proc/self/fd/%1").arg(self),
                              QStringLiteral("--gtest_filter=%1.%2")
                                  .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))},
                             env);
        ::close(self);
        *output = QString::fromLocal8Bit(r.output);
        return r.ran && r.exitCode == 0 && output->contains(QLatin1String("[  PASSED  ] 1 test"));
    }
    // Inside a run of runThisCase: true, with its argument.
    static bool inCaseRun() { return !qEnvironmentVariableIsEmpty(kCaseVariable); }
    static QString caseArgument()
    {
        const QString value = qEnvironmentVariable(kCaseVariable);
        return value == QStringLiteral("-") ? QString() : value;
    }

protected:
    // Not usable, for why (the first reason found stays).
    void refuse(const QString& why)
    {
        if (m_why.isEmpty())
            m_why = why;
    }

private:
    uid_t m_uid;
    gid_t m_gid;
    QList<gid_t> m_groups;
    QString m_why;
};
