// The day sheet over a large practice: a million appointments of five
// providers over nine years and 100,000 patients. Each run loads one
// provider's day of 60 appointments with their patients, as the appointment
// book does for every provider column on every change of day. The paint
// benchmark draws a full sheet of 300 boxes with their texts, five side by side,
// into an image.
#include "appointments/controls/CoolSheet.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "bench/support/AppointmentPractice.h"
#include "bench/support/WindowBench.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAppointments = 1000000;
constexpr int kPatients = 100000;
constexpr int kPerDay = 60;
const std::vector<QString> kDoctors{"001", "002", "003", "004", "005"};
const QDate kFirstDay(2017, 1, 2);

struct Practice {
    QTemporaryDir dir;
    QDate day;  // a day in the middle of the book
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        AddBenchPatients(kPatients);
        // The office's default day: a band every half hour from 8:00 to 18:00.
        for (int band = 0; band < 20; ++band)
            gMainDb->Execute(QStringLiteral("Insert Into apptemplates (AppTempID, DoctorID, Day, TemplateTime, TimeSlot) "
                                            "Values (?, '(d)', 0, ?, ?)"),
                             {band + 1, 480 + band * 30, band % 3}, dao::dbFailOnError);
        day = ForEachBenchAppointment(kAppointments, kPerDay, kDoctors, kFirstDay,
                                      [](int id, const QString& doctor, const QDate& date, int slot) {
            // 10-minute bookings from 8:00, one in five overlapping the
            // next, one in ten with a typed name only.
            gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                            "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                            "Values (?, ?, ?, 'Typed Name', '', ?, ?, ?, ?, 'Follow-up', 1)"),
                             {id, doctor, id % 10 == 0 ? 0 : (id * 7919) % kPatients + 1, date, 480 + slot * 10,
                              slot % 5 == 0 ? 20 : 10, slot % 7 == 0 ? 1 : 0},
                             dao::dbFailOnError);
        });
        gMainDb->CommitTrans();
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

void BM_PaintDay(benchmark::State& state)
{
    gSlotsPerHour = 12;
    gSlotHeight = 255;
    gSlotTypes = {{0, QStringLiteral("Appointment"), 0xC0FFFF, 0}, {1, QStringLiteral("Empty"), 0xFFFFFF, 1},
                  {2, QStringLiteral("Break"), 0xC0C0C0, 2}};
    gSlotTypeMax = 2;
    CoolSheet sheet;
    sheet.resize(600, 24 * 12 * 17);
    sheet.lTemplateCount = 20;
    for (long band = 0; band < 20; ++band)
        sheet.Templates[size_t(band)] = {420 + band * 40, band % 3};
    std::vector<AppItem> apps(CoolSheet::kMaxApps);
    for (int i = 0; i < int(apps.size()); ++i) {
        AppItem& app = apps[size_t(i)];
        app.AppID = i + 1;
        const bool block = i % 25 == 0;
        app.NoPatient = block;
        app.Color = block ? 0xC0C0C0 : i % 9 == 0 ? 255 : 0xC0FFFF;
        if (block) {
            app.NoteLine = app.Notes = QStringLiteral("Staff meeting");
        } else {
            app.PatientID = 1000 + i * 37;
            app.PatientName = QStringLiteral("Firstname%1 Lastname%2").arg(i).arg(i % 50);
            app.PatientPhone = QStringLiteral("613-555-%1").arg(1000 + i);
            app.Notes = QStringLiteral("Follow-up of blood pressure, bring the list of medications");
            app.NoteLine = QStringLiteral("DOB:17/05/1960 ") + app.Notes + QStringLiteral("[+]");
            app.Status = i % 10;
        }
        // From 6:00, one every three minutes, ten or fifteen minutes long.
        PlaceAppItem(app, 360 + i * 3, i % 2 == 0 ? 10 : 15, 5, gSlotHeight);
    }
    LayOutOverlaps(apps, sheet.AreaWidth(), sheet.ScaleWidth());
    std::move(apps.begin(), apps.end(), sheet.Apps.begin() + 1);
    sheet.lAppCount = CoolSheet::kMaxApps;
    sheet.bLoaded = true;
    QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        sheet.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * CoolSheet::kMaxApps);
    gSlotTypes.clear();
}
BENCHMARK(BM_PaintDay)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
