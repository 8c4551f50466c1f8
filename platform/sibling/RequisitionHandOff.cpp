/*
 * Passes an appointment number to another program of the same user over a Unix stream socket.
 * SendCopyData checks the socket file, connects without blocking, checks the peer and only then
 * writes the frame. One deadline covers connecting and writing together, and each failure comes
 * back as a plain false.
 */
#include "platform/sibling/RequisitionHandOff.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QByteArray CopyDataFrame(quint32 dwData, const QByteArray& data)
{
    // For kind 3 and the 13 bytes of "REQFORM!4711" with its NUL, the header is 03 00 00 00 0D 00
    // 00 00 and the frame 21 bytes long.
    QByteArray frame(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(dwData, frame.data());
    qToLittleEndian<quint32>(quint32(data.size()), frame.data() + 4);
    return frame + data;
}

QByteArray RequisitionFormText(long appID)
{
    QByteArray text = QByteArrayLiteral("REQFORM!") + QByteArray::number(qlonglong(appID));
    // QByteArray's own terminator is not counted in size(), so the zero must be appended to be
    // sent.
    text.append('\0');
    return text;
}

QString RequisitionSocketPath()
{
    QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("frmOVInvis"));
}

namespace {

// Closes the descriptor on every return path. Copying is barred because two copies would close the
// same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        // The remaining time is worked out anew after each interrupting signal, so signals cannot
        // stretch the wait.
        const int r = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return (p.revents & events) != 0 && (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

bool SendCopyData(const QString& path, quint32 dwData, const QByteArray& data, uid_t owner, int timeoutMs)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as the path needs one byte for the terminating zero that
    // address{} provides.
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Another user's socket in its place would receive the appointment.
    struct stat st{};
    // lstat does not follow links, so a symbolic link is refused even when it leads to a proper
    // socket.
    if (::lstat(native.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != owner)
        return false;
    const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return false;
        if (!WaitFor(fd.get(), POLLOUT, deadline))
            return false;
        // Becoming writable only says that the attempt has ended; SO_ERROR holds its outcome.
        int error = 0;
        socklen_t length = sizeof(error);
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != owner)
        return false;
    const QByteArray frame = CopyDataFrame(dwData, data);
    qsizetype sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the program. A short write only advances sent.
        const ssize_t n = ::send(fd.get(), frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd.get(), POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

bool SendToRequisitionProgram(long appID)
{
    return SendCopyData(RequisitionSocketPath(), kRequisitionFormData, RequisitionFormText(appID), ::getuid());
}
