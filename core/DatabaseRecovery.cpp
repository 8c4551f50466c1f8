#include "core/DatabaseRecovery.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>


namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDamagedTitle = QStringLiteral("Damaged Database");

// Section DB: "Session" is "1" from start-up until a clean end, "Checked"
// the last day the quick check found the database sound.
QString SessionSetting(const QString& key)
{
    return GetSetting(gAppName, QStringLiteral("DB"), key, QString());
}

void SaveSessionSetting(const QString& key, const QString& value)
{
    SaveSetting(gAppName, QStringLiteral("DB"), key, value);
}

QString TodayText()
{
    return Today().toString(QStringLiteral("yyyy/MM/dd"));
}

long CountOf(dao::Database& db, const QString& table)
{
    try {
        auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From ") + table, dao::dbOpenForwardOnly);
        return rs->EOF_() ? 0 : rs->Fields(0).toInt();
    } catch (const AppError&) {
        return 0;
    }
}

// "name\r\nlast changed on 2024/03/05 at 07:08:09, with 12 patients and 30 claims."
QString CopyDescription(const DatabaseCopy& copy)
{
    return QDir::toNativeSeparators(copy.path) + kCrLf + QStringLiteral("last changed on ") +
           copy.changed.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" at ") +
           copy.changed.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(", with ") +
           QString::number(copy.patients) + QStringLiteral(" patients and ") + QString::number(copy.claims) +
           QStringLiteral(" claims.");
}

QString WithSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder.trimmed());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Puts the backup in the place of the damaged database, which keeps the name
// aside; the database is open again afterwards, the old one when that failed.
void RestoreOverDamaged(const DatabaseCopy& backup, const QString& file, const QString& aside)
{
    CloseMainDatabase();
    const QString incoming = filesteps::InstallingName(file);
    bool replaced = false;
    bool inUse = false;
    try {
        // No workstation opens the damaged file while it is set aside.
        const dao::FileLock lock(file);
        replaced = filesteps::Remove(incoming) && filesteps::CopyNew(backup.path, incoming) &&
                   filesteps::Replace(incoming, file, aside);
    } catch (const AppError& e) {
        if (e.number() != dao::errExclusive)
            throw;
        inUse = true;
    }
    if (!replaced)
        filesteps::Remove(incoming);
    if (OpenMainDatabase() != 1)
        return;
    if (!replaced) {
        ReportError(AppError(75, QStringLiteral("The backup \"%1\" could not be put in the place of \"%2\"%3.")
                                     .arg(QDir::toNativeSeparators(backup.path), QDir::toNativeSeparators(file),
                                          inUse ? QStringLiteral(": the database is open on another workstation")
                                                : QString()),
                             QStringLiteral("Main")));
        return;
    }
    SaveSessionSetting(QStringLiteral("Checked"), TodayText());
}

void OfferLatestBackup(const QString& problem)
{
    const QString file = gMainDb->Name();
    QString text = QStringLiteral("Corvantile found damage in your database:") + kCrLf + kCrLf +
                   QDir::toNativeSeparators(file) + kCrLf + problem.section(QLatin1Char('\n'), 0, 0) + kCrLf + kCrLf;
    if (gNetworkMode) {
        MsgBox(text + QStringLiteral("Please restore the latest backup on the master computer,") + kCrLf +
                   QStringLiteral("then start Corvantile again."),
               vbExclamation, kDamagedTitle);
        return;
    }
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    QStringList folders;
    if (const QString backups = WithSlash(gBackupPath); !backups.isEmpty())
        folders << backups;
    folders << folder;
    folders.removeDuplicates();
    std::optional<DatabaseCopy> backup;
    {
        WaitCursor wait;
        backup = FirstSoundCopy(DatabaseCopiesIn(folders, false));
    }
    if (!backup) {
        QStringList shown;
        for (const QString& f : std::as_const(folders))
            shown << QDir::toNativeSeparators(f);
        MsgBox(text + QStringLiteral("No backup of it was found in:") + kCrLf + shown.join(kCrLf) + kCrLf + kCrLf +
                   QStringLiteral("Please contact Technical Support for assistance.") + kCrLf + SupportTelephoneNumber(),
               vbExclamation, kDamagedTitle);
        return;
    }
    const QString aside = folder + SetAsideDatabaseName(Now());
    text += QStringLiteral("The latest backup is:") + kCrLf + kCrLf + CopyDescription(*backup) + kCrLf + kCrLf +
            QStringLiteral("Would you like to restore it now?") + kCrLf +
            QStringLiteral("What was entered after it was made is not in it. The damaged database is kept as \"") +
            QFileInfo(aside).fileName() + QStringLiteral("\".");
    if (MsgBox(text, vbYesNo | vbExclamation, kDamagedTitle) == vbYes)
        RestoreOverDamaged(*backup, file, aside);
}

}  // namespace

