#include "printing/modPrint.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/printer/Printer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

PrinterDCHandle PrnDC;
PrinterDCHandle PrinterSetupDC;

long PrnY = 0;
long PrnLineHeight = 0;
long PrnWidth = 0;
long PrnHeight = 0;
long PrnDpiX = 0, PrnDpiY = 0;
long PrnMarginX = 0, PrnMarginY = 0;
double PrnScaleX = 0, PrnScaleY = 0;
long PrnPageCount = 0;
bool PrnPageNumbers = false;
bool PrnHeaderOnEachPage = false;
QString PrnTitle;
QString PrnSubtitle;
QString PrnFontName;
long PrnFontSize = 0;
bool PrnBold = false, PrnItalic = false, PrnUnderline = false;
long PrnColor = 0;
long PrnEscapement = 0;
double PrnLineSpacing = 0;
long PrnRuleHeight = 0;
long PrnTopLines = 0;

namespace {

struct PrnColumn {
    long align = 0;
    QString header;
    long left = 0;
    long width = 0;
    // Another column ends where this one begins, or begins where it ends.
    bool neighbourLeft = false;
    bool neighbourRight = false;
};

std::array<PrnColumn, PrnMaxColumns> PrnColumns;
long ColumnCount = 0;

// The engine's font is selected into the job's device context while a page
// is open; the font it displaced there is put back when the page ends.
bool EngineFontSelected = false;
PrinterFont DeviceFont;
// The device context the last job began on, to close a job a failed report left open.
PrinterDCHandle JobDC;

constexpr char16_t Tab = u'\t';
const QString PrnCrLf = QStringLiteral("\r\n");

long CheckedLong(double value)
{
    if (!(value >= double(std::numeric_limits<qint32>::min()) && value <= double(std::numeric_limits<qint32>::max())))
        RaiseError(vbErrOverflow, QStringLiteral("Overflow"), QStringLiteral("modPrint"));
    return long(value);
}

long MapX(double x) { return PrnRound(x * PrnScaleX + PrnMarginX); }
long MapY(double y) { return PrnRound(y * PrnScaleY + PrnMarginY); }

long PixelWidth(const QString& text)
{
    return PrnDC ? PrnDC->textExtent(text).width() : 0;
}

long CenterTextOffset(long width, long pixelWidth)
{
    if (PrnScaleX == 0)
        return 0;
    return PrnRound((PrnRound(width * PrnScaleX) - pixelWidth) / 2.0 / PrnScaleX);
}

long RightTextOffset(long left, long width, long pixelWidth)
{
    return PrnRound((left + width) * PrnScaleX) - pixelWidth + PrnMarginX;
}

// Places one line in a span at engine row y. shift moves it by that many
// pixels (right for left-aligned text, left for right-aligned).
void PlaceLine(const QString& line, long left, long width, long align, long y, long knownPixelWidth, long shift = 0)
{
    if (line.isEmpty() || !PrnDC || (align != 0 && align != 1 && align != 2))
        return;
    const long deviceY = PrnRound(PrnMarginY + PrnScaleY * y);
    long deviceX;
    if (align == 0) {
        deviceX = MapX(left) + shift;
    } else {
        const long pixelWidth = knownPixelWidth >= 0 ? knownPixelWidth : PixelWidth(line);
        if (align == 1)
            deviceX = RightTextOffset(left, width, pixelWidth) - shift;
        else
            deviceX = MapX(left + CenterTextOffset(width, pixelWidth));
    }
    PrnDC->textOut(int(deviceX), int(deviceY), line);
}

// One line of a broken text with its width in pixels (-1 when not measured).
struct BrokenLine {
    QString text;
    long pixels = -1;
};

// Breaks a text into lines for a span of width units. Drawing and counting
// share this one rule, so that they always agree. reserve (units) is kept
// free at the span's end by the lines of a paragraph that does not fit on one
// line, wherever they can break at a blank; a single word may still take the
// whole width before it is cut. hang (units) is how far a word may pass the
// span's end by the one stop or comma that ends it, rather than leave that
// mark alone on a line of its own ("Len.").
void BreakLines(const QString& text, long width, std::vector<BrokenLine>& out, double reserve = 0, double hang = 0)
{
    out.clear();
    const bool wraps = PrnScaleX != 0 && width > 0;
    const double limit = std::max(0.0, double(width) - reserve);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(PrnCrLf, start);
        if (end < 0)
            end = text.size();
        QString rest = text.mid(start, end - start);
        start = end + 2;
        bool firstLine = true;
        while (!rest.isEmpty()) {
            qsizetype n = rest.size();
            long measured = -1;
            if (wraps) {
                qsizetype c = n;
                for (;;) {
                    measured = PixelWidth(rest.left(n));
                    // A paragraph that fits on one line keeps the whole width.
                    if (!(measured / PrnScaleX > (firstLine && n == rest.size() ? double(width) : limit)))
                        break;
                    const qsizetype blank = n > 0 ? rest.lastIndexOf(u' ', n - 1) : -1;
                    if (blank >= 0) {
                        n = blank;  // the candidate ends before that blank
                        c = n;
                        continue;
                    }
                    // measured is the width of this one word (n is c).
                    n = c;
                    if (limit < width && !(measured / PrnScaleX > width))
                        break;   // a word that fits only with the reserve takes it
                    // One word wider than the column: cut it between characters,
                    // never below one character per line.
                    while (n > 1) {
                        --n;
                        measured = PixelWidth(rest.left(n));
                        if (!(measured / PrnScaleX > width))
                            break;
                    }
                    // A stop or comma that alone would not fit hangs past the end.
                    if (hang > 0 && n == c - 1 && n > 1 && QStringView(u".,;:").contains(rest.at(n))) {
                        const long whole = PixelWidth(rest.left(c));
                        if (!(whole / PrnScaleX > width + hang)) {
                            n = c;
                            measured = whole;
                            break;
                        }
                    }
                    // Rather after a hyphen, comma or slash of what fits
                    // ("Konstantinopoulos-", "AC1,EH5,"), so that no name or
                    // code is cut in its middle; never after one that begins
                    // the word, which would stand alone ("-1234.56").
                    for (qsizetype k = n; k > 1; --k) {
                        const QChar ch = rest.at(k - 1);
                        if (ch == u'-' || ch == u',' || ch == u'/') {
                            if (k < n) {
                                n = k;
                                measured = PixelWidth(rest.left(n));
                            }
                            break;
                        }
                    }
                    break;
                }
            }
            out.push_back({rest.left(n), measured});
            firstLine = false;
            rest = rest.mid(n);
            if (rest.startsWith(u' '))
                rest = rest.mid(1);
        }
        if (end >= text.size())
            break;
    }
}

