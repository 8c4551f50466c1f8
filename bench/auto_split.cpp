// One tick of the automatic split over a large practice: a million service
// lines, of which 10,000 pending claims (four lines each) belong to the
// source of the rules and none qualifies. Either they are candidates that
// came from no order (the pending list is then refreshed, as after any tick
// that finds candidates) or they were all handled before (nothing is read
// but the candidates query and the companion repair). In file mode a rule's
// condition selects 100,000 lines of 100,000 claims, none of which qualifies
// any more (another provider's, submitted, or handled): a tick that moves
// nothing.
#include "bench/support/WindowBench.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/modSplit.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 4;
constexpr int kPending = 10000;

struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const char* id : {"AB", "TEC", "PRO", "OTH"})
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'F', 'L')"),
                             {QString::fromLatin1(id)}, dao::dbFailOnError);
        const int claims = kItems / kItemsPerClaim;
        for (int claim = 1; claim <= claims; ++claim) {
            const bool pending = claim > claims - kPending;
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID, SplitFlag) Values (?, ?, ?, 'HCP - P', ?, ?, False)"),
                             {claim, QString::number(claim).rightJustified(8, QLatin1Char('0')),
                              pending || claim % 2 ? QStringLiteral("AB") : QStringLiteral("OTH"),
                              pending ? QStringLiteral("000000000000") : QStringLiteral("200501010001"), claim},
                             dao::dbFailOnError);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, "
                                                "Status) Values (?, ?, ?, 1, 33.7, 0)"),
                                 {claim, item, item == 2 ? QStringLiteral("X100B") : QStringLiteral("A007A")},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
        SaveSetting(AppName(), QStringLiteral("Split"), QStringLiteral("Split1"), QStringLiteral("AB!TEC"));
        SaveSetting(AppName(), QStringLiteral("Split"), QStringLiteral("Split2"), QStringLiteral("AB$PRO"));
    }
};

std::unique_ptr<Practice> gPractice;

void Prepare()
{
    if (gPractice)
        return;
    gPractice = std::make_unique<Practice>();
    qAddPostRoutine([] {
        UnloadAllForms();
        CloseMainDatabase();
        gPractice.reset();
    });
}

void BM_TickCandidatesFromNoOrder(benchmark::State& state)
{
    Prepare();
    gMainDb->Execute(QStringLiteral("Update claims Set SplitFlag = False"), dao::dbFailOnError);
    FormInstance<frmClaim>();  // loaded hidden, as after the first refresh
    for (auto _ : state)
        AutoSplitClaims();
    state.counters["companions"] = double(
        gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where ClaimID >= 70000000"),
                               dao::dbOpenForwardOnly)
            ->Fields(0)
            .toLongLong());
}
BENCHMARK(BM_TickCandidatesFromNoOrder)->Unit(benchmark::kMillisecond);

// What the refresh alone costs, for comparison with the tick above.
void BM_PendingListRefresh(benchmark::State& state)
{
    Prepare();
    frmClaim& claims = FormInstance<frmClaim>();
    for (auto _ : state)
        claims.LoadPendingClaims();
}
BENCHMARK(BM_PendingListRefresh)->Unit(benchmark::kMillisecond);

void BM_TickAllHandledBefore(benchmark::State& state)
{
    Prepare();
    gMainDb->Execute(QStringLiteral("Update claims Set SplitFlag = True Where BatchID = '000000000000'"),
                     dao::dbFailOnError);
    for (auto _ : state)
        AutoSplitClaims();
}
BENCHMARK(BM_TickAllHandledBefore)->Unit(benchmark::kMillisecond);

void BM_FileModeTickOfOneHundredThousandLines(benchmark::State& state)
{
    Prepare();
    gMainDb->Execute(QStringLiteral("Update claims Set SplitFlag = True Where BatchID = '000000000000'"),
                     dao::dbFailOnError);
    QFile rules(gPractice->dir.path() + QStringLiteral("/SplitSQL.txt"));
    rules.open(QIODevice::WriteOnly);
    rules.write("# the second line of the claims after the first 150,000\r\nAB!TEC!ClaimID > 150000 And ItemID = 2\r\n");
    rules.close();
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("SplitSQL"), QStringLiteral("1"));
    for (auto _ : state)
        AutoSplitClaims();
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("SplitSQL"), QStringLiteral("0"));
    state.counters["selected"] = double(
        gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From items Where ClaimID > 150000 And ItemID = 2"),
                               dao::dbOpenForwardOnly)
            ->Fields(0)
            .toLongLong());
}
BENCHMARK(BM_FileModeTickOfOneHundredThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
