// The code manager over a whole schedule of benefits: opening it (six lists
// read, the service codes in code order, every column of every row) and
// finding a service code near the end of the list.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "reference/frmCodes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// A copy of the template with `codes` service codes, every column filled,
// inserted out of code order.
struct Schedule {
    QTemporaryDir dir;
    explicit Schedule(int codes)
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 0; i < codes; ++i) {
            const int n = (i * 7919) % codes;  // a fixed shuffle
            gMainDb->Execute(
                QStringLiteral("Insert Into servicecodes Values (?, ?, 33.7, 12.5, 4, 40, 0, 0, 0, 0, True, False, False, "
                               "False, False, #2020/04/01#, #1980/01/01#, '00', '', 0, 999, 'B', False, False, '', 0, "
                               "0, 0, 0, 0)"),
                {BenchServiceCode(n), QStringLiteral("Assessment of a patient, part %1").arg(n)}, dao::dbFailOnError);
        }
        for (int i = 0; i < 200; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into quickservcodes (QuickCode, Code, IsDefault) Values (?, ?, 'N')"),
                             {QStringLiteral("Q%1").arg(i), BenchServiceCode(i) + QLatin1Char('A')}, dao::dbFailOnError);
        gMainDb->CommitTrans();
    }
    ~Schedule() { CloseMainDatabase(); }
};

void BM_OpenCodeManager(benchmark::State& state)
{
    Schedule schedule(int(state.range(0)));
    for (auto _ : state) {
        frmCodes window;
        window.Load();
        benchmark::DoNotOptimize(window.gridCodes[0].Rows());
        window.Unload();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenCodeManager)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindServiceCode(benchmark::State& state)
{
    Schedule schedule(int(state.range(0)));
    frmCodes window;
    window.Show();
    for (auto _ : state) {
        window.txtFindCode->SetText(BenchServiceCode(int(state.range(0)) - 2));
        short enter = 13;
        window.txtFindCode_KeyPress(enter);
        benchmark::DoNotOptimize(window.gridCodes[0].Row());
    }
    window.Unload();
}
BENCHMARK(BM_FindServiceCode)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The first line of the list deleted, over and over.
void BM_DeleteServiceCode(benchmark::State& state)
{
    Schedule schedule(int(state.range(0)));
    YesDialogs yes;
    SetDialogProvider(&yes);
    frmCodes window;
    window.Show();
    for (auto _ : state) {
        window.gridCodes[0].SetRow(1);
        window.cmdDelete.click();
    }
    window.Unload();
    SetDialogProvider(nullptr);
}
BENCHMARK(BM_DeleteServiceCode)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
