/*
 * Prepares a recorded claim file for sending again, leaving out what the database no longer ties
 * to it. RecordedPartOfClaimFile reads the file whole, cuts it into batches of fixed-length
 * records, and pairs each batch with a row of the batches table by a key built from both sides.
 * Paired batches then lose the claims that now stand under other batches. When something was
 * dropped, the remainder is written to a file of the same name in a temporary folder, and the
 * result points there; otherwise it points at the original folder. The result shares ownership of
 * that temporary folder, so it has to live until the sending is over.
 */
#include "submission/ClaimFileResend.h"

#include "core/Conversions.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "submission/modBatch.h"
#include "submission/modClaimFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

// Owns the temporary folder and the open file in it. QTemporaryDir deletes its folder when
// destroyed, so the copy disappears with the last shared pointer to it.
struct ResendCopy {
    explicit ResendCopy(const QString& pattern) : folder(pattern) {}
    QTemporaryDir folder;
    // Declared last, so closed first: on a share, a folder whose file is
    // still open cannot be removed.
    QFile file;
};

namespace {

constexpr qsizetype kResendLine = 81;  // 79 characters and CR LF

// What tells a batch of the file from the others, as its rows record it too.
struct ResendKey {
    QString date, group, provider, specialty;
    // H, R and T come from the batch's trailer, while lines counts its records with header and
    // trailer included: a header, one HEH, two HET and the trailer give 5. It is compared with the
    // row's Records.
    long H = 0, R = 0, T = 0, lines = 0;
    bool operator<(const ResendKey& o) const
    {
        // Two batches equal in all eight fields are one key to the maps below, which is how
        // batches that can't be told apart are counted.
        return std::tie(date, group, provider, specialty, H, R, T, lines) <
               std::tie(o.date, o.group, o.provider, o.specialty, o.H, o.R, o.T, o.lines);
    }
};

struct ResendChunk {
    ResendKey key;
    // Half-open range: from is the first byte of the HEB record, to is one past the CR LF of the
    // HEE record.
    qsizetype from = 0, to = 0;  // its bytes
};

QString ResendField(const QByteArray& line, int from, int length)
{
    // Latin-1 turns each byte into one character, so no byte value can fail to decode. Trimming
    // lets a padded field equal the trimmed column it is compared with.
    return QString::fromLatin1(line.mid(from, length)).trimmed();
}

// The file's batches, or nullopt when its bytes are not whole batches of records.
std::optional<std::vector<ResendChunk>> ReadResendChunks(const QByteArray& bytes)
{
    // One extra byte after the last record is enough to fail here: 162 bytes pass as two records,
    // 163 do not.
    if (bytes.isEmpty() || bytes.size() % kResendLine != 0)
        return std::nullopt;
    std::vector<ResendChunk> chunks;
    bool open = false;
    for (qsizetype at = 0; at < bytes.size(); at += kResendLine) {
        const QByteArray line = bytes.mid(at, kResendLine);
        // The total size can be right while a record is too short and another too long; checking
        // each line end catches that shift.
        if (!line.endsWith("\r\n"))
            return std::nullopt;
        const QByteArray type = line.left(3);
        if (type == "HEB") {
            // A new header before the previous trailer means a batch was cut off.
            if (open)
                return std::nullopt;
            open = true;
            ResendChunk c;
            c.from = at;
            c.key.date = ResendField(line, 7, 8);
            c.key.group = ResendField(line, 25, 4);
            c.key.provider = ResendField(line, 29, 6);
            c.key.specialty = ResendField(line, 35, 2);
            chunks.push_back(c);
        } else if (!open || (type != "HEH" && type != "HER" && type != "HET" && type != "HEE")) {
            return std::nullopt;
        }
        // Never called on an empty vector: a first record other than HEB has already returned
        // above, because open starts false.
        ResendChunk& c = chunks.back();
        ++c.key.lines;
        if (type == "HEE") {
            bool ok[3] = {};
            // The trailer holds H in 4 characters, R in 4 and T in 5: "HEE0012000000034" gives 12,
            // 0 and 34. A field that is not a number makes the whole file unreadable to this code.
            c.key.H = line.mid(3, 4).toLong(&ok[0]);
            c.key.R = line.mid(7, 4).toLong(&ok[1]);
            c.key.T = line.mid(11, 5).toLong(&ok[2]);
            if (!ok[0] || !ok[1] || !ok[2])
                return std::nullopt;
            c.to = at + kResendLine;
            open = false;
        }
    }
    // The last batch has no trailer, so its counts and end are unknown.
    if (open)
        return std::nullopt;
    return chunks;
}

QString ResendDescription(const ResendChunk& c, size_t index, size_t count)
{
    return QStringLiteral("Batch %1 of %2 in the file: %3-%4-%5, %6 %7")
        .arg(index + 1)
        .arg(count)
        .arg(c.key.group, c.key.provider, c.key.specialty)
        .arg(c.key.H)
        .arg(c.key.H == 1 ? QStringLiteral("claim") : QStringLiteral("claims"));
}

// The batch's bytes without the claims marked with another batch since it
// was made (re-submitted, and perhaps sent again in a later file): sent with
// it too they would be billed twice. A claim no row carries any more (a
// repair's loss, or deleted) stays, as the file holds it. The trailer counts
// what stays; empty when no claim does. Each claim left out is named in names.
QByteArray WithoutClaimsMovedOn(dao::Database& db, const QString& batchID, const QByteArray& batch, QStringList& names)
{
    std::set<QString> marked;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select AcctNum From claims Where BatchID = ?"), {batchID},
                                   dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            marked.insert(FieldText(rs->Fields(0)).trimmed());
    }
    // True when the account still has a claims row but none of its rows carries this batch. An
    // account with several rows, one of them in this batch, therefore stays.
    const auto movedOn = [&](const QString& account) {
        if (marked.count(account))
            return false;
        auto rs = db.OpenRecordset(QStringLiteral("Select Count(*) From claims Where AcctNum = ?"), {account},
                                   dao::dbOpenSnapshot);
        return NullToLong(rs->Fields(0)) > 0;
    };
    QByteArray kept;
    BatchCounts counts;
    // leaving is set at each HEH and holds until the next one, so a claim's HER and HET records go
    // or stay with it. It starts false, which keeps the HEB header.
    bool leaving = false, changed = false;
    for (qsizetype at = 0; at < batch.size(); at += kResendLine) {
        const QByteArray line = batch.mid(at, kResendLine);
        const QByteArray type = line.left(3);
        if (type == "HEE") {
            // With nothing left out the original bytes go back untouched, trailer included.
            if (!changed)
                return batch;
            // The old trailer is replaced, not copied: if one of three claims leaves with its two
            // HET records, H drops from 3 to 2 and T by 2.
            return counts.H == 0 ? QByteArray() : kept + BuildHEE(counts).value + "\r\n";
        }
        if (type == "HEH") {
            const QString account = ResendField(line, 23, 8);
            leaving = movedOn(account);
            if (leaving) {
                names << QStringLiteral("Account ") + account + QStringLiteral(" of batch ") + batchID;
                changed = true;
            } else {
                ++counts.H;
            }
        } else if (type == "HER" && !leaving) {
            ++counts.R;
        } else if (type == "HET" && !leaving) {
            ++counts.T;
        }
        if (!leaving)
            kept += line;
    }
    return batch;
}

