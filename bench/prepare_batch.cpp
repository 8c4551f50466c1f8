// A batch preparation of 10,000 pending claims with 30,000 items of a group of
// two providers (a batch holds at most 9999 claims): the claim file written,
// both batches recorded, every claim marked and the fee modifier applied, all
// in one transaction. Each run starts from a
// fresh copy of the database. Aim: under 2 s on one core.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "submission/frmPrepare.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a database of pending claims once and times PrepareBatch for doctor A on a new copy of it
// in each iteration. The clock is stopped while the copy is opened and the window fetched, and
// again while the result is read, the batch file deleted and the database closed. The prepared
// file stays as the constructor left it, so each iteration meets the same pending claims.
constexpr int kClaims = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString prepared;

    Fixture()
    {
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        gExecOptions = dao::dbFailOnError;
        prepared = dir.path() + QStringLiteral("/prepared.mdb");
        CopyTemplate(prepared);
        auto db = dao::Database::Open(prepared);
        db->BeginTrans();
        // Both doctors carry the group G001. Odd claims go to A and even ones to B, 5,000 each, so
        // neither doctor alone reaches the limit of a batch.
        for (const char* row : {"('A', 'G001', '111111', '00', 'N', '75')", "('B', 'G001', '222222', '00', 'N', '75')"})
            db->Execute(QStringLiteral("INSERT INTO doctors (DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice, Modifier) "
                                       "VALUES ") + QString::fromLatin1(row),
                        dao::dbFailOnError);
        for (int n = 1; n <= kClaims; ++n) {
            // The account number is padded to eight digits: claim 42 gets 00000042 and the health
            // number 1000000546.
            db->Execute(QStringLiteral("INSERT INTO claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, HealthNum, "
                                       "VersionCode, DOB, FName, LName, DateCreated) VALUES (?, '000000000000', ?, ?, "
                                       "'HCP - P', ?, 'AB', #1970-01-01#, 'John', 'Doe', #2024-03-01#)"),
                        {n, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')),
                         n % 2 ? QStringLiteral("A") : QStringLiteral("B"), QString::number(1000000000LL + n * 13)},
                        dao::dbFailOnError);
            // Item 1 costs 33.70 and items 2 and 3 cost 12.15 each, so a claim comes to 58.00. The
            // service dates run from 1 to 10 March 2024 by n % 10.
            for (int k = 1; k <= 3; ++k)
                db->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, "
                                           "ServiceDate, Status) VALUES (?, ?, ?, '401', 1, ?, ?, 0)"),
                            {n, k, k == 1 ? QStringLiteral("A007A") : QStringLiteral("G365A"),
                             Currency::fromCents(k == 1 ? 3370 : 1215).toVariant(), QDate(2024, 3, 1).addDays(n % 10)},
                            dao::dbFailOnError);
        }
        db->CommitTrans();
        db->Close();
    }
    static Fixture& get()
    {
        // Built on the first call, which BM_PrepareBatch makes before its loop, so the inserts
        // stay out of the measured time.
        static Fixture f;
        return f;
    }
};

void BM_PrepareBatch(benchmark::State& state)
{
    auto& f = Fixture::get();
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    long records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The preparation marks the claims, so a second run on the same file would not find them
        // pending.
        OpenFreshCopy(f.prepared, work);
        frmPrepare& window = FormInstance<frmPrepare>();
        state.ResumeTiming();
        if (!window.PrepareBatch(QStringLiteral("A")))
            state.SkipWithError("the preparation failed");
        state.PauseTiming();
        // The grid is read before the next preparation can fill it again; the counter shows the
        // value of the last iteration.
        records = window.gridSummary->TextMatrix(3, 3).toLong();
        // The folder and the name are joined without a separator, so sBatchFolder has to end with
        // one.
        QFile::remove(window.sBatchFolder + window.sBatchFileName);
        CloseMainDatabase();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_PrepareBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so this must come first. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetSettingsAppName();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
