// The system printer and PDF back-ends: both draw with QPainter on a paged
// device whose painter origin is the top-left corner of the printable area.
#include "platform/printer/PrinterBackends.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Turns a font request into a QFont for a device of dpiY pixels per inch.
// GDI asks for a cell height (ascent + descent) where Qt sets the em size,
// so a cell request is scaled by the face's em / cell ratio.
class FontMapper {
public:
    QFont map(const PrinterFont& request, int dpiY)
    {
        QFont font(request.face);
        font.setStyleHint(QFont::SansSerif);
        font.setWeight(QFont::Weight(std::clamp(request.weight, 1, 1000)));
        font.setItalic(request.italic);
        font.setUnderline(request.underline);
        font.setStrikeOut(request.strikeOut);
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferNoHinting);
        double em;
        if (request.height < 0)
            em = -request.height;
        else if (request.height > 0)
            em = request.height * emPerCell(font);
        else
            em = dpiY / 6.0;
        font.setPixelSize(std::max(1, int(std::lround(em))));
        return font;
    }

private:
    double emPerCell(const QFont& font)
    {
        const QString key = font.family() + QLatin1Char('|') + QString::number(font.weight()) +
                            QLatin1Char('|') + QString::number(font.italic());
        auto it = m_ratio.constFind(key);
        if (it != m_ratio.constEnd())
            return *it;
        QFont probe(font);
        probe.setPixelSize(1000);
        const QFontMetricsF metrics(probe);
        const double cell = metrics.ascent() + metrics.descent();
        const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
        m_ratio.insert(key, ratio);
        return ratio;
    }
    QHash<QString, double> m_ratio;
};

FontMapper& Fonts()
{
    static FontMapper mapper;
    return mapper;
}

class PainterPrinterDC : public PrinterDC {
public:
    QSize textExtent(const QString& text) const override
    {
        const QFontMetricsF& metrics = fontMetrics();
        return QSize(int(std::lround(metrics.horizontalAdvance(text))),
                     int(std::lround(metrics.ascent() + metrics.descent())));
    }

    void textOut(int x, int y, const QString& text) override
    {
        if (!m_painter.isActive() || !inPage())
            return;
        const double ascent = fontMetrics().ascent();
        // A report draws thousands of level texts: those need no saved state.
        if (currentFont().escapement == 0) {
            m_painter.setFont(qfont());
            m_painter.setPen(textColor());
            m_painter.drawText(QPointF(x, y + ascent), text);
            return;
        }
        m_painter.save();
        m_painter.setFont(qfont());
        m_painter.setPen(textColor());
        m_painter.translate(x, y);
        m_painter.rotate(-currentFont().escapement / 10.0);
        m_painter.drawText(QPointF(0, ascent), text);
        m_painter.restore();
    }

    void rectangle(int left, int top, int right, int bottom) override
    {
        if (!m_painter.isActive() || !inPage())
            return;
        if (right < left)
            std::swap(left, right);
        if (bottom < top)
            std::swap(top, bottom);
        m_painter.save();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(Qt::black);
        m_painter.drawRect(QRect(left, top, right - left, bottom - top));
        if (right - left > 2 && bottom - top > 2) {
            m_painter.setBrush(Qt::white);
            m_painter.drawRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2));
        }
        m_painter.restore();
    }

protected:
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        if (!m_painter.isActive() || !inPage())
            return;
        m_painter.save();
        QPen pen(Qt::black);
        pen.setWidth(1);
        m_painter.setPen(pen);
        m_painter.drawLine(x1, y1, x2, y2);
        m_painter.restore();
    }

    void fontChanged() override
    {
        m_fontValid = false;
        m_metrics.reset();
    }

    // The device text is measured on: the one being painted, else a stand-in of the same resolution.
    virtual QPaintDevice* measureDevice() const = 0;

    const QFont& qfont() const
    {
        if (!m_fontValid) {
            m_qfont = Fonts().map(currentFont(), metrics().dpiY);
            m_fontValid = true;
        }
        return m_qfont;
    }

    QPainter m_painter;

    // The measures of the selected font on the measuring device, made once per font and device.
    const QFontMetricsF& fontMetrics() const
    {
        const QPaintDevice* device = measureDevice();
        if (!m_metrics || m_metricsDevice != device) {
            m_metrics.emplace(qfont(), measureDevice());
            m_metricsDevice = device;
        }
        return *m_metrics;
    }

private:
    mutable QFont m_qfont;
    mutable bool m_fontValid = false;
    mutable std::optional<QFontMetricsF> m_metrics;
    mutable const QPaintDevice* m_metricsDevice = nullptr;
};

PrinterMetrics MetricsOfLayout(const QPageLayout& layout, int resolution)
{
    const QRect full = layout.fullRectPixels(resolution);
    const QRect paint = layout.paintRectPixels(resolution);
    PrinterMetrics m;
    m.dpiX = resolution;
    m.dpiY = resolution;
    m.horzRes = paint.width();
    m.vertRes = paint.height();
    m.physicalWidth = full.width();
    m.physicalHeight = full.height();
    m.physicalOffsetX = paint.left() - full.left();
    m.physicalOffsetY = paint.top() - full.top();
    return m;
}

