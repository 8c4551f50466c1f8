// The synchronisation's files over a large practice: the identifier ranges
// of 100,000 patients, the identifiers missing against a peer holding other
// numbers, and a patient file of 10,000 new patients applied.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "submission/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Every seventh number left out, so the ranges are many and short.
void AddPatients(int count)
{
    gMainDb->BeginTrans();
    int id = 0;
    for (int i = 1; i <= count; ++i) {
        if (++id % 7 == 0)
            ++id;
        gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, "
                                        "Address, City, Province, Flag) Values (?, ?, 'AB', ?, ?, #1960/05/17#, "
                                        "'12 O''Neil St', 'Kingston', 'ON', True)"),
                         {id, QStringLiteral("%1").arg(1000000000 + i), QStringLiteral("First%1").arg(i),
                          QStringLiteral("Last%1").arg(i % 5000)},
                         dao::dbFailOnError);
    }
    gMainDb->CommitTrans();
}

void BM_CompareFile(benchmark::State& state)
{
    QTemporaryDir dir;
    OpenTemplateCopy(dir.path());
    AddPatients(int(state.range(0)));
    const QString out = dir.filePath(QStringLiteral("COMPARE.TXT"));
    for (auto _ : state)
        WriteCompareFile(*gMainDb, out);
    CloseMainDatabase();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareFile)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MissingFile(benchmark::State& state)
{
    QTemporaryDir dir;
    OpenTemplateCopy(dir.path());
    AddPatients(int(state.range(0)));
    // The peer holds every number from 1 to 120,000 but in runs of 50.
    const QString compare = dir.filePath(QStringLiteral("COMPARE.TXT"));
    {
        QFile f(compare);
        f.open(QIODevice::WriteOnly);
        for (int first = 1; first <= 120000; first += 50)
            f.write(QByteArray::number(first) + '-' + QByteArray::number(first + 49) + "\r\n");
        f.write("### [end-of-file]\r\n\r\n");
    }
    const QString out = dir.filePath(QStringLiteral("MISSING.TXT"));
    for (auto _ : state)
        WriteMissingFile(*gMainDb, compare, out);
    CloseMainDatabase();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MissingFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// ADD.TXT written by one practice, applied by a fresh copy of an empty one.
void BM_ApplyAddFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sender = dir.filePath(QStringLiteral("sender"));
    QDir().mkpath(sender);
    OpenTemplateCopy(sender);
    AddPatients(int(state.range(0)));
    const QString missing = dir.filePath(QStringLiteral("MISSING.TXT"));
    {
        QFile f(missing);
        f.open(QIODevice::WriteOnly);
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            f.write(rs->Fields(0).toByteArray() + "\r\n");
    }
    const QString add = dir.filePath(QStringLiteral("ADD.TXT"));
    WriteAddFile(*gMainDb, missing, add);
    CloseMainDatabase();

    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    CopyTemplate(empty);
    const QString work = dir.filePath(QStringLiteral("work.mdb"));
    long applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(empty, work);
        state.ResumeTiming();
        applied = ApplySyncFile(*gMainDb, add, true).applied;
        state.PauseTiming();
        CloseMainDatabase();
        state.ResumeTiming();
    }
    if (applied != state.range(0))
        state.SkipWithError("not every patient was applied");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ApplyAddFile)->Arg(10000)->Unit(benchmark::kMillisecond);

// The answer to a MISSING.TXT of 100,000 lines over 100,000 patients: every
// number from 1 up, some of them not held here; with a repeat count, a
// damaged file that asks for each number several times in a row.
void BM_AddFile(benchmark::State& state)
{
    QTemporaryDir dir;
    OpenTemplateCopy(dir.path());
    AddPatients(100000);
    const int lines = int(state.range(0));
    const int repeats = int(state.range(1));
    const QString missing = dir.filePath(QStringLiteral("MISSING.TXT"));
    {
        QFile f(missing);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            f.write(QByteArray::number(1 + i / repeats) + "\r\n");
    }
    const QString add = dir.filePath(QStringLiteral("ADD.TXT"));
    for (auto _ : state)
        WriteAddFile(*gMainDb, missing, add);
    state.counters["MB"] = double(QFileInfo(add).size()) / 1e6;
    CloseMainDatabase();
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_AddFile)->Args({100000, 1})->Args({100000, 10})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
