#pragma once
// The rows a statement reads as one text, every value followed by "|" and
// every row by a line end (Null as "<null>"): equal texts, equal rows.
#include "platform/db/Dao.h"

#include <QString>

inline QString RowsText(dao::Database& db, const QString& sql)
{
    QString out;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Fields(i);
            out += v.isNull() ? QStringLiteral("<null>") : v.toString();
            out += QLatin1Char('|');
        }
        out += QLatin1Char('\n');
    }
    rs->Close();
    return out;
}