QPageLayout::Orientation QtOrientation(PrinterOrientation orientation)
{
    return orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

class SystemPrinterDC final : public PainterPrinterDC {
public:
    explicit SystemPrinterDC(const QString& name) : m_name(name)
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        m_printer->setFullPage(false);
    }
    ~SystemPrinterDC() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    QString deviceName() const override { return m_name; }
    PrinterMetrics metrics() const override
    {
        return MetricsOfLayout(m_printer->pageLayout(), m_printer->resolution());
    }
    void setOrientation(PrinterOrientation orientation) override
    {
        PrinterDC::setOrientation(orientation);
        if (!inDocument())
            m_printer->setPageOrientation(QtOrientation(orientation));
    }

    bool startDoc(const QString& documentName) override
    {
        if (inDocument())
            return false;
        m_printer->setDocName(documentName);
        setDocumentName(documentName);
        setDocumentState(true, false);
        return true;
    }
    bool startPage() override
    {
        if (!inDocument() || inPage())
            return false;
        bool ok = true;
        if (!m_painter.isActive())
            ok = m_painter.begin(m_printer.get());  // opens the spooler job and its first page
        else
            ok = m_printer->newPage();
        setDocumentState(true, ok);
        return ok;
    }
    bool endPage() override
    {
        if (!inPage())
            return false;
        setDocumentState(true, false);
        return true;
    }
    bool endDoc() override
    {
        if (!inDocument())
            return false;
        bool ok = true;
        if (m_painter.isActive())
            ok = m_painter.end();
        setDocumentState(false, false);
        return ok;
    }
    bool abortDoc() override
    {
        if (!inDocument())
            return false;
        bool ok = true;
        if (m_painter.isActive()) {
            ok = m_printer->abort();
            m_painter.end();
        }
        setDocumentState(false, false);
        return ok;
    }

protected:
    QPaintDevice* measureDevice() const override { return m_printer.get(); }

private:
    QString m_name;
    std::unique_ptr<QPrinter> m_printer;
};

class PdfPrinterDC final : public PainterPrinterDC {
public:
    PdfPrinterDC(const QString& path, const PdfPageSetup& setup, const QString& name)
        : m_path(path), m_setup(setup), m_name(name)
    {
    }
    ~PdfPrinterDC() override
    {
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        if (m_file)
            m_file->cancelWriting();
    }

    QString deviceName() const override { return m_name; }
    PrinterMetrics metrics() const override { return MetricsOfLayout(layout(), m_setup.resolution); }

    bool startDoc(const QString& documentName) override
    {
        if (inDocument())
            return false;
        setDocumentName(documentName);
        setDocumentState(true, false);
        return true;
    }
    bool startPage() override
    {
        if (!inDocument() || inPage())
            return false;
        bool ok = true;
        if (!m_writer) {
            // Written beside the target and put in its place only when complete,
            // so a failed job never leaves half a file where a good one was.
            m_file = std::make_unique<QSaveFile>(m_path);
            if (!m_file->open(QIODevice::WriteOnly)) {
                m_file.reset();
                return false;
            }
            m_writer = std::make_unique<QPdfWriter>(m_file.get());
            m_writer->setResolution(m_setup.resolution);
            m_writer->setPageLayout(layout());
            m_writer->setTitle(documentName());
            m_writer->setCreator(QStringLiteral("Corvantile"));
            ok = m_painter.begin(m_writer.get());
        } else {
            ok = m_writer->newPage();
        }
        setDocumentState(true, ok);
        return ok;
    }
    bool endPage() override
    {
        if (!inPage())
            return false;
        setDocumentState(true, false);
        return true;
    }
    bool endDoc() override
    {
        if (!inDocument())
            return false;
        bool ok = true;
        if (m_painter.isActive())
            ok = m_painter.end();
        m_writer.reset();
        if (m_file) {
            ok = m_file->commit() && ok;
            m_file.reset();
        }
        setDocumentState(false, false);
        return ok;
    }
    bool abortDoc() override
    {
        if (!inDocument())
            return false;
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        if (m_file) {
            m_file->cancelWriting();
            m_file.reset();
        }
        setDocumentState(false, false);
        return true;
    }

protected:
    QPaintDevice* measureDevice() const override
    {
        if (m_writer)
            return m_writer.get();
        // Text is measured before the first page too (a job measures its font
        // when it sets it); a writer on no file gives the same metrics.
        if (!m_probe) {
            m_probeBuffer = std::make_unique<QBuffer>();
            m_probe = std::make_unique<QPdfWriter>(m_probeBuffer.get());
            m_probe->setResolution(m_setup.resolution);
        }
        return m_probe.get();
    }

private:
    QPageLayout layout() const
    {
        const double mm = m_setup.unprintableInches * 25.4;
        return QPageLayout(m_setup.pageSize, QtOrientation(orientation()), QMarginsF(mm, mm, mm, mm),
                           QPageLayout::Millimeter);
    }

    QString m_path;
    PdfPageSetup m_setup;
    QString m_name;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    mutable std::unique_ptr<QBuffer> m_probeBuffer;
    mutable std::unique_ptr<QPdfWriter> m_probe;
};

}  // namespace

PrinterDCHandle CreateSystemPrinterDC(const QString& printerName)
{
    return std::make_shared<SystemPrinterDC>(printerName);
}

PrinterDCHandle CreatePdfPrinterDC(const QString& filePath, const PdfPageSetup& setup, const QString& deviceName)
{
    return std::make_shared<PdfPrinterDC>(filePath, setup, deviceName);
}
