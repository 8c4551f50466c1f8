#pragma once
// The report print engine: columns, wrapped TAB-separated rows, page breaks,
// page numbers, the title block and the footer line, drawn straight on a
// printer device context. Positions and widths are thousandths of the
// printable width (x) and height (y) inside margins of 0.7 inch. The state
// is shared by every report printer, which sets fonts, title, switches and
// PrnY directly between calls. One job at a time.
#include "platform/printer/PrinterDC.h"

#include <QString>
#include <optional>

// Every job of the two print engines begins its spooler name with this.
inline const QString kPrintEngineJobName = QStringLiteral("Corvantile Print Engine");

// Device context of the job; empty means the program's current printer.
// Report printers copy PrinterSetupDC into it before BeginPrint.
extern PrinterDCHandle PrnDC;
// The printer chosen in the print setup window; empty until that window has been used.
extern PrinterDCHandle PrinterSetupDC;

extern long PrnY;              // units of height: top of the next line; -1 when no page is open
extern long PrnLineHeight;     // units of height: one line in the current font
extern long PrnWidth;          // pixels: printable width less both side margins
extern long PrnHeight;         // pixels: printable height less top and bottom margins
extern long PrnDpiX, PrnDpiY;
extern long PrnMarginX, PrnMarginY;   // pixels: left and top margin
extern double PrnScaleX, PrnScaleY;  // pixels per unit
extern long PrnPageCount;
extern bool PrnPageNumbers;
extern bool PrnHeaderOnEachPage;
extern QString PrnTitle;
extern QString PrnSubtitle;
extern QString PrnFontName;
extern long PrnFontSize;       // character cell of PrnFontSize x 2 thousandths of the printable width
extern bool PrnBold, PrnItalic, PrnUnderline;
extern long PrnColor;         // RGB number
extern long PrnEscapement;     // tenths of a degree
extern double PrnLineSpacing;
extern long PrnRuleHeight;     // units of height
extern long PrnTopLines;

// Size of the column table.
constexpr long PrnMaxColumns = 50;

void BeginPrint(const QString& title);
void EndPrint();
void EndPrintNoFooter();
// Ends the job and throws its pages away (a report that failed half-way):
// nothing of it is printed. No effect when no job is open.
void AbortPrint();
void NewPage();
// What the job is called where a printer files it (its PDF file's name);
// only before the job's first page, which otherwise takes PrnTitle.
void SetPrintDocumentTitle(const QString& title);
// Ends the open page without the footer line; the next output opens another.
void EndPageNoFooter();
void ClearColumns();
// Returns the new column count; a 51st column raises error 9 and changes nothing.
// The last argument is reserved (callers pass 0).
long AddColumn(const QString& header, long width, long align, std::optional<long> left = std::nullopt, long reserved = 0);
long PrnColumnCount();
void PrintTitleBlock();
void PrintHeadingBlock();
void PrintColumnHeaders();
void PrintRow(const QString& text);
void CheckPageBreak();
void SetPrintFont();
// The two trailing arguments are accepted for callers that pass them and are not used.
void PrintRule(long thickness, long unused1 = 0, long unused2 = 0);
void PrintVerticalLine(long x, long y1, long y2);
void PrintText(const QString& text, long align = 0, long pos = 0);
// A left-aligned text wrapped in the span of width units from left, at PrnY,
// which moves below it: a text beside another on its line.
void PrintTextInSpan(const QString& text, long left, long width);
bool TextFitsWidth(const QString& text, long width);

// The line every page ends with: "Printed by: Corvantile/Pellorand - " + the
// contact text (setting Print/FooterContact).
QString PrintFooterText();

// Lines a text takes in a column of that width at the current font, by the
// same rule that draws it.
long CountWrappedLines(const QString& text, long width);

// Nearest whole number, an exact half to the even neighbour; error 6 when the
// value does not fit a Long.
long PrnRound(double value);
