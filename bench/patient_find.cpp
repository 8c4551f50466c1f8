// The patient window over a large practice: listing every patient on the
// Find page (one query, the rows read into the grid as texts) and showing
// one patient by number the way other windows do.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Practice {
    QTemporaryDir dir;
    explicit Practice(int patients)
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 1; i <= patients; ++i) {
            const int n = int((qint64(i) * 7919) % patients);  // names out of number order
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, "
                                            "City, Province) Values (?, ?, 'AB', ?, ?, #1960/05/17#, 'Kingston', 'ON')"),
                             {i, QStringLiteral("%1").arg(1000000000 + i), QStringLiteral("First%1").arg(n),
                              QStringLiteral("Last%1").arg(n % 5000)},
                             dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    ~Practice() { CloseMainDatabase(); }
};

void BM_ListAllPatients(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    frmPatients window;
    window.Load();
    for (auto _ : state) {
        window.ShowNames(QString());
        benchmark::DoNotOptimize(window.gridPatients->Rows());
        window.JustFind = false;
    }
    window.Unload();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListAllPatients)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShowPatientByNumber(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    frmPatients window;
    window.Show();
    int n = 1;
    for (auto _ : state) {
        window.ClearPage();
        window.txtFields[frmPatients::boxPatientID].SetText(QString::number(n));
        window.cmdOK_Click();
        benchmark::DoNotOptimize(window.Editing);
        n = (n + 7919) % int(state.range(0)) + 1;
    }
    window.Unload();
}
BENCHMARK(BM_ShowPatientByNumber)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
