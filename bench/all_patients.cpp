// The Find page's list of every patient at three sizes of practice: the
// list as the window fills it, and its rows read through a forward-only
// result set against a bare pass over the same statement. Both must grow
// with the rows alone: compare ns_per_row across the sizes.
#include "bench/support/Baseline.h"
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"

#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Fills a copy of the template database with the number of patients passed as the benchmark's
// argument, then times reading them all back, once through the patients window and once as plain
// rows. Each benchmark owns its Practice, so the three sizes never share data. Only the reads are
// timed by hand; filling the database and loading the window stay outside the measure. Both
// benchmarks hand their seconds to PerRow, which turns them into the figure to compare across
// sizes.
struct Practice {
    QTemporaryDir dir;
    explicit Practice(int patients)
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 1; i <= patients; ++i) {
            // 7919 shares no factor with the sizes used here, so n takes each value below patients
            // once, in scattered order: with 10,000 patients, i = 1 gives 7919 and i = 2 gives
            // 5838. The product is taken in 64 bits because a million times 7919 does not fit an
            // int.
            const int n = int((qint64(i) * 7919) % patients);  // names out of number order
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, "
                                            "City, Province) Values (?, ?, 'AB', ?, ?, #1960/05/17#, 'Kingston', 'ON')"),
                             {i, QStringLiteral("%1").arg(1000000000 + i), QStringLiteral("First%1").arg(n),
                              QStringLiteral("Last%1").arg(n % 5000)},
                             dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    // This body runs before dir is destroyed, so the database is closed by the time its folder is
    // deleted.
    ~Practice() { CloseMainDatabase(); }
};

// Takes seconds for one pass over all rows, not a sum over the runs: 0.05 s for 100,000 rows gives
// 500 ns per row.
void PerRow(benchmark::State& state, double seconds)
{
    state.counters["ns_per_row"] = seconds * 1e9 / double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AllPatientsList(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    frmPatients window;
    window.Load();
    // Starts far above any real run, so the first pass replaces it. ns_per_row then rests on the
    // fastest pass, while the reported time still averages all three.
    double fastest = 1e9;
    for (auto _ : state) {
        const double seconds = BaselineRatio::Seconds([&] { window.ShowNames(QString()); });
        fastest = std::min(fastest, seconds);
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(window.gridPatients->Rows());
        // Reset outside the timed part, so that the next pass starts with the flag false.
        window.JustFind = false;
    }
    window.Unload();
    PerRow(state, fastest);
}
BENCHMARK(BM_AllPatientsList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The rows the list reads, as texts: through the layer, and bare.
void BM_AllPatientsRows(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    // The window's statement for every patient.
    const QString jet = QStringLiteral("Select PatientID, LName & ', ' & FName As Name, HealthNum & ' ' & VersionCode As "
                                       "HealthNumber, DOB, City & ', ' & Province As Location From patients  Order By LName, FName");
    // Must keep the same five columns, joins and order as the statement above, or the ratio
    // compares different work. SQLite's || gives NULL if either side is NULL; Practice fills every
    // joined column, so each one yields text here.
    const QByteArray bare = "SELECT PatientID, LName || ', ' || FName, HealthNum || ' ' || VersionCode, DOB, "
                            "City || ', ' || Province FROM patients ORDER BY LName, FName";
    sqlite3* db = gMainDb->impl()->db;
    // Shared by both passes. Each clears it inside its own timing, so freeing the previous rows is
    // part of the cost, but the vector keeps its capacity.
    std::vector<QStringList> rows;
    BaselineRatio ratio;
    for (auto _ : state) {
        ratio.Base(BaselineRatio::Seconds([&] {
            rows.clear();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, bare.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < 5; ++i)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                rows.push_back(std::move(row));
            }
            sqlite3_finalize(st);
        }));
        const double seconds = BaselineRatio::Seconds([&] {
            rows.clear();
            auto rs = gMainDb->OpenRecordset(jet, dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext()) {
                QStringList row;
                for (int i = 0; i < 5; ++i)
                    row << rs->Fields(i).toString();
                rows.push_back(std::move(row));
            }
        });
        ratio.Work(state, seconds);
        // At this point rows holds only what the recordset pass read, since that pass cleared the
        // bare one's rows first.
        if (qsizetype(rows.size()) != state.range(0))
            state.SkipWithError("rows missing or repeated");
    }
    ratio.Report(state);
    PerRow(state, state.counters["work_ms"] / 1000);
}
BENCHMARK(BM_AllPatientsRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
