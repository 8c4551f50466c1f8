/*
 * Turns the pages a recording device kept into a list of layout problems, as text that is empty
 * when there are none. LayoutProblems is the entry: it draws the PDF copy, then joins what
 * CrowdedTexts and TextsNotWhole report. CrowdedTexts works on the pixel boxes of the items, page
 * by page; TextsNotWhole looks at the words alone, over the whole document. Nothing is kept
 * between calls, and the recorded document is only read.
 */
#include "tests/support/PrintedLayout.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace {

QString Quoted(const RecordedItem& t)
{
    return QLatin1Char('"') + t.text + QStringLiteral("\" (") + QString::number(t.x) + QLatin1Char(',') +
           QString::number(t.y) + QLatin1Char(')');
}

// Edges that only touch do not count: a text from 100 to 150 and one from 150 to 200 share no
// height, since 150 < 150 is false.
bool ShareHeight(const RecordedItem& a, const RecordedItem& b)
{
    return a.y < b.y2 && b.y < a.y2;
}

// Draws the recorded pages again on a PDF file of the same paper.
void SaveAsPdf(const RecordedDocument& document, const PrinterMetrics& metrics, const QString& name)
{
    const QString folder = qEnvironmentVariable("CV_LAYOUT_PDF_DIR");
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return;
    const bool landscape = document.orientation == vbPRORLandscape;
    PdfPageSetup setup;
    // The physical sizes describe the upright sheet, so landscape swaps them. Pixels over dots per
    // inch give inches: 5100 at 600 dpi is 8.5.
    const double w = double(landscape ? metrics.physicalHeight : metrics.physicalWidth) / metrics.dpiX;
    const double h = double(landscape ? metrics.physicalWidth : metrics.physicalHeight) / metrics.dpiY;
    setup.pageSize = QPageSize(QSizeF(w, h), QPageSize::Inch);
    // The recorder's own resolution, so that the recorded coordinates can be drawn below without
    // scaling.
    setup.resolution = metrics.dpiX;
    const PrinterDCHandle pdf = CreatePdfPrinterDC(QDir(folder).filePath(name + QStringLiteral(".pdf")), setup);
    pdf->setOrientation(document.orientation);
    pdf->startDoc(name);
    for (const RecordedPage& page : document.pages) {
        pdf->startPage();
        for (const RecordedItem& item : page.items) {
            if (item.kind == RecordedItem::Text) {
                pdf->selectFont(item.font);
                pdf->setTextColor(item.color);
                pdf->textOut(item.x, item.y, item.text);
            } else if (item.kind == RecordedItem::Rectangle) {
                pdf->rectangle(item.x, item.y, item.x2, item.y2);
            } else {
                pdf->moveTo(item.x, item.y);
                pdf->lineTo(item.x2, item.y2);
            }
        }
        pdf->endPage();
    }
    pdf->endDoc();
}

}  // namespace

std::string CrowdedTexts(const RecordedDocument& document, const PrinterMetrics& metrics, int minGap)
{
    QStringList problems;
    const bool landscape = document.orientation == vbPRORLandscape;
    // The printable area is turned with the page, or wide landscape lines would be reported as
    // passing it.
    const int width = landscape ? metrics.vertRes : metrics.horzRes;
    const int height = landscape ? metrics.horzRes : metrics.vertRes;
    for (size_t p = 0; p < document.pages.size(); ++p) {
        const QString page = QStringLiteral("page %1: ").arg(p + 1);
        // Both lists point into the document's own items, which stay in place while the page is
        // checked.
        std::vector<const RecordedItem*> texts;
        std::vector<const RecordedItem*> rules;
        for (const RecordedItem& item : document.pages[p].items) {
            if (item.kind == RecordedItem::Rectangle)
                rules.push_back(&item);
            // A turned text (an envelope's) has no level box to compare.
            else if (item.kind == RecordedItem::Text && item.font.escapement == 0 && !item.text.trimmed().isEmpty())
                texts.push_back(&item);
        }
        // From the top down, then left to right. The inner loop below relies on this order to stop
        // early, and each pair is met once, with the upper or left text as a.
        std::sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
        for (size_t i = 0; i < texts.size(); ++i) {
            const RecordedItem& a = *texts[i];
            if (a.x < 0 || a.x2 > width || a.y < 0 || a.y2 > height)
                problems << page + Quoted(a) + QStringLiteral(" passes the printable area");
            // The first text that starts at or below a's bottom ends the search, as those after it
            // start no higher.
            for (size_t j = i + 1; j < texts.size() && texts[j]->y < a.y2; ++j) {
                const RecordedItem& b = *texts[j];
                // Both sides are tested because b, sorted by height first, may stand left of a.
                // With a ending at 500 and a gap of 12, a b at 505 is reported and one at 512 is
                // not.
                if (ShareHeight(a, b) && b.x < a.x2 + minGap && a.x < b.x2 + minGap)
                    problems << page + Quoted(a) + QStringLiteral(" runs into ") + Quoted(b);
            }
            // Here no gap is asked for: a text may touch a rule's edge but not overlap it.
            for (const RecordedItem* rule : rules)
                if (a.y < rule->y2 && rule->y < a.y2 && a.x < rule->x2 && rule->x < a.x2)
                    problems << page + Quoted(a) + QStringLiteral(" lies over a rule");
        }
    }
    return problems.join(QLatin1Char('\n')).toStdString();
}

std::string TextsNotWhole(const RecordedDocument& document, const QStringList& expected)
{
    // Only an exact match counts, so a text that was wrapped or cut into pieces is missing even if
    // all its words were printed.
    QSet<QString> printed;
    for (const RecordedPage& page : document.pages)
        for (const QString& text : page.texts())
            printed.insert(text);
    QStringList missing;
    for (const QString& text : expected)
        if (!printed.contains(text))
            missing << text;
    missing.removeDuplicates();
    return missing.join(QLatin1Char('\n')).toStdString();
}

std::string LayoutProblems(const RecordedDocument& document, const PrinterMetrics& metrics, const QStringList& whole,
                           const QString& name)
{
    // Drawn before the checks, so the PDF is made whatever they find.
    SaveAsPdf(document, metrics, name);
    std::string out;
    if (const std::string crowded = CrowdedTexts(document, metrics); !crowded.empty())
        out += "crowded:\n" + crowded + "\n";
    if (const std::string cut = TextsNotWhole(document, whole); !cut.empty())
        out += "not whole:\n" + cut + "\n";
    return out;
}
