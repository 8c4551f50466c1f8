/*
 * Puts a recording device in place of the program's printers and clears the shared printer handles
 * again at the end, with helpers that read the recorded lines.
 */
#include "tests/support/RecordingPrinter.h"

#include "printing/modPrint.h"

#include <algorithm>

// m_printers is built from recorder, which therefore has to stay declared before it.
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

std::vector<const RecordedItem*> ItemsOnLineOf(const RecordedDocument& document, const QString& label)
{
    for (const RecordedPage& p : document.pages)
        if (const RecordedItem* at = p.findText(label)) {
            std::vector<const RecordedItem*> same;
            // Only texts at exactly the label's height count.
            for (const RecordedItem* t : p.itemsOfKind(RecordedItem::Text))
                if (t->y == at->y)
                    same.push_back(t);
            std::sort(same.begin(), same.end(), [](auto* a, auto* b) { return a->x < b->x; });
            return same;
        }
    return {};
}

int CellGap(const RecordedItem& text)
{
    // Twice the average character width: 10 characters over 200 pixels give 40.
    return text.text.isEmpty() ? 0 : int(2 * (text.x2 - text.x) / text.text.size());
}
