#pragma once
// A private runtime folder (XDG_RUNTIME_DIR) for one case, for what lives
// there (the single-instance lock, the command socket), so that another run of
// the suite on the machine never shares it. The earlier value comes back when
// it ends.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

class PrivateRuntimeFolder {
public:
    explicit PrivateRuntimeFolder(const QString& folder) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
    ~PrivateRuntimeFolder()
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    QByteArray m_old;
};
