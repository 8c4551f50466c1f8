/*
 * Keeps a log of print calls and of the items drawn instead of producing output. startDoc appends
 * a document, startPage appends a page to it, and the drawing methods append items to that page
 * through openPage, so work always goes to the last page of the last document. The base class's
 * inDocument and inPage flags decide which calls are accepted; a refused call adds a line to
 * m_calls and changes nothing else. Text is sized from the selected font by a fixed formula, or
 * with real fonts when that is switched on.
 */
#include "platform/printer/PrinterBackends.h"

#include <cmath>

QStringList RecordedPage::texts() const
{
    QStringList out;
    for (const RecordedItem& item : items)
        if (item.kind == RecordedItem::Text)
            out << item.text;
    return out;
}

const RecordedItem* RecordedPage::findText(const QString& text) const
{
    // The pointer leads into items, so drawing more on this page or calling clear() can leave it
    // dangling.
    for (const RecordedItem& item : items)
        if (item.kind == RecordedItem::Text && item.text == text)
            return &item;
    return nullptr;
}

std::vector<const RecordedItem*> RecordedPage::itemsOfKind(RecordedItem::Kind kind) const
{
    std::vector<const RecordedItem*> out;
    for (const RecordedItem& item : items)
        if (item.kind == kind)
            out.push_back(&item);
    return out;
}

RecordingPrinterDC::RecordingPrinterDC(const PrinterMetrics& metrics, const QString& deviceName)
    : m_name(deviceName), m_metrics(metrics)
{
}

PrinterMetrics RecordingPrinterDC::metrics() const
{
    if (orientation() != vbPRORLandscape)
        return m_metrics;
    // Works on a copy, so m_metrics stays portrait: 5100 x 6600 printable pixels are reported as
    // 6600 x 5100.
    PrinterMetrics turned = m_metrics;
    std::swap(turned.dpiX, turned.dpiY);
    std::swap(turned.horzRes, turned.vertRes);
    std::swap(turned.physicalWidth, turned.physicalHeight);
    std::swap(turned.physicalOffsetX, turned.physicalOffsetY);
    return turned;
}

bool RecordingPrinterDC::startDoc(const QString& documentName)
{
    if (inDocument()) {
        m_calls << QStringLiteral("StartDoc refused");
        return false;
    }
    RecordedDocument document;
    document.name = documentName;
    document.orientation = orientation();
    m_documents.push_back(std::move(document));
    m_calls << QStringLiteral("StartDoc ") + documentName;
    setDocumentName(documentName);
    setDocumentState(true, false);
    return true;
}

bool RecordingPrinterDC::startPage()
{
    if (!inDocument() || inPage()) {
        m_calls << QStringLiteral("StartPage refused");
        return false;
    }
    m_documents.back().pages.emplace_back();
    m_calls << QStringLiteral("StartPage");
    setDocumentState(true, true);
    return true;
}

bool RecordingPrinterDC::endPage()
{
    if (!inPage()) {
        m_calls << QStringLiteral("EndPage refused");
        return false;
    }
    m_documents.back().pages.back().fontAtEnd = currentFont();
    m_calls << QStringLiteral("EndPage");
    setDocumentState(true, false);
    return true;
}

bool RecordingPrinterDC::endDoc()
{
    if (!inDocument()) {
        m_calls << QStringLiteral("EndDoc refused");
        return false;
    }
    // An open page is closed first, so that its fontAtEnd is filled in and "EndPage" comes before
    // "EndDoc" in the calls.
    if (inPage())
        endPage();
    RecordedDocument& document = m_documents.back();
    document.title = documentTitle();
    document.ended = true;
    document.stockFontAtEnd = stockFontSelected();
    m_calls << QStringLiteral("EndDoc");
    setDocumentState(false, false);
    return true;
}

bool RecordingPrinterDC::abortDoc()
{
    if (!inDocument()) {
        m_calls << QStringLiteral("AbortDoc refused");
        return false;
    }
    // The pages drawn so far stay in the record and ended stays false; a page still open keeps its
    // default fontAtEnd.
    m_documents.back().title = documentTitle();
    m_documents.back().aborted = true;
    m_calls << QStringLiteral("AbortDoc");
    setDocumentState(false, false);
    return true;
}

int RecordingPrinterDC::cellHeight(const PrinterFont& font) const
{
    // A height of -20 gives 22.5, which nearbyint in the default rounding mode takes to the even
    // 22; -12 gives 13.5 and so 14. A height of 0 at 600 dpi gives 100.
    int h;
    if (font.height > 0)
        h = font.height;
    else if (font.height < 0)
        h = int(std::nearbyint(-font.height * 9.0 / 8.0));
    else
        h = metrics().dpiY / 6;
    return std::max(1, h);
}

int RecordingPrinterDC::charWidth(const PrinterFont& font) const
{
    // At the ratio 0.5 a cell of 100 pixels gives characters 50 wide; a cell of 13 gives 6.5,
    // rounded to 6.
    return std::max(1, int(std::nearbyint(cellHeight(font) * m_charWidthRatio)));
}

QSize RecordingPrinterDC::textExtent(const QString& text) const
{
    const PrinterFont& font = currentFont();
    if (m_measuresWithFonts)
        return FontTextExtent(font, metrics().dpiY, text);
    // size() counts UTF-16 units, so a surrogate pair measures as two characters; empty text is 0
    // wide but keeps the cell height.
    return QSize(int(text.size()) * charWidth(font), cellHeight(font));
}

RecordedPage* RecordingPrinterDC::openPage()
{
    if (!inPage()) {
        m_calls << QStringLiteral("Drawing outside a page");
        return nullptr;
    }
    return &m_documents.back().pages.back();
}

void RecordingPrinterDC::textOut(int x, int y, const QString& text)
{
    RecordedPage* page = openPage();
    if (!page)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Text;
    item.x = x;
    item.y = y;
    const QSize extent = textExtent(text);
    item.x2 = x + extent.width();
    item.y2 = y + extent.height();
    item.text = text;
    item.font = currentFont();
    item.color = textColor();
    page->items.push_back(std::move(item));
}

void RecordingPrinterDC::rectangle(int left, int top, int right, int bottom)
{
    RecordedPage* page = openPage();
    if (!page)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Rectangle;
    item.x = left;
    item.y = top;
    item.x2 = right;
    item.y2 = bottom;
    page->items.push_back(std::move(item));
}

void RecordingPrinterDC::drawLine(int x1, int y1, int x2, int y2)
{
    RecordedPage* page = openPage();
    if (!page)
        return;
    RecordedItem item;
    item.kind = RecordedItem::Line;
    item.x = x1;
    item.y = y1;
    item.x2 = x2;
    item.y2 = y2;
    page->items.push_back(std::move(item));
}

const RecordedDocument& RecordingPrinterDC::lastDocument() const
{
    // Being static, the empty document outlives the call. A reference to a recorded one can dangle
    // after the next startDoc, when the vector may reallocate.
    static const RecordedDocument none;
    return m_documents.empty() ? none : m_documents.back();
}

void RecordingPrinterDC::clear()
{
    m_documents.clear();
    m_calls.clear();
}
