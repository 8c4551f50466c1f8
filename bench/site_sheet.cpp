// The site day sheet over a large practice: a million appointments of five
// providers over nine years, every fifth one the requisition program's,
// staged at one of three sites. Each run loads one site's day of 20
// appointments with their patients through the staging table.
#include "appointments/controls/CoolSite.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "bench/support/WindowBench.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kAppointments = 1000000;
constexpr int kPatients = 100000;
constexpr int kPerDay = 60;
constexpr int kSites = 3;
const char* const kDoctors[] = {"001", "002", "003", "004", "005"};
const QDate kFirstDay(2017, 1, 2);

struct SitePractice {
    QTemporaryDir dir;
    QDate day;  // a day in the middle of the book
    SitePractice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->Execute(QStringLiteral("Create Table RealReqStage (ApptID Text(20), SiteID Text(10))"),
                         dao::dbFailOnError);
        gMainDb->BeginTrans();
        for (int i = 1; i <= kPatients; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, FName, LName, DOB, HPhone, Status) "
                                            "Values (?, ?, ?, #1960/05/17#, '613-555-0101', ?)"),
                             {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 5000), i % 3},
                             dao::dbFailOnError);
        const int days = kAppointments / kPerDay / int(std::size(kDoctors)) + 1;
        int id = 0;
        for (int d = 0; d < days && id < kAppointments; ++d) {
            const QDate date = kFirstDay.addDays(d);
            for (const char* doctor : kDoctors) {
                for (int slot = 0; slot < kPerDay && id < kAppointments; ++slot) {
                    ++id;
                    gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                                    "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                                    "Values (?, ?, ?, 'Typed Name', '', ?, ?, 10, 0, 'Blood work', 9)"),
                                     {id, QString::fromLatin1(doctor), (id * 7919) % kPatients + 1, date,
                                      480 + slot * 10},
                                     dao::dbFailOnError);
                    if (id % 5 == 0)
                        gMainDb->Execute(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (?, ?)"),
                                         {QString::number(id), QStringLiteral("S%1").arg(id / 5 % kSites)},
                                         dao::dbFailOnError);
                }
            }
        }
        gMainDb->CommitTrans();
        day = kFirstDay.addDays(days / 2);
    }
    ~SitePractice() { CloseMainDatabase(); }
};

void BM_LoadSiteDay(benchmark::State& state)
{
    SitePractice& practice = SharedPractice<SitePractice>();
    gSlotsPerHour = 4;
    gSlotHeight = 255;
    LoadSlotTypes();
    CoolSite site;
    site.resize(300, 24 * 4 * 17);
    site.SetDoctorID(QStringLiteral("S1"));
    site.SetsDate(FormatShortDate(practice.day));
    for (auto _ : state) {
        site.LoadDay();
        if (site.lAppCount != kPerDay * long(std::size(kDoctors)) / 5 / kSites) {
            state.SkipWithError("the day did not load");
            break;
        }
        benchmark::DoNotOptimize(site.Apps[1].Width);
    }
    state.SetItemsProcessed(state.iterations() * site.lAppCount);
}
BENCHMARK(BM_LoadSiteDay)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
