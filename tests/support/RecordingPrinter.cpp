#include "tests/support/RecordingPrinter.h"

#include "printing/modPrint.h"

InstalledRecordingPrinter::InstalledRecordingPrinter(const QString& name)
    : recorder(std::make_shared<RecordingPrinterDC>(PrinterMetrics(), name)),
      m_printers(std::vector<InstalledPrinter>{InstalledPrinter(name, recorder)}, 0)
{
    PrnDC.reset();
    PrinterSetupDC = recorder;
}

InstalledRecordingPrinter::~InstalledRecordingPrinter()
{
    PrnDC.reset();
    PrinterSetupDC.reset();
}