// The lines of one text at a time; a report breaks thousands.
std::vector<BrokenLine>& LineBuffer()
{
    static std::vector<BrokenLine> lines;
    return lines;
}

// Breaks a text for a span at left, drawing each line at y when draw is set,
// and returns the number of lines.
long WrapText(const QString& text, long left, long width, long align, long y, bool draw)
{
    std::vector<BrokenLine>& lines = LineBuffer();
    BreakLines(text, width, lines);
    if (draw)
        for (size_t i = 0; i < lines.size(); ++i)
            PlaceLine(lines[i].text, left, width, align, y + long(i) * PrnLineHeight, lines[i].pixels);
    return long(lines.size());
}

// Pixels kept between a cell's text and a neighbouring column, as far as the
// cell has room: two blanks of the current font.
long CellGapPixels = 0;

// One cell of a row laid out in its column.
struct CellLayout {
    const PrnColumn* column = nullptr;
    std::vector<BrokenLine> lines;
    long shift = 0;
};

// Breaks a cell for its column. Its text stays off the edge it shares with a
// neighbouring column by CellGapPixels (left-aligned text away from a column
// on its left, right-aligned text away from one on its right): lines break at
// blanks short of that gap, and the cell moves away from the edge as far as
// its widest line leaves room, so that the texts of two cells never run into
// one another.
void BreakCell(const QString& text, const PrnColumn& column, CellLayout& cell, bool header = false)
{
    cell.column = &column;
    cell.shift = 0;
    const bool neighbour = (column.align == 0 && column.neighbourLeft) || (column.align == 1 && column.neighbourRight);
    const bool apart = neighbour && column.width > 0 && CellGapPixels > 0 && PrnDC && PrnScaleX != 0;
    // A header's stop hangs by half the gap, so that the next header, moved
    // away by the whole gap, stays apart; nothing past the right margin.
    const double hang = header && CellGapPixels > 0 && PrnScaleX != 0 && column.left + column.width < 1000
                            ? CellGapPixels / 2.0 / PrnScaleX
                            : 0;
    BreakLines(text, column.width, cell.lines, apart ? CellGapPixels / PrnScaleX : 0, hang);
    if (!apart)
        return;
    // Breaking with a reserve measured every line.
    long widest = 0;
    for (const BrokenLine& line : cell.lines)
        widest = std::max(widest, line.pixels);
    // The room between the column's edges on the device and the text.
    const long leftEdge = MapX(column.left);
    const long rightEdge = column.align == 0 ? MapX(double(column.left) + column.width)
                                             : RightTextOffset(column.left, column.width, 0);
    cell.shift = std::clamp(rightEdge - leftEdge - widest, 0L, CellGapPixels);
}

