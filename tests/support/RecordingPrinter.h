#pragma once
// A recording printer installed as the only printer, the current one and the
// print setup's, for the life of the object.
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"

#include <memory>
#include <vector>

class InstalledRecordingPrinter {
public:
    explicit InstalledRecordingPrinter(const QString& name = QStringLiteral("Office"));
    ~InstalledRecordingPrinter();
    InstalledRecordingPrinter(const InstalledRecordingPrinter&) = delete;
    InstalledRecordingPrinter& operator=(const InstalledRecordingPrinter&) = delete;

    const std::shared_ptr<RecordingPrinterDC> recorder;

private:
    ScopedInstalledPrinters m_printers;
};

// The texts printed on the line of the first text equal to label (the first
// page that has it), left to right; none when no text is label.
std::vector<const RecordedItem*> ItemsOnLineOf(const RecordedDocument& document, const QString& label);

// Pixels a report cell's text keeps from a neighbouring column where its
// column has the room: two blanks of the text's font on the recording device
// (every character as wide as the others).
int CellGap(const RecordedItem& text);
