/*
 * Looks up and adds rows of the ministryfiles table through gMainDb, one statement with bound
 * values to a call. The digest is stored and searched as hex text, so the insert and the lookup
 * must keep the same encoding, or an applied file would no longer be found.
 */
#include "reconciliation/MinistryFiles.h"

#include "core/modDatabase.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QDate>

std::optional<QDateTime> MinistryFileAppliedOn(const QString& kind, const QByteArray& digest)
{
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("SELECT DateApplied FROM ministryfiles WHERE Kind = ? AND Digest = ? ORDER BY DateApplied"),
        {kind, QString::fromLatin1(digest.toHex())}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    // The rows come ordered by DateApplied, so the first is the earliest.
    const QVariant when = rs->Fields(0);
    // A value that comes back as a bare date counts as midnight of that day.
    if (when.typeId() == QMetaType::QDate)
        return QDateTime(when.toDate(), QTime(0, 0));
    return when.toDateTime();
}

bool MinistryFileNameRecorded(const QString& kind, const QString& fileName)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT Kind FROM ministryfiles WHERE Kind = ? AND FileName = ?"),
                                     {kind, fileName}, dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

void RecordMinistryFile(const QString& fileName, const QString& kind, const QByteArray& digest)
{
    gMainDb->Execute(QStringLiteral("INSERT INTO ministryfiles (FileName, Kind, Digest, DateApplied) VALUES (?, ?, ?, ?)"),
                     {fileName, kind, QString::fromLatin1(digest.toHex()), Now()}, dao::dbFailOnError);
}
