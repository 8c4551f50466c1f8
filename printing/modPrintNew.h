#pragma once
// The page-geometry engine: text in boxes on a printer page laid out in
// inches from the paper's edges. A table of up to 100 columns whose header
// row repeats on every page, rows whose cells wrap and break to a new page,
// free-standing text boxes and ruling lines. Everything is measured on the
// printer's device context. One document at a time; the settings, the column
// table and the font objects outlive a document, so each caller sets what it
// relies on before LayoutBeginDoc.
//
// Positions inside the engine are printer pixels from the top-left corner of
// the usable area (the paper less the margins).
#include "platform/printer/PrinterDC.h"

#include <QString>

// A font object as the callers fill it in (they usually set only Name).
struct LayoutFontObject {
    QString Name = QStringLiteral("Arial");
    double Size = 8.25;   // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// ---- settings, set by the caller before LayoutBeginDoc -------------------------

// Inches from the edges of the paper (not of the printable area).
extern double LayMarginLeft, LayMarginTop, LayMarginRight, LayMarginBottom;
// Inches inside every cell, header cell, text box and footer line.
extern double LayPadLeft, LayPadTop, LayPadRight, LayPadBottom;
extern bool LayPageBorder;     // frame around the usable area on each new page
extern bool LayHeaderVLines;   // vertical rules between header cells and at the right edge
extern bool LayHeaderHLines;   // rules above and below the header row
extern bool LayRowVLines;      // vertical rules between body cells and at the right edge
extern bool LayRowHLines;      // rules above and below each body row
extern LayoutFontObject LayBodyFont;    // rows, text boxes and the footer
extern LayoutFontObject LayHeaderFont;  // the header row

// ---- the column table -----------------------------------------------------------

constexpr long LayMaxColumns = 100;

struct LayoutColumn {
    QString header;
    long left = 0;     // pixels from the usable area's left edge
    long width = 0;    // pixels
    long hAlign = 0;   // 0 left, 1 right, 2 centre
    long vAlign = 0;   // 0 top, 1 bottom, 2 middle
};

long LayoutColumnCount();
// Column n, 1-based.
const LayoutColumn& LayoutColumnAt(long n);

// ---- page state, set by LayoutBeginDoc --------------------------------------------

extern long LayDpiX, LayDpiY;
extern long LayPageWidth, LayPageHeight;       // the paper in pixels
extern long LayOriginX, LayOriginY;            // device position of the usable area's top-left corner
extern long LayUsableWidth, LayUsableHeight;
extern long LayCursorY;                        // where the next row begins
extern long LayMeasuredHeight;                 // result of the last text measurement

// ---- operations, in the order a caller uses them ------------------------------------

void LayoutSetMargins(double margin);
// Computes the page geometry, starts the print job (unless a preview context is
// given) and selects the body font; does not start a page. An empty printerDC
// means the current printer.
void LayoutBeginDoc(PrinterDCHandle printerDC, PrinterDCHandle previewDC = {}, double previewScale = 1,
                    long previewWidth = 0, long previewHeight = 0);
// What the job begun is called where a printer files it (its PDF file's
// name); before the first page. Nothing for a preview.
void LayoutSetDocumentTitle(const QString& title);
void LayoutClearColumns();
// Appends a column; ignored when the table is full. Columns are defined after
// LayoutBeginDoc, since the width is converted at the document's resolution.
void LayoutAddColumn(double widthInches, const QString& header, long hAlign = 0, long vAlign = 0);
// Begins a page and prints the header row of the current columns.
void LayoutNewPage();
// Prints the header row at the cursor and moves the cursor below it.
void LayoutPrintHeaderRow();
// One row of TAB-separated cells; breaks to a new page first when it does not fit.
void LayoutPrintRow(const QString& text);
// A text anywhere on the page (pixels of the usable area); the cursor does not
// move. An empty fontName keeps the font in use; otherwise the box has its own
// font of that face and size (points) for its text only.
void LayoutDrawTextBox(long left, long top, long width, long height, long hAlign, long vAlign, const QString& text,
                       double padLeft, double padTop, double padRight, double padBottom,
                       const QString& fontName = QString(), long fontSize = 0, bool bold = false,
                       bool italic = false, bool underline = false);
// As LayoutDrawTextBox in the font in use, but nothing leaves the box's inner
// area: lines below it are left out (a text taller than the box keeps its
// first lines) and a line is cut at the inner right edge. For label sheets,
// where what runs over lands on the next label.
void LayoutDrawClippedTextBox(long left, long top, long width, long height, long hAlign, long vAlign,
                              const QString& text, double padLeft, double padTop, double padRight, double padBottom);
// Prints the footer line at the cursor and ends the page.
void LayoutEndPage();
// Ends the page without the footer line.
void LayoutEndPageNoFooter();
// Releases the engine's font and ends the print job.
void LayoutEndDoc();
// Releases the font and throws the document away (a print that failed
// half-way): nothing of it is printed.
void LayoutAbortDoc();

// ---- the engine's inner steps (callers normally need none of them) ----------------

// Wraps the text into the box's inner width; returns the number of lines and
// sets LayMeasuredHeight (paddings included).
long LayoutMeasureText(long left, long top, long width, long height, long hAlign, long vAlign, const QString& text,
                       double padLeft, double padTop, double padRight, double padBottom);
long LayoutMeasureCell(long column, const QString& text);
void LayoutDrawCell(long column, const QString& text, long rowHeight);
void LayoutDrawHeaderCell(long column, const QString& text, long rowHeight);
void LayoutPrintLine(const QString& text, long hAlign);
long LayoutMapX(long x);
long LayoutMapY(long y);
void LayoutTextOut(long x, long y, const QString& text);
void LayoutDrawLine(long x1, long y1, long x2, long y2);
// The font height in pixels that a size in points asks of a device of that
// resolution: Int(dpi / 56 x size), 1 when that comes to 0.
long LayoutFontHeight(long dpi, double size);
bool LayoutCreateFont(const QString& face, double size, bool bold, bool italic, bool underline);
void LayoutSelectFontObject(const LayoutFontObject& font);
void LayoutReleaseFonts();
PrinterDCHandle LayoutOutputDC();
// The footer line every page of the engine ends with.
QString LayoutFooterText();
