#pragma once
// A local socket listening at a path, standing in for the requisition
// program; what a connection sent is read after the sender returned (a
// frame fits the socket's buffer).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class FakePeer {
public:
    explicit FakePeer(const QString& path, bool listening = true)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(a.sun_path, native.constData(), size_t(native.size()));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        if (listening) {
            EXPECT_EQ(::listen(m_fd, 4), 0);
        }
    }
    ~FakePeer() { ::close(m_fd); }
    // Everything one waiting connection sent; empty when none is waiting.
    QByteArray received()
    {
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return {};
        QByteArray all;
        char buffer[256];
        for (ssize_t n; (n = ::read(c, buffer, sizeof(buffer))) > 0;)
            all.append(buffer, n);
        ::close(c);
        return all;
    }

private:
    int m_fd = -1;
};

// The user's runtime folder is folder for the life of the object.
class RuntimeFolderAt {
public:
    explicit RuntimeFolderAt(const QString& folder) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
    ~RuntimeFolderAt()
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    RuntimeFolderAt(const RuntimeFolderAt&) = delete;
    RuntimeFolderAt& operator=(const RuntimeFolderAt&) = delete;

private:
    QByteArray m_old;
};
