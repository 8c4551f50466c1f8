// The site day sheet over a large practice: a million appointments of five
// providers over nine years, every fifth one the requisition program's,
// staged at one of three sites. Each run loads one site's day of 20
// appointments with their patients through the staging table.
#include "appointments/controls/CoolSite.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "bench/support/AppointmentPractice.h"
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
// Five providers at 60 each make 300 appointments a day, so a million fill 3,333 whole days and
// 100 appointments of one more.
constexpr int kPerDay = 60;
constexpr int kSites = 3;
const std::vector<QString> kDoctors{"001", "002", "003", "004", "005"};
const QDate kFirstDay(2017, 1, 2);

// Fills the book inside one transaction, so that the inserts are not committed one by one.
// SharedPractice keeps the result, and the cost falls outside the timed loop.
struct SitePractice {
    QTemporaryDir dir;
    QDate day;  // a day in the middle of the book
    SitePractice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->Execute(QStringLiteral("Create Table RealReqStage (ApptID Text(20), SiteID Text(10))"),
                         dao::dbFailOnError);
        gMainDb->BeginTrans();
        AddBenchPatients(kPatients);
        day = ForEachBenchAppointment(kAppointments, kPerDay, kDoctors, kFirstDay,
                                      [](int id, const QString& doctor, const QDate& date, int slot) {
            gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                            "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                            "Values (?, ?, ?, 'Typed Name', '', ?, ?, 10, 0, 'Blood work', 9)"),
                             {id, doctor, (id * 7919) % kPatients + 1, date, 480 + slot * 10}, dao::dbFailOnError);
            // Staged numbers are multiples of five, dealt to the sites in turn: 5 goes to S1, 10
            // to S2, 15 to S0, 20 to S1 again.
            if (id % 5 == 0)
                gMainDb->Execute(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (?, ?)"),
                                 {QString::number(id), QStringLiteral("S%1").arg(id / 5 % kSites)}, dao::dbFailOnError);
        });
        gMainDb->CommitTrans();
    }
    // A destructor's body runs before its members are destroyed, so the database is closed before
    // dir removes the folder it lies in.
    ~SitePractice() { CloseMainDatabase(); }
};

void BM_LoadSiteDay(benchmark::State& state)
{
    SitePractice& practice = SharedPractice<SitePractice>();
    gSlotsPerHour = 4;
    gSlotHeight = 255;
    LoadSlotTypes();
    CoolSite site;
    // 24 hours of 4 slots, 17 high each, give 1,632; the 4 has to agree with gSlotsPerHour above.
    site.resize(300, 24 * 4 * 17);
    // The sheet takes a site here, not one of kDoctors: S1 is a SiteID of the staging table.
    site.SetDoctorID(QStringLiteral("S1"));
    site.SetsDate(FormatShortDate(practice.day));
    for (auto _ : state) {
        site.LoadDay();
        // 60 * 5 = 300 appointments a day, a fifth of them staged, shared by three sites: 20. Any
        // other count ends the run with an error, so an empty or partial load cannot pass for a
        // fast one.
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
