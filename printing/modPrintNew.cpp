/*
 * Lays out tables, header rows and text boxes in printer pixels and draws them on the printer or
 * on a scaled preview. LayoutBeginDoc turns inches into pixels and selects the body font; columns
 * are added after it, then pages are begun, filled and ended before the document is closed. Text
 * is measured on the printer context even for a preview, and positions are converted only at
 * output, so both break lines alike. A cell is measured for the row height and wrapped again by
 * the same rule when drawn, so the font must stay the same in between. Cursor, columns, contexts
 * and fonts are shared by all these functions.
 */
#include "printing/modPrintNew.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/printer/Printer.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <algorithm>
#include <array>
#include <cmath>

double LayMarginLeft = 0, LayMarginTop = 0, LayMarginRight = 0, LayMarginBottom = 0;
double LayPadLeft = 0, LayPadTop = 0, LayPadRight = 0, LayPadBottom = 0;
bool LayPageBorder = false;
bool LayHeaderVLines = false;
bool LayHeaderHLines = false;
bool LayRowVLines = false;
bool LayRowHLines = false;
LayoutFontObject LayBodyFont;
LayoutFontObject LayHeaderFont;

long LayDpiX = 0, LayDpiY = 0;
long LayPageWidth = 0, LayPageHeight = 0;
long LayOriginX = 0, LayOriginY = 0;
long LayUsableWidth = 0, LayUsableHeight = 0;
long LayCursorY = 0;
long LayMeasuredHeight = 0;

