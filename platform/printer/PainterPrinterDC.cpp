// The system printer and PDF back-ends: both draw with QPainter on a paged
// device whose painter origin is the top-left corner of the printable area.
#include "platform/printer/PrinterBackends.h"

#include "platform/Clock.h"
#include "platform/OwnerFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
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
#include <map>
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

// Text is measured before a document's first page too (a job measures its
// font when it sets it); a writer on no file of the same resolution gives
// the same metrics. One per resolution, kept for the program's life.
QPaintDevice* ProbeDevice(int resolution)
{
    struct Probe {
        QBuffer buffer;
        std::unique_ptr<QPdfWriter> writer;
    };
    static std::map<int, std::unique_ptr<Probe>> probes;
    std::unique_ptr<Probe>& probe = probes[resolution];
    if (!probe) {
        probe = std::make_unique<Probe>();
        probe->writer = std::make_unique<QPdfWriter>(&probe->buffer);
        probe->writer->setResolution(resolution);
    }
    return probe->writer.get();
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
        // The default pen is one device pixel wide: a hairline, which a PDF
        // viewer draws at least one screen pixel wide at any zoom, where a line
        // of 1/600 inch would fade away.
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.setBrush(Qt::white);
        m_painter.drawRect(QRect(left, top, std::max(0, right - left - 1), std::max(0, bottom - top - 1)));
        m_painter.restore();
    }

protected:
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        if (!m_painter.isActive() || !inPage())
            return;
        m_painter.save();
        m_painter.setPen(QPen(Qt::black, 0));   // a hairline, as the rules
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

// Where a PDF printer's documents go: one file replaced by each document,
// written beside it and put in its place only when complete; or a new file
// for each document in a folder, created so that it never replaces one.
class PdfTarget {
public:
    virtual ~PdfTarget() = default;
    virtual PdfPageSetup page() const = 0;
    // The device a document begun at `when` writes to; nullptr when it cannot be opened.
    virtual QIODevice* open(const QString& title, const QDateTime& when) = 0;
    // Ends the document's file: true when it is complete where it belongs.
    virtual bool commit() = 0;
    virtual void cancel() = 0;
    // The document that began a page has ended, its file written or not.
    virtual void ended(bool written) { Q_UNUSED(written); }
    // The document was thrown away on purpose: nothing to tell of it.
    virtual void forget() {}
};

class FixedPdfTarget final : public PdfTarget {
public:
    FixedPdfTarget(QString path, const PdfPageSetup& setup) : m_path(std::move(path)), m_setup(setup) {}
    ~FixedPdfTarget() override { cancel(); }
    PdfPageSetup page() const override { return m_setup; }
    QIODevice* open(const QString&, const QDateTime&) override
    {
        m_file = std::make_unique<QSaveFile>(m_path);
        if (!ownerfiles::OpenOwnerFile(*m_file)) {
            m_file.reset();
            return nullptr;
        }
        return m_file.get();
    }
    bool commit() override
    {
        const bool ok = m_file && m_file->commit();
        m_file.reset();
        return ok;
    }
    void cancel() override
    {
        if (m_file)
            m_file->cancelWriting();
        m_file.reset();
    }

private:
    QString m_path;
    PdfPageSetup m_setup;
    std::unique_ptr<QSaveFile> m_file;
};

class FolderPdfTarget final : public PdfTarget {
public:
    explicit FolderPdfTarget(PdfFolderSetup setup) : m_setup(std::move(setup)) {}
    ~FolderPdfTarget() override { cancel(); }
    PdfPageSetup page() const override { return m_setup.page ? m_setup.page() : PdfPageSetup(); }
    QIODevice* open(const QString& title, const QDateTime& when) override
    {
        const QString folder = m_setup.folder ? m_setup.folder() : QString();
        const QString base = m_setup.baseName ? m_setup.baseName(title) : title;
        m_path = NewPdfFilePath(folder, base, when);
        m_tried = true;
        if (folder.isEmpty() || !ownerfiles::MakeOwnerFolder(folder))
            return nullptr;
        // Created only when no file has the name, so a file made meanwhile
        // by another job makes this one take the next name.
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto file = std::make_unique<QFile>(m_path);
            if (ownerfiles::OpenOwnerFile(*file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_file = std::move(file);
                return m_file.get();
            }
            if (!QFileInfo::exists(m_path))
                return nullptr;
            m_path = NewPdfFilePath(folder, base, when);
        }
        return nullptr;
    }
    bool commit() override
    {
        if (!m_file)
            return false;
        const bool ok = m_file->flush() && m_file->error() == QFileDevice::NoError;
        m_file->close();
        m_file.reset();
        if (!ok)
            QFile::remove(m_path);
        return ok;
    }
    void cancel() override
    {
        if (!m_file)
            return;
        m_file->close();
        m_file.reset();
        QFile::remove(m_path);
    }
    void ended(bool written) override
    {
        // A document that never began a page made no file and is no news.
        if (m_tried && m_setup.done)
            m_setup.done(m_path, written);
        m_tried = false;
    }
    void forget() override { m_tried = false; }

private:
    PdfFolderSetup m_setup;
    QString m_path;
    bool m_tried = false;
    std::unique_ptr<QFile> m_file;
};

class PdfPrinterDC final : public PainterPrinterDC {
public:
    PdfPrinterDC(std::unique_ptr<PdfTarget> target, const QString& name)
        : m_target(std::move(target)), m_setup(m_target->page()), m_name(name)
    {
    }
    ~PdfPrinterDC() override
    {
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        m_target->cancel();
    }

