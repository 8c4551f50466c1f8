#include "admin/BackupRestore.h"

#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

DatabaseCopier& ActiveDatabaseCopier()
{
    static DatabaseCopier copier = [](dao::Database& db, const QString& dst, int* systemErrno) {
        dao::BackupDatabase(db, dst, systemErrno);
    };
    return copier;
}

QString BackupFolderText(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder;
    if (folder.endsWith(QLatin1Char('\\')))
        return folder.left(folder.size() - 1) + QLatin1Char('/');
    return folder + QLatin1Char('/');
}

QString BackupFileName(const QDateTime& when)
{
    return SetAsideDatabaseName(when);
}

QList<BackupFileEntry> ListBackupFiles(const QString& folder)
{
    const QRegularExpression& pattern = DatedDatabaseNamePattern();
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<BackupFileEntry> found;
    for (const QString& name : std::as_const(names)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        const QString d = m.captured(1), t = m.captured(2);
        found.append({name, d.left(4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2),
                      t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2)});
    }
    return found;
}

QString BackupFileNameForRow(const QString& dateText, const QString& timeText)
{
    return QStringLiteral("medical-") + QString(dateText).remove(QLatin1Char('/')) + QLatin1Char('-') +
           QString(timeText).remove(QLatin1Char(':')) + QStringLiteral(".mdb");
}

int BackupErrorNumber(int systemErrno)
{
    switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
        return 61;
    case EROFS:
    case EACCES:
    case EPERM:
        return 70;
    case ENOMEDIUM:
    case ENXIO:
    case EIO:
        return 71;
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
        return 75;
    default:
        return 0;
    }
}

BackupMessage BackupErrorMessage(int number)
{
    switch (number) {
    case 61:
        return {QString(), QStringLiteral("Your database cannot be backed up on this media,") + kCrLf +
                               QStringLiteral("because the database is too large,") + kCrLf +
                               QStringLiteral("or the media is full.") + kCrLf + kCrLf +
                               QStringLiteral("To backup your Corvantile database,") + kCrLf +
                               QStringLiteral("use a media with bigger capacity (such as a Zip disk),") + kCrLf +
                               QStringLiteral("and make sure you have enough disk space on it.")};
    case 70:
        return {QString(), QStringLiteral("Corvantile cannot back up onto this media.") + kCrLf +
                               QStringLiteral("The media may be write-protected.") + kCrLf +
                               QStringLiteral("Remove the write-protection and try again,") + kCrLf +
                               QStringLiteral("or try another media.")};
    case 71:
        return {QStringLiteral("Error #71"), QStringLiteral("Corvantile cannot back up to the this path/media.") +
                                                 kCrLf + kCrLf + QStringLiteral("There is no disk inserted,") +
                                                 kCrLf + QStringLiteral("or it is defective.") + kCrLf + kCrLf +
                                                 QStringLiteral("Please try another disk.")};
    case 75:
        return {QStringLiteral("Error #75"),
                QStringLiteral("Corvantile cannot back up to this path.") + kCrLf + kCrLf +
                    QStringLiteral("If you are trying to back up onto a CD,") + kCrLf +
                    QStringLiteral("then the CD is not yet formatted.") + kCrLf + kCrLf +
                    QStringLiteral("Please try a different path,") + kCrLf + QStringLiteral("or try another media.")};
    default:
        return {};
    }
}

QString RestoreFileName()
{
    return QStringLiteral("medical-r.mdb");
}

void CopyRestoreFile(const QString& source, const QString& programFolder)
{
    auto db = dao::Database::Open(source, false, true);
    int systemErrno = 0;
    try {
        ActiveDatabaseCopier()(*db, programFolder + RestoreFileName(), &systemErrno);
    } catch (...) {
        db->Close();
        throw;
    }
    db->Close();
}

QString RestoreQuestion(const QString& dateText, const QString& timeText, long patients, long claims,
                        const QString& programFolder)
{
    return QStringLiteral("Restore the backup made on ") + dateText + QStringLiteral(" at ") + timeText +
           QStringLiteral("?") + kCrLf + kCrLf + QStringLiteral("It holds ") + QString::number(patients) +
           (patients == 1 ? QStringLiteral(" patient and ") : QStringLiteral(" patients and ")) +
           QString::number(claims) + (claims == 1 ? QStringLiteral(" claim.") : QStringLiteral(" claims.")) +
           QStringLiteral(" What was entered after it was made is not in it.") + kCrLf + kCrLf +
           QStringLiteral("Corvantile then ends. At its next start the backup takes the place of the current "
                          "database, which is kept in this folder under the dated name "
                          "\"medical-YYYYMMDD-HHMMSS.mdb\" of that start:") +
           kCrLf + QDir::toNativeSeparators(programFolder);
}
