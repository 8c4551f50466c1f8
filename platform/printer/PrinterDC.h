#pragma once
// A printer device context in the shape the report engines expect of GDI:
// positions are device pixels counted from the top-left corner of the
// printable area, fonts are asked for by cell or character height, text is
// placed by the top-left corner of its first character cell, and the results
// of document and page calls are plain success flags (the engines ignore
// them). Back-ends: the system printer, a PDF file and a recording device
// (PrinterBackends.h).
#include <QColor>
#include <QSize>
#include <QString>
#include <memory>

// A font request. height > 0 asks for a character cell of that many pixels
// (ascent + descent), height < 0 for a character height of -height pixels
// (the cell less its internal leading), 0 for the device's default size.
struct PrinterFont {
    QString face = QStringLiteral("Arial");
    int height = 0;
    int weight = 400;        // 100 (thin) to 900 (black); 700 is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0;      // angle of the text line, tenths of a degree counter-clockwise

    bool operator==(const PrinterFont&) const = default;
};

enum PrinterOrientation : int { vbPRORPortrait = 1, vbPRORLandscape = 2 };

// What GetDeviceCaps answers, in device pixels.
struct PrinterMetrics {
    int dpiX = 600;              // LOGPIXELSX
    int dpiY = 600;              // LOGPIXELSY
    int horzRes = 5100;          // HORZRES: printable width
    int vertRes = 6600;          // VERTRES: printable height
    int physicalWidth = 5100;    // PHYSICALWIDTH: paper width
    int physicalHeight = 6600;   // PHYSICALHEIGHT
    int physicalOffsetX = 0;     // PHYSICALOFFSETX: unprintable border at the left
    int physicalOffsetY = 0;     // PHYSICALOFFSETY: unprintable border at the top

    bool operator==(const PrinterMetrics&) const = default;
};

// Colours cross the engines as Windows RGB numbers: red + 256 x green + 65536 x blue.
QColor ColorFromRgbNumber(long rgb);
long RgbNumberFromColor(const QColor& color);

class PrinterDC {
public:
    virtual ~PrinterDC() = default;
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;

    virtual QString deviceName() const = 0;

    // Device capabilities for the orientation in force.
    virtual PrinterMetrics metrics() const = 0;
    int dpiX() const { return metrics().dpiX; }
    int dpiY() const { return metrics().dpiY; }
    int horzRes() const { return metrics().horzRes; }
    int vertRes() const { return metrics().vertRes; }

    // Paper orientation; a change takes effect with the next document.
    PrinterOrientation orientation() const { return m_orientation; }
    virtual void setOrientation(PrinterOrientation orientation) { m_orientation = orientation; }

    // StartDoc / StartPage / EndPage / EndDoc. Each returns false when the
    // device refused (or the call came out of order); nothing is thrown.
    // A document that never starts a page leaves no output at all.
    virtual bool startDoc(const QString& documentName) = 0;
    virtual bool startPage() = 0;
    virtual bool endPage() = 0;
    virtual bool endDoc() = 0;
    // AbortDoc: ends the document and throws away what it drew; the spooler
    // job is cancelled and no file is written. False when no document is open.
    virtual bool abortDoc() = 0;
    bool inDocument() const { return m_inDocument; }
    bool inPage() const { return m_inPage; }
    QString documentName() const { return m_documentName; }
    // What the user calls the open document (a report's title); a printer
    // that makes files names them by it. The document name until set;
    // startDoc forgets it.
    void setDocumentTitle(const QString& title) { m_documentTitle = title; }
    QString documentTitle() const { return m_documentTitle.isEmpty() ? m_documentName : m_documentTitle; }

    // The selected font draws and measures all text. selectFont returns the
    // font it replaced, as SelectObject does; stockFont() is the device
    // context's own font, in force until another is selected.
    PrinterFont selectFont(const PrinterFont& font);
    const PrinterFont& currentFont() const { return m_font; }
    bool stockFontSelected() const { return m_font == stockFont(); }
    static PrinterFont stockFont();

    void setTextColor(const QColor& color) { m_textColor = color; }
    QColor textColor() const { return m_textColor; }

    // GetTextExtentPoint32: width and cell height of the text in pixels.
    virtual QSize textExtent(const QString& text) const = 0;
    // TextOut: the text with its first cell's top-left corner at (x, y),
    // turned by the font's escapement about that corner.
    virtual void textOut(int x, int y, const QString& text) = 0;
    // Rectangle with the default pen and brush: a one-pixel black outline
    // around a white inside; right and bottom are exclusive as in GDI.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    // MoveToEx and LineTo with the default pen (one pixel, black).
    void moveTo(int x, int y) { m_penX = x; m_penY = y; }
    void lineTo(int x, int y);

protected:
    PrinterDC() = default;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    // Called after the selected font changed.
    virtual void fontChanged() {}

    void setDocumentState(bool inDocument, bool inPage) { m_inDocument = inDocument; m_inPage = inPage; }
    void setDocumentName(const QString& name)
    {
        m_documentName = name;
        m_documentTitle.clear();
    }

private:
    PrinterOrientation m_orientation = vbPRORPortrait;
    PrinterFont m_font = stockFont();
    QColor m_textColor = Qt::black;
    bool m_inDocument = false;
    bool m_inPage = false;
    QString m_documentName;
    QString m_documentTitle;
    int m_penX = 0;
    int m_penY = 0;
};

// A device context is shared by whoever holds it: the current printer, the
// printer chosen in the print setup and a job in progress. An empty handle
// is "no device context" (0).
using PrinterDCHandle = std::shared_ptr<PrinterDC>;
