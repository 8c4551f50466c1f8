/*
 * Copies databases for backup and restore, names and lists the copies, words the messages around
 * them, and keeps a text record of a prepared restore. CopyRestoreFile puts the chosen backup into
 * the program folder; WritePreparedRestore stores that file's stamp with the counts of the current
 * database. Later ReadPreparedRestore accepts the record only while the stamp still matches, and
 * WorkSinceLines compares its counts with new ones. Program folders are joined to file names as
 * plain text, so they must end in a separator.
 */
#include "admin/BackupRestore.h"

#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/FileSteps.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The claims of a state: -1 when the tables cannot be read to their end.
long ClaimsCounted(dao::Database& db, const QString& sql)
{
    try {
        auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly);
        // No row counts as 0, which leaves -1 for a failed read alone.
        return rs->EOF_() ? 0 : rs->Fields(0).toInt();
    } catch (const AppError&) {
        return -1;
    }
}

// Builds the count of claims with at least one line whose Status meets the condition. The
// condition is pasted straight after the column name, so it must begin with its operator, as "=0"
// or " In (2,4)". Exists counts a claim once however many of its lines match. Null is named in the
// batch test because in SQL a comparison with Null is not true, and those claims would drop out.
QString ClaimsWithLines(const QString& status, bool sent)
{
    return QStringLiteral("Select Count(*) From claims As C Where ") +
           (sent ? QStringLiteral("(C.BatchID<>'000000000000' Or C.BatchID Is Null) And ") : QString()) +
           QStringLiteral("Exists (Select * From items As I Where I.ClaimID=C.ClaimID And I.Status") + status +
           QLatin1Char(')');
}

// "Patients: 3 added since (5 now)."
QString SinceLine(const QString& what, const QString& verb, long then, long now)
{
    // The failed count is tested first and the missing earlier one next, so the subtraction below
    // only sees two real counts. From 3 to 5 the line says 2 added; from 5 to 3 it gives both
    // figures instead of a negative number.
    if (now < 0)
        return what + QStringLiteral(": could not be counted.");
    if (then < 0)
        return what + QStringLiteral(": ") + QString::number(now) + QStringLiteral(" now.");
    if (now < then)
        return what + QStringLiteral(": ") + QString::number(now) + QStringLiteral(" now, ") + QString::number(then) +
               QStringLiteral(" then.");
    return what + QStringLiteral(": ") + QString::number(now - then) + QLatin1Char(' ') + verb +
           QStringLiteral(" since (") + QString::number(now) + QStringLiteral(" now).");
}

// "Claims paid: 10 then, 12 now."
QString ThenNowLine(const QString& what, long then, long now)
{
    // Both -1 cases leave before the last line, so -1 is not printed as a number.
    if (now < 0)
        return what + QStringLiteral(": could not be counted.");
    if (then < 0)
        return what + QStringLiteral(": ") + QString::number(now) + QStringLiteral(" now.");
    return what + QStringLiteral(": ") + QString::number(then) + QStringLiteral(" then, ") + QString::number(now) +
           QStringLiteral(" now.");
}

}  // namespace

// Each figure is read on its own: one that fails leaves -1 in its field and the others still
// stand.
ClaimStates ClaimStatesOf(dao::Database& db)
{
    ClaimStates states;
    try {
        auto rs = db.OpenRecordset(QStringLiteral("Select BatchID, SubmitDate From batches Order By BatchID"),
                                   dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant sent = rs->Fields(1);
            // The send moment is part of the entry. A batch listed while waiting becomes a
            // different entry once it has a date, and BatchesSentSince then counts it.
            states.sent << rs->Fields(0).toString() + QLatin1Char('\t') +
                               (sent.isNull() ? QString() : sent.toDateTime().toString(Qt::ISODate));
        }
        // Set only after the last row. If reading stops half way, batches keeps its -1 and the
        // partial list is cleared, so a short list cannot pass for a full one.
        states.batches = long(states.sent.size());
    } catch (const AppError&) {
        states.sent.clear();
    }
    // As the claim lists count them: a claim without a batch (a repair's
    // placeholder) stands with the sent ones, where it is never sent again.
    states.pending = ClaimsCounted(db, QStringLiteral("Select Count(*) From claims Where BatchID='000000000000'"));
    states.submitted = ClaimsCounted(db, ClaimsWithLines(QStringLiteral("=0"), true));
    // Paid and closed are counted without the batch test, so claims whose BatchID is 000000000000
    // are included when their lines match.
    states.paid = ClaimsCounted(db, ClaimsWithLines(QStringLiteral(" In (2,4)"), false));
    states.rejected = ClaimsCounted(db, ClaimsWithLines(QStringLiteral("=1"), true));
    states.closed = ClaimsCounted(db, ClaimsWithLines(QStringLiteral("=3"), false));
    return states;
}

