#pragma once
// A report job on the recording device: 600 dpi, a printable area of 5100 by
// 6600 pixels, so the engine has margins of 420 pixels, scales of 4.26 and
// 5.76, a 12-point font 102 pixels high (51 pixels a character) and lines of
// 21 units. The installed printers are fakes, so nothing reaches the system.
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "platform/Process.h"
#include "printing/modPrint.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <memory>

// The text of a PDF file as pdftotext lays it out, pages parted by form
// feeds; empty when it cannot be read.
inline QString PdfText(const QString& path)
{
    const ProcessResult r = Processes().run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, kGenerousWaitMs);
    return r.started && r.exitCode == 0 ? QString::fromUtf8(r.output) : QString();
}

class PrintFixture : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        recorder = std::make_shared<RecordingPrinterDC>(PrinterMetrics(), QStringLiteral("Recorder"));
        printers = std::make_unique<ScopedInstalledPrinters>(
            std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("Recorder"), recorder)}, 0);
        ResetEngine();
        PrnDC = recorder;
    }
    void TearDown() override
    {
        if (recorder->inDocument())
            EndPrintNoFooter();
        ResetEngine();
        printers.reset();
        ProgramFolderTest::TearDown();
    }

    static void ResetEngine()
    {
        PrnDC.reset();
        PrinterSetupDC.reset();
        PrnPageNumbers = false;
        PrnHeaderOnEachPage = false;
        PrnTopLines = 0;
        PrnTitle.clear();
        PrnSubtitle.clear();
    }

    // Engine units to device pixels, as the engine maps them.
    static int DevX(double x) { return int(PrnRound(x * 4.26 + 420)); }
    static int DevY(double y) { return int(PrnRound(y * 5.76 + 420)); }
    // A cell's text keeps two blanks of the 12-point font (102 pixels) from
    // a neighbouring column where it has the room: where a short left-aligned
    // cell of a column from left begins, and where a short right-aligned cell
    // of a column to right ends.
    static constexpr int kCellGap = 102;
    static int CellX(double left) { return DevX(left) + (left > 0 ? kCellGap : 0); }
    static int CellEnd(double right) { return DevX(right) - (right < 1000 ? kCellGap : 0); }

    const RecordedDocument& doc() const { return recorder->lastDocument(); }
    const RecordedPage& page(size_t n = 0) const { return doc().pages.at(n); }

    std::shared_ptr<RecordingPrinterDC> recorder;
    std::unique_ptr<ScopedInstalledPrinters> printers;
};
