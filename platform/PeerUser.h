#pragma once
// Who is at the other end of a connection on this workstation: the user of
// the process that holds the other end of a TCP connection on the loopback
// address, as the kernel's table of TCP sockets names it, and a user named
// by login or number.
#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The user owning the other end of a connected IPv4 TCP socket of this
// machine; nullopt when it cannot be told (another address family, the
// other end not in this machine's table, gone already).
std::optional<uid_t> LoopbackPeerUid(qintptr descriptor);

// The owner of the socket whose local end is local:localPort and remote end
// remote:remotePort in the text of /proc/net/tcp. Addresses as the kernel
// prints them: the four bytes of the address in network order read as one
// number of this machine; ports as numbers.
std::optional<uid_t> TcpTableOwner(const QByteArray& table, quint32 local, quint16 localPort, quint32 remote,
                                   quint16 remotePort);

// A user by login name or by number; nullopt when there is no such user.
std::optional<uid_t> UserIdOf(const QString& nameOrNumber);
