// The monthly totals window over a large practice: a whole year of totals
// (twelve monthly sums, each a join of items and claims) among a million
// service items spread over four years, for all providers and types, and
// narrowed to two providers and two claim types.
#include "bench/support/WindowBench.h"
#include "claims/history/frmMonthlyTotals.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Fills a fresh database with evenly spread claims, then times the window's LoadTotals alone.
// YearOfTotals is the shared body: it builds the practice, loads the window on it, sets the
// filters once and repeats the load. The two benchmarks differ only in the filters they pass.
constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 3;
const char* const kTypes[] = {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"};
const char* const kDoctors[] = {"001", "002", "003", "004", "005"};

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
        // Both ends included, 1,461 days with the leap day of 2004.
        const int days = int(first.daysTo(QDate(2006, 12, 31))) + 1;
        // 1000000 / 3 + 1 = 333,334 claims, so 1,000,002 items are stored, just over kItems.
        for (int claim = 1; claim <= kItems / kItemsPerClaim + 1; ++claim) {
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg) Values (?, ?, ?, ?)"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')),
                              QString::fromLatin1(kDoctors[claim % 5]), QString::fromLatin1(kTypes[claim % 6])},
                             dao::dbFailOnError);
            // 7919 shares no factor with 1,461, so 1,461 claims in a row fall on each day once, in
            // scattered order: claim 1 is on day 614, 6 September 2004. The product passes the
            // range of int for the last claims, hence qint64.
            const QDate served = first.addDays((qint64(claim) * 7919) % days);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, "
                                                "FeePaid) Values (?, ?, 'A007A', ?, ?, ?)"),
                                 {claim, item, served, 12.5 + item, item == 1 ? 0.0 : 12.5 + item},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    // Runs before dir is destroyed, so the database is closed before its folder is deleted.
    ~Practice() { CloseMainDatabase(); }
};

void YearOfTotals(benchmark::State& state, const QString& doctors, const QString& typeCondition)
{
    // Declared before the window, so it is destroyed after it and the database outlives the
    // window.
    Practice practice;
    frmMonthlyTotals window;
    window.Load();
    window.txtDate[0].SetText(QStringLiteral("2005/01"));
    window.txtDate[1].SetText(QStringLiteral("2005/12"));
    window.txtDoctor.SetText(doctors);
    window.txtClaimType.SetTag(typeCondition);
    for (auto _ : state) {
        window.LoadTotals();
        benchmark::DoNotOptimize(window.gridTotal.TextMatrix(0, 2));
    }
    window.Unload();
}

void BM_YearOfTotalsAllProviders(benchmark::State& state)
{
    YearOfTotals(state, QString(), QString());
}
BENCHMARK(BM_YearOfTotalsAllProviders)->Unit(benchmark::kMillisecond);

void BM_YearOfTotalsTwoProvidersTwoTypes(benchmark::State& state)
{
    // Two of five providers and two of six types leave 4 claims in 30.
    YearOfTotals(state, QStringLiteral("001,003"), QStringLiteral("(PayProg='HCP - P' Or PayProg='RMB' )"));
}
BENCHMARK(BM_YearOfTotalsTwoProvidersTwoTypes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
