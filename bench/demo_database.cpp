// The demonstration database on an empty database: the six stages (100
// referring doctors, 5,000 patients, 2 doctors, 5 third parties, 1,000 pending
// claims, 50 days of appointments), then their removal. Each run starts from
// a fresh copy of the template. Aims: creation under 10 s, removal under 2 s.
#include "admin/demo/DemoDatabase.h"
#include "bench/support/WindowBench.h"
#include "core/RandomData.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <chrono>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times the creation of the demonstration data and its removal as one pass, and reports the two
// parts as separate counters. The fixture prepares one database file, and each pass works on its
// own copy, opened before and closed after with the timer paused. Removal needs the data that
// creation has just written, so the two calls must stay in this order.
struct Fixture {
    QTemporaryDir dir;
    QString prepared;
    Fixture()
    {
        // Set before the first database is opened, so that code reading these variables finds the
        // temporary directory and not the user's own folders.
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        gExecOptions = dao::dbFailOnError;
        prepared = dir.path() + QStringLiteral("/prepared.mdb");
        CopyTemplate(prepared);
        auto db = dao::Database::Open(prepared);
        db->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral) Values ('A007', 33.70)"),
                    dao::dbFailOnError);
        db->Close();
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

void BM_CreateAndRemoveDemoDatabase(benchmark::State& state)
{
    auto& f = Fixture::get();
    YesDialogs yes;
    // The provider is a local object, so the pointer is cleared again before the function returns.
    SetDialogProvider(&yes);
    gAccessLevel = 0;
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    double created = 0, removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(f.prepared, work);
        // The same seed in each pass, so that the passes draw the same random numbers and can be
        // compared.
        SeedRandom(7);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CreateDemoDatabase();
        const auto middle = std::chrono::steady_clock::now();
        RemoveDemoDatabase();
        const auto end = std::chrono::steady_clock::now();
        // Overwritten in each pass: the counters show the last pass, not an average.
        created = std::chrono::duration<double, std::milli>(middle - start).count();
        removed = std::chrono::duration<double, std::milli>(end - middle).count();
        state.PauseTiming();
        CloseMainDatabase();
        state.ResumeTiming();
    }
    state.counters["create_ms"] = created;
    state.counters["remove_ms"] = removed;
    SetDialogProvider(nullptr);
}
BENCHMARK(BM_CreateAndRemoveDemoDatabase)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
