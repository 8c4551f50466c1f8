/*
 * Sets up, runs and ends a throwaway PostgreSQL server through its command line programs. The
 * constructor does it in a fixed order: find the programs, make the folders and password file,
 * hand them to another user under root, run initdb, start the server and create a database. A step
 * that fails leaves its reason in m_skipReason, which is what started() reads. The cluster is
 * touched only through asOwner, so that initdb and the server run as the same user, while sql
 * connects as an ordinary client with the password. stop and start may be called in turn on the
 * same cluster.
 */
#include "tests/support/PrivatePostgres.h"
#include "tests/support/Waits.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The newest installed server's programs.
QString PostgresBinFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    // Numeric order puts 16 before 9; compared as plain text, 9 would come first as the newest.
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    // A version's folder may lack the server programs, for instance with only the client
    // installed, so the next older one is tried.
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && QFileInfo::exists(bin + QStringLiteral("/postgres")))
            return bin;
    }
    return {};
}

// The last 400 characters, to keep a skip reason short while showing how the output ended.
QString Tail(const QString& text)
{
    return text.trimmed().right(400);
}

}  // namespace

PrivatePostgres::PrivatePostgres(const QString& folder, const QString& password)
    : m_folder(QDir(folder).absolutePath()), m_password(password)
{
    m_bin = PostgresBinFolder();
    if (m_bin.isEmpty()) {
        m_skipReason = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (./dev setup installs it)");
        return;
    }
    QDir().mkpath(m_folder);
    // A socket's path may be 107 bytes at most: the socket lives in a short
    // folder of its own, whatever the depth of the test's folder.
    QByteArray socketTemplate("/tmp/cv-pg-XXXXXX");
    // mkdtemp makes the folder and writes its real name over the X's in this same array, which is
    // read again below.
    if (!::mkdtemp(socketTemplate.data())) {
        m_skipReason = QStringLiteral("cannot make a folder for the socket under /tmp: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_socketFolder = QFile::decodeName(socketTemplate);
    const QString pwfile = m_folder + QStringLiteral("/pwfile");
    {
        // The block closes the file, and so writes out its buffer, before initdb reads it.
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly)) {
            m_skipReason = QStringLiteral("cannot write %1").arg(pwfile);
            return;
        }
        f.write(password.toUtf8() + '\n');
    }
    QFile::setPermissions(pwfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (::geteuid() == 0) {
        // The server will not run as root: the cluster and its socket
        // belong to "nobody", and the folders above are only passed through.
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        if (!nobody || !nogroup || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
            m_skipReason = QStringLiteral("running as root without the user nobody or setpriv to run the server as");
            return;
        }
        // From here on asOwner puts setpriv before the cluster's programs, so it has to be set
        // before initdb runs.
        m_asNobody = true;
        // As nobody, initdb must read the password file and create the data folder, and the server
        // must create its socket.
        for (const QString& path : {m_folder, pwfile, m_socketFolder})
            if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nogroup->gr_gid) != 0) {
                m_skipReason = QStringLiteral("cannot hand %1 to nobody").arg(path);
                return;
            }
        // Each parent folder below the root gets the search bit for others if it lacks it, so that
        // nobody can reach the cluster: 0700 becomes 0701, which lets a user pass through but not
        // list. The mask 07777 keeps the other mode bits and drops the file type.
        for (QDir up(m_folder); up.cdUp() && up.absolutePath() != QDir::rootPath();) {
            struct stat st {};
            const QByteArray p = QFile::encodeName(up.absolutePath());
            if (::stat(p.constData(), &st) == 0 && !(st.st_mode & S_IXOTH))
                ::chmod(p.constData(), (st.st_mode & 07777) | S_IXOTH);
        }
    }
    QString output;
    // No locale makes sorting the same on every machine, and no sync saves waiting for the disk.
    if (!runOwner(tool("initdb"),
                  {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-U"), QStringLiteral("postgres"),
                   QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"),
                   QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
                  &output)) {
        m_skipReason = QStringLiteral("initdb failed: %1").arg(Tail(output));
        return;
    }
    // The cluster now holds the password in its own form, and sql uses the copy in m_password.
    QFile::remove(pwfile);
    // start has already set the skip reason when it fails.
    if (!start())
        return;
    QString error;
    if (!sql(QStringLiteral("postgres"), QStringLiteral("create database nurodata"), &error))
        m_skipReason = QStringLiteral("cannot create the database: %1").arg(Tail(error));
}

