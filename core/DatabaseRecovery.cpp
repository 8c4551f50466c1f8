/*
 * Checks the main database for damage at start-up and gets an office working again from a backup,
 * a repair or a lying copy. CheckDatabaseAtStartup runs the quick check when one is due and passes
 * what it found to OfferLatestBackup, which restores or repairs with the database closed and then
 * reopens it. RepairUnopenedDatabase and ProvideMissingDatabase serve a file that does not open
 * and one that is not there. A new file is first made under another name and takes the database's
 * name in one last step, while the damaged one is kept under a set-aside name. The settings
 * "Session" and "Checked" carry the state from one start to the next.
 */
#include "core/DatabaseRecovery.h"

#include "core/ErrorReporting.h"
#include "core/StartupSplash.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>


namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDamagedTitle = QStringLiteral("Damaged Database");

// Section DB: "Session" is "1" from start-up until a clean end, "Checked"
// the last day the quick check found the database sound.
QString SessionSetting(const QString& key)
{
    // Without a saved entry this gives an empty text, which never equals today's date, so a start
    // with no settings yet makes the check due.
    return GetSetting(gAppName, QStringLiteral("DB"), key, QString());
}

void SaveSessionSetting(const QString& key, const QString& value)
{
    SaveSetting(gAppName, QStringLiteral("DB"), key, value);
}

// The day as it is saved under "Checked" and compared as plain text at the next start, so the form
// must stay the same in both places. Months and days keep their leading zeros ("2024/03/05"),
// unlike the dates of DateText.
QString TodayText()
{
    return Today().toString(QStringLiteral("yyyy/MM/dd"));
}

// -1 when the table cannot be read to its end.
long CountOf(dao::Database& db, const QString& table)
{
    try {
        // The table name goes into the statement as it stands, so pass fixed names only. Counting
        // makes the engine walk the table or one of its indexes, and damage met on the way arrives
        // as an AppError and becomes -1 below.
        auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From ") + table, dao::dbOpenForwardOnly);
        return rs->EOF_() ? 0 : rs->Fields(0).toInt();
    } catch (const AppError&) {
        return -1;
    }
}

}  // namespace

// Fills patients and claims by position, so their order here must follow the struct. The number of
// invoices is not counted here; RepairIntoNewFile adds it for the placeholders. Each count fails
// by itself: an unreadable claims table gives -1 there and still leaves the patients counted.
OfficeCounts CountsOf(dao::Database& db)
{
    return {CountOf(db, QStringLiteral("patients")), CountOf(db, QStringLiteral("claims"))};
}

