/*
 * Keeps one row per kind with the highest number given. Reading works before the table exists, and
 * raising makes it and replaces the row.
 */
#include "core/NumberMarks.h"

#include "core/Conversions.h"
#include "platform/db/Dao.h"

namespace {

const QString kTable = QStringLiteral("numbermarks");

}  // namespace

qint64 NumberMark(dao::Database& db, const QString& kind)
{
    if (!db.TableExists(kTable))
        return 0;
    // Max answers one row even when no mark matches, its field Null then, hence NullToLong.
    auto rs = db.OpenRecordset(QStringLiteral("Select Max(Highest) From numbermarks Where Kind = ?"), {kind},
                               dao::dbOpenForwardOnly);
    return rs->EOF_() ? 0 : qint64(NullToLong(rs->Fields(0)));
}

void RaiseNumberMark(dao::Database& db, const QString& kind, qint64 number)
{
    if (!db.TableExists(kTable))
        db.Execute(QStringLiteral("Create Table numbermarks (Kind text(20), Highest long)"), dao::dbFailOnError);
    if (NumberMark(db, kind) >= number)
        return;
    // Delete and insert replace the row together, so both belong in one transaction.
    db.Execute(QStringLiteral("Delete From numbermarks Where Kind = ?"), {kind}, dao::dbFailOnError);
    db.Execute(QStringLiteral("Insert Into numbermarks (Kind, Highest) Values (?, ?)"), {kind, number},
               dao::dbFailOnError);
}
