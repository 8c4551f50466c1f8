// A remittance advice of 100,000 items against 100,000 service items of
// 50,000 claims: reading and checking the file, and reconciling it in one
// transaction. Each reconciliation starts from a fresh copy of the database.
// Aims: reading under 0.3 s, reconciling under 3 s (1 s hoped for), one core;
// filling and activating the viewer with it well under the reading.
#include "bench/support/WindowBench.h"
#include "core/Startup.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"
#include "reconciliation/RemittanceReconcile.h"
#include "reconciliation/frmView.h"
#include "tests/support/RaGenerator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kClaims = 50000;

struct Fixture {
    QTemporaryDir dir;
    QString prepared;   // the database with the claims, never changed
    QString raPath;

    Fixture()
    {
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        gExecOptions = dao::dbFailOnError;
        prepared = dir.path() + QStringLiteral("/prepared.mdb");
        CopyTemplate(prepared);
        auto db = dao::Database::Open(prepared);
        RaGenerator g;
        g.hr1();
        db->BeginTrans();
        for (int n = 1; n <= kClaims; ++n) {
            const QString acct = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            db->Execute(QStringLiteral("INSERT INTO claims (ClaimID, AcctNum, LName, FName) VALUES (?, ?, 'Doe', 'John')"),
                        {n, acct}, dao::dbFailOnError);
            const QDate day = QDate(2024, 1, 2).addDays(n % 20);
            for (int k = 1; k <= 2; ++k)
                db->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status) "
                                           "VALUES (?, ?, ?, ?, ?, 0)"),
                            {n, k, k == 1 ? QStringLiteral("A007A") : QStringLiteral("G365A"), day,
                             Currency::fromCents(k == 1 ? 3370 : 1215).toVariant()},
                            dao::dbFailOnError);
            RaGenClaim c;
            c.claimNum = QStringLiteral("AB%1").arg(n, 9, 10, QLatin1Char('0'));
            c.acctNum = acct;
            // Names recur as in a practice: a few thousand surnames, a few hundred given names.
            c.lastName = QStringLiteral("SURNAME%1").arg(n * 7919 % 4000);
            c.firstName = QStringLiteral("GIV%1").arg(n * 31 % 300);
            c.healthNum = QStringLiteral("%1").arg(1000000000LL + n * 13);
            // Most paid in full; some short, some rejected, some unknown.
            g.hr4(c)
                .hr5(RaGenItem{day, 1, QStringLiteral("A007A"), 3370, n % 10 == 0 ? 3300 : 3370, {}})
                .hr5(n % 50 == 0 ? RaGenItem{day, 1, QStringLiteral("Z999A"), 9999, 9999, {}}
                                 : RaGenItem{day, 1, QStringLiteral("G365A"), 1215, n % 7 == 0 ? 0 : 1215,
                                             n % 7 == 0 ? QStringLiteral("AD") : QString()});
        }
        db->CommitTrans();
        db->Close();
        for (int i = 0; i < 40; ++i)
            g.hr8(QStringLiteral("MESSAGE LINE %1 ----------").arg(i));
        raPath = dir.path() + QStringLiteral("/PS1234.001");
        QFile f(raPath);
        f.open(QIODevice::WriteOnly);
        f.write(g.file());
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

std::unique_ptr<RemittanceAdvice> readFile(const QString& path)
{
    auto ra = std::make_unique<RemittanceAdvice>();
    ra->sFileName = MinistryFileName(path);
    ra->sGroupNum = RemittanceGroupNumber(ra->sFileName);
    MinistryFileReader file;
    file.Open(path);
    ReadRemittanceAdvice(file, *ra);
    return ra;
}

void BM_ReadAndCheck(benchmark::State& state)
{
    auto& f = Fixture::get();
    size_t items = 0;
    for (auto _ : state) {
        auto ra = readFile(f.raPath);
        items = ra->items.size();
        benchmark::DoNotOptimize(ra);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ReadAndCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReconcileInOneTransaction(benchmark::State& state)
{
    auto& f = Fixture::get();
    const auto ra = readFile(f.raPath);
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    size_t unknown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(f.prepared, work);
        RemittanceAdvice copy = *ra;
        state.ResumeTiming();
        ReconcileRemittanceAdvice(copy);
        state.PauseTiming();
        unknown = copy.unknown.size();
        CloseMainDatabase();
        state.ResumeTiming();
    }
    state.counters["unknown"] = double(unknown);
}
BENCHMARK(BM_ReconcileInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillAndActivateViewer(benchmark::State& state)
{
    auto& f = Fixture::get();
    const auto ra = readFile(f.raPath);
    for (auto _ : state) {
        frmView view;
        view.Fill(*ra);
        view.show();  // activation: empty rows, captions, statistics
        benchmark::DoNotOptimize(view.gridClaimsAcc.Rows());
        view.hide();
        view.Unload();
    }
    state.counters["items"] = double(ra->items.size());
}
BENCHMARK(BM_FillAndActivateViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