namespace {

std::array<LayoutColumn, LayMaxColumns> LayColumns;
long LayColumnCount = 0;

// Must be set in both modes, because text is measured here. PreviewContext is empty when printing;
// once set, it receives the output and the calls that start or end a job or page are skipped. Both
// stay set after the document ends, until the next LayoutBeginDoc.
PrinterDCHandle PrinterContext;
PrinterDCHandle PreviewContext;
double PreviewScale = 1;
long PreviewDpiX = 0, PreviewDpiY = 0;
long PreviewOffsetX = 0, PreviewOffsetY = 0;
// Read again by each LayoutBeginDoc, so a changed setting shows in the next document.
QString FooterContact;

// The font the engine selected into a context and the one it displaced there.
struct FontPair {
    bool created = false;
    bool displacedKnown = false;
    PrinterFont displaced;
};
FontPair PrinterFonts;
FontPair PreviewFonts;
// The font object in use for rows and boxes, so a box with a font of its own
// can hand the page back in the font it found.
const LayoutFontObject* CurrentFontObject = nullptr;

// Only this pair separates paragraphs; a lone CR or LF stays inside the text.
const QString LayCrLf = QStringLiteral("\r\n");
const QString Engine = QStringLiteral("modPrintNew");

bool HasPreview() { return bool(PreviewContext); }

PrinterDC& PrinterContextRef()
{
    // Raises an error in place of dereferencing an empty handle when a drawing or measuring call
    // comes before LayoutBeginDoc.
    if (!PrinterContext)
        RaiseError(91, QStringLiteral("Object variable or With block variable not set"), Engine);
    return *PrinterContext;
}

long Pixels(double value) { return PrnRound(value); }

// VB's Trim: blanks only.
QString TrimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

// One position (1-based) of the last c among the first count characters of s; 0 for none.
qsizetype LastOf(const QString& s, qsizetype count, char16_t c)
{
    // The 1-based result doubles as a length that includes the found character: in "ab cd" the
    // blank gives 3, and left(3) is "ab " with its blank.
    for (qsizetype i = std::min(count, s.size()); i >= 1; --i)
        if (s[i - 1] == c)
            return i;
    return 0;
}

struct WrappedLine {
    QString text;
    long height = 0;   // reported by the last measurement that chose the line
};

// The wrapping rule every cell, header cell, text box and footer follows:
// break at the last space that fits, else the last "-", else between
// characters; a line takes at least one character so the text always advances.
template <class Emit>
void LayWrapText(const QString& text, long innerWidth, Emit emit)
{
    PrinterDC& dc = PrinterContextRef();
    // An empty paragraph never enters the inner loop, so a blank line emits nothing and takes no
    // height: "a", an empty line and "b" come out as two lines.
    for (const QString& paragraph : text.split(LayCrLf)) {
        QString s = paragraph;
        while (!s.isEmpty()) {
            QSize extent = dc.textExtent(s);
            qsizetype n = s.size();
            while (extent.width() > innerWidth && n > 1) {
                // Searching only the first n - 1 characters makes every candidate shorter than the
                // last, which ends the loop. With "ab cd ef" the candidates are 6 ("ab cd ") and
                // then 3 ("ab "); if the second fits, "cd ef" goes on to the next line.
                qsizetype p = LastOf(s, n - 1, u' ');
                if (p == 0)
                    p = LastOf(s, n - 1, u'-');
                if (p == 0)
                    p = n - 1;
                n = p;
                // The blank at the break is not counted against the width, yet it stays in the
                // emitted line, so the lines joined together give back the whole paragraph.
                extent = dc.textExtent(TrimBlanks(s.left(n)));
            }
            emit(WrappedLine{s.left(n), extent.height()});
            s = s.mid(n);
        }
    }
}

// A column of 900 pixels with 0.05 inch padding on both sides at 600 dpi leaves 840. Padding wider
// than the box makes the result negative, and the wrapping then puts one character on each line.
long InnerWidth(long width, double padLeft, double padRight)
{
    return Pixels(width - (padLeft + padRight) * LayDpiX);
}

// Use this for the fonts of rows and headers: LayoutSelectFontObject alone does not update
// CurrentFontObject. Only the address is kept, so the font object must live as long as it is in
// use.
void SelectFontObject(const LayoutFontObject& font)
{
    LayoutSelectFontObject(font);
    CurrentFontObject = &font;
}

void CreateOn(PrinterDC& dc, FontPair& pair, const QString& face, long height, bool bold, bool italic, bool underline)
{
    PrinterFont font;
    font.face = face;
    font.height = int(height);
    font.weight = bold ? 700 : 400;
    font.italic = italic;
    font.underline = underline;
    const PrinterFont displaced = dc.selectFont(font);
    pair.created = true;
    // Only the first displaced font is the device's own. A later selection displaces a font of the
    // engine, which must not overwrite the one to be restored.
    if (!pair.displacedKnown) {
        pair.displaced = displaced;
        pair.displacedKnown = true;
    }
}

void ReleaseOn(PrinterDC* dc, FontPair& pair)
{
    if (dc && pair.created && pair.displacedKnown)
        dc->selectFont(pair.displaced);
    // Clearing the pair makes a second release harmless and lets the next CreateOn record the
    // displaced font afresh.
    if (dc)
        pair = FontPair();
}

// At 600 dpi, size 8.25 gives 88.39 and so 88. A negative size keeps its sign and floor moves it
// away from zero: -10 gives -107.14 and so -108.
long FontHeightFor(double dpi, double size)
{
    const double h = std::floor(dpi / 56.0 * size);
    // The negated test also catches NaN, for which both comparisons are false.
    if (!(h >= double(std::numeric_limits<qint32>::min()) && h <= double(std::numeric_limits<qint32>::max())))
        RaiseError(vbErrOverflow, QStringLiteral("Overflow"), Engine);
    return h == 0 ? 1 : long(h);
}

}  // namespace

long LayoutColumnCount() { return LayColumnCount; }

// Clearing the table leaves old entries in the array, so the check goes against the current count
// and not the array size.
const LayoutColumn& LayoutColumnAt(long n)
{
    if (n < 1 || n > LayColumnCount)
        RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), Engine);
    return LayColumns[size_t(n - 1)];
}

void LayoutSetMargins(double margin)
{
    LayMarginLeft = LayMarginTop = LayMarginRight = LayMarginBottom = margin;
}

QString LayoutFooterText()
{
    QString text = QStringLiteral("Printed by: Corvantile/Pellorand");
    if (!FooterContact.isEmpty())
        text += QStringLiteral(" - ") + FooterContact;
    return text;
}

