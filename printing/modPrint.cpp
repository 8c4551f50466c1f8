#include "printing/modPrint.h"

#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/printer/Printer.h"

#include <array>
#include <cmath>
#include <limits>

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

void PlaceLine(const QString& line, long left, long width, long align, long y, long knownPixelWidth)
{
    if (line.isEmpty() || !PrnDC || (align != 0 && align != 1 && align != 2))
        return;
    const long deviceY = PrnRound(PrnMarginY + PrnScaleY * y);
    long deviceX;
    if (align == 0) {
        deviceX = MapX(left);
    } else {
        const long pixelWidth = knownPixelWidth >= 0 ? knownPixelWidth : PixelWidth(line);
        if (align == 1)
            deviceX = RightTextOffset(left, width, pixelWidth);
        else
            deviceX = MapX(left + CenterTextOffset(width, pixelWidth));
    }
    PrnDC->textOut(int(deviceX), int(deviceY), line);
}

// Breaks a text into lines for a column of width units at left, drawing each
// line at y when draw is set, and returns the number of lines. Counting and
// drawing share this one rule so that they always agree.
long WrapText(const QString& text, long left, long width, long align, long y, bool draw)
{
    const bool wraps = PrnScaleX != 0 && width > 0;
    long lines = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(PrnCrLf, start);
        if (end < 0)
            end = text.size();
        QString rest = text.mid(start, end - start);
        start = end + 2;
        while (!rest.isEmpty()) {
            qsizetype n = rest.size();
            long measured = -1;
            if (wraps) {
                qsizetype c = n;
                for (;;) {
                    measured = PixelWidth(rest.left(n));
                    if (!(measured / PrnScaleX > width))
                        break;
                    const qsizetype blank = n > 0 ? rest.lastIndexOf(u' ', n - 1) : -1;
                    if (blank >= 0) {
                        n = blank;  // the candidate ends before that blank
                        c = n;
                        continue;
                    }
                    // One word wider than the column: cut it between characters,
                    // never below one character per line.
                    n = c;
                    while (n > 1) {
                        --n;
                        measured = PixelWidth(rest.left(n));
                        if (!(measured / PrnScaleX > width))
                            break;
                    }
                    break;
                }
            }
            const QString line = rest.left(n);
            if (draw)
                PlaceLine(line, left, width, align, y + lines * PrnLineHeight, measured);
            ++lines;
            rest = rest.mid(n);
            if (rest.startsWith(u' '))
                rest = rest.mid(1);
        }
        if (end >= text.size())
            break;
    }
    return lines;
}

void PrintCell(const QString& text, const PrnColumn& column, long& lines)
{
    lines = WrapText(text, column.left, column.width, column.align, PrnY, true);
}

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

    PrnDC->startDoc(QStringLiteral("Corvantile Print Engine ") + title);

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
    if (PrnPageCount == 0 && !PrnTitle.isEmpty())
        SetPrintDocumentTitle(PrnTitle);
    if (PrnDC)
        PrnDC->startPage();
    SetPrintFont();
    PrnY = PrnLineHeight * PrnTopLines;
    PrnPageCount += 1;
    if (PrnPageNumbers) {
        PrintText(QStringLiteral("Page ") + QString::number(PrnPageCount), 1, 0);
        PrnY -= PrnLineHeight;  // the number shares its line with the title
    }
    if (PrnHeaderOnEachPage)
        PrintTitleBlock();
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
    return ++ColumnCount;
}

void PrintTitleBlock()
{
    const bool switched = !PrnBold;
    if (switched) {
        PrnBold = true;
        SetPrintFont();
    }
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
    long lines = 0;
    for (long i = 0; i < ColumnCount; ++i)
        PrintCell(PrnColumns[size_t(i)].header, PrnColumns[size_t(i)], lines);
    PrnY += PrnLineHeight;
}

void PrintRow(const QString& text)
{
    if (PrnY == -1)
        NewPage();
    long tallest = 0;
    long column = 0;
    qsizetype start = 0;
    // Each cell ends at a TAB; a missing final TAB is taken as given.
    while (column < ColumnCount && start < text.size()) {
        qsizetype end = text.indexOf(Tab, start);
        if (end < 0)
            end = text.size();
        const QString cell = text.mid(start, end - start);
        long lines = 0;
        PrintCell(cell, PrnColumns[size_t(column)], lines);
        tallest = std::max(tallest, lines);
        start = end + 1;
        ++column;
    }
    PrnY = CheckedLong(double(PrnY) + double(tallest) * PrnLineHeight);
    CheckPageBreak();
}

void CheckPageBreak()
{
    if ((PrnY + PrnLineHeight) * PrnScaleY > PrnHeight) {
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

void PrintText(const QString& text, long align, long pos)
{
    if (PrnY == -1)
        NewPage();
    long left = pos;
    long width = 1000;
    if (align == 1) {
        left = 0;
        width = pos == 0 ? 1000 : pos;
    }
    const long lines = WrapText(text, left, width, align, PrnY, true);
    PrnY = CheckedLong(double(PrnY) + double(std::max(lines, 1L)) * PrnLineHeight);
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
