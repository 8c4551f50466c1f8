#include "reconciliation/DiskAnswers.h"

#include "core/modUpgrade.h"
#include "platform/AppError.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/MinistryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// The kind a reader records the file's records under; null for a reader that records nothing.
const char* RecordedKind(MinistryFileKind kind)
{
    switch (kind) {
    case MinistryFileKind::Remittance: return kMinistryFileRemittance;
    case MinistryFileKind::ErrorReport: return kMinistryFileErrorReport;
    case MinistryFileKind::Responses: return kMinistryFileResponses;
    default: return nullptr;
    }
}

// The digest the readers take of the file's records; nothing when the file
// cannot be read to its end as they read it.
std::optional<QByteArray> RecordsDigest(const QString& path)
{
    MinistryFileReader file;
    if (!file.Open(path))
        return std::nullopt;
    RecordDigest digest;
    QByteArrayView raw;
    try {
        while (file.ReadLine(raw)) {
            if (raw.isEmpty()) {
                if (file.OnlyEmptyLinesFollow())
                    break;
                return std::nullopt;
            }
            digest.Add(raw);
        }
    } catch (const AppError&) {
        return std::nullopt;
    }
    return digest.Result();
}

// Nothing when a byte of the file cannot be read.
std::optional<QByteArray> WholeFileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return hash.result();
        hash.addData(QByteArrayView(block.constData(), got));
    }
}

// What a file that cannot be read is known by: its name and size. It is
// passed over only while it still cannot be read, so a copy that can is read
// whatever its name and size.
QByteArray UnreadableKey(const QString& path)
{
    const QFileInfo info(path);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(QFile::encodeName(info.fileName()) + '\n' + QByteArray::number(info.size()));
    return hash.result();
}

struct ReadBefore {
    QDateTime when;
    bool byReader = false;
    bool refused = false;
    bool unreadable = false;   // then refused too
};

// When the file's records were applied under its reader's kind. The callers
// ensure the table of ministry files once for all their lookups.
std::optional<QDateTime> AppliedByReaderOn(const QString& path)
{
    if (const char* kind = RecordedKind(MinistryFileKindOf(MinistryFileName(path))))
        if (const std::optional<QByteArray> digest = RecordsDigest(path))
            return MinistryFileAppliedOn(QString::fromLatin1(kind), *digest);
    return std::nullopt;
}

std::optional<QDateTime> RecordedOn(const char* kind, const QByteArray& wholeDigest)
{
    return MinistryFileAppliedOn(QString::fromLatin1(kind), wholeDigest);
}

// Read before, or refused as it is now.
std::optional<ReadBefore> ReadBeforeOf(const QString& path)
{
    if (const std::optional<QDateTime> when = AppliedByReaderOn(path))
        return ReadBefore{*when, true, false};
    if (const std::optional<QByteArray> digest = WholeFileDigest(path)) {
        if (const std::optional<QDateTime> when = RecordedOn(kMinistryFileFromDisk, *digest))
            return ReadBefore{*when, false, false};
        if (const std::optional<QDateTime> when = RecordedOn(kMinistryFileRefusedOnDisk, *digest))
            return ReadBefore{*when, false, true};
    } else if (const std::optional<QDateTime> when = RecordedOn(kMinistryFileUnreadableOnDisk, UnreadableKey(path))) {
        return ReadBefore{*when, false, true, true};
    }
    return std::nullopt;
}

// The file as the reader opened it: nothing when its size changed since (it
// was still being written), else the digest of its whole bytes.
std::optional<QByteArray> UnchangedDigest(const QString& path, qint64 size)
{
    if (QFileInfo(path).size() != size)
        return std::nullopt;
    return WholeFileDigest(path);
}

// A folder serving as drive A holds the office's own files too: only a name
// the ministry gives counts. An enrolment report's reader takes it from the
// download folder, so one on drive A would be marked read unread.
bool IsDiskAnswerName(const QString& name)
{
    if (!IsMinistryFileName(name))
        return false;
    const MinistryFileKind kind = MinistryFileKindOf(MinistryFileName(name));
    return kind != MinistryFileKind::Unknown && kind != MinistryFileKind::Enrolment;
}

}  // namespace

