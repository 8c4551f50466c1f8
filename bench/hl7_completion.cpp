// The main window's HL7 timer over a large practice: a million service lines
// on 500,000 completed claims, every line with its order's placer and its
// bag label done. An unchanged tick (each minute, on the user-interface
// thread) only counts the lines, reads the process list, looks at the
// invoice queue and runs the bag-label pass; a changed one completes 1,000
// claims of two lines that the service has just written (its one-second
// pause before the service is told to go on included).
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "exchange/modHL7.h"
#include "platform/db/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 2;
constexpr int kNewClaims = 1000;

struct Practice {
    QTemporaryDir dir;
    QString source;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        source = gMainDb->Name();
        gMainDb->BeginTrans();
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, SpecCode) Values ('AB', '00')"),
                         dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral) Values ('A007', 33.7)"),
                         dao::dbFailOnError);
        for (int patient = 1; patient <= 1000; ++patient)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, HealthNum, FName, LName, Sex, "
                                            "Province) Values (?, ?, 'Ann', 'Lee', 'F', 'ON')"),
                             {patient, QString::number(1000000000 + patient)}, dao::dbFailOnError);
        const int claims = kItems / kItemsPerClaim;
        for (int claim = 1; claim <= claims; ++claim) {
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, DoctorID, PayProg, BatchID, PatientID, "
                                            "ACFlag) Values (?, 'AB', 'HCP - P', '200501010001', ?, True)"),
                             {claim, claim % 1000 + 1}, dao::dbFailOnError);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm, Status, "
                                                "PlacerID, Description1) Values (?, ?, 'A007A', 33.7, 0, ?, 'done')"),
                                 {claim, item, QStringLiteral("LAB%1").arg(claim)}, dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
        SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoBag"), QStringLiteral("1"));
        SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("AutoInvoicePrinting"), QStringLiteral("1"));
        SaveSetting(AppName(), QStringLiteral("SC"), QStringLiteral("SC1"), QStringLiteral("G001A"));
        CloseMainDatabase();
    }
};

// The service's new claims: direct ones to the patients, two lines each.
void WriteServiceClaims()
{
    gMainDb->BeginTrans();
    const int first = kItems / kItemsPerClaim + 1;
    for (int claim = first; claim < first + kNewClaims; ++claim) {
        gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, PatientID, PayProg, BatchID, ACFlag) "
                                        "Values (?, ?, '', '000000000000', False)"),
                         {claim, claim % 1000 + 1}, dao::dbFailOnError);
        for (int item = 1; item <= kItemsPerClaim; ++item)
            gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm, PlacerID, "
                                            "Description1) Values (?, ?, 'A007A', 0, ?, '')"),
                             {claim, item, item == 1 ? QStringLiteral("LAB%1").arg(claim) : QString()},
                             dao::dbFailOnError);
    }
    gMainDb->CommitTrans();
}

void BM_UnchangedTick(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    OpenFreshCopy(practice.source, practice.dir.path() + QStringLiteral("/tick.mdb"));
    CompleteHl7Claims();  // the first tick takes the count
    for (auto _ : state)
        CompleteHl7Claims();
    state.counters["items"] = double(gLastItemCount);
    CloseMainDatabase();
}
BENCHMARK(BM_UnchangedTick)->Unit(benchmark::kMillisecond);

void BM_CompleteServiceClaims(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    const QString work = practice.dir.path() + QStringLiteral("/complete.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        OpenFreshCopy(practice.source, work);
        CompleteHl7Claims();  // the count before the service wrote
        WriteServiceClaims();
        state.ResumeTiming();
        CompleteHl7Claims();
        state.PauseTiming();
        const long open = long(gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where ACFlag=False"),
                                                      dao::dbOpenForwardOnly)
                                   ->Fields(0)
                                   .toLongLong());
        if (open != 0)
            state.SkipWithError("claims left open");
        CloseMainDatabase();
        state.ResumeTiming();
    }
    state.counters["claims"] = kNewClaims;
}
BENCHMARK(BM_CompleteServiceClaims)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