namespace {

QString CountLine(const QString& what, long before, long after)
{
    // A count below zero is CountOf's mark for an unreadable table, and it is told in words so
    // that the user never reads "-1 before the repair".
    const auto counted = [](long n) { return n < 0 ? QStringLiteral("could not be counted") : QString::number(n); };
    return what + QStringLiteral(": ") + counted(before) + QStringLiteral(" before the repair, ") + counted(after) +
           QStringLiteral(" after.");
}

// What a repair saved, for the user who has to look over the latest work.
// The claims that lost service lines, so that the office enters them again:
// no list shows a claim left without one.
QString LinesLostInWords(const QStringList& accounts)
{
    // Keeps the message box to a readable height: of 23 accounts the first 20 are named, followed
    // by "and 3 more."
    constexpr qsizetype kNamed = 20;
    QString text = QStringLiteral("Service lines of these claims could not be read and are not in the repaired "
                                  "database; please enter them again:");
    for (qsizetype i = 0; i < accounts.size() && i < kNamed; ++i)
        text += kCrLf + QStringLiteral("Account ") + accounts[i];
    if (accounts.size() > kNamed)
        text += kCrLf + QStringLiteral("and %1 more.").arg(accounts.size() - kNamed);
    return text;
}

// The claims of the repaired file, placeholders aside, of which the damaged
// file's indexes name service lines the salvage could not read.
QStringList ClaimsThatLostLines(dao::Database& db, const dao::LostRowTraces& traces)
{
    QStringList accounts;
    // The table name is compared without regard to case, because it comes from the damaged file as
    // spelled there. Without an entry for this table no service line left a trace, and the list
    // stays empty.
    const auto items = std::find_if(traces.begin(), traces.end(), [](const auto& t) {
        return t.first.compare(QLatin1String("items"), Qt::CaseInsensitive) == 0;
    });
    if (items == traces.end())
        return accounts;
    // A set, because a claim that lost several lines leaves one trace for each: traces with
    // ClaimID 7, 7 and 4 give the claims 4 and 7, each asked for once and in rising order. Traces
    // whose ClaimID is missing or Null name no claim and are passed over.
    std::set<qint64> claimIDs;
    for (const auto& [rowid, values] : items->second)
        for (auto v = values.cbegin(); v != values.cend(); ++v)
            if (v.key().compare(QLatin1String("ClaimID"), Qt::CaseInsensitive) == 0 && !v.value().isNull())
                claimIDs.insert(v.value().toLongLong());
    for (qint64 id : claimIDs) {
        auto rs = db.OpenRecordset(QStringLiteral("Select AcctNum, LName, FName From claims Where ClaimID = ?"), QVariantList{QVariant(id)},
                                   dao::dbOpenForwardOnly);
        // No row means the claim itself is not in the repaired file, so there is no account to
        // name. A row whose last name marks it as a placeholder is left out, since it stands for a
        // lost claim and not for one that merely lost lines.
        if (!rs->EOF_() && !IsLostInRepair(rs->Fields(1)))
            accounts << QStringLiteral("%1 (%2, %3)")
                            .arg(rs->Fields(0).toString().trimmed(), rs->Fields(1).toString().trimmed(),
                                 rs->Fields(2).toString().trimmed());
        rs->Close();
    }
    return accounts;
}

// Builds the closing message of a successful repair. The blocks on placeholders and on lost
// service lines appear only when there is something to tell, each bringing its own blank line, so
// no gap shows without them.
QString RepairedText(const RepairOutcome& outcome, const QString& keptAs)
{
    const OfficeCounts& b = outcome.before;
    const OfficeCounts& a = outcome.after;
    // An unreadable count on either side rules out "all saved": a before of -1 would otherwise be
    // smaller than any after and pass for a full rescue. With 120 patients before and 118 after
    // the user is asked to look over the latest work.
    const bool allSaved = b.patients >= 0 && b.claims >= 0 && a.patients >= b.patients && a.claims >= b.claims;
    const QString placeholders = PlaceholdersInWords(outcome.placeholders);
    return QStringLiteral("Your database was repaired into a new file, which now bears its name \"") +
           MainDatabaseFileName() + QStringLiteral("\".") + kCrLf + QStringLiteral("The damaged database is kept as \"") +
           QFileInfo(keptAs).fileName() + QStringLiteral("\".") + kCrLf + kCrLf +
           QStringLiteral("What the repair saved:") + kCrLf + CountLine(QStringLiteral("Patients"), b.patients, a.patients) +
           kCrLf + CountLine(QStringLiteral("Claims"), b.claims, a.claims) + kCrLf + kCrLf +
           (placeholders.isEmpty() ? QString() : placeholders + kCrLf + kCrLf) +
           (outcome.linesLost.isEmpty() ? QString() : LinesLostInWords(outcome.linesLost) + kCrLf + kCrLf) +
           (allSaved ? QStringLiteral("Please make a backup of it now.")
                     : QStringLiteral("What could not be read is not in the repaired database: please look over the "
                                      "latest work, then make a backup.")) +
           kCrLf + kCrLf + SupportLines();
}

// Why the disk of the file has too little room free for its repair; "" when
// it has enough, or when how much it has cannot be told.
QString TooLittleRoom(const QString& path)
{
    // The room is asked of the disk that holds the database, because the working copy is made in
    // the same folder. When the free space cannot be told it is set to -1 and the repair goes
    // ahead; a disk that then fills up is reported by the copying step.
    const qint64 needed = RepairRoomNeeded(QFileInfo(path).size());
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    if (free < 0 || free >= needed)
        return QString();
    const auto size = [](qint64 bytes) {
        // Sizes below 1 MB (1,048,576 bytes) are shown without decimals, larger ones with one, so
        // that needed and free room of nearly the same size can still be told apart.
        return QLocale::system().formattedDataSize(bytes, bytes < (1 << 20) ? 0 : 1, QLocale::DataSizeTraditionalFormat);
    };
    return QStringLiteral("The disk has too little free room for the repair: it needs about %1 free (twice the size "
                          "of the database), and %2 are free. Please make room on the disk, then start Corvantile again.")
        .arg(size(needed), size(free));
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

// A file that begins as every database of the engine does: a damaged one is
// told, a file that only bears the name is not.
bool HasDatabaseHeader(const QString& path)
{
    // Sixteen bytes: the fifteen characters of the text and the zero byte that ends it, which the
    // explicit length takes in. A file shorter than that yields fewer bytes, so the comparison
    // fails, as it does when the file cannot be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

// The folders a backup of the database file may lie in: the last backup
// folder, then the file's own.
QStringList BackupFoldersOf(const QString& file)
{
    // Duplicates are removed by their text only. The same folder written in two ways stays in the
    // list twice, and DatabaseCopiesIn then drops the files it meets a second time.
    QStringList folders;
    if (const QString backups = FolderWithSlash(gBackupPath); !backups.isEmpty())
        folders << backups;
    folders << QFileInfo(file).absolutePath() + QLatin1Char('/');
    folders.removeDuplicates();
    return folders;
}

// The latest sound backup in those folders; each candidate is checked in full.
std::optional<DatabaseCopy> LatestSoundBackup(const QStringList& folders)
{
    // The candidates come newest first, so the first sound one is the latest and older files are
    // not opened. The copy left by a compaction is not asked for here (false), only files with a
    // dated backup name.
    ShowStartupStep(QString::fromLatin1(kLookingForBackup));
    WaitCursor wait;
    return FirstSoundCopy(DatabaseCopiesIn(folders, false));
}

// Offers the backup in the place of the damaged database: what is wrong with
// the database (opening), the backup dated and counted, what No does. True
// for Yes.
bool BackupAccepted(const QString& opening, const DatabaseCopy& backup, const QString& aside, const QString& ifDeclined)
{
    // The callers differ in what No leads to, so they pass that sentence: after a start-up check
    // the program goes on with the damaged database, while for a file that does not open No leads
    // straight into the repair.
    const QString text =
        opening + QStringLiteral("The latest backup is:") + kCrLf + kCrLf + CopyDescription(backup) + kCrLf + kCrLf +
        QStringLiteral("Would you like to restore it now?") + kCrLf +
        QStringLiteral("What was entered after it was made is not in it. The damaged database is kept as \"") +
        QFileInfo(aside).fileName() + QStringLiteral("\".") + kCrLf + kCrLf + QStringLiteral("No: ") + ifDeclined;
    return MsgBox(text, vbYesNo | vbExclamation, kDamagedTitle) == vbYes;
}

// Puts the backup in the place of the damaged database, which keeps the name
// aside, under the file's lock so no workstation opens it meanwhile. "" when
// done, else why not; a failure leaves the damaged file as it was. The caller
// has closed the database.
QString PutBackupInPlace(const DatabaseCopy& backup, const QString& file, const QString& aside)
{
    ShowStartupStep(QString::fromLatin1(kPuttingBackupInPlace));
    const QString incoming = filesteps::InstallingName(file);
    bool replaced = false;
    QString why;
    try {
        // The lock lives until the end of the try block, so it covers both the copying and the
        // exchange of names. A workstation that has the database open makes it fail with
        // errExclusive, which becomes a reason for the user; other errors go on to the caller.
        const dao::FileLock lock(file);
        // The steps are joined so that a failure stops the ones after it. A leftover of an earlier
        // attempt goes first, then the backup is copied in full under the incoming name, and only
        // the last step touches the database's own name.
        replaced = filesteps::Remove(incoming) && filesteps::CopyNew(backup.path, incoming) &&
                   filesteps::Replace(incoming, file, aside);
        // Before the clean-up below can change it: a full disk, a folder it may not write.
        if (!replaced)
            why = QString::fromLocal8Bit(std::strerror(errno));
    } catch (const AppError& e) {
        if (e.number() != dao::errExclusive)
            throw;
        why = QStringLiteral("the database is open on another workstation");
    }
    if (replaced) {
        // The backup passed the engine's full check when it was chosen.
        SaveSessionSetting(QStringLiteral("Checked"), TodayText());
        return QString();
    }
    // Clears away a half-made copy. The reason was put into words before this, since removing a
    // file may set errno anew.
    filesteps::Remove(incoming);
    return QStringLiteral("The backup \"%1\" could not be put in the place of \"%2\": %3.")
        .arg(QDir::toNativeSeparators(backup.path), QDir::toNativeSeparators(file), why);
}

// The backup in the place of the damaged open database; the database is open
// again afterwards, the old one when that failed.
void RestoreOverDamaged(const DatabaseCopy& backup, const QString& file, const QString& aside)
{
    // The order matters: our own connection must be closed before the lock can be had and the file
    // renamed, and the database is opened again before a failure is reported, so the program has a
    // database behind the message.
    CloseMainDatabase();
    const QString whyNot = PutBackupInPlace(backup, file, aside);
    if (OpenMainDatabase() != 1)
        return;
    if (!whyNot.isEmpty())
        ReportError(AppError(75, whyNot, QStringLiteral("Main")));
}

// The repair into a new file in the place of the damaged database; the
// database is open again afterwards, the damaged one when the repair failed.
void RepairOverDamaged(const QString& file, const QString& aside)
{
    // Closed first for the same reason as in a restore: the repair opens the file exclusively and
    // would meet our own connection as if it were another workstation.
    CloseMainDatabase();
    RepairOutcome outcome;
    {
        // The wait cursor lives in a block of its own so that it is gone before a message box asks
        // for the mouse.
        WaitCursor wait;
        outcome = RepairIntoNewFile(file, aside);
    }
    if (OpenMainDatabase() != 1)
        return;
    if (!outcome.repaired) {
        MsgBox(QStringLiteral("Your database could not be repaired:") + kCrLf + outcome.why + kCrLf + kCrLf +
                   QStringLiteral("It is left as it was, and Corvantile goes on with it.") + kCrLf + kCrLf +
                   SupportLines(),
               vbExclamation, kDamagedTitle);
        return;
    }
    // The repair's copy passed the engine's full check.
    SaveSessionSetting(QStringLiteral("Checked"), TodayText());
    MsgBox(RepairedText(outcome, aside), vbInformation, kDamagedTitle);
}

// Tells what the quick check found and offers one way out: the latest sound backup, or the repair
// when no such backup exists. With a declined offer nothing is changed. A backup that is offered
// and declined does not lead on to the repair.
void OfferLatestBackup(const QString& problem)
{
    // The path is taken while the database is still open, because the steps below close it and
    // need the name afterwards.
    const QString file = gMainDb->Name();
    QString text = QStringLiteral("Corvantile found damage in your database:") + kCrLf + kCrLf +
                   QDir::toNativeSeparators(file) + kCrLf + DamageInWords(problem) + kCrLf + kCrLf;
    // In network mode the user is only told, and nothing is restored or repaired from here.
    if (gNetworkMode) {
        MsgBox(text + QStringLiteral("Please restore the latest backup on the master computer,") + kCrLf +
                   QStringLiteral("then start Corvantile again."),
               vbExclamation, kDamagedTitle);
        return;
    }
    const QStringList folders = BackupFoldersOf(file);
    const std::optional<DatabaseCopy> backup = LatestSoundBackup(folders);
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    // The set-aside name is chosen before the question, since the message quotes it, and the same
    // name is passed on, so the file ends up under the name the user was told.
    const QString aside = folder + FreeSetAsideDatabaseName(folder, Now());
    if (!backup) {
        QStringList shown;
        for (const QString& f : folders)
            shown << QDir::toNativeSeparators(f);
        text += QStringLiteral("No backup of it was found in:") + kCrLf + shown.join(kCrLf) + kCrLf + kCrLf +
                QStringLiteral("Corvantile can repair it into a new database: what can still be read is copied into "
                               "it, and the new one takes the name \"") +
                MainDatabaseFileName() + QStringLiteral("\". The damaged database is kept as \"") +
                QFileInfo(aside).fileName() + QStringLiteral("\".") + kCrLf + kCrLf +
                QStringLiteral("Would you like to repair it now?") + kCrLf + kCrLf +
                QStringLiteral("Yes: Corvantile repairs it and tells what it saved.") + kCrLf +
                QStringLiteral("No: Corvantile goes on with the damaged database and asks again at the next start.") +
                kCrLf + kCrLf + SupportLines();
        if (MsgBox(text, vbYesNo | vbExclamation, kDamagedTitle) == vbYes)
            RepairOverDamaged(file, aside);
        return;
    }
    if (BackupAccepted(text, *backup, aside,
                       QStringLiteral("Corvantile goes on with the damaged database and asks again at the next start.")))
        RestoreOverDamaged(*backup, file, aside);
}

}  // namespace

QString UnopenedDatabaseInWords()
{
    return QStringLiteral("The file cannot be read as a database: it is damaged or cut short, or it is no database.");
}

// Turns the engine's check report, one finding to a line, into sentences for the user. Each line
// is put in one class by the first test it meets, and the classes are then told with their counts.
// A blank report or a plain "ok" gives "".
QString DamageInWords(const QString& found)
{
    const QString all = found.trimmed();
    if (all.isEmpty() || all == QLatin1String("ok"))
        return QString();
    static const QRegularExpression pageNumber(QStringLiteral("\\bpage (\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // A set of page numbers, so several findings on one page count as one damaged page.
    QSet<QString> pages;
    int places = 0;  // damage the engine names no page for
    int indexes = 0;
    int unused = 0;
    int values = 0;
    bool stopped = false;
    bool notDatabase = false;
    bool disk = false;
    for (const QString& raw : all.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed().toLower();
        if (line.isEmpty() || line.startsWith(QLatin1String("***")))
            continue;  // "*** in database main ***": which of the engine's files
        // The order of the tests decides the class. "Page 7 is never used" names a page, yet
        // counts as unused space because that test stands before the page number's; likewise a
        // finding about an index is not taken for lost records. The line is in lower case by now,
        // so new patterns must be too.
        if (line.contains(QLatin1String("malformed")))
            stopped = true;
        else if (line.contains(QLatin1String("not a database")) || line.contains(QLatin1String("unrecognized")))
            notDatabase = true;
        else if (line.contains(QLatin1String("i/o error")))
            disk = true;
        else if (line.contains(QLatin1String(" index ")))
            ++indexes;
        else if (line.contains(QLatin1String("never used")) || line.contains(QLatin1String("freelist")))
            ++unused;
        else if (line.contains(QLatin1String("null value")) || line.contains(QLatin1String("constraint")))
            ++values;
        else if (const auto m = pageNumber.match(line); m.hasMatch())
            pages.insert(m.captured(1));
        else
            ++places;
    }
    // The singular texts hold no %1, so the number is put in for the plural only.
    const auto count = [](qsizetype n, const char* one, const char* many) {
        return n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n);
    };
    QStringList words;
    if (notDatabase)
        words << UnopenedDatabaseInWords();
    if (disk)
        words << QStringLiteral("The disk could not read the file.");
    // When some findings name no page, pages and places are told as one sum: two lines on page 12
    // and one line without a page give 1 + 1, "damaged in 2 places". The wording by pages is used
    // only when every such finding named one.
    if (places > 0)
        words << count(pages.size() + places, "The file is damaged in one place: what lies there cannot be read.",
                       "The file is damaged in %1 places: what lies there cannot be read.");
    else if (!pages.isEmpty())
        words << count(pages.size(), "One page of the file is damaged: the records on it cannot be read.",
                       "%1 pages of the file are damaged: the records on them cannot be read.");
    if (indexes > 0)
        words << count(indexes,
                       "The indexes that find records quickly disagree with the records in one place; rebuilding "
                       "them loses nothing.",
                       "The indexes that find records quickly disagree with the records in %1 places; rebuilding "
                       "them loses nothing.");
    if (values > 0)
        words << count(values, "One record holds a value its table does not allow.",
                       "%1 records hold values their table does not allow.");
    if (unused > 0)
        words << count(unused, "One page of the file belongs to nothing: that space is lost, no records.",
                       "%1 pages of the file belong to nothing: that space is lost, no records.");
    // This must stay the last test, because its wording depends on whether anything was said
    // before: alone it reports the broken structure, after other sentences it adds that there may
    // be more damage.
    if (stopped)
        words << (words.isEmpty() ? QStringLiteral("The file's structure is damaged: the check could not read it through.")
                                  : QStringLiteral("The check could not go on past the damage, so more of the file may "
                                                   "be damaged."));
    return words.join(kCrLf);
}

// Twice the file, a twentieth of it and 64 KB: a database of 1,000,000 bytes needs 2,000,000 +
// 50,000 + 65,536 = 2,115,536 bytes free.
qint64 RepairRoomNeeded(qint64 fileSize)
{
    // The copy worked on and the new file beside it, and a little for their journals.
    return 2 * fileSize + fileSize / 20 + (64 << 10);
}

// Repairs a copy and exchanges it for the original only at the end, so until that exchange a
// failure leaves the database as it was. The caller must have closed its own connection. On
// failure outcome.why holds the reason, and errors of the lock other than "in use" are passed on
// as exceptions.
RepairOutcome RepairIntoNewFile(const QString& path, const QString& keepAs)
{
    ShowStartupStep(QString::fromLatin1(kRepairingDatabase));
    RepairOutcome outcome;
    // Held to the end: no workstation opens, or writes to, the file while it
    // is copied and set aside. A file whose table list does not read opens
    // for nobody, and has nothing to count.
    std::shared_ptr<dao::Database> guard;
    std::optional<dao::FileLock> lock;  // the same hold where the file opens for nobody
    const QString inUse = QStringLiteral("Another workstation has it open. Please end Corvantile on every "
                                         "workstation, then start it again here.");
    try {
        guard = dao::Database::Open(path, true, true);
        outcome.before = CountsOf(*guard);
        // Told to the placeholders only, which keep lost invoices' numbers.
        outcome.before.invoices = CountOf(*guard, QStringLiteral("Invoices"));
    } catch (const AppError& e) {
        // Two numbers mean that the file is in use: DAO's 3045 and the platform's own
        // errExclusive. Both end the repair before anything is copied.
        if (e.number() == 3045 || e.number() == dao::errExclusive) {
            outcome.why = inUse;
            return outcome;
        }
        // A format the engine does not recognize is the one error that lets the repair go on, as
        // it is the very damage to be mended. Other errors say nothing about the content, so the
        // repair stops with their text.
        if (e.number() != dao::errUnrecognizedFormat) {
            outcome.why = e.description();
            return outcome;
        }
        // Since the file could not be opened, the lock alone keeps the workstations out from here
        // on, and no counts from before the repair were taken.
        try {
            lock.emplace(path);
        } catch (const AppError& held) {
            if (held.number() != dao::errExclusive)
                throw;
            outcome.why = inUse;
            return outcome;
        }
    }
    // The copy gets the database's path with an ending added, so it lies in the same folder and
    // the room checked next is that of the right disk.
    const QString work = path + QStringLiteral(".repair");
    if (const QString room = TooLittleRoom(path); !room.isEmpty()) {
        outcome.why = room;
        return outcome;
    }
    if (!filesteps::Remove(work) || !filesteps::CopyNew(path, work)) {
        // errno is put into words before the removal below, which may change it.
        outcome.why = QStringLiteral("It could not be copied for the repair: ") +
                      QString::fromLocal8Bit(std::strerror(errno));
        filesteps::Remove(work);
        return outcome;
    }
    bool usable = false;
    int systemErrno = 0;
    try {
        dao::UnreadTables unread;
        const dao::LostRowTraces traces = dao::RepairDatabase(work, &systemErrno, &unread);
        // The salvaged file is opened anew and must hold the program's base tables: a file the
        // engine can read may still lack what the program needs to run.
        auto db = dao::Database::Open(work);
        usable = HasBaseTables(*db);
        if (usable) {
            // Counted before the placeholders are made, so that rows added in place of lost ones
            // are not told to the user as saved patients or claims.
            outcome.after = CountsOf(*db);
            outcome.placeholders = MakePlaceholders(*db, traces, unread, outcome.before);
            outcome.linesLost = ClaimsThatLostLines(*db, traces);
        }
        // Closed before the file takes the database's name further down.
        db->Close();
        if (!usable)
            outcome.why = QStringLiteral("What could be read of it is no database of Corvantile: tables are missing.");
    } catch (const AppError& e) {
        // usable may already be true here, when the base tables were found and a later step
        // failed. Without this reset a half-finished file would be put in the place of the
        // database.
        usable = false;
        if (e.number() == dao::errUnrecognizedFormat)
            outcome.why = QStringLiteral("Too little of it could be read to make a database of it.");
        else if (systemErrno != 0)
            outcome.why = QStringLiteral("What could be read of it could not be written into the new file: ") +
                          QString::fromLocal8Bit(std::strerror(systemErrno));
        else
            outcome.why = e.description();
    }
    // Here the damaged file gets the name keepAs and the repaired one its place. It happens while
    // the hold on the original still lasts, so no workstation can open the file between the two.
    if (usable && !filesteps::Replace(work, path, keepAs)) {
        usable = false;
        outcome.why = QStringLiteral("The repaired database could not take its name: ") +
                      QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!usable) {
        // Neither the working copy nor the rollback journal, which the engine names after it with
        // "-journal", may stay behind after a failure.
        filesteps::Remove(work);
        filesteps::Remove(work + QStringLiteral("-journal"));
    }
    // guard is empty when the file opened for nobody; the lock that stood in for it is released as
    // the function returns.
    if (guard)
        guard->Close();
    outcome.repaired = usable;
    return outcome;
}

// Returns true when a readable database bears the name again. A sound backup is offered first;
// without one, or when it is declined, the repair starts with no further question. whyNot may be
// null and is written only when the result is false.
bool RepairUnopenedDatabase(const QString& path, QString* whyNot)
{
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    const QString aside = folder + FreeSetAsideDatabaseName(folder, Now());
    const QString opening = QStringLiteral("Corvantile could not open your database:") + kCrLf + kCrLf +
                            QDir::toNativeSeparators(path) + kCrLf + UnopenedDatabaseInWords() + kCrLf + kCrLf;
    // A file with its header destroyed cannot be repaired at all: the backup
    // is the office's only way back to work.
    if (const std::optional<DatabaseCopy> backup = LatestSoundBackup(BackupFoldersOf(path));
        backup && BackupAccepted(opening, *backup, aside,
                                 QStringLiteral("Corvantile repairs it where it can: what can still be read is copied "
                                                "into a new database, which takes the name \"") +
                                     MainDatabaseFileName() + QStringLiteral("\"."))) {
        // When an accepted backup cannot be put in place the function ends with the reason, and
        // does not turn to a repair the user was not asked about.
        const QString why = PutBackupInPlace(*backup, path, aside);
        if (why.isEmpty())
            return true;
        if (whyNot)
            *whyNot = why + kCrLf + QStringLiteral("The damaged file is left as it was.");
        return false;
    }
    RepairOutcome outcome;
    {
        WaitCursor wait;
        outcome = RepairIntoNewFile(path, aside);
    }
    if (outcome.repaired)
        MsgBox(opening + RepairedText(outcome, aside), vbInformation, kDamagedTitle);
    else if (whyNot)
        *whyNot = QStringLiteral("Corvantile could not repair it; the file is left as it was.") + kCrLf + outcome.why;
    return outcome.repaired;
}

// Lists files by name and time without opening them, newest first; whether they are sound is for
// SoundCopy to find out. With withCompactionCopy the copy left by a compaction counts as well as
// the dated names.
QStringList DatabaseCopiesIn(const QStringList& folders, bool withCompactionCopy)
{
    struct Found {
        QDateTime changed;
        QString path;
    };
    std::vector<Found> found;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        // Qt takes an empty path for the current folder, so without this an unset folder would
        // bring in files from an unrelated place.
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
            // The canonical path resolves links and different spellings of a folder, so a file
            // reached in two ways is listed once, under the folder that came first.
            if (seen.contains(info.canonicalFilePath()))
                continue;
            seen.insert(info.canonicalFilePath());
            found.push_back({info.lastModified(), path});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Files changed at the same moment are ordered by path, the greater one first, so the
        // result does not depend on the order in which the folder lists them.
        return a.changed != b.changed ? a.changed > b.changed : a.path > b.path;
    });
    QStringList paths;
    for (const Found& f : found)
        paths << f.path;
    return paths;
}

// Gives the copy with its date and counts, or nullopt when it cannot be used. why receives the
// reason, empty for a usable file; damaged becomes true only for a file that is broken, not for
// one that is unusable for another reason. Both pointers may be null.
std::optional<DatabaseCopy> SoundCopy(const QString& path, QString* why, bool* damaged)
{
    bool broken = false;
    const QString reason = UnusableDatabaseReason(path, &broken);
    if (why)
        *why = reason;
    if (damaged)
        *damaged = !reason.isEmpty() && broken;
    if (!reason.isEmpty())
        return std::nullopt;
    DatabaseCopy copy{path, QFileInfo(path).lastModified(), 0, 0};
    try {
        auto db = dao::Database::Open(path, false, true);
        const OfficeCounts counts = CountsOf(*db);
        // An unreadable count of -1 is shown as 0, since CopyDescription puts the number into its
        // sentence as it is.
        copy.patients = std::max(0L, counts.patients);
        copy.claims = std::max(0L, counts.claims);
        db->Close();
    } catch (const AppError&) {
        return std::nullopt;
    }
    return copy;
}

// Stops at the first sound file, so the order of paths decides which copy is offered. The list of
// damaged files is complete only when nothing sound was found; otherwise it holds just those met
// before.
std::optional<DatabaseCopy> FirstSoundCopy(const QStringList& paths, QStringList* damaged)
{
    for (const QString& path : paths) {
        QString why;
        bool broken = false;
        if (auto copy = SoundCopy(path, &why, &broken))
            return copy;
        // Only broken files that begin as a database are told to the user, so a stray file with a
        // fitting name does not pass for a lost copy.
        if (damaged && broken && HasDatabaseHeader(path))
            *damaged << QDir::toNativeSeparators(path) + kCrLf + why;
    }
    return std::nullopt;
}

void InstallDatabaseCopy(const QString& from, const QString& to)
{
    // A failure is raised as error 75, VB's path or file access error, so whoever calls this can
    // rely on the file being in place when it returns.
    if (!filesteps::InstallCopy(from, to))
        RaiseError(75, QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(from, to), QStringLiteral("Main"));
}

// Decides what happens when the database file is not there. None lets the start go on to an empty
// database, either because no copy was found or because the user agreed to one; Refused means that
// the program is to end. The folder must end with a slash, as file names are added to it directly.
MissingDatabase ProvideMissingDatabase(const QString& folder)
{
    const QString restore = folder + QStringLiteral("medical-r.mdb");
    std::optional<DatabaseCopy> copy;
    QStringList damaged;
    {
        ShowStartupStep(QString::fromLatin1(kLookingForCopy));
        WaitCursor wait;
        // A sound file waiting to be restored goes before the other copies: it is reported at
        // once, with no question and no search. An unsound one is passed over and the search goes
        // on.
        if (QFileInfo::exists(restore) && UnusableDatabaseReason(restore).isEmpty())
            return MissingDatabase::RestorePending;
        copy = FirstSoundCopy(DatabaseCopiesIn({folder}, true), &damaged);
    }
    if (!copy && damaged.isEmpty())
        return MissingDatabase::None;
    if (!copy) {
        // An empty database in their place would hide them: asked, No first.
        const int answer = MsgBox(
            QStringLiteral("Corvantile could not find your database \"") + MainDatabaseFileName() +
                QStringLiteral("\" in this folder:") + kCrLf + kCrLf + QDir::toNativeSeparators(folder) + kCrLf + kCrLf +
                QStringLiteral("Files named as its copies lie there, but none of them is sound:") + kCrLf + kCrLf +
                damaged.join(kCrLf + kCrLf) + kCrLf + kCrLf +
                QStringLiteral("They stay as they are; Technical Support may be able to recover data from them.") +
                kCrLf + SupportTelephoneNumber() + kCrLf + kCrLf +
                QStringLiteral("Would you like to start with an empty database?") + kCrLf + kCrLf +
                QStringLiteral("Yes: an empty database \"") + MainDatabaseFileName() +
                QStringLiteral("\" is created.") + kCrLf +
                QStringLiteral("No: Corvantile ends without creating an empty database."),
            vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Database..."));
        return answer == vbYes ? MissingDatabase::None : MissingDatabase::Refused;
    }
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
    // An error raised while copying leaves the function here, so CopyInstalled is returned only
    // when the copy bears the database's name.
    InstallDatabaseCopy(copy->path, database);
    return MissingDatabase::CopyInstalled;
}

void CheckDatabaseAtStartup()
{
    if (!gMainDb)
        return;
    // The day is taken once, before the check, so a check that runs past midnight is saved under
    // the day it began.
    const QString today = TodayText();
    // Checks once a day, and again after a session that did not end cleanly. With "Checked" at
    // today's date and "Session" at "0" the start goes on without a check; after a crash "Session"
    // is still "1" and the check is due even on the same day.
    const bool due = SessionSetting(QStringLiteral("Session")) == QLatin1String("1") ||
                     SessionSetting(QStringLiteral("Checked")) != today;
    // Written after the old value was read, or each start would look like one after a crash, and
    // before the check, so that a program that dies during the check makes the next start check
    // again.
    SaveSessionSetting(QStringLiteral("Session"), QStringLiteral("1"));
    if (!due)
        return;
    QString found;
    try {
        ShowStartupStep(QString::fromLatin1(kCheckingDatabase));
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
    // "Checked" is not saved on this path, so when the user declines the offer the check is due
    // again at the next start. A restore or a repair that succeeds saves the day itself.
    OfferLatestBackup(found);
}

// To be called at a clean end of the program; without it the next start takes the session for a
// broken one. Errors are swallowed here so that a failed write does not disturb the closing.
void MarkSessionClosed()
{
    try {
        SaveSessionSetting(QStringLiteral("Session"), QStringLiteral("0"));
    } catch (const AppError&) {
        // A settings file that cannot be written costs a check at the next start.
    }
}