void LayoutBeginDoc(PrinterDCHandle printerDC, PrinterDCHandle previewDC, double previewScale, long previewWidth,
                    long previewHeight)
{
    // A document a failed print left open would otherwise swallow this one.
    if (PrinterContext && !PreviewContext && PrinterContext->inDocument()) {
        // The fonts have to go back while PrinterContext still refers to the old document; the
        // assignment below replaces it.
        LayoutReleaseFonts();
        PrinterContext->endDoc();
    }
    PrinterContext = printerDC ? std::move(printerDC) : Printer().hDC();
    PreviewContext = std::move(previewDC);
    PreviewScale = previewScale;
    CurrentFontObject = nullptr;
    const QString app = gAppName.isEmpty() ? QStringLiteral("Norv") : gAppName;
    FooterContact = GetSetting(app, QStringLiteral("Print"), QStringLiteral("FooterContact"), QString()).trimmed();

    const PrinterMetrics m = PrinterContext->metrics();
    // A device that reports no physical size is treated as if its printable area were the whole
    // paper.
    LayPageWidth = m.physicalWidth != 0 ? m.physicalWidth : m.horzRes;
    LayPageHeight = m.physicalHeight != 0 ? m.physicalHeight : m.vertRes;
    LayDpiX = m.dpiX;
    LayDpiY = m.dpiY;

    if (HasPreview()) {
        const PrinterMetrics pm = PreviewContext->metrics();
        PreviewDpiX = pm.dpiX;
        PreviewDpiY = pm.dpiY;
        // Centres the scaled page in the preview area. A page 5100 pixels wide at 600 dpi is 816
        // pixels at 96 dpi and 408 at scale 0.5, so a preview 500 wide gets an offset of 46.
        PreviewOffsetX = Pixels((previewWidth - double(PreviewDpiX) * LayPageWidth / LayDpiX * PreviewScale) / 2);
        PreviewOffsetY = Pixels((previewHeight - double(PreviewDpiY) * LayPageHeight / LayDpiY * PreviewScale) / 2);
        if (PreviewOffsetY < 5)
            PreviewOffsetY = 5;
    } else {
        PreviewDpiX = PreviewDpiY = 0;
        PreviewOffsetX = PreviewOffsetY = 0;
    }

    // Margins count from the paper's edge but device coordinates from the printable area, so the
    // unprintable strip is taken off: a 0.5 inch margin at 600 dpi with a physical offset of 100
    // gives 200.
    LayOriginX = Pixels(LayDpiX * LayMarginLeft - m.physicalOffsetX);
    LayOriginY = Pixels(LayDpiY * LayMarginTop - m.physicalOffsetY);
    LayUsableWidth = Pixels(LayPageWidth - LayDpiX * LayMarginLeft - LayDpiX * LayMarginRight);
    LayUsableHeight = Pixels(LayPageHeight - LayDpiY * LayMarginTop - LayDpiY * LayMarginBottom);
    LayCursorY = 0;

    // The displaced fonts recorded so far belong to the previous contexts and must not be selected
    // into the new ones.
    PrinterFonts = FontPair();
    PreviewFonts = FontPair();

    if (!HasPreview())
        PrinterContext->startDoc(kPrintEngineJobName);

    // Needs the resolutions set above, since the font height is computed from them.
    SelectFontObject(LayBodyFont);
}

// Has an effect only between LayoutBeginDoc and the first LayoutNewPage; at any other time the
// call is ignored.
void LayoutSetDocumentTitle(const QString& title)
{
    if (PrinterContext && !HasPreview() && PrinterContext->inDocument() && !PrinterContext->inPage())
        PrinterContext->setDocumentTitle(title);
}

void LayoutClearColumns()
{
    LayColumnCount = 0;
}

void LayoutAddColumn(double widthInches, const QString& header, long hAlign, long vAlign)
{
    if (LayColumnCount >= LayMaxColumns)
        return;
    LayoutColumn column;
    column.header = header;
    // Columns join without gaps: after one of 1.5 inches at 600 dpi the next begins at 900. The
    // sum of the widths is not compared with LayUsableWidth.
    if (LayColumnCount > 0) {
        const LayoutColumn& previous = LayColumns[size_t(LayColumnCount - 1)];
        column.left = previous.left + previous.width;
    }
    column.width = Pixels(LayDpiX * widthInches);
    column.hAlign = hAlign;
    column.vAlign = vAlign;
    LayColumns[size_t(LayColumnCount)] = column;
    ++LayColumnCount;
}

