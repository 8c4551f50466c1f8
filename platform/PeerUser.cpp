/*
 * Finds which user holds the far end of a loopback TCP connection, and turns a login or number
 * into a user id. LoopbackPeerUid reads both addresses of the connected socket and passes them,
 * swapped, with the kernel's table to TcpTableOwner, which only parses text and opens nothing.
 * UserIdOf works apart from these two; all three answer nullopt when they can't tell.
 */
#include "platform/PeerUser.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

std::optional<uid_t> TcpTableOwner(const QByteArray& table, quint32 local, quint16 localPort, quint32 remote,
                                   quint16 remotePort)
{
    const auto endpoint = [](const QByteArray& text, quint32* address, quint16* port) {
        const qsizetype colon = text.indexOf(':');
        if (colon != 8 || text.size() != 13)
            return false;
        bool okAddress = false, okPort = false;
        *address = text.left(8).toUInt(&okAddress, 16);
        *port = quint16(text.mid(9).toUInt(&okPort, 16));
        return okAddress && okPort;
    };
    const QList<QByteArray> lines = table.split('\n');
    // The first line names the columns.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        // The columns are padded with runs of spaces; simplified() makes them single, so the field
        // indexes hold.
        const QList<QByteArray> fields = lines[n].simplified().split(' ');
        // sl, local, remote, state, queues, timer, retransmits, uid, ...
        if (fields.size() < 8)
            continue;
        quint32 a = 0, b = 0;
        quint16 p = 0, q = 0;
        if (!endpoint(fields[1], &a, &p) || !endpoint(fields[2], &b, &q))
            continue;
        if (a != local || p != localPort || b != remote || q != remotePort)
            continue;
        bool ok = false;
        const uint uid = fields[7].toUInt(&ok);
        return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<uid_t> LoopbackPeerUid(qintptr descriptor)
{
    sockaddr_in mine{}, theirs{};
    socklen_t mineSize = sizeof mine, theirsSize = sizeof theirs;
    // A longer IPv6 address is cut to fit sockaddr_in, but its family still arrives and is refused
    // here.
    if (descriptor < 0 || ::getsockname(int(descriptor), reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0 ||
        ::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&theirs), &theirsSize) != 0 ||
        mine.sin_family != AF_INET || theirs.sin_family != AF_INET)
        return std::nullopt;
    // The table prints addresses unswapped but ports in host order, hence ntohs for the ports
    // alone.
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The other end's socket: its local end is this one's remote end.
    return TcpTableOwner(file.readAll(), theirs.sin_addr.s_addr, ntohs(theirs.sin_port), mine.sin_addr.s_addr,
                         ntohs(mine.sin_port));
}

std::optional<uid_t> UserIdOf(const QString& nameOrNumber)
{
    const QString text = nameOrNumber.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const uint uid = text.toUInt(&number);
    if (number)
        return uid_t(uid);
    const QByteArray name = text.toLocal8Bit();
    passwd entry{};
    passwd* found = nullptr;
    // sysconf gives -1 where the system sets no limit.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    // An unknown login returns 0 with found left null, so both are tested.
    if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->pw_uid;
}
