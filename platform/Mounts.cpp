/*
 * Finds the mount a path lies on and tells from its type and options where locks are kept. MountOf
 * resolves the path, then scans what Table has parsed; LocksOf judges a Mount by itself and reads
 * nothing. The table is read anew on each call, so a name stored by SetTableFile counts from the
 * next one.
 */
#include "platform/Mounts.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace mounts {

namespace {

QString& TableFile()
{
    static QString file;
    return file;
}

// Whether folder is path or a folder above it.
bool Holds(const QString& folder, const QString& path)
{
    if (folder == QLatin1String("/"))
        return true;
    // The slash test keeps /mnt/a from holding /mnt/ab; at() stays in range because a path that
    // starts with folder but differs from it is longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

}  // namespace

QString Unescaped(const QByteArray& escaped)
{
    QByteArray text;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // "\040" becomes a blank (octal 40 is 32); a backslash with fewer than three characters
        // after it is copied as it stands.
        if (escaped[i] == '\\' && i + 3 < escaped.size()) {
            text += char(escaped.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            text += escaped[i];
        }
    }
    return QFile::decodeName(text);
}

QList<Mount> Table()
{
    const QString file = TableFile();
    QFile info(file.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : file);
    if (!info.open(QIODevice::ReadOnly))
        return {};
    QList<Mount> table;
    // ID, parent, major:minor, root, mount point, options, optional fields
    // up to "-", then the type, the source and the file system's options.
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The empty piece after the last newline also ends here.
        if (fields.size() < 5)
            continue;
        Mount mount;
        mount.device = QString::fromLatin1(fields[2]);
        mount.point = Unescaped(fields[4]);
        if (fields.size() > 5)
            mount.options = QString::fromLatin1(fields[5]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // With one optional field the dash is field 7, so type, source and options are fields 8, 9
        // and 10. Without a dash the type stays empty, which LocksOf answers with None.
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash > 0 && dash + 2 < fields.size()) {
            mount.type = Unescaped(fields[dash + 1]);
            mount.source = Unescaped(fields[dash + 2]);
            if (dash + 3 < fields.size())
                mount.options += QString::fromLatin1(fields[dash + 3]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
        table << mount;
    }
    return table;
}

QStringList Points()
{
    QStringList points;
    for (const Mount& mount : Table())
        points << mount.point;
    return points;
}

std::optional<Mount> MountOf(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &st) != 0)
        return std::nullopt;
    const QString device = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    std::optional<Mount> found;
    for (const Mount& mount : Table()) {
        if (!Holds(mount.point, canonical))
            continue;
        const bool longer = !found || mount.point.size() > found->point.size();
        // For a file on 8:1, a later mount 8:17 on the same folder does not displace 8:1.
        const bool same = found && mount.point.size() == found->point.size();
        // Of mounts on one folder the later lies over the earlier, unless the
        // earlier is the file's own device.
        if (longer || (same && (mount.device == device || found->device != device)))
            found = mount;
    }
    return found;
}

LocalLocks LocksOf(const Mount& mount)
{
    const QString type = mount.type.toLower();
    const auto has = [&mount](const QString& option) { return mount.options.contains(option); };
    if (type == QLatin1String("fuse.sshfs") || type == QLatin1String("sshfs"))
        return LocalLocks::Sftp;
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4")) {
        if (has(QStringLiteral("nolock")))
            return LocalLocks::NfsNoLock;
        // Options match whole entries only, so "local_lock=flock" falls through to None.
        if (has(QStringLiteral("local_lock=all")) || has(QStringLiteral("local_lock=posix")))
            return LocalLocks::NfsLocal;
    }
    if ((type == QLatin1String("cifs") || type == QLatin1String("smb3")) && has(QStringLiteral("nobrl")))
        return LocalLocks::SmbNoBrl;
    return LocalLocks::None;
}

void SetTableFile(const QString& file)
{
    TableFile() = file;
}

}  // namespace mounts