QStringList DatabaseCopiesIn(const QStringList& folders, bool withCompactionCopy)
{
    struct Found {
        QDateTime changed;
        QString path;
    };
    std::vector<Found> found;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
            const QString name = info.fileName();
            const bool compaction = withCompactionCopy && name.compare(QLatin1String("medical-c.mdb"),
                                                                       Qt::CaseInsensitive) == 0;
            if (!compaction && !DatedDatabaseNamePattern().match(name).hasMatch())
                continue;
            const QString path = info.absoluteFilePath();
            if (seen.contains(info.canonicalFilePath()))
                continue;
            seen.insert(info.canonicalFilePath());
            found.push_back({info.lastModified(), path});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.changed != b.changed ? a.changed > b.changed : a.path > b.path;
    });
    QStringList paths;
    for (const Found& f : found)
        paths << f.path;
    return paths;
}

std::optional<DatabaseCopy> FirstSoundCopy(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!UnusableDatabaseReason(path).isEmpty())
            continue;
        DatabaseCopy copy{path, QFileInfo(path).lastModified(), 0, 0};
        try {
            auto db = dao::Database::Open(path, false, true);
            copy.patients = CountOf(*db, QStringLiteral("patients"));
            copy.claims = CountOf(*db, QStringLiteral("claims"));
            db->Close();
        } catch (const AppError&) {
            continue;
        }
        return copy;
    }
    return std::nullopt;
}

void InstallDatabaseCopy(const QString& from, const QString& to)
{
    if (!filesteps::InstallCopy(from, to))
        RaiseError(75, QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(from, to), QStringLiteral("Main"));
}

MissingDatabase ProvideMissingDatabase(const QString& folder)
{
    const QString restore = folder + QStringLiteral("medical-r.mdb");
    std::optional<DatabaseCopy> copy;
    {
        WaitCursor wait;
        if (QFileInfo::exists(restore) && UnusableDatabaseReason(restore).isEmpty())
            return MissingDatabase::RestorePending;
        copy = FirstSoundCopy(DatabaseCopiesIn({folder}, true));
    }
    if (!copy)
        return MissingDatabase::None;
    const QString database = folder + MainDatabaseFileName();
    const int answer = MsgBox(
        QStringLiteral("Corvantile could not find your database \"") + MainDatabaseFileName() +
            QStringLiteral("\" in this folder:") + kCrLf + kCrLf + QDir::toNativeSeparators(folder) + kCrLf + kCrLf +
            QStringLiteral("A copy of it lies there:") + kCrLf + kCrLf + CopyDescription(*copy) + kCrLf + kCrLf +
            QStringLiteral("Would you like to work with this copy?") + kCrLf + kCrLf +
            QStringLiteral("Yes: the copy becomes \"") + MainDatabaseFileName() + QStringLiteral("\".") + kCrLf +
            QStringLiteral("No: Corvantile ends without creating an empty database."),
        vbYesNo | vbQuestion, QStringLiteral("Database..."));
    if (answer != vbYes)
        return MissingDatabase::Refused;
    InstallDatabaseCopy(copy->path, database);
    return MissingDatabase::CopyInstalled;
}

void CheckDatabaseAtStartup()
{
    if (!gMainDb)
        return;
    const QString today = TodayText();
    const bool due = SessionSetting(QStringLiteral("Session")) == QLatin1String("1") ||
                     SessionSetting(QStringLiteral("Checked")) != today;
    SaveSessionSetting(QStringLiteral("Session"), QStringLiteral("1"));
    if (!due)
        return;
    QString found;
    try {
        WaitCursor wait;
        found = dao::QuickCheck(*gMainDb);
    } catch (const AppError& e) {
        if (e.number() != dao::errLocked)
            throw;
        // Another workstation kept the file locked: unchecked, which is no damage; the next start checks.
        return;
    }
    if (found == QLatin1String("ok")) {
        SaveSessionSetting(QStringLiteral("Checked"), today);
        return;
    }
    OfferLatestBackup(found);
}

void MarkSessionClosed()
{
    try {
        SaveSessionSetting(QStringLiteral("Session"), QStringLiteral("0"));
    } catch (const AppError&) {
        // A settings file that cannot be written costs a check at the next start.
    }
}
