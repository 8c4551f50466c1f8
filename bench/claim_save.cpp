// Saving a claim of six lines into a practice of a million service items
// (250,000 claims), with placer identifiers off and on. Every run writes a new
// claim in one locked transaction: the next numbers, the claim and its items
// (and, with placers on, the scan of the identifiers in use).
#include "bench/support/WindowBench.h"
#include "claims/entry/ClaimWriter.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 4;

// The stored practice that new claims are added to. All its claims carry one batch number and one
// doctor, since only the table sizes and the placer identifiers matter to the save.
struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('001', 'F', 'L')"),
                         dao::dbFailOnError);
        const QDate first(2003, 1, 1);
        for (int claim = 1; claim <= kItems / kItemsPerClaim; ++claim) {
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID, FName, LName) Values (?, ?, '001', 'HCP - P', "
                                            "'200501010001', ?, 'Ann', 'Lee')"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')), claim % 100000},
                             dao::dbFailOnError);
            const QDate served = first.addDays((qint64(claim) * 7919) % 1460);
            for (int item = 1; item <= kItemsPerClaim; ++item) {
                // One item in ten carries a laboratory order of its own.
                const int n = claim * kItemsPerClaim + item;
                // n numbers the items without repeats, so each identifier is used once: claim 2,
                // item 2 gives n = 10 and LAB1, and the last is LAB100000. The other nine items in
                // ten store null.
                const QVariant placer = n % 10 == 0 ? QVariant(QStringLiteral("LAB%1").arg(n / 10)) : QVariant();
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, "
                                                "ServiceDate, FeeSubm, Status, PlacerID) Values (?, ?, 'A007A', "
                                                "'401', 1, ?, 33.7, 2, ?)"),
                                 {claim, item, served, placer}, dao::dbFailOnError);
            }
        }
        gMainDb->CommitTrans();
    }
    // Closes the database while dir still exists; dir is removed after this body.
    ~Practice() { CloseMainDatabase(); }
};

// The claim as the writer takes it, with numbers, fees and dates as text. The doctor must be one
// that Practice inserted.
ClaimInput SixLines(bool placers)
{
    ClaimInput in;
    in.doctor = QStringLiteral("001");
    in.healthNum = QStringLiteral("1234567890");
    in.verCode = QStringLiteral("AB");
    in.fName = QStringLiteral("Ann");
    in.lName = QStringLiteral("Lee");
    in.dob = QStringLiteral("1970/05/06");
    in.province = QStringLiteral("ON");
    in.sex = QStringLiteral("F");
    in.patientId = QStringLiteral("4242");
    in.payProg = QStringLiteral("HCP - P");
    in.enablePlacer = placers;
    // Apart from case, the same prefix as the 100,000 stored identifiers, so the numbers already
    // in use belong to this prefix.
    in.placerPrefix = QStringLiteral("lab");
    // A fixed day, nine days after the service dates below, so that the input does not change with
    // the clock.
    in.today = QDate(2026, 12, 10);
    for (int i = 0; i < 6; ++i)
        in.lines.push_back({i, QStringLiteral("A00%1A").arg(i + 1), QStringLiteral("401"), QStringLiteral("1"),
                            QStringLiteral("1,234.50"), QStringLiteral("2026/12/01")});
    return in;
}

// Shared by both benchmarks. Each iteration leaves its claim in the database, so the tables grow
// by one claim and its lines per run, and a later benchmark starts from what earlier ones added.
void Save(benchmark::State& state, bool placers)
{
    SharedPractice<Practice>();
    // Built once outside the loop; the same input is saved every time.
    const ClaimInput in = SixLines(placers);
    for (auto _ : state) {
        const ClaimWriteResult r = WriteClaim(*gMainDb, in);
        if (!r.stored) {
            state.SkipWithError("the claim was not stored");
            // SkipWithError does not leave a range-for loop by itself; without the break the
            // failing save would go on repeating.
            break;
        }
        benchmark::DoNotOptimize(r.claimId);
    }
}

void BM_SaveSixLines(benchmark::State& state) { Save(state, false); }
void BM_SaveSixLinesWithPlacers(benchmark::State& state) { Save(state, true); }

}  // namespace

BENCHMARK(BM_SaveSixLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSixLinesWithPlacers)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