// Looks up each entry of now in a set of the earlier ones instead of subtracting totals. From
// batches A, B to B, C the total stays at 2, yet the result is 1.
long BatchesSentSince(const ClaimStates& then, const ClaimStates& now)
{
    const auto listed = [](const ClaimStates& states) {
        // A count of 5 with an empty list fails here and leads to -1, while 0 with an empty list
        // is a valid listing.
        return states.batches >= 0 && states.batches == states.sent.size();
    };
    if (!listed(then) || !listed(now))
        return -1;
    const QSet<QString> before(then.sent.cbegin(), then.sent.cend());
    return long(std::count_if(now.sent.cbegin(), now.sent.cend(),
                              [&before](const QString& batch) { return !before.contains(batch); }));
}

QString WorkSinceLines(const std::optional<PreparedRestore>& then, long patientsNow, long claimsNow,
                       const ClaimStates& statesNow)
{
    // Without a record the default states hold -1 in each count, which makes the line builders
    // show the present figures only.
    const ClaimStates before = then ? then->states : ClaimStates{};
    // Counted by what was sent: a reversal since takes a batch row away.
    const long sentSince = BatchesSentSince(before, statesNow);
    // When either list is missing, the line falls back to comparing totals, where SinceLine copes
    // with a -1.
    const QString sentLine =
        sentSince >= 0 ? QStringLiteral("Claim files sent: ") + QString::number(sentSince) +
                             QStringLiteral(" sent since (") + QString::number(statesNow.batches) +
                             QStringLiteral(" now).")
                       : SinceLine(QStringLiteral("Claim files sent"), QStringLiteral("sent"), before.batches,
                                   statesNow.batches);
    QStringList lines = {
        SinceLine(QStringLiteral("Patients"), QStringLiteral("added"), then ? then->patients : -1, patientsNow),
        SinceLine(QStringLiteral("Claims"), QStringLiteral("added"), then ? then->claims : -1, claimsNow),
        sentLine,
        ThenNowLine(QStringLiteral("Claims pending"), before.pending, statesNow.pending),
        ThenNowLine(QStringLiteral("Claims outstanding"), before.submitted, statesNow.submitted),
        ThenNowLine(QStringLiteral("Claims paid"), before.paid, statesNow.paid),
        ThenNowLine(QStringLiteral("Claims rejected"), before.rejected, statesNow.rejected),
        ThenNowLine(QStringLiteral("Claims closed"), before.closed, statesNow.closed),
    };
    // Without lists the warning needs two known totals and a rise, say from 4 to 6.
    if (sentSince > 0 || (sentSince < 0 && before.batches >= 0 && statesNow.batches > before.batches))
        lines << QStringLiteral("The claims sent since then are not sent in the backup: sent again from it, they "
                                "would be billed twice.");
    // Counts alone miss a claim corrected in place.
    if (then && then->patients == patientsNow && then->claims == claimsNow && then->states == statesNow &&
        patientsNow >= 0 && claimsNow >= 0)
        lines << QStringLiteral("The counts are as they were then, but records were changed since.");
    return lines.join(kCrLf);
}

// Hands out one copier for the whole process by reference: assigning to it changes what
// CopyRestoreFile runs from then on.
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
    // Only the last character is replaced, so "D:\save\" becomes "D:\save/" and separators further
    // in stay as typed.
    if (folder.endsWith(QLatin1Char('\\')))
        return folder.left(folder.size() - 1) + QLatin1Char('/');
    return folder + QLatin1Char('/');
}

// Backups are named like databases set aside, so by name alone the two cannot be told apart in a
// folder.
QString BackupFileName(const QDateTime& when)
{
    return SetAsideDatabaseName(when);
}