// Only width, text and paddings matter; the unnamed parameters are ignored. Empty text returns 0
// lines and leaves just the top and bottom padding in LayMeasuredHeight. Drawing a box measures
// too, so read that global before the next draw.
long LayoutMeasureText(long, long, long width, long, long, long, const QString& text, double padLeft,
                       double padTop, double padRight, double padBottom)
{
    const long inner = InnerWidth(width, padLeft, padRight);
    long height = Pixels((padTop + padBottom) * LayDpiY);
    long lines = 0;
    LayWrapText(text, inner, [&](const WrappedLine& line) {
        ++lines;
        height += line.height;
    });
    LayMeasuredHeight = height;
    return lines;
}

long LayoutMeasureCell(long column, const QString& text)
{
    const LayoutColumn& c = LayoutColumnAt(column);
    LayoutMeasureText(c.left, LayCursorY, c.width, 0, c.hAlign, c.vAlign, text, LayPadLeft, LayPadTop, LayPadRight,
                      LayPadBottom);
    return LayMeasuredHeight;
}

namespace {

void DrawTextBox(long left, long top, long width, long height, long hAlign, long vAlign, const QString& text,
                 double padLeft, double padTop, double padRight, double padBottom, const QString& fontName,
                 long fontSize, bool bold, bool italic, bool underline, bool clip)
{
    const bool ownFont = !fontName.isEmpty();
    const LayoutFontObject* restore = CurrentFontObject;
    // Must come before the measuring below, which uses whatever font is selected.
    // CurrentFontObject is left alone here, so it still names the font to go back to.
    if (ownFont)
        LayoutCreateFont(fontName, -double(fontSize), bold, italic, underline);

    const long lines = LayoutMeasureText(left, top, width, height, hAlign, vAlign, text, padLeft, padTop, padRight,
                                         padBottom);
    PrinterDC& dc = PrinterContextRef();
    const long innerLeft = Pixels(left + LayDpiX * padLeft);
    const long innerTop = Pixels(top + LayDpiY * padTop);
    const long innerWidth = InnerWidth(width, padLeft, padRight);
    const long innerHeight = Pixels(height - (padTop + padBottom) * LayDpiY);
    const long lineHeight = dc.textExtent(text).height();
    // A clipped box shows the lines that fit; they are aligned as a whole text would be.
    long shown = lines;
    // Only whole lines count: an inner height of 100 with lines of 30 shows 3 of 5. A line height
    // of 0 shows none and avoids the division.
    if (clip)
        shown = lineHeight > 0 ? std::clamp(innerHeight / lineHeight, 0L, lines) : 0;

    long y = innerTop;
    if (vAlign == 1)
        y = innerTop + innerHeight - shown * lineHeight;
    else if (vAlign == 2)
        y = Pixels(innerTop + (innerHeight - double(shown) * lineHeight) / 2);

    long drawn = 0;
    LayWrapText(text, innerWidth, [&](const WrappedLine& wrapped) {
        // The wrapping cannot be stopped from here, so the surplus lines are passed over.
        if (drawn++ >= shown)
            return;
        // A wrapped line can still be too wide, because it holds at least one character and may
        // end in the blank it was broken at.
        const QString line = clip ? CutToWidth(dc, wrapped.text, innerWidth) : wrapped.text;
        const QSize extent = dc.textExtent(line);
        long x = innerLeft;
        if (hAlign == 1)
            x = innerLeft + innerWidth - extent.width();
        else if (hAlign == 2)
            x = Pixels(innerLeft + (innerWidth - double(extent.width())) / 2);
        if (!line.isEmpty())
            LayoutTextOut(x, y, line);
        // A clipped box advances by the same line height that decided how many lines fit, which
        // keeps the last one inside.
        y += clip ? lineHeight : extent.height();
    });

    if (ownFont) {
        LayoutReleaseFonts();
        // Hand the page back in the font the box found, not the device's own.
        if (restore)
            SelectFontObject(*restore);
    }
}

}  // namespace

void LayoutDrawTextBox(long left, long top, long width, long height, long hAlign, long vAlign, const QString& text,
                       double padLeft, double padTop, double padRight, double padBottom, const QString& fontName,
                       long fontSize, bool bold, bool italic, bool underline)
{
    DrawTextBox(left, top, width, height, hAlign, vAlign, text, padLeft, padTop, padRight, padBottom, fontName,
                fontSize, bold, italic, underline, false);
}

