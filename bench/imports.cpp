// The imports of other systems' files into a practice of 100,000 patients
// and 1,000,000 claim lines: a fixed-column patient file of 10,000 lines
// (half of them patients on file, half new) and a hospital billing file of
// 10,000 lines (half of the patients on file, three lines a claim), each read,
// checked and applied in one transaction. Each run starts from a fresh copy
// of the database. Aim: under 3 s each.
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "exchange/imports/BillingImport.h"
#include "exchange/imports/PatientImport.h"
#include "platform/db/Dao.h"

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <benchmark/benchmark.h>

namespace {

// Builds a practice database and two import files in memory, then times each import against a
// fresh copy of that database. The fixture is made once, at the first get(), and its prepared file
// is not opened for work again, only copied. MeasureImport handles the copy, the timer and the
// counters, while the benchmarks pass it a lambda that parses, applies and checks the result. A
// lambda that returns no counters marks its benchmark as failed.
constexpr int kPatients = 100000;
constexpr int kLines = 10000;
constexpr int kClaims = 333334;  // three items each; one in fifty still pending

// Cuts longer text as well as padding shorter text: a field of any other width would shift every
// column after it.
QString Field(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

struct Fixture {
    QTemporaryDir dir;
    QString prepared;
    QByteArray patientFile, billingFile;

    Fixture()
    {
        // Both variables must be set before the template is copied and opened, so that whatever
        // reads them is led to the temporary directory.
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
        db->Execute(QStringLiteral("Insert Into doctors (DoctorID) Values ('A')"), dao::dbFailOnError);
        db->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral) Values ('A007', 33.70)"),
                    dao::dbFailOnError);
        for (int n = 1; n <= kClaims; ++n) {
            // 7 shares no factor with 100,000, so the claims go round all patients before one
            // repeats: claim 1 goes to patient 8, claim 2 to patient 15. Each patient ends up with
            // three or four claims.
            const int patient = (n * 7) % kPatients + 1;
            db->Execute(QStringLiteral("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, PatientID, "
                                       "HealthNum, VersionCode, DateCreated) Values (?, ?, ?, 'A', 'HCP - P', ?, ?, "
                                       "'AB', ?)"),
                        {n, n % 50 ? QStringLiteral("000000000001") : QStringLiteral("000000000000"),
                         QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')), patient,
                         QString::number(1000000000 + patient), QDate(2022, 1, 1).addDays(n % 800)},
                        dao::dbFailOnError);
            for (int k = 1; k <= 3; ++k)
                db->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, NumServ, FeeSubm, "
                                           "ServiceDate, Status) Values (?, ?, 'A007A', 1, 33.70, ?, 0)"),
                            {n, k, QDate(2022, 1, 1).addDays(n % 800)}, dao::dbFailOnError);
        }
        db->CommitTrans();
        // Closed before the benchmarks copy the file, so that the copies start from a finished
        // database.
        db->Close();

        billingFile = "First,Last,HN,VC,Num,Date,Code,Diag,DOB,Ref,Admit,x,Sex,x,Prov,Fac,Doc,Bill,SLI\r\n";
        for (int n = 0; n < kLines; ++n) {
            const int health = n % 2 ? 1000000000 + n * 7 : 2000000000 + n;
            billingFile += QStringLiteral("FIRST%1,LAST%1,%2,AB,1,%3,A00%4A,401,1960/05/17,12345,,x,F,x,ON,0042,H%5,"
                                          "B%6,HIP\r\n")
                               .arg(n)
                               .arg(health)
                               .arg(QDate(2024, 1, 1).addDays(n % 30).toString(QStringLiteral("yyyy/MM/dd")))
                               .arg(n % 3 + 5)
                               .arg(n % 20)
                               .arg(n / 3)
                               .toLatin1();
        }

        // Every other line a patient on file, the others new.
        for (int n = 0; n < kLines; ++n) {
            const int health = n % 2 ? 1000000000 + n * 7 : 2000000000 + n;
            // The widths add up to fixed offsets, counted from 0: the name starts at 20, the birth
            // date at 51, the health number at 130 and the notes at 182. Changing one width moves
            // everything behind it.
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

// Runs the import on a fresh copy in each iteration; the import returns its counters, or none after a failure.
template <class Import>
void MeasureImport(benchmark::State& state, Import import)
{
    auto& f = Fixture::get();
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(f.prepared, work);
        state.ResumeTiming();
        // Only the import itself is timed; copying, opening and closing the database happen while
        // the timer is paused.
        const std::optional<std::pair<long, long>> counts = import(f);
        state.PauseTiming();
        // SkipWithError does not leave the loop body, so the database is still closed below.
        if (!counts)
            state.SkipWithError("the import failed");
        else {
            // Set anew in each pass, so the report shows the counts of the last one.
            state.counters["first"] = double(counts->first);
            state.counters["second"] = double(counts->second);
        }
        CloseMainDatabase();
        state.ResumeTiming();
    }
}

// Counters: added and updated patients.
void BM_FixedColumnPatientImport(benchmark::State& state)
{
    MeasureImport(state, [](Fixture& f) -> std::optional<std::pair<long, long>> {
        // Splitting the file into lines and parsing them is part of the measured time, but no disk
        // read of the file is, since it is held in memory.
        const PatientImportResult r =
            ApplyPatientImport(ReadFixedColumnPatients(ImportFileLines(f.patientFile), FixedLayoutKind::Meditech));
        // Every line must end as an added or an updated patient, or a run that dropped lines would
        // look fast.
        if (r.error || r.fatal || r.added + r.updated != kLines)
            return std::nullopt;
        return std::pair{r.added, r.updated};
    });
}
BENCHMARK(BM_FixedColumnPatientImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counters: claims and patients added.
void BM_HospitalBillingImport(benchmark::State& state)
{
    MeasureImport(state, [](Fixture& f) -> std::optional<std::pair<long, long>> {
        const ParsedBilling parsed = ReadHospitalBilling(ImportFileLines(f.billingFile));
        const BillingImportResult r = ApplyHospitalBilling(parsed);
        // A parse that listed anything, or a run that added no claims, counts as a failure, so
        // that a nearly empty import is not reported as a time.
        if (r.error || !parsed.listed.empty() || r.claimsAdded == 0)
            return std::nullopt;
        return std::pair{r.claimsAdded, r.patientsAdded};
    });
}
BENCHMARK(BM_HospitalBillingImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
