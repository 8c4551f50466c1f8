// The claims report printer over a batch of 10,000 service lines of 3,000
// patients, among 100,000 lines of other batches: printed with the progress
// window to a PDF file (resident memory must not grow with the rows), and read
// into the past-claims window's grid with its totals.
#include "bench/support/WindowBench.h"
#include "claims/history/ListClaims.h"
#include "core/controls/FlexGrid.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kReportLines = 10000;
constexpr int kPatients = 3000;
constexpr int kOtherLines = 100000;
constexpr int kLinesPerClaim = 2;
const char* const kTypes[] = {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"};
const char* const kDoctors[] = {"001", "002", "003"};
const char* const kLastNames[] = {"Smith", "Tremblay", "Nguyen", "Longname-Withhyphens", "Roy", "Martin", "Lee"};

// The resident memory of this process in kB. The second number in statm counts pages, so 25,000
// pages of 4096 bytes give 25,000 * 4 = 100,000. If the file cannot be read, the result is 0.
long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Practice {
    QTemporaryDir dir;
    Practice()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        for (const char* id : kDoctors)
            gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, 'Ann', 'Lee')"),
                             {QString::fromLatin1(id)}, dao::dbFailOnError);
        // 110,000 lines / 2 = 55,000 claims, of which the first 5,000 form the reported batch.
        const int claims = (kReportLines + kOtherLines) / kLinesPerClaim;
        for (int claim = 1; claim <= claims; ++claim) {
            const bool reported = claim <= kReportLines / kLinesPerClaim;
            // The other batches start with 2023, so none can equal the reported one: claim 5001
            // gives 202300000010.
            const QString batch = reported ? QStringLiteral("202403150001")
                                           : QStringLiteral("2023%1").arg(claim / 500, 8, 10, QLatin1Char('0'));
            // 7 and 3000 share no factor, so claims 1 to 3000 reach each of the 3,000 patients
            // once and the next 2,000 claims give some a second one: claims 1 and 3001 both belong
            // to patient 8. The other batches use patients from 10000 up, apart from these. The
            // last name below is picked by patient, not by claim, so both claims of a patient
            // carry the same name.
            const int patient = reported ? 1 + (claim * 7) % kPatients : 10000 + claim % 50000;
            gMainDb->Execute(QStringLiteral("Insert Into claims (ClaimID, AcctNum, DoctorID, PayProg, BatchID, "
                                            "PatientID, FName, LName) Values (?, ?, ?, ?, ?, ?, 'Jane', ?)"),
                             {claim, QStringLiteral("%1").arg(claim, 8, 10, QLatin1Char('0')),
                              QString::fromLatin1(kDoctors[claim % 3]), QString::fromLatin1(kTypes[claim % 6]), batch,
                              patient, QString::fromLatin1(kLastNames[patient % 7])},
                             dao::dbFailOnError);
            // Both lines of a claim share a date, from 2024-01-02 to 2024-03-01. Every fourth
            // claim is paid 33.7 a line, less than the 34.7 and 35.7 submitted, so the totals have
            // paid and unpaid parts.
            for (int item = 1; item <= kLinesPerClaim; ++item)
                gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, "
                                                "ServiceDate, FeeSubm, FeePaid, Status) Values (?, ?, 'A007A', '401', "
                                                "1, ?, ?, ?, 0)"),
                                 {claim, item, QDate(2024, 3, 1).addDays(-(claim % 60)), 33.7 + item, claim % 4 ? 0.0 : 33.7},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    ~Practice() { CloseMainDatabase(); }
};

ListPrintArguments BatchReport(int mode)
{
    ListPrintArguments a;
    a.where = QStringLiteral("C.BatchID='202403150001'");
    a.orderBy = QStringLiteral("Order By I.ClaimID,I.ItemID");
    a.title = QStringLiteral("Claims submitted in file HC123456.001");
    a.mode = mode;
    return a;
}

void BM_ReportToPdf(benchmark::State& state)
{
    const int mode = int(state.range(0));
    SharedPractice<Practice>();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/claims.pdf");
    // The fonts, the PDF engine and the database's page cache load once; that is not growth with rows.
    PrinterSetupDC = CreatePdfPrinterDC(file);
    // An untimed first report in the same mode, so that one-time loading is over before memory is
    // measured.
    ListClaims(BatchReport(mode));
    long growth = 0;
    for (auto _ : state) {
        PrinterSetupDC = CreatePdfPrinterDC(file);
        // Read after the printer is created, so that only the report itself counts as growth.
        const long start = ResidentKb();
        ListClaims(BatchReport(mode));
        // Keeps the largest growth of the runs. It starts at 0, so runs that gain 40, lose 8 and
        // gain 12 report 40.
        growth = std::max(growth, ResidentKb() - start);
    }
    // Drops the printer before the PDF's size is read, and leaves the global empty for the next
    // benchmark.
    PrinterSetupDC.reset();
    state.counters["pages"] = double(PrnPageCount);
    state.counters["rss_growth_kB"] = double(growth);
    state.counters["pdf_kB"] = double(QFileInfo(file).size() / 1024);
}
// The same report drawn to a recorder, with no PDF file written, to set beside BM_ReportToPdf.
void BM_ReportToRecorder(benchmark::State& state)
{
    SharedPractice<Practice>();
    for (auto _ : state) {
        PrinterSetupDC = std::make_shared<RecordingPrinterDC>();
        ListClaims(BatchReport(int(state.range(0))));
    }
    PrinterSetupDC.reset();
}
BENCHMARK(BM_ReportToRecorder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReportToPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The past-claims window's part that mode 2 writes.
class Target final : public ClaimResultTarget {
public:
    Target()
    {
        grid.SetCols(10);
        grid.SetRows(2);
        grid.SetFixedRows(1);
    }
    FlexGrid& ResultGrid() override { return grid; }
    // Valid for 0 to 3 only; the index is not checked.
    QLabel& TotalsLabel(int index) override { return totals[index]; }
    QLabel& NoClaimsHint() override { return hint; }
    QLabel& PercentLabel() override { return percent; }
    QLabel& BorderLabel() override { return border; }
    int TotalsLineHeight() override { return 195; }
    // Back to the constructor's size: the heading and one row.
    void ClearPage() override { grid.SetRows(2); }

    // Must stay the first member. The grid and labels take it as parent, so it has to exist before
    // them, and it has to be destroyed after them, or it would delete children that are members of
    // this object.
    QWidget window;
    FlexGrid grid{&window, QStringLiteral("gridClaims")};
    QLabel totals[4] = {QLabel(&window), QLabel(&window), QLabel(&window), QLabel(&window)};
    QLabel hint{&window}, percent{&window}, border{&window};
};

void BM_SearchIntoGrid(benchmark::State& state)
{
    SharedPractice<Practice>();
    // One target serves all runs, so from the second run on the grid is refilled over the rows of
    // the run before.
    Target target;
    for (auto _ : state) {
        ListClaims(BatchReport(2), &target);
        benchmark::DoNotOptimize(target.grid.Rows());
    }
    state.counters["rows"] = double(target.grid.Rows() - 1);
}
BENCHMARK(BM_SearchIntoGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
