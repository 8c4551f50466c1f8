/*
 * Reads the one-character rows of edtparams by position: a row's place in name order, not its
 * name, decides its slot.
 */
#include "submission/EdtGeneralRows.h"

#include "core/modDatabase.h"
#include "platform/db/Dao.h"

EdtGeneralRows ReadEdtGeneralRows()
{
    EdtGeneralRows rows;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ParamValue From edtparams Where Len(ParamName) = 1 Order By ParamName"), dao::dbOpenSnapshot);
    // A ninth row is ignored.
    for (; !rs->EOF_() && rows.count < int(rows.values.size()); rs->MoveNext()) {
        const QVariant value = rs->Fields(0);
        rows.values[size_t(rows.count++)] = value.isNull() ? QString() : value.toString();
    }
    return rows;
}
