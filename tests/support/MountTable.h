#pragma once
// Drive A:'s mounts for a test: a mount table of its own (the mountinfo
// layout) listing folders inside the test's program folder, and media
// folders there too, so no real disk of the machine is ever found or written.
#include "submission/DisketteDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

class MountTable {
public:
    // The table is written to tableFile; the media folders are created.
    MountTable(const QString& tableFile, const QStringList& mediaFolders) : m_file(tableFile), m_media(mediaFolders)
    {
        for (const QString& folder : m_media)
            QDir().mkpath(folder);
        mount({});
    }
    ~MountTable() { diskette::SetMountSources(QString(), {}); }
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // Exactly these folders are mount points now (each created); blanks are
    // written as the table's octal escape.
    void mount(const QStringList& points)
    {
        QByteArray table = "22 1 0:21 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        int id = 40;
        for (const QString& point : points) {
            QDir().mkpath(point);
            const QString canonical = QFileInfo(point).canonicalFilePath();
            table += QByteArray::number(id++) + " 22 8:17 / " + QFile::encodeName(canonical).replace(" ", "\\040") +
                     " rw,nosuid,nodev shared:9 - vfat /dev/sdb1 rw\n";
        }
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(table);
        diskette::SetMountSources(m_file, m_media);
    }

private:
    QString m_file;
    QStringList m_media;
};
