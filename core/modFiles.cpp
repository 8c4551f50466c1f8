/*
 * Reads text files one line at a time and answers small questions about paths, folders and the
 * user. OpenTextFile stores a LineFile in g_open under the number gReadFileNum; ReadNextLine,
 * AtEndOfFile and CloseTextFile find it again by that number, so the global must keep its value
 * between the calls. Lines are cut as bytes from a block buffer and turned into text only on
 * return.
 */
#include "core/modFiles.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>
#include <pwd.h>
#include <vector>
#include <unistd.h>

short gReadFileNum = 0;
long gLinesRead = 0;

namespace {

// A file open for line input: read in large blocks, lines cut from the buffer.
struct LineFile {
    QFile file;
    QByteArray buffer;
    qsizetype pos = 0;
    bool eof = false;

    // Drops the bytes before pos and appends the next block, so an index into buffer taken earlier
    // is stale afterwards. The end is known only from an empty read, which a read error gives as
    // well.
    bool fill()
    {
        if (eof)
            return false;
        buffer.remove(0, pos);
        pos = 0;
        const QByteArray more = file.read(64 * 1024);
        if (more.isEmpty()) {
            eof = true;
            return false;
        }
        buffer += more;
        return true;
    }

    bool atEnd()
    {
        return pos >= buffer.size() && !fill();
    }

    QByteArray line()
    {
        qsizetype from = pos;  // where the search for CR goes on, so long lines are scanned once
        for (;;) {
            const qsizetype cr = buffer.indexOf('\r', from);
            // A CR that is the last byte counts only once eof is set. With one block ending in
            // "AB" CR and the next starting with LF "CD", the first pass loads more, the second
            // returns "AB" and skips the LF, which would otherwise open the next line.
            if (cr >= 0 && (cr + 1 < buffer.size() || eof)) {
                QByteArray out = buffer.mid(pos, cr - pos);
                pos = cr + 1;
                if (pos < buffer.size() && buffer[pos] == '\n')
                    ++pos;
                return out;
            }
            // No CR yet, or a CR at the end of the buffer whose LF may follow.
            const qsizetype scanned = (cr >= 0 ? cr : buffer.size()) - pos;
            const bool more = fill();  // may move the unread part to the front
            from = pos + scanned;
            // Text after the last CR is a line too. When a CR was found but no more data came, the
            // loop goes round once more and accepts it, as eof is now set.
            if (!more && cr < 0) {
                QByteArray out = buffer.mid(pos);
                pos = buffer.size();
                return out;
            }
        }
    }
};

std::map<short, std::unique_ptr<LineFile>> g_open;

short FreeFile()
{
    short n = 1;
    while (g_open.count(n))
        ++n;
    return n;
}

} // namespace

QString GetAppPath()
{
    const QString folder = ProgramFolder();
    SaveSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("AppPath"), folder);
    return folder;
}

bool OpenTextFile(const QString& path)
{
    // One file at a time: a file left open by an earlier caller is closed, not leaked.
    g_open.erase(gReadFileNum);
    // Number and count change before the checks, so after a false answer the readers find no file:
    // ReadNextLine gives "" and AtEndOfFile true.
    gReadFileNum = FreeFile();
    gLinesRead = 0;
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile() || info.isHidden())
        return false;
    auto f = std::make_unique<LineFile>();
    f->file.setFileName(path);
    if (!f->file.open(QIODevice::ReadOnly)) {
        const bool denied = f->file.error() == QFileDevice::PermissionsError;
        RaiseError(denied ? 70 : 75,
                   (denied ? QStringLiteral("Permission denied: %1") : QStringLiteral("Path/File access error: %1")).arg(path),
                   QStringLiteral("OpenTextFile"));
    }
    g_open[gReadFileNum] = std::move(f);
    return true;
}

QString ReadNextLine()
{
    const auto it = g_open.find(gReadFileNum);
    if (it == g_open.end() || it->second->atEnd())
        return QString();
    const QByteArray line = it->second->line();
    ++gLinesRead;
    return QString::fromLatin1(line);
}

bool AtEndOfFile()
{
    const auto it = g_open.find(gReadFileNum);
    return it == g_open.end() || it->second->atEnd();
}

void CloseTextFile()
{
    g_open.erase(gReadFileNum);
}

QString FolderWithSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder.trimmed());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool FolderExists(const QString& path)
{
    QString p = path;
    while (p.startsWith(QLatin1Char(' ')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    // Without this a blank path would become "/", the root, and be reported as existing.
    if (p.isEmpty())
        return false;
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return QFileInfo(p).isDir();
}

void MakeFolder(const QString& path)
{
    ownerfiles::MakeOwnerFolderOnly(path);
}

QString FreeFilePath(const QString& folder, const QString& base, const QString& extension, int firstNumber)
{
    QString path = folder + base + extension;
    for (int n = firstNumber; QFileInfo::exists(path); ++n)
        path = folder + base + QLatin1Char('-') + QString::number(n) + extension;
    return path;
}

QString GetNetworkUserName()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and then leaves found null. pw_name
    // points into buffer, so it is copied into the QString while buffer still lives.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

void PatientChangedHook(const QString&) {}