void DrawCell(const CellLayout& cell, long y)
{
    for (size_t i = 0; i < cell.lines.size(); ++i)
        PlaceLine(cell.lines[i].text, cell.column->left, cell.column->width, cell.column->align,
                  y + long(i) * PrnLineHeight, cell.lines[i].pixels, cell.shift);
}

// The cells of the row in hand, one a column; kept for the next row.
std::array<CellLayout, PrnMaxColumns>& RowCells()
{
    static std::array<CellLayout, PrnMaxColumns> cells;
    return cells;
}

// Top of the rows on the open page: where its title block ended.
long PageBodyTop = 0;

// The line the open page's number stands on (-1 when it has none) and the
// units at its right end that the number and a gap before it take, which a
// title on that line leaves free.
long PageNumberY = -1;
long PageNumberReserve = 0;

void RestoreDeviceFont()
{
    if (EngineFontSelected && PrnDC)
        PrnDC->selectFont(DeviceFont);
    EngineFontSelected = false;
}

void PrintFooter()
{
    PrintText(PrintFooterText(), 2, 0);
    EndPageNoFooter();
}

void EndJob(bool footer)
{
    if (PrnY != -1) {
        if (footer)
            PrintFooter();
        else
            EndPageNoFooter();
    }
    RestoreDeviceFont();
    // The engine is idle before the device ends the document: a printer
    // that tells the user where the document went lets events run.
    const PrinterDCHandle dc = PrnDC;
    PrnDC.reset();
    JobDC.reset();
    PrnTitle.clear();
    PrnSubtitle.clear();
    ColumnCount = 0;
    if (dc)
        dc->endDoc();
}

}  // namespace

void EndPageNoFooter()
{
    RestoreDeviceFont();
    if (PrnDC)
        PrnDC->endPage();
    PrnY = -1;
}

long PrnRound(double value)
{
    return CheckedLong(std::nearbyint(value));
}

QString PrintFooterText()
{
    // The vendor's support telephone and web address, as the office's installation sets them.
    const QString app = gAppName.isEmpty() ? QStringLiteral("Norv") : gAppName;
    const QString contact = GetSetting(app, QStringLiteral("Print"), QStringLiteral("FooterContact"), QString()).trimmed();
    QString text = QStringLiteral("Printed by: Corvantile/Pellorand");
    if (!contact.isEmpty())
        text += QStringLiteral(" - ") + contact;
    return text;
}

void BeginPrint(const QString& title)
{
    // A report that failed half-way leaves its job open; close it, so that its
    // pages are not mixed into this job and the device accepts a new document.
    if (JobDC && JobDC->inDocument()) {
        if (EngineFontSelected)
            JobDC->selectFont(DeviceFont);
        EngineFontSelected = false;
        JobDC->endDoc();
    }
    JobDC.reset();
    if (!PrnDC)
        PrnDC = Printer().hDC();
    JobDC = PrnDC;
    EngineFontSelected = false;

    PrnDC->startDoc(kPrintEngineJobName + QLatin1Char(' ') + title);

    const PrinterMetrics m = PrnDC->metrics();
    PrnWidth = m.horzRes;
    PrnHeight = m.vertRes;
    PrnDpiX = m.dpiX;
    PrnDpiY = m.dpiY;
    PrnMarginX = PrnRound(0.7 * PrnDpiX);
    PrnMarginY = PrnRound(0.7 * PrnDpiY);
    PrnWidth -= 2 * PrnMarginX;
    PrnHeight -= 2 * PrnMarginY;
    PrnScaleX = PrnWidth / 1000.0;
    PrnScaleY = PrnHeight / 1000.0;

    PrnFontName = QStringLiteral("Arial");
    PrnFontSize = 12;
    PrnBold = false;
    PrnItalic = false;
    PrnUnderline = false;
    PrnColor = 0;
    PrnEscapement = 0;
    PrnLineSpacing = 1.2;
    PrnRuleHeight = 1;

    ColumnCount = 0;
    PrnY = -1;
    PrnPageCount = 0;
}

void EndPrint() { EndJob(true); }

void EndPrintNoFooter() { EndJob(false); }

