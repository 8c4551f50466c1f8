// The imports of other systems' files into a practice of 100,000 patients:
// a fixed-column patient file of 10,000 lines (half of them patients on file,
// half new), read, checked and applied in one transaction. Each run starts
// from a fresh copy of the database. Aim: under 3 s.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "exchange/imports/PatientImport.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPatients = 100000;
constexpr int kLines = 10000;

QString Field(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

struct Fixture {
    QTemporaryDir dir;
    QString prepared;
    QByteArray patientFile;

    Fixture()
    {
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        gExecOptions = dao::dbFailOnError;
        prepared = dir.path() + QStringLiteral("/prepared.mdb");
        CopyTemplate(prepared);
        auto db = dao::Database::Open(prepared);
        db->BeginTrans();
        for (int i = 1; i <= kPatients; ++i)
            db->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, "
                                       "City, Province) Values (?, ?, 'AB', ?, ?, #1960/05/17#, 'Kingston', 'ON')"),
                        {i, QString::number(1000000000 + i), QStringLiteral("First%1").arg(i),
                         QStringLiteral("Last%1").arg(i % 5000)},
                        dao::dbFailOnError);
        db->CommitTrans();
        db->Close();

        // Every other line a patient on file, the others new.
        for (int n = 0; n < kLines; ++n) {
            const int health = n % 2 ? 1000000000 + n * 7 : 2000000000 + n;
            const QString line = Field(QString(), 20) + Field(QStringLiteral("LAST%1,FIRST %2").arg(n).arg(n), 30) +
                                 QStringLiteral("F") + QStringLiteral("17/05/1960") + Field(QString(), 3) +
                                 Field(QStringLiteral("%1 MAIN STREET").arg(n), 30) + Field(QStringLiteral("KINGSTON"), 15) +
                                 QStringLiteral("K7L 3N6") + Field(QStringLiteral("613 555 %1").arg(n % 10000, 4, 10, QLatin1Char('0')), 14) +
                                 QString::number(health) + QStringLiteral(" AB") + Field(QString(), 39) +
                                 QStringLiteral("Imported notes");
            patientFile += line.toLatin1() + "\r\n";
        }
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

void BM_FixedColumnPatientImport(benchmark::State& state)
{
    auto& f = Fixture::get();
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(f.prepared, work);
        state.ResumeTiming();
        const PatientImportResult r =
            ApplyPatientImport(ReadFixedColumnPatients(ImportFileLines(f.patientFile), FixedLayoutKind::Meditech));
        state.PauseTiming();
        if (r.error || r.fatal || r.added + r.updated != kLines)
            state.SkipWithError("the import failed");
        state.counters["added"] = double(r.added);
        state.counters["updated"] = double(r.updated);
        CloseMainDatabase();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FixedColumnPatientImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetSettingsAppName();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
