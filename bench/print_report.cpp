// A column report of many rows through the report engine, to a PDF file and
// to the recording device. The PDF back-end writes page by page: the growth
// of resident memory during a job must not depend on the number of pages
// (compare the counters of the 2,000 and the 10,000 row runs).
#include "bench/support/WindowBench.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Prints the report; returns the largest growth of resident memory seen, in kB.
long PrintReport(const PrinterDCHandle& dc, int rows)
{
    PrnDC = dc;
    PrnPageNumbers = true;
    PrnHeaderOnEachPage = true;
    BeginPrint(QStringLiteral("Benchmark"));
    PrnTitle = QStringLiteral("Claims Report - Print Date: 2024/01/15");
    AddColumn(QStringLiteral("Account"), 110, 0);
    AddColumn(QStringLiteral("Health Num."), 130, 0);
    AddColumn(QStringLiteral("Name"), 260, 0);
    AddColumn(QStringLiteral("Code"), 80, 0);
    AddColumn(QStringLiteral("Date"), 140, 1);
    AddColumn(QStringLiteral("Billed"), 140, 1);
    AddColumn(QStringLiteral("Paid"), 140, 1);
    const long start = ResidentKb();
    long peak = 0;
    for (int i = 1; i <= rows; ++i) {
        PrintRow(QStringLiteral("%1\t%2\t%3\tA007A\t2024/01/%4\t%5.00\t%6.00\t")
                     .arg(10000000 + i)
                     .arg(1234567890LL + i)
                     .arg(i % 9 == 0 ? QStringLiteral("Longname-Withhyphens, Bartholomew Alexander") : QStringLiteral("Smith, Jane"))
                     .arg(1 + i % 28)
                     .arg(33 + i % 10)
                     .arg(30 + i % 10));
        if (i % 250 == 0)
            peak = std::max(peak, ResidentKb() - start);
    }
    EndPrint();
    return std::max(peak, ResidentKb() - start);
}

void BM_ReportToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/report.pdf");
    long growth = 0;
    long pages = 0;
    for (auto _ : state) {
        growth = std::max(growth, PrintReport(CreatePdfPrinterDC(file), int(state.range(0))));
        pages = PrnPageCount;
    }
    state.counters["pages"] = double(pages);
    state.counters["rss_growth_kB"] = double(growth);
    state.counters["pdf_kB"] = double(QFileInfo(file).size() / 1024);
}
BENCHMARK(BM_ReportToPdf)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReportToRecorder(benchmark::State& state)
{
    long pages = 0;
    for (auto _ : state) {
        auto recorder = std::make_shared<RecordingPrinterDC>();
        PrintReport(recorder, int(state.range(0)));
        pages = long(recorder->lastDocument().pages.size());
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_ReportToRecorder)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);   // fonts need a GUI application
    {
        // Fonts and the PDF engine load once; that is not growth with pages.
        QTemporaryDir dir;
        PrintReport(CreatePdfPrinterDC(dir.path() + QStringLiteral("/warm.pdf")), 100);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