void AbortPrint()
{
    RestoreDeviceFont();
    if (PrnDC && PrnDC->inDocument())
        PrnDC->abortDoc();
    PrnY = -1;
    PrnDC.reset();
    JobDC.reset();
    PrnTitle.clear();
    PrnSubtitle.clear();
    ColumnCount = 0;
}

void NewPage()
{
    if (PrnY != -1)
        PrintFooter();
    if (!PrnTitle.isEmpty())
        SetPrintDocumentTitle(PrnTitle);
    if (PrnDC)
        PrnDC->startPage();
    SetPrintFont();
    PrnY = PrnLineHeight * PrnTopLines;
    PrnPageCount += 1;
    PageNumberY = -1;
    if (PrnPageNumbers) {
        const QString number = QStringLiteral("Page ") + QString::number(PrnPageCount);
        PrintText(number, 1, 0);
        PrnY -= PrnLineHeight;  // the number shares its line with the title
        PageNumberY = PrnY;
        PageNumberReserve = PrnScaleX == 0 ? 0 : PrnRound((PixelWidth(number) + CellGapPixels) / PrnScaleX);
    }
    if (PrnHeaderOnEachPage)
        PrintTitleBlock();
    PageBodyTop = PrnY;
}

void SetPrintDocumentTitle(const QString& title)
{
    if (PrnDC && PrnDC->inDocument() && PrnPageCount == 0)
        PrnDC->setDocumentTitle(title);
}

void ClearColumns() { ColumnCount = 0; }

long PrnColumnCount() { return ColumnCount; }

long AddColumn(const QString& header, long width, long align, std::optional<long> left, long reserved)
{
    if (ColumnCount >= PrnMaxColumns)
        RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("AddColumn"));
    long edge = 0;
    if (left)
        edge = *left;
    else if (ColumnCount > 0)
        edge = CheckedLong(double(PrnColumns[size_t(ColumnCount - 1)].left) + PrnColumns[size_t(ColumnCount - 1)].width);
    PrnColumn& column = PrnColumns[size_t(ColumnCount)];
    column.align = align;
    column.header = header;
    column.left = edge;
    column.width = width;
    column.neighbourLeft = column.neighbourRight = false;
    // Columns that touch or overlap; ones placed apart keep their own space.
    const double right = double(edge) + width;
    for (long i = 0; i < ColumnCount; ++i) {
        PrnColumn& other = PrnColumns[size_t(i)];
        const double otherRight = double(other.left) + other.width;
        if (other.left < edge && otherRight >= edge) {
            column.neighbourLeft = true;
            other.neighbourRight = true;
        }
        if (other.left > edge && other.left <= right) {
            column.neighbourRight = true;
            other.neighbourLeft = true;
        }
    }
    return ++ColumnCount;
}

void PrintTitleBlock()
{
    const bool switched = !PrnBold;
    if (switched) {
        PrnBold = true;
        SetPrintFont();
    }
    if (PrnY == PageNumberY && PageNumberReserve > 0 && PageNumberReserve < 1000)
        PrintTextInSpan(PrnTitle, 0, 1000 - PageNumberReserve);  // beside the page number, short of it
    else
        PrintText(PrnTitle, 0, 0);
    if (switched) {
        PrnBold = false;
        SetPrintFont();
    }
    PrintHeadingBlock();
}

void PrintHeadingBlock()
{
    PrnY = PrnRound(PrnY + PrnLineHeight / 2.0);
    if (!PrnSubtitle.isEmpty()) {
        const bool switched = !PrnBold;
        if (switched) {
            PrnBold = true;
            SetPrintFont();
        }
        PrintText(PrnSubtitle, 2, 0);
        if (switched) {
            PrnBold = false;
            SetPrintFont();
        }
        PrnY = PrnRound(PrnY + PrnLineHeight / 2.0);
    }
    PrintRule(PrnRuleHeight);
    PrintColumnHeaders();
    PrintRule(PrnRuleHeight);
}

void PrintColumnHeaders()
{
    // A header that wraps pushes the rule and the rows down, so its lines
    // never lie under them.
    long tallest = 1;
    // Not a row's cell: a row that breaks the page has its cells laid out already.
    static CellLayout cell;
    for (long i = 0; i < ColumnCount; ++i) {
        BreakCell(PrnColumns[size_t(i)].header, PrnColumns[size_t(i)], cell, true);
        DrawCell(cell, PrnY);
        tallest = std::max(tallest, long(cell.lines.size()));
    }
    PrnY = CheckedLong(double(PrnY) + double(tallest) * PrnLineHeight);
}

