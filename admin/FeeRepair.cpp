/*
 * Resets the submitted fees of whole claims to the schedule fee where the provider has a modifier
 * and the claim holds a modifier-exempt code. Candidate claims are gathered first; then the lines
 * of each are read, checked and updated, all under one WriteTransaction committed at the end.
 * gMainDb must be open. The result counts claims, not lines.
 */
#include "admin/FeeRepair.h"

#include "claims/entry/ScheduleFee.h"
#include "claims/history/modSplit.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "submission/modBatch.h"

#include <QHash>

namespace {

struct Line {
    qint64 rowid;
    QString code;
};

}  // namespace

long RecalcClaimFees()
{
    dao::Database& db = *gMainDb;
    WriteTransaction write(db);
    // Keeps each provider after its first lookup, also when none was found, so a DoctorID is read
    // once.
    QHash<QString, std::optional<ProviderForFees>> providers;
    // Only claims of a provider with a modifier can qualify.
    std::vector<std::pair<qint64, QString>> claims;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("Select C.ClaimID, C.DoctorID, C.BatchID From claims C Inner Join doctors D On C.DoctorID = "
                           "D.DoctorID Where D.Modifier Is Not Null And D.Modifier <> '' Order By C.ClaimID"),
            QVariantList{}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            if (IsSplitCandidateBatch(rs->Fields(2).toString()))
                claims.emplace_back(rs->Fields(0).toLongLong(), rs->Fields(1).toString());
        rs->Close();
    }
    long repriced = 0;
    for (const auto& [claimId, doctor] : claims) {
        auto found = providers.find(doctor);
        if (found == providers.end())
            found = providers.insert(doctor, ReadProviderForFees(doctor));
        const std::optional<ProviderForFees>& provider = found.value();
        // A modifier of -1 counts as none; the query above only leaves out null and empty ones.
        if (!provider || !provider->modifier || *provider->modifier == -1)
            continue;
        std::vector<Line> lines;
        bool exempt = false, settled = false;
        auto rs = db.OpenRecordset(
            QStringLiteral("Select rowid, ServiceCode, Status From items Where ClaimID = ? Order By rowid"),
            QVariantList{claimId}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString code = rs->Fields(1).toString();
            const int status = rs->Fields(2).toInt();
            // One line with status 2, 3 or 4 keeps the whole claim as it is. With an exempt code
            // present, statuses 0, 1, 0 reprice the claim and 0, 2, 0 do not.
            settled = settled || status == 2 || status == 3 || status == 4;
            exempt = exempt || IsModifierExemptCode(code);
            lines.push_back({rs->Fields(0).toLongLong(), code});
        }
        rs->Close();
        if (!exempt || settled)
            continue;
        for (const Line& line : lines) {
            if (line.code.isEmpty())
                continue;
            // The exempt code qualifies the claim, but its other coded lines are rewritten as
            // well.
            const Currency fee = ScheduleFee(line.code, provider->specCode).value_or(Currency());
            db.Execute(QStringLiteral("Update items Set FeeSubm = ? Where rowid = ?"),
                       {QVariant::fromValue(fee), line.rowid}, dao::dbFailOnError);
        }
        ++repriced;
    }
    write.Commit();
    return repriced;
}
