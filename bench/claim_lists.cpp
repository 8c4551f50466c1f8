// The claim window's lists over a large practice: a million service items,
// of which 2,000 wait in pending claims, 100,000 are outstanding and 10,000
// rejected (the rest paid or closed). Each run re-reads a whole list with its
// totals, as every change of claims does.
#include "bench/support/WindowBench.h"
#include "claims/entry/frmClaim.h"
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
// 2000 / 4 = 500: claims 1 to 500 are the pending ones.
constexpr int kPendingClaims = 2000 / kItemsPerClaim;
const char* const kTypes[] = {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"};
const char* const kDoctors[] = {"001", "002", "003", "004", "005"};

// Fills a template copy in one transaction. Everything follows from the claim and item numbers,
// with no random values, so each build gives the same rows and results can be compared between
// builds.
struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const char* id : kDoctors)
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'F', 'L')"),
                             {QString::fromLatin1(id)}, dao::dbFailOnError);
        const QDate first(2003, 1, 1);
        // Counted across all claims, so that the status tests below can stop at 100,000 and 10,000
        // items.
        long outstanding = 0, rejected = 0;
        for (int claim = 1; claim <= kItems / kItemsPerClaim; ++claim) {
            const bool pending = claim <= kPendingClaims;
            // Twelve characters either way. Claim 501 gives 501 / 500 = 1, so its batch is
            // 200500000001, shared with the claims up to 999.
            const QString batch =
                pending ? QStringLiteral("000000000000") : QStringLiteral("2005%1").arg(claim / 500, 8, 10, QLatin1Char('0'));
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID, FName, LName) Values (?, ?, ?, ?, ?, ?, 'Ann', 'Lee')"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')),
                              QString::fromLatin1(kDoctors[claim % 5]), QString::fromLatin1(kTypes[claim % 6]), batch,
                              claim % 100000},
                             dao::dbFailOnError);
            // Scatters the dates over 2003 to 2006 instead of letting them rise with the claim
            // number: claim 1 gives 7919 % 1460 = 619 days, which is 2004-09-11.
            const QDate served = first.addDays((qint64(claim) * 7919) % 1460);
            for (int item = 1; item <= kItemsPerClaim; ++item) {
                // Spread the open and rejected items evenly over the claims.
                int status = 2;
                // Tested first, so that items of pending claims do not use up the two limits.
                // claim * 4 + item numbers the items without gaps or repeats: claim 502, item 2
                // gives 2010 and is outstanding; claim 525, item 1 gives 2101 and is rejected. At
                // the present sizes this marks 99,800 and 9,980 items, just inside the limits.
                if (pending)
                    status = 0;
                else if ((claim * kItemsPerClaim + item) % 10 == 0 && outstanding < 100000)
                    status = 0, ++outstanding;
                else if ((claim * kItemsPerClaim + item) % 100 == 1 && rejected < 10000)
                    status = 1, ++rejected;
                // Only items with status 2 are paid, and in full: item 1 is submitted at 13.5 and
                // paid 13.5, while the others are paid 0.
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, "
                                                "ServiceDate, FeeSubm, FeePaid, Status) Values (?, ?, 'A007A', '401', "
                                                "1, ?, ?, ?, ?)"),
                                 {claim, item, served, 12.5 + item, status == 2 ? 12.5 + item : 0.0, status},
                                 dao::dbFailOnError);
            }
        }
        gMainDb->CommitTrans();
    }
    // The body runs before dir is destroyed, so the database closes before its directory goes.
    ~Practice() { CloseMainDatabase(); }
};

// Built once for all the benchmarks, gone before the application.

void RunList(benchmark::State& state, void (frmClaim::*load)(), FlexGrid* frmClaim::*grid)
{
    SharedPractice<Practice>();
    frmClaim& window = FormInstance<frmClaim>();
    // The window is loaded outside the timing; the loop then measures only the member function
    // passed in, which refills the same grid each time.
    window.Load();
    for (auto _ : state) {
        (window.*load)();
        benchmark::DoNotOptimize((window.*grid)->Rows());
    }
    // Leaves out the heading row.
    state.counters["rows"] = double((window.*grid)->Rows() - 1);
    UnloadForm<frmClaim>();
}

void BM_PendingList(benchmark::State& state)
{
    RunList(state, &frmClaim::LoadPendingClaims, &frmClaim::gridPending);
}
BENCHMARK(BM_PendingList)->Unit(benchmark::kMillisecond);

void BM_OutstandingList(benchmark::State& state)
{
    RunList(state, &frmClaim::LoadOutstandingClaims, &frmClaim::gridOutstanding);
}
BENCHMARK(BM_OutstandingList)->Unit(benchmark::kMillisecond);

void BM_RejectedList(benchmark::State& state)
{
    RunList(state, &frmClaim::LoadRejectedClaims, &frmClaim::gridRejected);
}
BENCHMARK(BM_RejectedList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