// Whether that many lines from the current row reach past the printable area.
static bool PassesBottom(long lines) { return double(PrnY + lines * PrnLineHeight) * PrnScaleY > PrnHeight; }

void PrintRow(const QString& text)
{
    if (PrnY == -1)
        NewPage();
    std::array<CellLayout, PrnMaxColumns>& cells = RowCells();
    long tallest = 0;
    long column = 0;
    qsizetype start = 0;
    // Each cell ends at a TAB; a missing final TAB is taken as given.
    while (column < ColumnCount && start < text.size()) {
        qsizetype end = text.indexOf(Tab, start);
        if (end < 0)
            end = text.size();
        BreakCell(text.mid(start, end - start), PrnColumns[size_t(column)], cells[size_t(column)]);
        tallest = std::max(tallest, long(cells[size_t(column)].lines.size()));
        start = end + 1;
        ++column;
    }
    // A row of several lines that would pass the bottom of the printable
    // area starts the next page, where it fits; a row taller than a page
    // is printed where it begins.
    if (PrnY > PageBodyTop && PassesBottom(tallest)) {
        PrintFooter();
        NewPage();
    }
    for (long i = 0; i < column; ++i)
        DrawCell(cells[size_t(i)], PrnY);
    PrnY = CheckedLong(double(PrnY) + double(tallest) * PrnLineHeight);
    CheckPageBreak();
}

void CheckPageBreak()
{
    if (PassesBottom(1)) {
        PrintFooter();
        NewPage();
    }
}

void SetPrintFont()
{
    PrinterFont font;
    font.face = PrnFontName;
    font.height = int(PrnRound(PrnFontSize * 2 * PrnScaleX));
    font.weight = PrnBold ? 800 : 300;
    font.italic = PrnItalic;
    font.underline = PrnUnderline;
    font.escapement = int(PrnEscapement);
    if (!PrnDC) {
        PrnLineHeight = 0;
        return;
    }
    const PrinterFont replaced = PrnDC->selectFont(font);
    if (!EngineFontSelected) {
        DeviceFont = replaced;
        EngineFontSelected = true;
    }
    PrnDC->setTextColor(ColorFromRgbNumber(PrnColor));
    const long height = PrnDC->textExtent(QStringLiteral("Xy")).height();
    CellGapPixels = PrnDC->textExtent(QStringLiteral("  ")).width();
    PrnLineHeight = PrnScaleY == 0 ? 0 : CheckedLong(std::floor(height * PrnLineSpacing / PrnScaleY));
}

void PrintRule(long thickness, long, long)
{
    if (PrnY == -1)
        NewPage();
    if (PrnDC)
        PrnDC->rectangle(int(PrnMarginX), int(MapY(PrnY)), int(PrnWidth + PrnMarginX),
                         int(MapY(double(PrnY) + thickness)));
    PrnY = CheckedLong(double(PrnY) + 2.0 * thickness);
}

void PrintVerticalLine(long x, long y1, long y2)
{
    if (!PrnDC)
        return;
    PrnDC->moveTo(int(MapX(x)), int(MapY(y1)));
    PrnDC->lineTo(int(MapX(x)), int(MapY(y2)));
}

namespace {

// The text wrapped in the span at the print line, which moves below it.
void PrintWrapped(const QString& text, long left, long width, long align)
{
    if (PrnY == -1)
        NewPage();
    const long lines = WrapText(text, left, width, align, PrnY, true);
    PrnY = CheckedLong(double(PrnY) + double(std::max(lines, 1L)) * PrnLineHeight);
}

}  // namespace

void PrintText(const QString& text, long align, long pos)
{
    long left = pos;
    // A left-aligned text placed in from the margin wraps at the right one, not past it.
    long width = align == 0 && pos > 0 && pos < 1000 ? 1000 - pos : 1000;
    if (align == 1) {
        left = 0;
        width = pos == 0 ? 1000 : pos;
    }
    PrintWrapped(text, left, width, align);
}

void PrintTextInSpan(const QString& text, long left, long width)
{
    PrintWrapped(text, left, width, 0);
}

bool TextFitsWidth(const QString& text, long width)
{
    if (PrnScaleX == 0)
        RaiseError(vbErrDivisionByZero, QStringLiteral("Division by zero"), QStringLiteral("TextFitsWidth"));
    return !(PixelWidth(text) / PrnScaleX > width);
}

long CountWrappedLines(const QString& text, long width)
{
    return WrapText(text, 0, width, 0, 0, false);
}
