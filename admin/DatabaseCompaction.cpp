#include "admin/DatabaseCompaction.h"

#include "admin/frmNetwork.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/db/Dao.h"

#include <QFileInfo>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The timers keep off the file while it is closed or renamed.
class FileWork {
public:
    FileWork() { gDatabaseFileWork = true; }
    ~FileWork() { gDatabaseFileWork = false; }
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;
};

// Opens the database again; false (and the user told, the network dialog
// offered on a workstation) when it does not open.
bool Reopen()
{
    if (OpenMainDatabase() == 1)
        return true;
    if (gNetworkMode) {
        MsgBox(QStringLiteral("The database could not be opened again.") + kCrLf +
                   QStringLiteral("Please check your network connections."),
               vbExclamation, QStringLiteral("Compact Database"));
        ShowNetworkAfterLostConnection();
    }
    // In local mode the open has shown its message and ended the program.
    return false;
}

}  // namespace

QString CompactionMessage(qint64 saved)
{
    if (saved > 0)
        return QStringLiteral("Database compacted successfully.") + kCrLf + QStringLiteral("File size reduced by ") +
               FormatByteSize(saved) + QStringLiteral(".");
    return QStringLiteral("Database compacted successfully.") + kCrLf + QStringLiteral("File size remained the same.");
}

void CompactMainDatabase()
{
    WaitCursor wait;
    FileWork work;
    bool closed = false;
    try {
        QString folder = DatabaseFolderOnDisk(gDbPath);
        if (folder.isEmpty())
            RaiseError(76, QStringLiteral("Path not found"), QStringLiteral("CompactDatabase"));
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QString file = folder + MainDatabaseFileName();
        const QString copy = folder + QStringLiteral("medical-c.mdb");

        CloseMainDatabase();
        closed = true;
        // Held to the end of the replacement: a workstation let in before the
        // rename would write into the file that is set aside.
        std::optional<dao::FileLock> lock;
        lock.emplace(file);
        const qint64 before = QFileInfo(file).size();
        if (!filesteps::Remove(copy))
            RaiseError(75, QStringLiteral("Path/File access error: ") + copy, QStringLiteral("CompactDatabase"));
        dao::CompactDatabase(file, copy);
        const qint64 after = QFileInfo(copy).size();

        // A backup into this folder may have taken this second's name.
        const QString dated = folder + FreeSetAsideDatabaseName(folder, Now());
        if (!filesteps::Replace(copy, file, dated))
            RaiseError(75, QStringLiteral("Path/File access error: ") + copy, QStringLiteral("CompactDatabase"));
        lock.reset();
        // The message only once the compacted file is open again.
        closed = false;
        if (!Reopen())
            return;
        MsgBox(CompactionMessage(before - after), vbInformation, QStringLiteral("Done"));
    } catch (const AppError& e) {
        if (closed && !Reopen())
            return;
        if (e.number() == dao::errExclusive)
            MsgBox(QStringLiteral("Cannot compact the database") + kCrLf + QStringLiteral("because another application") +
                       kCrLf + QStringLiteral("or network client is using it.") + kCrLf + kCrLf +
                       QStringLiteral("Close all other applications that are") + kCrLf +
                       QStringLiteral("accessing the database, then try again."),
                   vbExclamation, QStringLiteral("Failed"));
        else
            ReportError(e);
    }
}
