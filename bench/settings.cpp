// Settings reads and writes against a store of a realistic size: a read must
// not re-parse the file, and a write of an unchanged value must not touch it.
#include "core/modFiles.h"
#include "core/modSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Points the settings at a temporary folder and fills them there. Both variables are set before
// the first settings call, so that none of the calls here runs under the user's own environment.
struct Store {
    QTemporaryDir dir;
    Store()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("CORVANTILE_HOME", (dir.path() + "/prog/").toUtf8());
        SetSettingsAppName();
        LoadAllSettings();
        SaveAllSettings();
        // i % 10 spreads the 300 values over ten sections of 30 distinct keys each: i = 3, 13, ...
        // 293 land in Layout3 as Column3, Column13 and so on.
        for (int i = 0; i < 300; ++i)
            SaveSetting(gAppName, QStringLiteral("Layout%1").arg(i % 10), QStringLiteral("Column%1").arg(i), "120");
    }
};

Store& TheStore()
{
    // Built on the first call and shared from then on. The benchmarks call this ahead of their
    // loops, so the filling is not timed.
    static Store store;
    return store;
}

void BM_GetStoredKey(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetSetting(gAppName, "options", "printerport", "LPT1"));
}
BENCHMARK(BM_GetStoredKey);

void BM_GetMissingKey(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetSetting(gAppName, "Options", "NeverStored", "0"));
}
BENCHMARK(BM_GetMissingKey);

void BM_GetAppPath(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetAppPath());
}
BENCHMARK(BM_GetAppPath);

void BM_LoadAllSettings(benchmark::State& state)
{
    TheStore();
    for (auto _ : state)
        LoadAllSettings();
}
BENCHMARK(BM_LoadAllSettings);

void BM_SaveAllSettingsOneChange(benchmark::State& state)
{
    TheStore();
    for (auto _ : state) {
        // Without a new counter value each time, later saves would have no change to write.
        ++gDiskIDCounter;
        SaveAllSettings();
    }
}
BENCHMARK(BM_SaveAllSettingsOneChange);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
