#include "reconciliation/DiskAnswers.h"

#include "core/modUpgrade.h"
#include "platform/AppError.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/MinistryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

std::optional<QByteArray> WholeFileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

struct ReadBefore {
    QDateTime when;
    bool byReader = false;
};

std::optional<ReadBefore> ReadBeforeOf(const QString& path)
{
    EnsureMinistryFilesTable();
    if (const char* kind = RecordedKind(MinistryFileKindOf(MinistryFileName(path)))) {
        if (const std::optional<QByteArray> digest = RecordsDigest(path))
            if (const std::optional<QDateTime> when = MinistryFileAppliedOn(QString::fromLatin1(kind), *digest))
                return ReadBefore{*when, true};
    }
    if (const std::optional<QByteArray> digest = WholeFileDigest(path))
        if (const std::optional<QDateTime> when = MinistryFileAppliedOn(QString::fromLatin1(kMinistryFileFromDisk), *digest))
            return ReadBefore{*when, false};
    return std::nullopt;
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
        if (!first)
            first = read;
    }
    pick.name = answers.front();
    pick.readBefore = true;
    pick.readOn = first->when;
    pick.readerTells = first->byReader;
    return pick;
}

std::optional<QDateTime> DiskAnswerReadOn(const QString& path)
{
    if (const std::optional<ReadBefore> read = ReadBeforeOf(path))
        return read->when;
    return std::nullopt;
}

void RecordDiskAnswerRead(const QString& path)
{
    if (DiskAnswerReadOn(path))
        return;
    if (const std::optional<QByteArray> digest = WholeFileDigest(path))
        RecordMinistryFile(MinistryFileName(path), QString::fromLatin1(kMinistryFileFromDisk), *digest);
}