DiskAnswer PickDiskAnswer(const QString& folder)
{
    DiskAnswer pick;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QStringList answers;
    for (const QFileInfo& entry : entries) {
        pick.contents << (entry.isDir() ? entry.fileName() + QLatin1Char('/') : entry.fileName());
        if (entry.isFile() && IsDiskAnswerName(entry.fileName()))
            answers << entry.fileName();
        else if (entry.isFile() && IsRejectMessageName(entry.fileName()))
            pick.rejects << entry.fileName();
    }
    if (answers.isEmpty() && pick.rejects.isEmpty())
        return pick;
    EnsureMinistryFilesTable();
    for (const QString& name : pick.rejects) {
        const std::optional<QByteArray> digest = WholeFileDigest(folder + name);
        if (!digest || !RecordedOn(kMinistryFileNamedOnDisk, *digest))
            pick.rejectsNew << name;
    }
    if (answers.isEmpty())
        return pick;
    std::optional<ReadBefore> first;
    for (const QString& name : answers) {
        const std::optional<ReadBefore> read = ReadBeforeOf(folder + name);
        if (!read) {
            pick.name = name;
            return pick;
        }
        if (read->refused) {
            if (pick.passedOver.isEmpty())
                pick.passedOverOn = read->when;
            pick.passedOver << name;
            if (read->unreadable)
                pick.passedOverUnreadable << name;
            pick.anyRefused = true;
        }
        if (!first)
            first = read;
    }
    pick.passedOver.clear();
    pick.passedOverUnreadable.clear();
    pick.passedOverOn = QDateTime();
    pick.name = answers.front();
    pick.readBefore = true;
    pick.refused = first->refused;
    pick.unreadable = first->unreadable;
    pick.readOn = first->when;
    pick.readerTells = first->byReader;
    return pick;
}

void RecordDiskAnswerRead(const QString& path, qint64 size)
{
    EnsureMinistryFilesTable();
    const std::optional<QByteArray> digest = UnchangedDigest(path, size);
    if (!digest || AppliedByReaderOn(path) || RecordedOn(kMinistryFileFromDisk, *digest))
        return;
    RecordMinistryFile(MinistryFileName(path), QString::fromLatin1(kMinistryFileFromDisk), *digest);
}

void RecordDiskAnswerRefused(const QString& path, qint64 size)
{
    EnsureMinistryFilesTable();
    const std::optional<QByteArray> digest = UnchangedDigest(path, size);
    if (!digest || RecordedOn(kMinistryFileRefusedOnDisk, *digest))
        return;
    RecordMinistryFile(MinistryFileName(path), QString::fromLatin1(kMinistryFileRefusedOnDisk), *digest);
}

void RecordDiskRejectsNamed(const QString& folder, const QStringList& rejectsNew)
{
    if (rejectsNew.isEmpty())
        return;
    EnsureMinistryFilesTable();
    for (const QString& name : rejectsNew) {
        const std::optional<QByteArray> digest = WholeFileDigest(folder + name);
        if (digest && !RecordedOn(kMinistryFileNamedOnDisk, *digest))
            RecordMinistryFile(MinistryFileName(name), QString::fromLatin1(kMinistryFileNamedOnDisk), *digest);
    }
}

void RecordDiskAnswerUnreadable(const QString& path)
{
    EnsureMinistryFilesTable();
    // Read whole after all (the device recovered): the next Start reads it.
    if (WholeFileDigest(path))
        return;
    const QByteArray key = UnreadableKey(path);
    if (RecordedOn(kMinistryFileUnreadableOnDisk, key))
        return;
    RecordMinistryFile(MinistryFileName(path), QString::fromLatin1(kMinistryFileUnreadableOnDisk), key);
}
