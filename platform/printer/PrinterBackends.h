#pragma once
// The back-ends of the printer device context: the system printer (CUPS
// through QPrinter), a PDF file, and a recording device that keeps every
// text, line and box with its coordinates and measures text with fixed,
// deterministic metrics so that tests can assert a layout exactly.
#include "platform/printer/PrinterDC.h"

#include <QDateTime>
#include <QLocale>
#include <QPageSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A device context on the installed printer of that name (system back-end).
PrinterDCHandle CreateSystemPrinterDC(const QString& printerName);

// Every document goes to one PDF file, written page by page, so memory does
// not grow with the number of pages. The file is replaced by each document;
// a document without pages leaves no file.
struct PdfPageSetup {
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    int resolution = 600;                // pixels per inch both ways
    double unprintableInches = 0.0;      // simulated border on each side (a printer's PHYSICALOFFSET)
};
PrinterDCHandle CreatePdfPrinterDC(const QString& filePath, const PdfPageSetup& setup = PdfPageSetup(),
                                   const QString& deviceName = QStringLiteral("PDF"));

// The paper an office of that locale prints on: Letter in the countries that
// use it (Canada, the United States, Mexico, ...) and for a locale of no
// country (C, POSIX); A4 elsewhere.
QPageSize LocalePaperSize(const QLocale& locale);

// A PDF printer that makes each document a new file in a folder, named by the
// document's title and the time its first page began (the clock's), never
// replacing a file. What it needs is asked when a document begins, so a
// changed setting holds from the next document on.
struct PdfFolderSetup {
    std::function<QString()> folder;
    std::function<PdfPageSetup()> page;
    // The start of a file's name for a document title; the title when not set.
    std::function<QString(const QString& title)> baseName;
    // Told when a document that began a page has ended: its file, or with
    // written false the file it could not write. Not told of a document
    // thrown away (AbortDoc).
    std::function<void(const QString& path, bool written)> done;
};
PrinterDCHandle CreatePdfFolderPrinterDC(const QString& deviceName, PdfFolderSetup setup);
// The file a document of that title begun at that time goes to: the title
// without what a file name cannot hold, the time, ".pdf"; " (2)" and on
// before ".pdf" while a file of that name exists.
QString NewPdfFilePath(const QString& folder, const QString& title, const QDateTime& when);
// The same name with another ending ("odt" for "pdf"), for a document kept
// in the folder in place of its PDF.
QString NewPrintedFilePath(const QString& folder, const QString& title, const QDateTime& when, const QString& suffix);
// Moves a PDF file made elsewhere into the folder (made when missing) under
// the name NewPdfFilePath gives, never replacing a file: the file's new
// path, or empty when it could not be moved (it then stays where it was).
QString MoveToNewPdfFile(const QString& file, const QString& folder, const QString& title, const QDateTime& when);

// GetTextExtentPoint32 of the system printer and PDF back-ends: the text in
// the font the request resolves to on a device of dpiY pixels per inch.
QSize FontTextExtent(const PrinterFont& font, int dpiY, const QString& text);

// One drawn item of a recorded page, in device pixels.
struct RecordedItem {
    enum Kind { Text, Rectangle, Line };
    Kind kind = Text;
    int x = 0, y = 0;        // text: top-left; rectangle: left, top; line: start
    int x2 = 0, y2 = 0;      // rectangle: right, bottom (exclusive); line: end; text: x + width, y + height
    QString text;
    PrinterFont font;        // font in force (texts)
    QColor color;            // text colour in force (texts)
};

struct RecordedPage {
    std::vector<RecordedItem> items;
    PrinterFont fontAtEnd;   // the font selected when the page ended
    // The texts of the page in drawing order.
    QStringList texts() const;
    // The first text item equal to text, or nullptr.
    const RecordedItem* findText(const QString& text) const;
    std::vector<const RecordedItem*> itemsOfKind(RecordedItem::Kind kind) const;
};

struct RecordedDocument {
    QString name;
    QString title;                 // what the user calls it, as the document ended
    PrinterOrientation orientation = vbPRORPortrait;   // in force when the document started
    std::vector<RecordedPage> pages;
    bool ended = false;
    bool aborted = false;          // ended by AbortDoc: nothing of it would reach paper
    bool stockFontAtEnd = false;   // the device's own font was selected when the document ended
};

// Recording device. Metrics: a font of cell height H (H = height for a
// positive request, nearest(-height x 9 / 8) for a negative one, dpiY / 6 for
// 0) measures every character as max(1, nearest(H x charWidthRatio)) pixels
// wide and H pixels high, whatever the face, weight or slant.
class RecordingPrinterDC final : public PrinterDC {
public:
    explicit RecordingPrinterDC(const PrinterMetrics& metrics = PrinterMetrics(),
                                const QString& deviceName = QStringLiteral("Recorder"));

    QString deviceName() const override { return m_name; }
    PrinterMetrics metrics() const override;   // portrait metrics turned for landscape
    void setMetrics(const PrinterMetrics& metrics) { m_metrics = metrics; }

    bool startDoc(const QString& documentName) override;
    bool startPage() override;
    bool endPage() override;
    bool endDoc() override;
    bool abortDoc() override;

    QSize textExtent(const QString& text) const override;
    void textOut(int x, int y, const QString& text) override;
    void rectangle(int left, int top, int right, int bottom) override;

    void setCharWidthRatio(double ratio) { m_charWidthRatio = ratio; }
    double charWidthRatio() const { return m_charWidthRatio; }
    // Measures text as the system printer and the PDF file do (the fonts the
    // faces resolve to), so that a recorded layout is the one on paper.
    void setMeasuresWithFonts(bool on) { m_measuresWithFonts = on; }
    // Cell height and character width of a font on this device.
    int cellHeight(const PrinterFont& font) const;
    int charWidth(const PrinterFont& font) const;

    const std::vector<RecordedDocument>& documents() const { return m_documents; }
    // The last document started (begun or ended); an empty one when there is none.
    const RecordedDocument& lastDocument() const;
    // Calls in order: "StartDoc <name>", "StartPage", "EndPage", "EndDoc" or "AbortDoc".
    const QStringList& calls() const { return m_calls; }
    void clear();

protected:
    void drawLine(int x1, int y1, int x2, int y2) override;

private:
    RecordedPage* openPage();
    QString m_name;
    PrinterMetrics m_metrics;
    double m_charWidthRatio = 0.5;
    bool m_measuresWithFonts = false;
    std::vector<RecordedDocument> m_documents;
    QStringList m_calls;
};
