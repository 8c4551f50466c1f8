#include "submission/EdtStoredParams.h"

#include "core/modDatabase.h"
#include "platform/db/Dao.h"

EdtGeneralRows ReadEdtGeneralRows()
{
    EdtGeneralRows rows;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ParamName, ParamValue From edtparams Where Len(ParamName)=1 Order By ParamName"),
        dao::dbOpenSnapshot);
    while (!rs->EOF_() && rows.count < int(rows.values.size())) {
        const QVariant value = rs->Fields(1);
        rows.values[size_t(rows.count++)] = value.isNull() ? QString() : value.toString();
        rs->MoveNext();
    }
    return rows;
}

std::optional<QString> OpenEdtPassword(const QString& stored)
{
    // Sealed values carry this marker; the key to open them lives with the
    // EDT setup, so until it is here a sealed value cannot be opened.
    if (stored.startsWith(QLatin1String("{cv1}")))
        return std::nullopt;
    return stored;
}
