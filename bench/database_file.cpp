// The database file of a large practice (100,000 patients, 250,000 claims,
// 1,000,000 service items): the backup through the engine's online copy and
// the compaction, each beside a plain copy of the same file, the disk's own
// speed; and the inactive-patient list over it. Aim: the backup near the
// plain copy, the list under 2 s.
#include "bench/support/Baseline.h"
#include "bench/support/WindowBench.h"
#include "admin/InactivePatients.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPatients = 100000;
constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 4;

struct Practice {
    QTemporaryDir dir;
    // Kept apart from gMainDb because the compaction needs the path while the database is closed.
    QString file;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        file = gMainDb->Name();
        gMainDb->BeginTrans();
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('001', 'F', 'L')"),
                         dao::dbFailOnError);
        // Patients are numbered from 1 without gaps, which the claims below rely on for their
        // PatientID.
        for (int p = 1; p <= kPatients; ++p)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, FName, LName, DOB) "
                                            "Values (?, ?, 'Ann', ?, '1970-05-06')"),
                             {p, QStringLiteral("%1").arg(qint64(1000000000) + p), QStringLiteral("Lee%1").arg(p)},
                             dao::dbFailOnError);
        const QDate first(2003, 1, 1);
        // 1 + claim % 100000 stays within 1 to 100000. The 250,000 claims give patients 2 to 50001
        // three claims each and the others two, so every patient inserted here has some service.
        for (int claim = 1; claim <= kItems / kItemsPerClaim; ++claim) {
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID, FName, LName) Values (?, ?, '001', 'HCP - P', "
                                            "'200501010001', ?, 'Ann', 'Lee')"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')), 1 + claim % kPatients},
                             dao::dbFailOnError);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, "
                                                "ServiceDate, FeeSubm, Status) Values (?, ?, 'A007A', '401', 1, ?, "
                                                "33.7, 2)"),
                                 {claim, item, first.addDays((qint64(claim) * 7919) % 1460)}, dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    ~Practice() { CloseMainDatabase(); }
};

// QFile::copy does not overwrite an existing file. Without the removal, every copy after the first
// would fail at once and the baseline would time nothing.
void PlainCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

// Runs with the database open, as the backup reads through that connection. The plain copy of the
// same file is the baseline that the backup is measured against.
void BM_Backup(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    const QString copy = practice.dir.filePath(QStringLiteral("copy.mdb"));
    const QString backup = practice.dir.filePath(QStringLiteral("medical-20261216-080000.mdb"));
    BaselineRatio::Measure(
        state, [&] { PlainCopy(practice.file, copy); },
        [&] { dao::BackupDatabase(*gMainDb, backup); });
    // Millions of bytes, not units of 1024 * 1024.
    state.counters["MB"] = double(QFileInfo(backup).size()) / 1e6;
}
BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compaction(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    const QString copy = practice.dir.filePath(QStringLiteral("copy.mdb"));
    const QString compacted = practice.dir.filePath(QStringLiteral("medical-c.mdb"));
    // Both parts below work on the file by its path, so the open connection is closed first,
    // outside the timing.
    gMainDb->Close();
    BaselineRatio::Measure(
        state, [&] { PlainCopy(practice.file, copy); },
        [&] {
            // Each run starts without a compacted file, as PlainCopy starts without a copy; the
            // removal is timed on both sides.
            QFile::remove(compacted);
            dao::CompactDatabase(practice.file, compacted);
        });
    // Needed by whatever runs next: BM_InactiveList reads through gMainDb, which must be open
    // again. The original file is reopened, not the compacted one.
    gMainDb = dao::Database::Open(practice.file);
}
BENCHMARK(BM_Compaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InactiveList(benchmark::State& state)
{
    SharedPractice<Practice>();
    InactiveListRequest request;
    // Day 731 of the 1460 over which the service dates are spread, so about half the claims fall
    // before it and half on or after it. The list then has to tell patients apart by date instead
    // of taking or leaving all of them.
    request.date = QDate(2005, 1, 1);
    request.includeNever = true;
    for (auto _ : state) {
        const QList<InactiveRow> rows = ListInactivePatients(*gMainDb, request);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_InactiveList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
