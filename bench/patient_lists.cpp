// The Find tab's patient lists of a large practice to a PDF file on the
// current printer: the brief list (one row a patient) and the detailed list
// (two doctor look-ups a patient). The rows stream from the database to the
// engine and the PDF is written page by page, so resident memory must not
// grow with the pages (compare rss_growth_kB of the two sizes).
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "patients/printing/PatientPrints.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


namespace {

// Fills one database with doctors and patients, then prints a patient list from it to a PDF file
// and reports the pages, the growth of resident memory and the file size. Both benchmarks go
// through PrintList and differ only in the kind of list. Their argument limits how many patients
// are printed, not how many are stored. The practice is asked for before the timed loop, so
// filling it does not count in the result.
constexpr int kDoctors = 2000;

struct Practice {
    QTemporaryDir dir;
    int patients = 0;
    Practice() : Practice(100000) {}
    explicit Practice(int count) : patients(count)
    {
        OpenTemplateCopy(dir.path());
        // One transaction holds all the inserts, so the rows are committed once and not one by
        // one.
        gMainDb->BeginTrans();
        for (int d = 0; d < kDoctors; ++d)
            gMainDb->Execute(QStringLiteral("Insert Into doctorsother (ProviderNum, Salutation, FName, LName) "
                                            "Values (?, 'Dr.', ?, ?)"),
                             {QStringLiteral("%1").arg(100000 + d), QStringLiteral("Doc%1").arg(d),
                              QStringLiteral("Tor%1").arg(d)},
                             dao::dbFailOnError);
        for (int i = 1; i <= count; ++i) {
            // 7919 shares no factor with 100000, so each n from 0 to 99999 comes up exactly once:
            // patient 1 gets 7919 and patient 13 gets 102947 % 100000 = 2947. The surname uses n %
            // 5000, so 20 patients share each surname. The 64-bit product leaves room for counts
            // above about 271,000, where an int would overflow.
            const int n = int((qint64(i) * 7919) % count);  // names out of number order
            // Both doctor columns hold numbers from 100000 to 101999, the range inserted above, so
            // each look-up has a row to find. Only every third patient has a FamDoc (patient 3
            // gets 100021) and every fifth has Notes; the others store null.
            gMainDb->Execute(
                QStringLiteral("Insert Into patients (PatientID, HealthNum, VersionCode, FName, LName, DOB, Address, "
                               "City, Province, PostalCode, HPhone, WPhone, RefDoc, FamDoc, Notes) Values (?, ?, "
                               "'AB', ?, ?, #1960/05/17#, ?, 'Kingston', 'ON', 'K7L 1A1', '613-555-0100', "
                               "'613-555-0199', ?, ?, ?)"),
                {i, QStringLiteral("%1").arg(1000000000 + i), QStringLiteral("First%1").arg(n),
                 QStringLiteral("Last%1").arg(n % 5000), QStringLiteral("%1 Princess St").arg(i % 900),
                 QStringLiteral("%1").arg(100000 + i % kDoctors),
                 i % 3 == 0 ? QVariant(QStringLiteral("%1").arg(100000 + (i * 7) % kDoctors)) : QVariant(),
                 i % 5 == 0 ? QVariant(QStringLiteral("Prefers mornings")) : QVariant()},
                dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    // The body of a destructor runs before the members are destroyed, so the database is closed
    // before dir deletes the folder that holds it.
    ~Practice() { CloseMainDatabase(); }
};

void PrintList(benchmark::State& state, PatientListKind kind)
{
    SharedPractice<Practice>();
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/list.pdf");
    // The default practice has the IDs 1 to 100000, so the argument 100000 needs no condition,
    // while 20000 prints a fifth of the same table.
    const QString where = state.range(0) >= 100000 ? QString()
                                                   : QStringLiteral("Where PatientID<=") + QString::number(state.range(0));
    long growth = 0;
    long pages = 0;
    for (auto _ : state) {
        ScopedInstalledPrinters printers({InstalledPrinter(QStringLiteral("PDF"), CreatePdfPrinterDC(file))}, 0);
        SetPrinterByName(QStringLiteral("PDF"));
        const long start = ResidentKb();
        if (!PrintPatientList(where, kind))
            state.SkipWithError("the list failed");
        // Memory is read after the list is done, and growth starts at 0, so a run that ends with
        // less memory than it began with reports 0.
        growth = std::max(growth, ResidentKb() - start);
        pages = PrnPageCount;
    }
    state.counters["pages"] = double(pages);
    state.counters["rss_growth_kB"] = double(growth);
    state.counters["pdf_kB"] = double(QFileInfo(file).size() / 1024);
}

void BM_BriefPatientList(benchmark::State& state)
{
    PrintList(state, PatientListKind::Brief);
}
BENCHMARK(BM_BriefPatientList)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DetailedPatientList(benchmark::State& state)
{
    PrintList(state, PatientListKind::Detailed);
}
BENCHMARK(BM_DetailedPatientList)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
