#include "platform/printer/Printer.h"

#include "platform/AppError.h"
#include "platform/printer/PrinterBackends.h"

#include <QPrinterInfo>
#include <cmath>
#include <optional>

namespace {

struct PrinterRegistry {
    std::optional<std::vector<InstalledPrinter>> installed;
    int defaultIndex = -1;
    bool currentChosen = false;
};

PrinterRegistry& Registry()
{
    static PrinterRegistry registry;
    return registry;
}

void LoadSystemPrinters()
{
    PrinterRegistry& r = Registry();
    std::vector<InstalledPrinter> list;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    r.defaultIndex = -1;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name == defaultName)
            r.defaultIndex = int(list.size());
        list.emplace_back(name, [name] { return CreateSystemPrinterDC(name); });
    }
    if (r.defaultIndex < 0 && !list.empty())
        r.defaultIndex = 0;
    r.installed = std::move(list);
}

PrinterObject& PrinterInstance()
{
    static PrinterObject printer;
    return printer;
}

constexpr double TwipsPerInch = 1440.0;

}  // namespace

struct PrinterAccess {
    static void select(PrinterObject& printer, const InstalledPrinter& chosen) { printer.select(chosen); }
};

InstalledPrinter::InstalledPrinter(QString deviceName, PrinterDCHandle dc)
    : m_name(std::move(deviceName)), m_open([dc] { return dc; })
{
}

const std::vector<InstalledPrinter>& Printers()
{
    if (!Registry().installed)
        LoadSystemPrinters();
    return *Registry().installed;
}

QStringList PrinterDeviceNames()
{
    QStringList names;
    for (const InstalledPrinter& p : Printers())
        names << p.DeviceName();
    return names;
}

const InstalledPrinter* FindPrinter(const QString& deviceName)
{
    for (const InstalledPrinter& p : Printers())
        if (p.DeviceName().compare(deviceName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QString DefaultPrinterName()
{
    const auto& list = Printers();
    const int i = Registry().defaultIndex;
    return i >= 0 && i < int(list.size()) ? list[size_t(i)].DeviceName() : QString();
}

PrinterDCHandle CreatePrinterDC(const QString& deviceName)
{
    const InstalledPrinter* p = FindPrinter(deviceName);
    return p ? p->openDC() : PrinterDCHandle();
}

PrinterObject& Printer()
{
    PrinterRegistry& r = Registry();
    PrinterObject& printer = PrinterInstance();
    if (!r.currentChosen) {
        const auto& list = Printers();
        r.currentChosen = true;
        PrinterAccess::select(printer, r.defaultIndex >= 0 && r.defaultIndex < int(list.size()) ? list[size_t(r.defaultIndex)]
                                                                               : InstalledPrinter());
    }
    return printer;
}

void SetPrinter(const InstalledPrinter& printer)
{
    Printer();  // the default is chosen first, so it cannot replace this choice later
    PrinterAccess::select(PrinterInstance(), printer);
}

bool SetPrinterByName(const QString& deviceName)
{
    const InstalledPrinter* p = FindPrinter(deviceName);
    if (!p)
        return false;
    SetPrinter(*p);
    return true;
}

void SetInstalledPrinters(std::vector<InstalledPrinter> printers, int defaultIndex)
{
    PrinterRegistry& r = Registry();
    r.installed = std::move(printers);
    r.defaultIndex = defaultIndex;
    r.currentChosen = false;
    PrinterObject& printer = PrinterInstance();
    PrinterAccess::select(printer, InstalledPrinter());
    printer = PrinterObject();
}

void ResetInstalledPrinters()
{
    PrinterRegistry& r = Registry();
    r.installed.reset();
    r.defaultIndex = -1;
    r.currentChosen = false;
    PrinterObject& printer = PrinterInstance();
    PrinterAccess::select(printer, InstalledPrinter());
    printer = PrinterObject();
}

void PrinterObject::select(const InstalledPrinter& printer)
{
    if (m_dc && m_ownDocument && m_dc->inDocument())
        m_dc->endDoc();
    m_ownDocument = false;
    m_printer = printer;
    m_dc.reset();
}

PrinterDCHandle PrinterObject::hDC()
{
    if (!m_printer.isValid())
        RaiseError(20526, QStringLiteral("No printers are installed."), QStringLiteral("Printer"));
    if (!m_dc) {
        m_dc = m_printer.openDC();
        if (!m_dc)
            RaiseError(20526, QStringLiteral("The printer ") + m_printer.DeviceName() +
                                  QStringLiteral(" cannot be opened."), QStringLiteral("Printer"));
    }
    if (!m_dc->inDocument())
        m_dc->setOrientation(Orientation == vbPRORLandscape ? vbPRORLandscape : vbPRORPortrait);
    return m_dc;
}

PrinterFont PrinterObject::printFont()
{
    PrinterFont font;
    font.face = FontName;
    const int dpiY = m_dc ? m_dc->dpiY() : 96;
    // A point size asks for the character height, as VB's font objects do.
    font.height = -std::max(1, int(std::lround(FontSize * dpiY / 72.0)));
    font.weight = FontBold ? 700 : 400;
    font.italic = FontItalic;
    font.underline = FontUnderline;
    return font;
}

void PrinterObject::Print(const QString& text)
{
    PrinterDCHandle dc = hDC();
    if (!dc->inDocument()) {
        dc->startDoc(QStringLiteral("Corvantile"));
        m_ownDocument = true;
    }
    if (!dc->inPage())
        dc->startPage();
    dc->selectFont(printFont());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const int x = int(std::lround(CurrentX * dc->dpiX() / TwipsPerInch));
        const int y = int(std::lround(CurrentY * dc->dpiY() / TwipsPerInch));
        if (!line.isEmpty())
            dc->textOut(x, y, line);
        CurrentX = 0;
        CurrentY += dc->textExtent(QStringLiteral("Xy")).height() * TwipsPerInch / dc->dpiY();
    }
}

double PrinterObject::TextWidth(const QString& text)
{
    PrinterDCHandle dc = hDC();
    const PrinterFont previous = dc->selectFont(printFont());
    const double width = dc->textExtent(text).width() * TwipsPerInch / dc->dpiX();
    dc->selectFont(previous);
    return width;
}

double PrinterObject::TextHeight(const QString& text)
{
    PrinterDCHandle dc = hDC();
    const PrinterFont previous = dc->selectFont(printFont());
    const int lines = std::max<qsizetype>(1, text.split(QStringLiteral("\r\n")).size());
    const double height = lines * dc->textExtent(QStringLiteral("Xy")).height() * TwipsPerInch / dc->dpiY();
    dc->selectFont(previous);
    return height;
}

void PrinterObject::NewPage()
{
    PrinterDCHandle dc = hDC();
    if (!dc->inDocument()) {
        dc->startDoc(QStringLiteral("Corvantile"));
        m_ownDocument = true;
        dc->startPage();
    }
    if (dc->inPage())
        dc->endPage();
    CurrentX = 0;
    CurrentY = 0;
}

void PrinterObject::KillDoc()
{
    if (m_dc && m_dc->inDocument())
        m_dc->abortDoc();
    m_ownDocument = false;
    CurrentX = 0;
    CurrentY = 0;
}

void PrinterObject::EndDoc()
{
    if (m_dc) {
        if (m_dc->inPage())
            m_dc->endPage();
        if (m_dc->inDocument())
            m_dc->endDoc();
    }
    m_ownDocument = false;
    CurrentX = 0;
    CurrentY = 0;
}