PrivatePostgres::~PrivatePostgres()
{
    stop();
    // The name is empty when the constructor gave up early, and a QDir of an empty path means the
    // current directory, which must not be removed. The cluster's folder is left to the caller.
    if (!m_socketFolder.isEmpty())
        QDir(m_socketFolder).removeRecursively();
}

QStringList PrivatePostgres::asOwner(const QString& program, const QStringList& args) const
{
    if (!m_asNobody)
        return QStringList{program} + args;
    // setpriv replaces itself with the program, so the process id QProcess knows is the server's
    // own and stop can signal it. Clearing the groups keeps root's supplementary groups from being
    // passed on.
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")} +
           QStringList{program} + args;
}

// True only for a normal exit with code 0 within a minute; a program that cannot be started gives
// false too. The output, errors included, is handed over in either case.
bool PrivatePostgres::runOwner(const QString& program, const QStringList& args, QString* output) const
{
    const QStringList line = asOwner(program, args);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The owner can enter this folder, which need not hold for the directory the test was started
    // in.
    run.setWorkingDirectory(m_folder);
    run.start(line.first(), line.mid(1));
    const bool ok = run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(run.readAll());
    return ok;
}

// Returns true only once the server accepts connections, and does nothing when it is running
// already. A failure sets the skip reason, so started() turns false.
bool PrivatePostgres::start()
{
    if (running())
        return true;
    // An empty listen_addresses means no TCP port is opened. The port number then only names the
    // socket file, so servers with folders of their own can all use 5432.
    const QStringList line =
        asOwner(tool("postgres"), {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-k"), m_socketFolder,
                                   QStringLiteral("-p"), QString::number(port()), QStringLiteral("-c"),
                                   QStringLiteral("listen_addresses="), QStringLiteral("-c"), QStringLiteral("fsync=off")});
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->setWorkingDirectory(m_folder);
    m_server->start(line.first(), line.mid(1));
    // This tells only that the program was launched; whether the server takes connections is asked
    // below.
    if (!m_server->waitForStarted(kGenerousWaitMs)) {
        m_skipReason = QStringLiteral("the server did not start: %1").arg(m_server->errorString());
        return false;
    }
    const QDeadlineTimer deadline(kGenerousWaitMs);
    // Ends early when the server exits by itself, for instance on a bad cluster, instead of
    // waiting out the deadline.
    while (!deadline.hasExpired() && m_server->state() == QProcess::Running) {
        QProcess probe;
        probe.start(tool("pg_isready"), {QStringLiteral("-q"), QStringLiteral("-h"), m_socketFolder, QStringLiteral("-p"),
                                         QString::number(port())});
        if (probe.waitForFinished(kGenerousWaitMs) && probe.exitCode() == 0)
            return true;
        // The wait also lets QProcess notice that exit: without an event loop, state() would not
        // change.
        m_server->waitForFinished(50);  // the server's own end, or a short pause
    }
    m_skipReason = QStringLiteral("the server did not come up: %1").arg(Tail(QString::fromLocal8Bit(m_server->readAll())));
    stop();
    return false;
}

void PrivatePostgres::stop()
{
    // Needed before the signal: m_server may be null, and a finished process has id 0, which kill
    // would take as the test's own process group.
    if (!running())
        return;
    // SIGINT is the fast shutdown: open sessions are cut, as when the server goes away.
    ::kill(pid_t(m_server->processId()), SIGINT);
    // The server gets its time to shut down in order; only after that is it killed outright.
    if (!m_server->waitForFinished(kGenerousWaitMs)) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
}

bool PrivatePostgres::running() const
{
    return m_server && m_server->state() != QProcess::NotRunning;
}

// Runs as the test's own user. The statements go in one -c, which the server treats as one
// transaction unless they say otherwise, so a "create database" has to be sent alone. `error`
// receives psql's output on success as well.
bool PrivatePostgres::sql(const QString& database, const QString& statements, QString* error) const
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without it psql would ask for the password instead of running the statements.
    env.insert(QStringLiteral("PGPASSWORD"), m_password);
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // -X leaves out the user's own psql settings, which could change how the statements run.
    run.start(tool("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                             QStringLiteral("-h"), m_socketFolder, QStringLiteral("-p"), QString::number(port()), QStringLiteral("-U"),
                             QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"), statements});
    const bool ok = run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (error)
        *error = QString::fromLocal8Bit(run.readAll());
    return ok;
}