    QString deviceName() const override { return m_name; }
    PrinterMetrics metrics() const override { return MetricsOfLayout(layout(), m_setup.resolution); }

    bool startDoc(const QString& documentName) override
    {
        if (inDocument())
            return false;
        m_setup = m_target->page();
        m_failed = false;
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
            if (m_failed)
                return false;
            QIODevice* device = m_target->open(documentTitle(), Now());
            if (!device) {
                m_failed = true;
                return false;
            }
            m_writer = std::make_unique<QPdfWriter>(device);
            m_writer->setResolution(m_setup.resolution);
            m_writer->setPageLayout(layout());
            m_writer->setTitle(documentTitle());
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
        if (ok && !m_failed)
            ok = m_target->commit();
        else
            m_target->cancel();
        ok = ok && !m_failed;
        setDocumentState(false, false);
        // Last, since whoever hears of the file may let events run.
        m_target->ended(ok);
        return ok;
    }
    bool abortDoc() override
    {
        if (!inDocument())
            return false;
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        m_target->cancel();
        m_target->forget();
        setDocumentState(false, false);
        return true;
    }

protected:
    QPaintDevice* measureDevice() const override
    {
        if (m_writer)
            return m_writer.get();
        return ProbeDevice(m_setup.resolution);
    }

private:
    QPageLayout layout() const
    {
        const double mm = m_setup.unprintableInches * 25.4;
        return QPageLayout(m_setup.pageSize, QtOrientation(orientation()), QMarginsF(mm, mm, mm, mm),
                           QPageLayout::Millimeter);
    }

    std::unique_ptr<PdfTarget> m_target;
    PdfPageSetup m_setup;
    QString m_name;
    bool m_failed = false;
    std::unique_ptr<QPdfWriter> m_writer;
};

}  // namespace

PrinterDCHandle CreateSystemPrinterDC(const QString& printerName)
{
    return std::make_shared<SystemPrinterDC>(printerName);
}

PrinterDCHandle CreatePdfPrinterDC(const QString& filePath, const PdfPageSetup& setup, const QString& deviceName)
{
    return std::make_shared<PdfPrinterDC>(std::make_unique<FixedPdfTarget>(filePath, setup), deviceName);
}

PrinterDCHandle CreatePdfFolderPrinterDC(const QString& deviceName, PdfFolderSetup setup)
{
    return std::make_shared<PdfPrinterDC>(std::make_unique<FolderPdfTarget>(std::move(setup)), deviceName);
}

QPageSize LocalePaperSize(const QLocale& locale)
{
    switch (locale.territory()) {
    case QLocale::AnyTerritory:
    case QLocale::Belize:
    case QLocale::Canada:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::CostaRica:
    case QLocale::DominicanRepublic:
    case QLocale::ElSalvador:
    case QLocale::Guatemala:
    case QLocale::Mexico:
    case QLocale::Nicaragua:
    case QLocale::Panama:
    case QLocale::Philippines:
    case QLocale::PuertoRico:
    case QLocale::UnitedStates:
    case QLocale::Venezuela:
        return QPageSize(QPageSize::Letter);
    default:
        return QPageSize(QPageSize::A4);
    }
}

QString NewPdfFilePath(const QString& folder, const QString& title, const QDateTime& when)
{
    return NewPrintedFilePath(folder, title, when, QStringLiteral("pdf"));
}

QString NewPrintedFilePath(const QString& folder, const QString& title, const QDateTime& when, const QString& suffix)
{
    // Characters a file name cannot hold, or that would make it a path.
    QString base;
    for (const QChar c : title) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'|')
            base += u'-';
        else if (c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>')
            continue;
        else if (c.category() == QChar::Other_Control || c.isSpace())
            base += u' ';
        else
            base += c;
    }
    base = base.simplified();
    while (base.startsWith(u'.') || base.startsWith(u'-'))
        base = base.mid(1).trimmed();
    if (base.size() > 100)
        base = base.left(100).trimmed();
    while (base.endsWith(u'.'))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Document");
    base += u' ' + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString stem = (folder.endsWith(u'/') ? folder : folder + u'/') + base;
    const QString ending = u'.' + suffix;
    QString path = stem + ending;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1)").arg(n) + ending;
    return path;
}

QString MoveToNewPdfFile(const QString& file, const QString& folder, const QString& title, const QDateTime& when)
{
    if (folder.isEmpty() || !QFileInfo(file).isFile() || !ownerfiles::MakeOwnerFolder(folder))
        return {};
    // The converter made it under its own umask in a folder of its own; it
    // holds a patient's data, and a move to another file system copies it
    // with the mode it has.
    ownerfiles::IntoFolder(file, folder);
    // A rename never replaces a file, so one made meanwhile by another job
    // makes this one take the next name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = NewPdfFilePath(folder, title, when);
        if (QFile::rename(file, path))
            return path;
        if (!QFileInfo::exists(path))
            return {};
    }
    return {};
}

QSize FontTextExtent(const PrinterFont& font, int dpiY, const QString& text)
{
    // One measure a font: a report measures line after line in few fonts.
    static PrinterFont lastFont;
    static int lastDpi = 0;
    static std::optional<QFontMetricsF> metrics;
    if (!metrics || !(font == lastFont) || dpiY != lastDpi) {
        metrics.emplace(Fonts().map(font, dpiY), ProbeDevice(dpiY));
        lastFont = font;
        lastDpi = dpiY;
    }
    return QSize(int(std::lround(metrics->horizontalAdvance(text))), int(std::lround(metrics->ascent() + metrics->descent())));
}
