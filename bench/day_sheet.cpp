// The day sheet over a large practice: a million appointments of five
// providers over nine years and 100,000 patients. Each run loads one
// provider's day of 60 appointments with their patients, as the appointment
// book does for every provider column on every change of day.
#include "appointments/controls/CoolSheet.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "bench/support/WindowBench.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAppointments = 1000000;
constexpr int kPatients = 100000;
constexpr int kPerDay = 60;
const char* const kDoctors[] = {"001", "002", "003", "004", "005"};
const QDate kFirstDay(2017, 1, 2);

struct Practice {
    QTemporaryDir dir;
    QDate day;  // a day in the middle of the book
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 1; i <= kPatients; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, FName, LName, DOB, HPhone, Status) "
                                            "Values (?, ?, ?, #1960/05/17#, '613-555-0101', ?)"),
                             {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 5000), i % 3},
                             dao::dbFailOnError);
        // The office's default day: a band every half hour from 8:00 to 18:00.
        for (int band = 0; band < 20; ++band)
            gMainDb->Execute(QStringLiteral("Insert Into apptemplates (AppTempID, DoctorID, Day, TemplateTime, TimeSlot) "
                                            "Values (?, '(d)', 0, ?, ?)"),
                             {band + 1, 480 + band * 30, band % 3}, dao::dbFailOnError);
        const int days = kAppointments / kPerDay / int(std::size(kDoctors)) + 1;
        int id = 0;
        for (int d = 0; d < days && id < kAppointments; ++d) {
            const QDate date = kFirstDay.addDays(d);
            for (const char* doctor : kDoctors) {
                for (int slot = 0; slot < kPerDay && id < kAppointments; ++slot) {
                    ++id;
                    // 10-minute bookings from 8:00, one in five overlapping
                    // the next, one in ten with a typed name only.
                    gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                                    "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                                    "Values (?, ?, ?, 'Typed Name', '', ?, ?, ?, ?, 'Follow-up', 1)"),
                                     {id, QString::fromLatin1(doctor), id % 10 == 0 ? 0 : (id * 7919) % kPatients + 1,
                                      date, 480 + slot * 10, slot % 5 == 0 ? 20 : 10, slot % 7 == 0 ? 1 : 0},
                                     dao::dbFailOnError);
                }
            }
        }
        gMainDb->CommitTrans();
        day = kFirstDay.addDays(days / 2);
    }
    ~Practice() { CloseMainDatabase(); }
};

void BM_LoadDay(benchmark::State& state)
{
    Practice practice;
    gSlotsPerHour = 4;
    gSlotHeight = 255;
    LoadSlotTypes();
    CoolSheet sheet;
    sheet.resize(300, 24 * 4 * 17);
    sheet.SetDoctorID(QStringLiteral("003"));
    sheet.SetsDate(FormatShortDate(practice.day));
    for (auto _ : state) {
        sheet.LoadDay();
        if (sheet.lAppCount != kPerDay) {
            state.SkipWithError("the day did not load");
            break;
        }
        benchmark::DoNotOptimize(sheet.Apps[kPerDay].Width);
    }
    state.SetItemsProcessed(state.iterations() * kPerDay);
}
BENCHMARK(BM_LoadDay)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
