// The selections of one specimen bag label in a large practice: a million
// service items over 250,000 claims, one patient with 2,000 of them (half
// specimens), with and without a placer identifier.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/printing/BagLabel.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 4;
// 2000 / 4 = 500 claims. The fill gives this patient every 500th of the 250,000 claims, so these
// counts must keep dividing evenly for the patient to hold exactly 2,000 items.
constexpr int kPatientClaims = 2000 / kItemsPerClaim;
// Lies outside 0 to 99999, the range that claim % 100000 gives the other claims, so none of those
// falls to this patient.
constexpr qint64 kPatient = 424242;

struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        // One transaction holds all 1.25 million inserts; committing each by itself would make the
        // fill far slower.
        gMainDb->BeginTrans();
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('001', 'F', 'L')"),
                         QVariantList{}, dao::dbFailOnError);
        const QDate first(2003, 1, 1);
        for (int claim = 1; claim <= kItems / kItemsPerClaim; ++claim) {
            // The patient's claims are spread through the table.
            const qint64 patient = claim % (kItems / kItemsPerClaim / kPatientClaims) == 0 ? kPatient : claim % 100000;
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PatientID) "
                                            "Values (?, ?, '001', ?)"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')), patient},
                             dao::dbFailOnError);
            // Claim 500 gives 3,959,500 % 7300 = 2900 days after the first date. The dates run
            // from 2003 to late December 2022, all before the 2030 date the benchmarks pass.
            const QDate served = first.addDays((qint64(claim) * 7919) % 7300);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, "
                                                "ServiceDate, PlacerID, Description2) Values (?, ?, ?, 1, ?, ?, "
                                                "'Blood work')"),
                                 {claim, item, item % 2 ? QStringLiteral("G001B") : QStringLiteral("A007A"), served,
                                  QStringLiteral("PL%1").arg(claim % 50)},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    // Runs before dir is destroyed, so the database is closed by the time its directory is
    // removed.
    ~Practice() { CloseMainDatabase(); }
};

void RunSelections(benchmark::State& state, const std::optional<QString>& placer)
{
    // Called ahead of the timed loop, so that the fill does not count in the result.
    SharedPractice<Practice>();
    size_t listed = 0;
    for (auto _ : state) {
        const BagSelections s = SelectBagServices(kPatient, QDate(2030, 1, 1), placer);
        listed = s.rightList.size();
        benchmark::DoNotOptimize(s.specimenCount);
    }
    state.counters["specimens"] = double(listed);
}

void BM_BagSelections(benchmark::State& state)
{
    RunSelections(state, std::nullopt);
}
BENCHMARK(BM_BagSelections)->Unit(benchmark::kMillisecond);

void BM_BagSelectionsWithPlacer(benchmark::State& state)
{
    // The patient's claim numbers are multiples of 500, so claim % 50 is 0 and all 2,000 of the
    // patient's items carry PL0, as do items of other patients.
    RunSelections(state, QStringLiteral("PL0"));
}
BENCHMARK(BM_BagSelectionsWithPlacer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