// The copy goes under the file's own name in its folder, so every method
// sends it as the file.
std::shared_ptr<ResendCopy> NewResendCopy(const QString& folder, const QString& fileName)
{
    // A start of another workstation sharing the folder may take a new folder
    // for a killed re-send's in the moment before its file is held: a new one then.
    for (int tries = 0; tries < 3; ++tries) {
        // QTemporaryDir replaces the six X with characters that make the name unique. The folder
        // text must already end in a separator, as the name is simply appended.
        auto copy = std::make_shared<ResendCopy>(folder + QStringLiteral("~resend-XXXXXX"));
        if (!copy->folder.isValid())
            RaiseError(75, QStringLiteral("No folder for the claim file to send could be made: ") +
                               copy->folder.errorString(),
                       QStringLiteral("Resubmit"));
        copy->file.setFileName(copy->folder.path() + QLatin1Char('/') + fileName);
        const WritingFile opened = OpenClaimFileWriting(copy->file);
        if (opened == WritingFile::Opened)
            return copy;
        // A failed open with the folder still present is a real write error and is raised. In the
        // other cases the loop goes on, and this try's copy is released before the next folder is
        // made.
        if (opened == WritingFile::Failed && QFileInfo::exists(copy->folder.path()))
            RaiseError(75, QStringLiteral("The claim file to send could not be written: ") + copy->file.errorString(),
                       QStringLiteral("Resubmit"));
    }
    RaiseError(75, QStringLiteral("No folder for the claim file to send could be kept: the start of another "
                                  "workstation removed each one made."),
               QStringLiteral("Resubmit"));
}

}  // namespace

