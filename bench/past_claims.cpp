// The past-claims window over a large practice: a million service lines of
// five providers over four years (about 690 a day, 21,000 a month). One day's
// search by service date and by billed date, and a whole month of every
// provider into the grid with its totals (and with the by-patient grid), each
// through the window's own check, condition and fill.
#include "bench/support/WindowBench.h"
#include "claims/history/frmPastClaims.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Keeps one large practice and one window for the whole run. Window() builds the practice when
// first asked for and hands out the window; Search sets the dates and the kind of date, then times
// DisplayClaims. Because the window and its settings carry over from one benchmark to the next,
// each search sets every input it depends on here, and the by-patient option is cleared again
// after use.
constexpr int kItems = 1000000;
constexpr int kItemsPerClaim = 3;
const char* const kTypes[] = {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"};
const char* const kDoctors[] = {"001", "002", "003", "004", "005"};
const char* const kLastNames[] = {"Smith", "Tremblay", "Nguyen", "Roy", "Martin", "Lee", "Gagnon"};

struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const char* id : kDoctors)
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'F', 'L')"),
                             {QString::fromLatin1(id)}, dao::dbFailOnError);
        const QDate first(2003, 1, 1);
        const int days = int(first.daysTo(QDate(2006, 12, 31))) + 1;
        for (int claim = 1; claim <= kItems / kItemsPerClaim + 1; ++claim) {
            // Scatters the claims evenly, 228 or 229 to each of the 1,461 days, so a day holds 684
            // or 687 items. qint64 because the product passes the range of int.
            const QDate served = first.addDays((qint64(claim) * 7919) % days);
            // 13 shares no factor with 100,000, so the claims go round all the patients, three or
            // four to each.
            const int patient = 1 + (claim * 13) % 100000;
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, PatientID, FName, "
                                            "LName, DateCreated, BatchID) Values (?, ?, ?, ?, ?, 'Jane', ?, ?, 'B')"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')),
                              QString::fromLatin1(kDoctors[claim % 5]), QString::fromLatin1(kTypes[claim % 6]), patient,
                              QString::fromLatin1(kLastNames[patient % 7]), served.addDays(claim % 5)},
                             dao::dbFailOnError);
            for (int item = 1; item <= kItemsPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, ServiceDate, "
                                                "FeeSubm, FeePaid, Status) Values (?, ?, 'A007A', '401', ?, ?, ?, 0)"),
                                 {claim, item, served, 12.5 + item, item == 1 ? 0.0 : 12.5 + item},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    ~Practice() { CloseMainDatabase(); }
};

// Shared by all the benchmarks, so the million items are inserted once and not at each run.
std::unique_ptr<Practice> gPractice;

frmPastClaims& Window()
{
    if (!gPractice) {
        gPractice = std::make_unique<Practice>();
        // Runs as the Qt application is destroyed. The window goes first, then the practice, whose
        // destructor closes the database the window works on. Registered inside the if, so only
        // once.
        qAddPostRoutine([] {
            if (IsLoaded<frmPastClaims>())
                UnloadForm<frmPastClaims>();
            gPractice.reset();
        });
    }
    return FormInstance<frmPastClaims>();
}

void Search(benchmark::State& state, const QString& start, const QString& end, bool billed)
{
    frmPastClaims& window = Window();
    window.txtDate[0].SetText(start);
    // Set even when empty, as the window may still hold the end date of an earlier benchmark.
    window.txtDate[1].SetText(end);
    window.lstPulldown.setCurrentRow(billed ? 1 : 0);
    for (auto _ : state)
        window.DisplayClaims(false);
    // Less the header row; the count is that of the last search.
    state.counters["rows"] = double(window.gridClaims.Rows() - 1);
}

void BM_OneDayByServiceDate(benchmark::State& state)
{
    Search(state, QStringLiteral("2005/06/15"), QString(), false);
}
BENCHMARK(BM_OneDayByServiceDate)->Unit(benchmark::kMillisecond);

void BM_OneDayByBilledDate(benchmark::State& state)
{
    Search(state, QStringLiteral("2005/06/15"), QString(), true);
}
BENCHMARK(BM_OneDayByBilledDate)->Unit(benchmark::kMillisecond);

void BM_MonthOfEveryProviderIntoTheGrid(benchmark::State& state)
{
    Search(state, QStringLiteral("2005/06/01"), QStringLiteral("2005/06/30"), false);
}
BENCHMARK(BM_MonthOfEveryProviderIntoTheGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// The month again with the by-patient grid built from its lines.
void BM_MonthWithTheByPatientGrid(benchmark::State& state)
{
    // Saved before the search, so that the window finds the option on when it fills its grids.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PatList"), QStringLiteral("1"));
    Search(state, QStringLiteral("2005/06/01"), QStringLiteral("2005/06/30"), false);
    // Cleared at once, or later searches would build the by-patient grid too and their times would
    // include it.
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PatList"), QString());
    // Window() returns the window just searched, which Search leaves loaded, so its by-patient
    // grid is still filled.
    state.counters["patients"] = double(Window().gridPatClaims.Rows() - 1);
}
BENCHMARK(BM_MonthWithTheByPatientGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
