#pragma once
// The file systems mounted on this computer, as the system's mount table
// (/proc/self/mountinfo) lists them, and what a mount does with the locks a
// program takes on its files.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace mounts {

struct Mount {
    QString device;       // "8:17", as the table names it
    QString point;        // the folder it is mounted on
    QString type;         // "ext4", "fuse.sshfs", "nfs4", "cifs"
    QString source;       // "/dev/sdb1", "office@frontdesk:/srv", "frontdesk:/srv", "//frontdesk/clinic"
    QStringList options;  // the mount's own options, then the file system's
};

// A path field of a mount table or of the table of file systems
// (/etc/fstab), its blanks and other special characters written as octal
// escapes.
QString Unescaped(const QByteArray& escaped);

// Every mount, in the table's order (one listed later over an earlier one of
// the same folder); empty when the table cannot be read.
QList<Mount> Table();
// The mount points of the table, in its order.
QStringList Points();
// The mount that holds path, an existing file or folder: the one whose folder
// is the longest that contains it as it resolves, of several on that folder
// the one of its device, else the last; nullopt when the table cannot be read
// or path does not exist.
std::optional<Mount> MountOf(const QString& path);

// Where the locks a program takes on a file of the mount are kept when they
// never reach the computer that holds the file.
enum class LocalLocks {
    None,        // shared with the other computers, as far as is known
    Sftp,        // an SFTP mount (sshfs): no locks reach the server
    NfsNoLock,   // NFS mounted "nolock"
    NfsLocal,    // NFS mounted "local_lock=all" or "local_lock=posix"
    SmbNoBrl,    // SMB mounted "nobrl": no byte-range locks
};
LocalLocks LocksOf(const Mount& mount);

// Tests read a table of their own (the mountinfo layout); empty restores the
// system's.
void SetTableFile(const QString& file);

}  // namespace mounts