ClaimFileToSend RecordedPartOfClaimFile(dao::Database& db, const QString& folder, const QString& fileName)
{
    ClaimFileToSend sending;
    sending.folder = folder;
    QFile file(folder + fileName);
    // A file that can't be opened, or below can't be split into batches, comes back with the
    // original folder, no refusal and empty lists, just like a file with nothing to leave out.
    if (!file.open(QIODevice::ReadOnly))
        return sending;
    const QByteArray bytes = file.readAll();
    file.close();
    const std::optional<std::vector<ResendChunk>> chunks = ReadResendChunks(bytes);
    if (!chunks)
        return sending;

    std::map<ResendKey, QStringList> recorded;  // the BatchIDs of each, in their order
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select BatchID, GroupNum, ProviderNum, SpecCode, H, R, T, Records "
                                                  "From batches Where FileName = ? Order By BatchID"),
                                   {fileName}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            // The values fill ResendKey by position, so the order of the selected columns must
            // follow the order of its fields. The first 8 characters of BatchID stand against the
            // date from the HEB record.
            ResendKey key{FieldText(rs->Fields(0)).left(8),      FieldText(rs->Fields(1)).trimmed(),
                          FieldText(rs->Fields(2)).trimmed(),    FieldText(rs->Fields(3)).trimmed(),
                          NullToLong(rs->Fields(4)),             NullToLong(rs->Fields(5)),
                          NullToLong(rs->Fields(6)),             NullToLong(rs->Fields(7))};
            recorded[key] << FieldText(rs->Fields(0));
        }
    }
    std::map<ResendKey, long> inFile, taken;
    for (const ResendChunk& c : *chunks)
        ++inFile[c.key];

    QByteArray kept;
    for (size_t i = 0; i < chunks->size(); ++i) {
        const ResendChunk& c = (*chunks)[i];
        const long rows = recorded.count(c.key) ? long(recorded[c.key].size()) : 0;
        // With two alike batches in the file and one row left, either could be the one reversed,
        // so nothing is sent. With two rows both are still recorded and each gets its own; with
        // none, both are left out below.
        if (rows > 0 && rows < inFile[c.key]) {
            sending.refusal = QStringLiteral("The file ") + fileName +
                              QStringLiteral(" holds batches alike in provider and counts of which only some are "
                                             "still recorded, so the one reversed cannot be told apart.\r\n\r\nThe file "
                                             "is not sent. Reverse its other batches too: Start then prepares their "
                                             "claims again.");
            return sending;
        }
        if (rows == 0) {
            sending.leftOut << ResendDescription(c, i, chunks->size());
            continue;
        }
        // Alike batches take their BatchIDs in ascending order: taken starts at 0 for a new key,
        // so the first gets entry 0 and the second entry 1.
        const QString batchID = recorded[c.key].value(taken[c.key]++);
        const QByteArray batch = WithoutClaimsMovedOn(db, batchID, bytes.mid(c.from, c.to - c.from), sending.leftOutClaims);
        // Every claim of this batch has moved on, so the batch is listed as left out as well as
        // its claims.
        if (batch.isEmpty())
            sending.leftOut << ResendDescription(c, i, chunks->size());
        else
            kept += batch;
    }
    // Nothing was dropped, so no copy is made and the original file is the one to send.
    if (sending.leftOut.isEmpty() && sending.leftOutClaims.isEmpty())
        return sending;
    if (kept.isEmpty()) {
        // The refusal replaces the lists, so LeftOutBatchesNote gives no text about a file that
        // goes without some batches when none goes at all.
        sending.leftOut.clear();
        sending.leftOutClaims.clear();
        sending.refusal = QStringLiteral("No batch of the file ") + fileName +
                          QStringLiteral(" is recorded any more: each was reversed or deleted.\r\n\r\nThe file is not "
                                         "sent; the claims of a reversed batch go with the next preparation.");
        return sending;
    }

    sending.copy = NewResendCopy(folder, fileName);
    if (!WriteWholeClaimFile(sending.copy->file, kept))
        RaiseError(75, QStringLiteral("The claim file to send could not be written: ") + sending.copy->file.errorString(),
                   QStringLiteral("Resubmit"));
    // Set only after the write succeeded; from here the folder names the temporary copy, with the
    // trailing slash that joining a file name needs.
    sending.folder = sending.copy->folder.path() + QLatin1Char('/');
    return sending;
}

// Gives an empty string when nothing was left out; when both lists have entries, a blank line
// separates the two paragraphs.
QString LeftOutBatchesNote(const ClaimFileToSend& sending)
{
    QStringList parts;
    if (!sending.leftOut.isEmpty())
        parts << QStringLiteral("Since it was made, batches of this file were reversed or deleted:\r\n") +
                     sending.leftOut.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\nThe file goes without them: their claims are not sent again with it.");
    if (!sending.leftOutClaims.isEmpty())
        parts << QStringLiteral("Since it was made, these claims of the file were re-submitted:\r\n") +
                     sending.leftOutClaims.join(QStringLiteral("\r\n")) +
                     QStringLiteral("\r\nThe file goes without them: they are sent with their re-submission.");
    return parts.join(QStringLiteral("\r\n\r\n"));
}

bool WriteWholeClaimFile(QFile& file, const QByteArray& bytes)
{
    // QFile::write may take fewer bytes than offered, so the loop continues from what was
    // accepted. A result of 0 counts as failure, since repeating it could loop forever; empty
    // input succeeds without a write.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
