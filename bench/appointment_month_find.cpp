// The appointment book's monthly and find pages over a large practice:
// 500,000 appointments of six providers and 100,000 patients. One run counts
// one provider's year on the twelve calendars of the one-year view; another
// searches a last name that lists about 200 appointments.
#include "appointments/book/frmAppBook.h"
#include "bench/support/WindowBench.h"
#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times two pages of the appointment book, the year of calendars and the search by name, against
// data that both benchmarks take from SharedPractice. Practice books the providers day by day
// until the appointments run out and remembers a day in the middle. ShownBook opens the window on
// that day for one provider; each benchmark then picks its tab and repeats a single action. Both
// check the result in every run, so an empty page ends in an error instead of a good time.
constexpr int kAppointments = 500000;
constexpr int kPatients = 100000;
constexpr int kPerDay = 40;
// Last names repeat every kNames patients: about 44 patients and 200 appointments each.
constexpr int kNames = 2250;
const char* const kDoctors[] = {"001", "002", "003", "004", "005", "006"};
const QDate kFirstDay(2019, 1, 7);

// Patients 42 and 2292 both get Name0042. Padding to four digits keeps any name from being the
// start of another, as Name42 would be of Name420, so a search by leading text finds one name
// only.
QString LastName(int patient)
{
    return QStringLiteral("Name%1").arg(patient % kNames, 4, 10, QLatin1Char('0'));
}

struct Practice {
    QTemporaryDir dir;
    QDate day;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const char* doctor : kDoctors)
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'Dr', ?)"),
                             {QString::fromLatin1(doctor), QStringLiteral("Name%1").arg(doctor)}, dao::dbFailOnError);
        for (int i = 1; i <= kPatients; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, FName, LName) Values (?, ?, ?)"),
                             {i, QStringLiteral("First%1").arg(i), LastName(i)}, dao::dbFailOnError);
        // The division drops the remainder, so one more day takes the rest: 2083 full days hold
        // 499,920 appointments, and day 2084 gets the last 80. The checks on id in the loops stop
        // there.
        const int days = kAppointments / kPerDay / int(std::size(kDoctors)) + 1;
        int id = 0;
        for (int d = 0; d < days && id < kAppointments; ++d) {
            const QDate date = kFirstDay.addDays(d);
            for (const char* doctor : kDoctors)
                for (int slot = 0; slot < kPerDay && id < kAppointments; ++slot) {
                    ++id;
                    const int patient = id % 10 == 0 ? 0 : (id * 7919) % kPatients + 1;
                    const QString booked =
                        patient ? LastName(patient) + QStringLiteral(", First") + QString::number(patient)
                                : QStringLiteral("Walk In");
                    // SlotType is 1 in every eighth slot, which makes slots 0, 8, 16, 24 and 32 of
                    // each provider's day, and 0 in the others.
                    gMainDb->Execute(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, "
                                                    "AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                                                    "Values (?, ?, ?, ?, ?, ?, 15, ?, 'Follow-up', 1)"),
                                     {id, QString::fromLatin1(doctor), patient, booked, date, 480 + slot * 15,
                                      slot % 8 == 0 ? 1 : 0},
                                     dao::dbFailOnError);
                }
        }
        gMainDb->CommitTrans();
        // With 2084 days this is 1042 days after the first, leaving more than two booked years on
        // either side, so the year shown has no unbooked end.
        day = kFirstDay.addDays(days / 2);
    }
    ~Practice() { CloseMainDatabase(); }
};

// The provider is chosen before the window is requested. The reference stays usable until
// UnloadAllForms, which the callers run once they have finished measuring.
frmAppBook& ShownBook(const Practice& practice)
{
    gLastDoctorApp = QStringLiteral("001");
    frmAppBook& book = FormInstance<frmAppBook>();
    book.resize(1600, 1000);
    book.Show();
    book.txtDate->SetText(FormatShortDate(practice.day));
    return book;
}

void BM_YearView(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    frmAppBook& book = ShownBook(practice);
    book.tabAppBook.SetTab(2);
    book.optMonthly_Click(3);
    for (auto _ : state) {
        book.LoadMonthCounts();
        const CoolCalendar& cal = book.calMonthly[11];
        // Looks at the last of the twelve calendars, in a cell fourteen after its first; a blank
        // caption there means the counting did not get to the end of the year.
        if (book.calMonthly.Count() != 12 || cal.DayCaption(int(cal.FirstCell()) + 14).isEmpty()) {
            state.SkipWithError("the year was not counted");
            return;
        }
    }
    UnloadAllForms();
}
BENCHMARK(BM_YearView)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_NameSearch(benchmark::State& state)
{
    Practice& practice = SharedPractice<Practice>();
    frmAppBook& book = ShownBook(practice);
    book.tabAppBook.SetTab(3);
    book.txtFindPatientName->SetText(QStringLiteral("Name0042"));
    int rows = 0;
    for (auto _ : state) {
        book.cmdFind_Click();
        rows = book.gridFindPatient->Rows() - 1;
        // A floor, not an exact count: 150 rows pass, 149 end the benchmark with an error.
        if (rows < 150) {
            state.SkipWithError("the search listed too few appointments");
            return;
        }
    }
    // Reports the rows of the last search, not a total over the runs.
    state.counters["rows"] = rows;
    UnloadAllForms();
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
