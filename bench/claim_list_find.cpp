// The claim lists' Find over a list of 100,000 rows: a name that only the last
// row holds, so every row is compared, as a search that finds nothing does.
#include "bench/support/WindowBench.h"
#include "claims/entry/ClaimListFind.h"
#include "core/controls/FlexGrid.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

void BM_FindNameInLastRow(benchmark::State& state)
{
    FlexGrid grid;
    std::vector<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        const QString name = r == kRows - 1 ? QStringLiteral("Zoe Quist") : QStringLiteral("Ann Lee%1").arg(r % 977);
        rows.push_back({QStringLiteral("AB"), QStringLiteral("%1").arg(r + 1, 8, 10, QLatin1Char('0')),
                        QString::number(100 + r % 5000), name, QStringLiteral("HCP - P"), QStringLiteral("A007A"),
                        QStringLiteral("401"), QStringLiteral("1"), QStringLiteral("$33.70"),
                        QStringLiteral("2026-12-01"), QString::number(r / 3 + 1)});
    }
    grid.LoadTexts(11, std::move(rows));
    const claimlists::FindTarget target = claimlists::ClassifyFind(QStringLiteral("quist"), QStringLiteral("."));
    for (auto _ : state) {
        const int row = claimlists::FindNextRow(grid, target, true, 1);
        if (row != kRows)
            state.SkipWithError("the last row was not found");
        benchmark::DoNotOptimize(row);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FindNameInLastRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
