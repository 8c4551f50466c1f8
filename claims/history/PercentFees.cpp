#include "claims/history/PercentFees.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <vector>

namespace {

struct StoredLine {
    QVariant itemId;
    QVariant code;
    QVariant fee;
};

Currency FeeOf(const StoredLine& line)
{
    if (line.fee.isNull())
        RaiseError(vbErrInvalidNull, QStringLiteral("Invalid use of Null"), QStringLiteral("RecalcPercentFees"));
    return Currency::fromVariant(line.fee);
}

QString CodeOf(const StoredLine& line)
{
    if (line.code.isNull())
        RaiseError(vbErrInvalidNull, QStringLiteral("Invalid use of Null"), QStringLiteral("RecalcPercentFees"));
    return line.code.toString();
}

}  // namespace

void RecalcPercentFees(long claimId)
{
    const bool option26 = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Option26")) == u"1";
    // Oldest first; a premium's walk covers lines below it only, and those are
    // written after it, so the lines read once serve every walk.
    std::vector<StoredLine> lines;
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select ItemID, ServiceCode, FeeSubm From items Where ClaimID=? Order By ItemID"),
            QVariantList{qlonglong(claimId)}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            lines.push_back({rs->Fields(0), rs->Fields(1), rs->Fields(2)});
        rs->Close();
    }
    for (size_t p = lines.size(); p-- > 0;) {
        StoredLine& premium = lines[p];
        if (premium.fee.isNull() || !(Currency::fromVariant(premium.fee) < Currency()))
            continue;
        const Currency percent = -Currency::fromVariant(premium.fee);
        const QString code = CodeOf(premium);
        const bool single = option26 && (code.startsWith(QLatin1String("E082")) || code.startsWith(QLatin1String("E083")));
        Currency total;
        for (size_t q = p; q-- > 0;) {
            const StoredLine& line = lines[q];
            const QString lineCode = CodeOf(line);
            const Currency fee = FeeOf(line);
            if (fee < Currency())
                break;
            const Currency share = ScaleRounded(ScaleRounded(percent, fee.raw(), Currency::Scale), 1, 100);
            if (single) {
                total = total + share;
                break;
            }
            if (lineCode.mid(1, 2) != QLatin1String("99"))
                total = total + share;
        }
        // To the cent, as claim entry prices the same premium: the claim file bills whole cents, so a
        // fraction kept here would be shown as one amount and billed as another.
        total = total.roundedToCents();
        gMainDb->Execute(QStringLiteral("Update items Set FeeSubm=? Where ClaimID=? And ItemID=?"),
                         {total.toVariant(), qlonglong(claimId), premium.itemId}, gExecOptions);
        premium.fee = total.toVariant();
    }
}
