// The patient window over a large practice: listing every patient on the
// Find page (one query, the rows read into the grid as texts) at three sizes
// of practice, and showing one patient by number the way other windows do.
#include "bench/support/Baseline.h"
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/frmPatients.h"
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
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

// Every patient, the list as the window fills it: it must grow with the rows
// alone (compare ns_per_row across the sizes).
void BM_ListAllPatients(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    frmPatients window;
    window.Load();
    double fastest = 1e9;
    for (auto _ : state) {
        const double seconds = BaselineRatio::Seconds([&] { window.ShowNames(QString()); });
        fastest = std::min(fastest, seconds);
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(window.gridPatients->Rows());
        window.JustFind = false;
    }
    window.Unload();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_row"] = fastest * 1e9 / double(state.range(0));
}
BENCHMARK(BM_ListAllPatients)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The rows of that list as texts, read through a forward-only result set
// (a copy paged in windows, at these sizes) and by a bare pass over the
// same statement; with rowid 1 the number column is called "rowid", as the
// engine calls its own row numbers.
void BM_ListAllPatientsRows(benchmark::State& state)
{
    Practice practice(int(state.range(0)));
    const QString number = state.range(1) ? QStringLiteral("PatientID As rowid") : QStringLiteral("PatientID");
    const QString jet = QStringLiteral("Select %1, LName & ', ' & FName As Name, HealthNum & ' ' & VersionCode As "
                                       "HealthNumber, DOB, City & ', ' & Province As Location From patients  Order By LName, FName")
                            .arg(number);
    const QByteArray bare = QStringLiteral("SELECT %1, LName || ', ' || FName, HealthNum || ' ' || VersionCode, DOB, "
                                           "City || ', ' || Province FROM patients ORDER BY LName, FName")
                                .arg(number)
                                .toUtf8();
    sqlite3* db = gMainDb->impl()->db;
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
        if (qsizetype(rows.size()) != state.range(0)) {
            static std::string wrong;
            wrong = std::to_string(rows.size()) + " rows read for " + std::to_string(state.range(0)) + " patients in "
                    + std::to_string(int(seconds * 1000)) + " ms";
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    ratio.Report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_row"] = state.counters["work_ms"] * 1e6 / double(state.range(0));
    state.counters["base_ns_per_row"] = state.counters["base_ms"] * 1e6 / double(state.range(0));
}
BENCHMARK(BM_ListAllPatientsRows)
    ->ArgNames({"patients", "rowid"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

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
