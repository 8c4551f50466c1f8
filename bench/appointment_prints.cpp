// The day-sheet print of a busy month: 10 providers over 30 days with 40
// appointments each (12,000 rows, one patient look-up per booked row, 300
// jobs) to the recording device, among 100,000 patients.
#include "appointments/book/AppPrints.h"
#include "appointments/details/modApp.h"
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times printing day sheets for every provider over the whole month into a recorder that keeps the
// documents in memory. Practice fills the database, joins the provider ids into the
// comma-separated list that the print call takes, and loads the slot types and columns before
// anything is printed. Each run installs a new recorder as the printer, prints, and then counts
// the documents and pages it received.
constexpr int kPatients = 100000;
constexpr int kDoctors = 10;
constexpr int kDays = 30;
constexpr int kPerDay = 40;
const QDate kFirstDay(2024, 3, 1);

struct Practice {
    QTemporaryDir dir;
    QString doctors;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (int i = 1; i <= kPatients; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, FName, LName, HPhone) Values (?, ?, ?, "
                                            "'613-555-0101')"),
                             {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 5000)},
                             dao::dbFailOnError);
        QStringList ids;
        int id = 0;
        for (int d = 0; d < kDoctors; ++d) {
            const QString doctor = QStringLiteral("D%1").arg(d);
            ids << doctor;
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'Pat', 'Doe')"),
                             {doctor}, dao::dbFailOnError);
            for (int day = 0; day < kDays; ++day)
                for (int slot = 0; slot < kPerDay; ++slot) {
                    // Ids run on across providers up to 12,000, and 7919 shares no factor with
                    // 100,000, so no patient is booked twice: id 1 gets patient 7920, id 13
                    // patient 2948. Each sheet has four typed names (slots 9, 19, 29 and 39) and
                    // two blocked slots (0 and 20).
                    ++id;
                    // One in ten a typed name, one in twenty blocked time.
                    gMainDb->Execute(
                        QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, AppDate, "
                                       "AppTime, AppLength, SlotType, Notes, Status) "
                                       "Values (?, ?, ?, 'Typed Name', ?, ?, 15, ?, 'Follow-up of blood pressure', 1)"),
                        {id, doctor, id % 10 == 0 ? 0 : (id * 7919) % kPatients + 1, kFirstDay.addDays(day),
                         480 + slot * 15, slot % 20 == 0 ? 2 : 0},
                        dao::dbFailOnError);
                }
        }
        gMainDb->CommitTrans();
        doctors = ids.join(QLatin1Char(','));
        LoadSlotTypes();
        LoadColumns();
    }
    ~Practice() { CloseMainDatabase(); }
};

void BM_PrintDaySheets(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    long pages = 0;
    for (auto _ : state) {
        // A new recorder for each run, so the job count below covers that run alone.
        auto recorder = std::make_shared<RecordingPrinterDC>();
        PrinterSetupDC = recorder;
        // A fresh copy each time keeps the shared list as it was, whatever the call does with its
        // argument.
        QString docs = practice.doctors;
        // These dates are kFirstDay and the 29th day after it, and must change together with
        // kFirstDay and kDays. The range 0 to 1440 takes in every start time, 480 to 1065.
        PrintAppointments(docs, QStringLiteral("2024/3/1"), QStringLiteral("2024/3/30"), 0, 1440);
        // Restarted in each run, so the pages counter shows one run's pages.
        pages = 0;
        for (const RecordedDocument& d : recorder->documents())
            pages += long(d.pages.size());
        if (recorder->documents().size() != size_t(kDoctors * kDays)) {
            state.SkipWithError("not one job per provider and day");
            break;
        }
    }
    // Lets go of the last recorder, which the global would otherwise keep alive with all its
    // pages.
    PrinterSetupDC.reset();
    state.counters["pages"] = double(pages);
    state.SetItemsProcessed(state.iterations() * kDoctors * kDays * kPerDay);
}
BENCHMARK(BM_PrintDaySheets)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
