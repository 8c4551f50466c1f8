#pragma once
// A PostgreSQL server of a test's own: a cluster made by initdb in a folder of
// the test, password logins (scram-sha-256) for the user "postgres", reached
// only by the Unix socket in a short folder of its own under /tmp (a socket's
// path may not be long), stopped when it ends and the socket's folder removed. PostgreSQL
// refuses to run as root, so under root the server runs as "nobody" with the
// folder handed to that user. Where the server cannot start, started() is
// false and skipReason() says why.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class PrivatePostgres {
public:
    PrivatePostgres(const QString& folder, const QString& password);
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    bool started() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

    // The folder of the socket (the connection's host) and the port.
    QString socketFolder() const { return m_socketFolder; }
    int port() const { return 5432; }

    // Runs SQL through psql as "postgres" on `database`; false, with psql's
    // words in `error`, when a statement fails.
    bool sql(const QString& database, const QString& statements, QString* error = nullptr) const;

    // Stops the server at once (a fast shutdown: sessions are cut), and
    // starts it again on the same cluster.
    void stop();
    bool start();
    bool running() const;

private:
    QString tool(const char* name) const { return m_bin + QLatin1Char('/') + QLatin1String(name); }
    // The program and arguments, run as the cluster's owner.
    QStringList asOwner(const QString& program, const QStringList& args) const;
    bool runOwner(const QString& program, const QStringList& args, QString* output) const;

    QString m_folder;
    QString m_socketFolder;
    QString m_password;
    QString m_bin;
    QString m_skipReason;
    bool m_asNobody = false;
    std::unique_ptr<QProcess> m_server;
};
