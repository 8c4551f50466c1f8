// The split repairs over a large practice: a million service items of which
// 10,000 are "C" lines of pending claims lacking their "B" line and 10,000
// "B" lines of technical companions lacking their "C" line. Each run starts
// from the same copy, as the repair adds lines.
#include "bench/support/WindowBench.h"
#include "claims/entry/SplitRepair.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kItems = 1000000;
// A million items make 250,000 claims of four items each.
constexpr int kItemsPerClaim = 4;
constexpr int kRepairs = 10000;

// Builds the source file that the runs copy. The repairs write to the copies, so this file stays
// as it was built and one benchmark's added lines cannot reach the other.
struct Practice {
    QTemporaryDir dir;
    QString source;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        source = dir.path() + QStringLiteral("/medical.mdb");
        gMainDb->BeginTrans();
        for (const char* id : {"AB", "TEC"})
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'F', 'L')"),
                             {QString::fromLatin1(id)}, dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeAssistant, FeeAna, FeeNonAna) "
                                        "Values ('X100', 12.5, 30, 20)"),
                         dao::dbFailOnError);
        const int claims = kItems / kItemsPerClaim;
        for (int claim = 1; claim <= claims; ++claim) {
            // Every 25th ordinary claim has a "C" line; as many companions hold a "B" line.
            const bool withC = claim % 25 == 0 && claim / 25 <= kRepairs / 2;
            // The two groups cannot overlap: withC picks claims 25, 50, ... 125,000, while the
            // companions are the last 5,000, from 245,001 to 250,000.
            const bool companion = claim > claims - kRepairs / 2;
            // Companions are numbered from 70000001 and the others from 10000001, so the two
            // ranges stay apart: claim 245,001 becomes 70000001, claim 7 becomes 10000007.
            const qlonglong id = companion ? 70000000LL + (claim - (claims - kRepairs / 2)) : 10000000LL + claim;
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID) Values (?, ?, ?, 'HCP - P', ?, ?)"),
                             {id, QString::number(id), companion ? QStringLiteral("TEC") : QStringLiteral("AB"),
                              claim % 3 == 0 || companion || withC ? QStringLiteral("000000000000")
                                                                   : QStringLiteral("200501010001"),
                              claim},
                             dao::dbFailOnError);
            // Item 1 alone can carry a split code; items 2 to 4 keep the plain A007A and are the
            // bulk the repair has to pass over.
            for (int item = 1; item <= kItemsPerClaim; ++item) {
                QString code = QStringLiteral("A007A");
                if (item == 1 && (withC || (claim % 50 == 1 && claim / 50 < kRepairs / 2)))
                    code = QStringLiteral("X100C");  // the second kind: a submitted or already whole claim
                // Tested last, so that a companion gets its "B" line even when the test above also
                // matched: claim 245,051 leaves 1 when divided by 50, yet ends with X100B.
                if (item == 1 && companion)
                    code = QStringLiteral("X100B");
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, "
                                                "Status) Values (?, ?, ?, 1, 33.7, 0)"),
                                 {id, item, code}, dao::dbFailOnError);
            }
        }
        gMainDb->CommitTrans();
        // The file is copied by path later, so the data is committed and the database closed
        // before any copy is taken.
        CloseMainDatabase();
    }
};

// Null until the first repair benchmark runs, then shared by both.
std::unique_ptr<Practice> gPractice;

void RunRepair(benchmark::State& state, splitrepair::Repair repair)
{
    if (!gPractice) {
        gPractice = std::make_unique<Practice>();
        // Called while the application object is being destroyed, so the database is closed and
        // the folder removed before static objects are torn down.
        qAddPostRoutine([] {
            CloseMainDatabase();
            gPractice.reset();
        });
    }
    QTemporaryDir work;
    long added = 0;
    for (auto _ : state) {
        // Copying a file of a million items would swamp the figure, so the clock stands still
        // until the copy is open.
        state.PauseTiming();
        OpenFreshCopy(gPractice->source, work.path() + QStringLiteral("/medical.mdb"));
        state.ResumeTiming();
        added = splitrepair::RepairSplitLines(repair);
    }
    // Holds the count of the last iteration, not a sum; each benchmark here runs one.
    state.counters["added"] = double(added);
    // Closed before work goes out of scope and removes the folder holding the open copy.
    CloseMainDatabase();
}

void BM_RepairAddB(benchmark::State& state)
{
    RunRepair(state, splitrepair::Repair::AddB);
}
BENCHMARK(BM_RepairAddB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepairAddC(benchmark::State& state)
{
    RunRepair(state, splitrepair::Repair::AddC);
}
BENCHMARK(BM_RepairAddC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
