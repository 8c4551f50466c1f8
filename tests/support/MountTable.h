#pragma once
// The mounts for a test (drive A:'s, the database folder's): a mount table of
// its own (the mountinfo layout) listing folders inside the test's program folder, media folders
// there too, and a table of file systems of its own (the fstab layout,
// naming only the root and a swap area until told), so no real disk or mount point of the machine is ever found
// or written.
#include "submission/DisketteDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

class MountTable {
public:
    // The table is written to tableFile; the media folders are created.
    MountTable(const QString& tableFile, const QStringList& mediaFolders)
        : m_file(tableFile), m_fstab(tableFile + QStringLiteral(".fstab")), m_media(mediaFolders)
    {
        for (const QString& folder : m_media)
            QDir().mkpath(folder);
        name({});
        mount(QStringList{});
    }
    ~MountTable() { diskette::SetMountSources(QString(), {}); }
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // A file system mounted on a folder: a disk unless told otherwise.
    struct Entry {
        QString point;
        QByteArray type = "vfat";
        QByteArray source = "/dev/sdb1";
        QByteArray options = "rw";  // the file system's own
    };

    // Exactly these folders are mount points now (each created); blanks are
    // written as the table's octal escape.
    void mount(const QStringList& points)
    {
        QList<Entry> entries;
        for (const QString& point : points)
            entries.append({point});
        mount(entries);
    }
    void mount(const QList<Entry>& entries)
    {
        QByteArray table = "22 1 0:21 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        int id = 40;
        for (const Entry& entry : entries) {
            QDir().mkpath(entry.point);
            const QString canonical = QFileInfo(entry.point).canonicalFilePath();
            table += QByteArray::number(id) + " 22 8:" + QByteArray::number(id) + " / " +
                     QFile::encodeName(canonical).replace(" ", "\\040") + " rw,nosuid,nodev shared:9 - " + entry.type +
                     ' ' + entry.source + ' ' + entry.options + '\n';
            ++id;
        }
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(table);
        diskette::SetMountSources(m_file, m_media, m_fstab);
    }

    // The table of file systems names exactly these folders as mount points
    // (as given, blanks escaped), beside the root and a swap area.
    void name(const QStringList& points)
    {
        QByteArray table = "# static file system information\nUUID=0a1b / ext4 errors=remount-ro 0 1\n"
                           "UUID=2c3d none swap sw 0 0\n";
        for (const QString& point : points)
            table += "/dev/fd0\t" + QFile::encodeName(point).replace(" ", "\\040") + "\tauto\tnoauto,user\t0 0\n";
        QFile file(m_fstab);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(table);
    }

private:
    QString m_file;
    QString m_fstab;
    QStringList m_media;
};