QList<BackupFileEntry> ListBackupFiles(const QString& folder)
{
    const QRegularExpression& pattern = DatedDatabaseNamePattern();
    // Name order is also time order, because the names differ only in fixed-width digits with the
    // year first.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<BackupFileEntry> found;
    for (const QString& name : std::as_const(names)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        // The pattern's first group is the date and the second the time, both without separators:
        // 20240131 and 093005 become 2024/01/31 and 09:30:05.
        const QString d = m.captured(1), t = m.captured(2);
        found.append({name, d.left(4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2),
                      t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') + t.mid(4, 2)});
    }
    return found;
}

// Reverses the texts of ListBackupFiles by dropping their separators: 2024/01/31 and 09:30:05 give
// medical-20240131-093005.mdb. Nothing is checked, so the texts must come in that form.
QString BackupFileNameForRow(const QString& dateText, const QString& timeText)
{
    return QStringLiteral("medical-") + QString(dateText).remove(QLatin1Char('/')) + QLatin1Char('-') +
           QString(timeText).remove(QLatin1Char(':')) + QStringLiteral(".mdb");
}

// Groups errno values by the advice they call for. The rest, ENOENT and 0 among them, give 0, for
// which BackupErrorMessage has no text, so a caller has to handle that case itself.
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

// Takes the numbers of BackupErrorNumber; a new number there needs a case here, or its message
// comes out empty. For 61 and 70 only the title is empty.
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

// Runs the replaceable copier with the fixed name of the restore file as its target. The source is
// closed on success and on failure, and whatever the copier throws goes on to the caller
// unchanged.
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
    // Only exactly 1 takes the singular, so an empty backup reads "0 patients and 0 claims."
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

QString PreparedRestoreRecordName()
{
    return QStringLiteral("medical-r.txt");
}

namespace {

// Size and modification time, and for a database the engine's count of its
// commits: two writes within one tick of the file system's clock that leave
// the size as it was still differ in the count.
QString StampText(const struct stat& st, std::optional<quint32> changes)
{
    // Nanoseconds are padded to nine digits so that they read as a decimal fraction: 4096 bytes,
    // 1700000000 s and 5000000 ns give "4096 1700000000.005000000", and a commit count of 17 adds
    // " 17". Stamps are compared as whole text, so a change of this form makes ReadPreparedRestore
    // refuse records already written.
    QString stamp = QStringLiteral("%1 %2.%3")
                        .arg(qint64(st.st_size))
                        .arg(qint64(st.st_mtim.tv_sec))
                        .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
    if (changes)
        stamp += QLatin1Char(' ') + QString::number(*changes);
    return stamp;
}

}  // namespace

// Only a failed stat gives an empty stamp. A file that cannot be opened, is shorter than the
// header or is not an SQLite database still gets size and time, without the count.
QString FileStamp(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return QString();
    std::optional<quint32> changes;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        unsigned char header[28] = {};
        // An SQLite file starts with this text and a zero byte, which the literal's own terminator
        // supplies as the 16th. Bytes 24 to 27 hold the change counter, high byte first: 0, 0, 1,
        // 2 give 258. The casts to quint32 keep a high byte of 128 or more out of the sign bit of
        // an int.
        if (::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
            std::memcmp(header, "SQLite format 3", 16) == 0)
            changes = quint32(header[24]) << 24 | quint32(header[25]) << 16 | quint32(header[26]) << 8 | quint32(header[27]);
        ::close(fd);
    }
    return StampText(st, changes);
}

// Takes the count from the connection instead of opening the file again. Both stamp functions
// format through StampText, so their results can be compared.
QString DatabaseStamp(dao::Database& db)
{
    struct stat st {};
    if (::stat(QFile::encodeName(db.Name()).constData(), &st) != 0)
        return QString();
    return StampText(st, db.FileChangeCounter());
}

// Writes one key=value line per field, then one Sent line per batch. The keys must match those
// ReadPreparedRestore looks up: apart from Restore, a missing key is read as an empty value or -1,
// not as an error.
bool WritePreparedRestore(const QString& programFolder, const PreparedRestore& record)
{
    const QStringList lines = {
        QStringLiteral("Restore=") + record.restoreStamp,
        QStringLiteral("Checked=") + (record.checked ? QStringLiteral("1") : QStringLiteral("0")),
        QStringLiteral("Backup=") + record.dateText + QLatin1Char(' ') + record.timeText,
        QStringLiteral("Prepared=") + record.prepared.toString(Qt::ISODate),
        QStringLiteral("Current=") + record.currentStamp,
        QStringLiteral("Patients=") + QString::number(record.patients),
        QStringLiteral("Claims=") + QString::number(record.claims),
        QStringLiteral("Batches=") + QString::number(record.states.batches),
        QStringLiteral("Pending=") + QString::number(record.states.pending),
        QStringLiteral("Submitted=") + QString::number(record.states.submitted),
        QStringLiteral("Paid=") + QString::number(record.states.paid),
        QStringLiteral("Rejected=") + QString::number(record.states.rejected),
        QStringLiteral("Closed=") + QString::number(record.states.closed),
    };
    QStringList sent;
    for (const QString& batch : record.states.sent)
        sent << QStringLiteral("Sent=") + batch;
    // QSaveFile writes to a temporary file and renames it on commit, so an earlier record stays
    // until the new one is complete. A failed write makes commit return false, so write needs no
    // check of its own.
    QSaveFile file(programFolder + PreparedRestoreRecordName());
    if (!ownerfiles::OpenOwnerFile(file))
        return false;
    file.write(((lines + sent).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

std::optional<PreparedRestore> ReadPreparedRestore(const QString& programFolder)
{
    QFile file(programFolder + PreparedRestoreRecordName());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> values;
    QStringList sent;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Splitting at the first "=" lets a value hold more of them. Lines without a key, such as
        // the empty piece after the last newline, are skipped.
        const qsizetype at = text.indexOf(QLatin1Char('='));
        if (at <= 0)
            continue;
        // The hash keeps one value per key, so the Sent lines need a list of their own. It keeps
        // the file's order, on which the equality test of ClaimStates depends.
        if (text.left(at) == QLatin1String("Sent"))
            sent << text.mid(at + 1);
        else
            values.insert(text.left(at), text.mid(at + 1));
    }
    const QString restore = values.value(QStringLiteral("Restore"));
    // The empty test has to stay: a missing restore file has an empty stamp too, and an empty
    // Restore value would match it.
    if (restore.isEmpty() || restore != FileStamp(programFolder + RestoreFileName()))
        return std::nullopt;
    PreparedRestore record;
    record.restoreStamp = restore;
    record.checked = values.value(QStringLiteral("Checked")) == QLatin1String("1");
    // Unless the value splits into exactly a date and a time, both texts stay empty.
    const QStringList made = values.value(QStringLiteral("Backup")).split(QLatin1Char(' '));
    if (made.size() == 2) {
        record.dateText = made[0];
        record.timeText = made[1];
    }
    record.prepared = QDateTime::fromString(values.value(QStringLiteral("Prepared")), Qt::ISODate);
    record.currentStamp = values.value(QStringLiteral("Current"));
    // A record of an earlier version lacks the later keys: not counted then.
    const auto count = [&values](const char* key) {
        bool ok = false;
        const long n = values.value(QLatin1String(key)).toLong(&ok);
        return ok ? n : -1L;
    };
    record.patients = count("Patients");
    record.claims = count("Claims");
    // The values fill ClaimStates by position, so their order must follow its fields; two swapped
    // counts would still compile.
    record.states = {count("Batches"), count("Pending"),  count("Submitted"),
                     count("Paid"),    count("Rejected"), count("Closed"), sent};
    return record;
}

void RemovePreparedRestoreRecord(const QString& programFolder)
{
    filesteps::Remove(programFolder + PreparedRestoreRecordName());
}

QString SetAsideRestoreName(const QString& programFolder, const QDateTime& when)
{
    // Steps on by a second until a name is free: with 09:30:59 taken, the next try is 09:31:00.
    // The name is only seen to be free, not reserved.
    for (QDateTime at = when;; at = at.addSecs(1)) {
        const QString name = QStringLiteral("medical-r-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral(".mdb");
        if (!QFileInfo::exists(programFolder + name))
            return name;
    }
}

bool SetRestoreAside(const QString& programFolder, const QString& setAsideName)
{
    // The rename comes before the record is dropped. If it fails, the record still belongs to the
    // restore file in place; if the program stops just after it, ReadPreparedRestore refuses the
    // leftover record, as no restore file has its stamp.
    if (!filesteps::Rename(programFolder + RestoreFileName(), programFolder + setAsideName))
        return false;
    // Unsynced, a crash may bring the restore back: it is asked about again.
    filesteps::SyncFolderOf(programFolder + setAsideName);
    RemovePreparedRestoreRecord(programFolder);
    return true;
}
