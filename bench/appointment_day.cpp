// The appointment book's daily page over a large practice: 500,000
// appointments of six providers and 100,000 patients. Each run loads the
// shown day into all six provider columns (40 appointments each), as every
// change of day, Refresh and return from claim entry does.
#include "appointments/book/frmAppBook.h"
#include "bench/support/AppointmentPractice.h"
#include "bench/support/WindowBench.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times reloading one day of the appointment book with all six providers showing. Practice inserts
// the providers, patients and appointments in one transaction and keeps the day that
// ForEachBenchAppointment returns. The benchmark sets the provider list before it asks for the
// window, shows it, enters that day and then repeats the load alone. Window set-up is therefore
// outside the measured loop.
constexpr int kAppointments = 500000;
constexpr int kPatients = 100000;
constexpr int kPerDay = 40;
const std::vector<QString> kDoctors{"001", "002", "003", "004", "005", "006"};
const QDate kFirstDay(2019, 1, 7);

struct Practice {
    QTemporaryDir dir;
    QDate day;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const QString& doctor : kDoctors)
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'Dr', ?)"),
                             {doctor, QStringLiteral("Name%1").arg(doctor)}, dao::dbFailOnError);
        AddBenchPatients(kPatients);
        day = ForEachBenchAppointment(kAppointments, kPerDay, kDoctors, kFirstDay,
                                      [](int id, const QString& doctor, const QDate& date, int slot) {
            // Start times step by 15, the same as the length, so neighbours touch without
            // overlapping: slot 1 starts at 495 and ends at 510, where slot 2 begins.
            gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                            "PatientPhone, AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                            "Values (?, ?, ?, 'Typed Name', '', ?, ?, 15, 0, 'Follow-up', 1)"),
                             {id, doctor, id % 10 == 0 ? 0 : (id * 7919) % kPatients + 1, date, 480 + slot * 15},
                             dao::dbFailOnError);
        });
        gMainDb->CommitTrans();
    }
    // Closes the database before the temporary folder, a member, is removed.
    ~Practice() { CloseMainDatabase(); }
};

void BM_LoadFullDay(benchmark::State& state)
{
    Practice practice;
    gLastDoctorApp = QStringLiteral("001,002,003,004,005,006");
    frmAppBook& book = FormInstance<frmAppBook>();
    book.resize(1600, 1000);
    book.Show();
    book.txtDate->SetText(FormatShortDate(practice.day));
    for (auto _ : state) {
        book.LoadFullDay();
        // Every column must hold exactly one provider's 40 appointments; without this a load that
        // found nothing would pass as a very fast one.
        for (CoolSheet* sheet : book.fraApp)
            if (sheet->lAppCount != kPerDay) {
                state.SkipWithError("the day did not load");
                return;
            }
    }
    // One run counts as 240 items, 40 appointments for each of six providers.
    state.SetItemsProcessed(state.iterations() * kPerDay * int(std::size(kDoctors)));
    // The window outlives this function's locals unless unloaded here, and practice closes the
    // database on return.
    UnloadAllForms();
}
BENCHMARK(BM_LoadFullDay)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