void LayoutDrawClippedTextBox(long left, long top, long width, long height, long hAlign, long vAlign,
                              const QString& text, double padLeft, double padTop, double padRight, double padBottom)
{
    DrawTextBox(left, top, width, height, hAlign, vAlign, text, padLeft, padTop, padRight, padBottom, QString(), 0,
                false, false, false, true);
}

void LayoutDrawCell(long column, const QString& text, long rowHeight)
{
    const LayoutColumn& c = LayoutColumnAt(column);
    // The box is as tall as the row, so bottom and middle alignment place the
    // text inside the row.
    LayoutDrawTextBox(c.left, LayCursorY, c.width, rowHeight, c.hAlign, c.vAlign, text, LayPadLeft, LayPadTop,
                      LayPadRight, LayPadBottom);
}

void LayoutDrawHeaderCell(long column, const QString& text, long rowHeight)
{
    const LayoutColumn& c = LayoutColumnAt(column);
    LayoutDrawTextBox(c.left, LayCursorY, c.width, rowHeight, 2, 2, text, LayPadLeft, LayPadTop, LayPadRight,
                      LayPadBottom);
}

void LayoutPrintHeaderRow()
{
    // Selected before measuring, since the row height depends on the font. The body font is put
    // back at the end because LayoutPrintRow measures its cells without selecting one.
    SelectFontObject(LayHeaderFont);
    long rowHeight = 0;
    for (long i = 1; i <= LayColumnCount; ++i)
        rowHeight = std::max(rowHeight, LayoutMeasureCell(i, LayColumns[size_t(i - 1)].header));

    if (LayHeaderHLines)
        LayoutDrawLine(0, LayCursorY, LayUsableWidth, LayCursorY);
    for (long i = 1; i <= LayColumnCount; ++i) {
        const LayoutColumn& c = LayColumns[size_t(i - 1)];
        LayoutDrawHeaderCell(i, c.header, rowHeight);
        if (LayHeaderVLines)
            LayoutDrawLine(c.left, LayCursorY, c.left, LayCursorY + rowHeight);
    }
    if (LayHeaderVLines)
        LayoutDrawLine(LayUsableWidth, LayCursorY, LayUsableWidth, LayCursorY + rowHeight);
    if (LayHeaderHLines)
        LayoutDrawLine(0, LayCursorY + rowHeight, LayUsableWidth, LayCursorY + rowHeight);
    LayCursorY += rowHeight;

    SelectFontObject(LayBodyFont);
}

// Surplus cells are dropped and missing ones leave their columns blank. An empty string still
// counts as one cell, so with a column defined it advances the cursor by the top and bottom
// padding.
void LayoutPrintRow(const QString& text)
{
    QStringList cells = text.split(QLatin1Char('\t'));
    if (cells.size() > LayColumnCount)
        cells.resize(LayColumnCount);

    long rowHeight = 0;
    for (qsizetype i = 0; i < cells.size(); ++i)
        rowHeight = std::max(rowHeight, LayoutMeasureCell(long(i) + 1, cells[i]));

    // The row moves to the new page whole and is never split. Its height stays valid there,
    // because LayoutNewPage ends with the body font selected again.
    if (LayCursorY + rowHeight > LayUsableHeight) {
        LayoutEndPage();
        LayoutNewPage();
    }

    if (LayRowHLines)
        LayoutDrawLine(0, LayCursorY, LayUsableWidth, LayCursorY);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        LayoutDrawCell(long(i) + 1, cells[i], rowHeight);
        if (LayRowVLines) {
            const long x = LayColumns[size_t(i)].left;
            LayoutDrawLine(x, LayCursorY, x, LayCursorY + rowHeight);
        }
    }
    if (LayRowVLines)
        LayoutDrawLine(LayUsableWidth, LayCursorY, LayUsableWidth, LayCursorY + rowHeight);
    if (LayRowHLines)
        LayoutDrawLine(0, LayCursorY + rowHeight, LayUsableWidth, LayCursorY + rowHeight);
    LayCursorY += rowHeight;
}

void LayoutPrintLine(const QString& text, long hAlign)
{
    LayoutDrawTextBox(0, LayCursorY, LayUsableWidth, 0, hAlign, 0, text, LayPadLeft, LayPadTop, LayPadRight,
                      LayPadBottom);
}

