// The schedule-of-benefits update over a whole ministry schedule: 8,000 codes
// from a generated file of the current layout, into a table that holds half
// of them already (the other half are added), and once more over its own
// result (every code known).
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "reference/modFeeSchedules.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString Fee(qint64 cents)
{
    return QStringLiteral("%1").arg(cents * 100, 11, 10, QLatin1Char('0'));
}

// A fresh copy of the template holding every other code, and the file.
struct Schedule {
    QTemporaryDir dir;
    QString file;
    explicit Schedule(int codes)
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 0; i < codes; i += 2)
            gMainDb->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral) Values (?, ?, 10)"),
                             {BenchServiceCode(i), QStringLiteral("Code %1").arg(i)}, dao::dbFailOnError);
        gMainDb->CommitTrans();
        file = dir.path() + QStringLiteral("/SOB.001");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < codes; ++i) {
            const QString line = BenchServiceCode(i) + QStringLiteral("20240401") +
                                 (i % 10 ? QStringLiteral("99999999") : QStringLiteral("20250300")) +
                                 Fee(1000 + i) + Fee(1110 * (1 + i % 5)) + Fee(2000 + i) + Fee(1165 * (1 + i % 7)) +
                                 Fee(1165 * (2 + i % 3));
            out.write(line.toLatin1() + "\r\n");
        }
    }
    ~Schedule() { CloseMainDatabase(); }
};

void BM_UpdateFeeSchedules(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Schedule schedule(int(state.range(0)));
        state.ResumeTiming();
        if (!UpdateFeeSchedules(schedule.file, false))
            state.SkipWithError("update failed");
        benchmark::DoNotOptimize(gCodesAdded);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateFeeSchedules)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateFeeSchedulesAgain(benchmark::State& state)
{
    Schedule schedule(int(state.range(0)));
    UpdateFeeSchedules(schedule.file, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateFeeSchedules(schedule.file, false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateFeeSchedulesAgain)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
