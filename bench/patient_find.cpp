// The patient window over a large practice: listing every patient on the
// Find page (one query, the rows read into the grid as texts) and showing
// one patient by number the way other windows do.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"

#include <QTemporaryDir>
#include <functional>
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


// A look-up by example of one typed box: a last-name prefix (a few hundred
// matches listed), a health number or a number (one patient shown, the way
// other windows show one).
void LookUpBox(benchmark::State& state, int box, const std::function<QString(int)>& typed)
{
    Practice practice(int(state.range(0)));
    frmPatients window;
    window.Show();
    int n = 1;
    for (auto _ : state) {
        window.ClearPage();
        window.tabPatient.SetTab(frmPatients::pageGeneral);
        window.txtFields[box].SetText(typed(n));
        window.cmdOK_Click();
        benchmark::DoNotOptimize(window.gridPatients->Rows());
        n = (n + 7919) % int(state.range(0)) + 1;
    }
    window.Unload();
}

void BM_LookUpByNamePrefix(benchmark::State& state)
{
    LookUpBox(state, frmPatients::boxLName, [](int n) { return QStringLiteral("Last%1").arg(100 + n % 400); });
}
BENCHMARK(BM_LookUpByNamePrefix)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LookUpByHealthNumber(benchmark::State& state)
{
    LookUpBox(state, frmPatients::boxHealthNum, [](int n) { return QStringLiteral("%1").arg(1000000000 + n); });
}
BENCHMARK(BM_LookUpByHealthNumber)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShowPatientByNumber(benchmark::State& state)
{
    LookUpBox(state, frmPatients::boxPatientID, [](int n) { return QString::number(n); });
}
BENCHMARK(BM_ShowPatientByNumber)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