void LayoutNewPage()
{
    if (!HasPreview())
        PrinterContextRef().startPage();
    // The cursor must be back at the top before the header row, which prints at the cursor and
    // leaves it where the first body row begins.
    LayCursorY = 0;
    if (LayPageBorder) {
        LayoutDrawLine(0, 0, LayUsableWidth, 0);
        LayoutDrawLine(LayUsableWidth, 0, LayUsableWidth, LayUsableHeight);
        LayoutDrawLine(LayUsableWidth, LayUsableHeight, 0, LayUsableHeight);
        LayoutDrawLine(0, LayUsableHeight, 0, 0);
    }
    LayoutPrintHeaderRow();
}

void LayoutEndPage()
{
    if (HasPreview())
        return;
    LayoutPrintLine(LayoutFooterText(), 2);
    PrinterContextRef().endPage();
}

void LayoutEndPageNoFooter()
{
    if (!HasPreview())
        PrinterContextRef().endPage();
}

void LayoutEndDoc()
{
    LayoutReleaseFonts();
    CurrentFontObject = nullptr;
    if (!HasPreview() && PrinterContext)
        PrinterContext->endDoc();
}

// Does nothing to the job unless a document is open, so an error handler may call it even when the
// print failed before the job started.
void LayoutAbortDoc()
{
    LayoutReleaseFonts();
    CurrentFontObject = nullptr;
    if (!HasPreview() && PrinterContext && PrinterContext->inDocument())
        PrinterContext->abortDoc();
}

long LayoutMapX(long x)
{
    // The margin is added here at preview scale because LayOriginX also contains the printer's
    // unprintable strip, which a preview lacks. With 96 dpi, scale 0.5, a 0.5 inch margin and
    // offset 20, x = 600 at 600 dpi gives 48 + 24 + 20 = 92.
    if (HasPreview())
        return Pixels(double(PreviewDpiX) * x / LayDpiX * PreviewScale + PreviewScale * PreviewDpiX * LayMarginLeft +
                      PreviewOffsetX);
    return PrnRound(double(x) + LayOriginX);
}

long LayoutMapY(long y)
{
    if (HasPreview())
        return Pixels(double(PreviewDpiY) * y / LayDpiY * PreviewScale + PreviewScale * PreviewDpiY * LayMarginTop +
                      PreviewOffsetY);
    return PrnRound(double(y) + LayOriginY);
}

PrinterDCHandle LayoutOutputDC()
{
    if (PreviewContext)
        return PreviewContext;
    PrinterContextRef();
    return PrinterContext;
}

void LayoutTextOut(long x, long y, const QString& text)
{
    LayoutOutputDC()->textOut(int(LayoutMapX(x)), int(LayoutMapY(y)), text);
}

void LayoutDrawLine(long x1, long y1, long x2, long y2)
{
    const PrinterDCHandle dc = LayoutOutputDC();
    dc->moveTo(int(LayoutMapX(x1)), int(LayoutMapY(y1)));
    dc->lineTo(int(LayoutMapX(x2)), int(LayoutMapY(y2)));
}

long LayoutFontHeight(long dpi, double size)
{
    return FontHeightFor(double(dpi), size);
}

bool LayoutCreateFont(const QString& face, double size, bool bold, bool italic, bool underline)
{
    LayoutReleaseFonts();
    PrinterDC& printer = PrinterContextRef();
    // A preview needs the font twice: scaled on the preview for drawing, and at full size on the
    // printer, where the line breaks are measured.
    if (HasPreview())
        CreateOn(*PreviewContext, PreviewFonts, face, FontHeightFor(double(PreviewDpiY), size * PreviewScale), bold,
                 italic, underline);
    CreateOn(printer, PrinterFonts, face, FontHeightFor(double(LayDpiY), size), bold, italic, underline);
    return true;
}

void LayoutSelectFontObject(const LayoutFontObject& font)
{
    LayoutCreateFont(font.Name, font.Size, font.Bold, font.Italic, font.Underline);
}

void LayoutReleaseFonts()
{
    ReleaseOn(PrinterContext.get(), PrinterFonts);
    ReleaseOn(PreviewContext.get(), PreviewFonts);
}
