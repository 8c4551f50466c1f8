/*
 * Keeps the list of printers and the one current printer that the program prints through. The list
 * joins the system's printers, asked for on first use, with the program's own, and is rebuilt
 * after either changes. The current printer opens its device only when something needs it, begins
 * a document on the first Print or NewPage, and ends it on EndDoc or when another printer is
 * selected. Positions are kept in twips and turned into device pixels at each call.
 */
#include "platform/printer/Printer.h"

#include "platform/AppError.h"
#include "platform/printer/PrinterBackends.h"

#include <QPrinterInfo>
#include <cmath>
#include <optional>

namespace {

struct PrinterRegistry {
    // Unset means the system has not been asked yet, which differs from an empty list: that one is
    // an answer and is not asked for again.
    std::optional<std::vector<InstalledPrinter>> installed;   // the system's
    int defaultIndex = -1;                                   // among the system's
    std::vector<InstalledPrinter> own;                       // the program's
    std::vector<InstalledPrinter> all;                       // the system's, then the program's
    bool allCurrent = false;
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
        // The name is captured by value because the device is made only when this function runs,
        // long after the loop has ended.
        list.emplace_back(name, [name] { return CreateSystemPrinterDC(name); });
    }
    // When the system names no default, or one that is not in its list, the first printer takes
    // the part.
    if (r.defaultIndex < 0 && !list.empty())
        r.defaultIndex = 0;
    r.installed = std::move(list);
    r.allCurrent = false;
}

// Gives an index into the joined list, or -1 for no printer. The program's own follow the
// system's, so with 3 system printers and no valid default among them the answer is 3, the first
// of its own.
int DefaultIndex()
{
    PrinterRegistry& r = Registry();
    const int system = r.installed ? int(r.installed->size()) : 0;
    if (r.defaultIndex >= 0 && r.defaultIndex < system)
        return r.defaultIndex;
    return r.own.empty() ? -1 : system;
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

// The reference stays, but a later change of printers rebuilds what it holds, so pointers into it,
// such as FindPrinter's, must not be kept across one.
const std::vector<InstalledPrinter>& Printers()
{
    PrinterRegistry& r = Registry();
    if (!r.installed)
        LoadSystemPrinters();
    if (!r.allCurrent) {
        r.all = *r.installed;
        r.all.insert(r.all.end(), r.own.begin(), r.own.end());
        r.allCurrent = true;
    }
    return r.all;
}

QStringList PrinterDeviceNames()
{
    QStringList names;
    for (const InstalledPrinter& p : Printers())
        names << p.DeviceName();
    return names;
}

// The first match wins, so a system printer hides one of the program's own with the same name in
// any case.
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
    const int i = DefaultIndex();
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
        const int i = DefaultIndex();
        r.currentChosen = true;
        // With no printer at all an empty one is selected; nothing is raised until hDC is asked
        // for a device.
        PrinterAccess::select(printer, i >= 0 && i < int(list.size()) ? list[size_t(i)] : InstalledPrinter());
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
    // FindPrinter has just made the list current, so choosing the default inside SetPrinter does
    // not rebuild it and p stays valid.
    SetPrinter(*p);
    return true;
}

void SetProgramPrinters(std::vector<InstalledPrinter> printers)
{
    PrinterRegistry& r = Registry();
    r.own = std::move(printers);
    r.allCurrent = false;
    // A program that found no printer at all takes its own as the default.
    if (r.currentChosen && !PrinterInstance().isInstalled())
        r.currentChosen = false;
}

void SetInstalledPrinters(std::vector<InstalledPrinter> printers, int defaultIndex)
{
    PrinterRegistry& r = Registry();
    r.installed = std::move(printers);
    r.defaultIndex = defaultIndex;
    r.allCurrent = false;
    r.currentChosen = false;
    PrinterObject& printer = PrinterInstance();
    // Selecting the empty printer first ends a document this object began; the assignment after it
    // then puts position, font and title back to their initial values.
    PrinterAccess::select(printer, InstalledPrinter());
    printer = PrinterObject();
}

void ResetInstalledPrinters()
{
    PrinterRegistry& r = Registry();
    r.installed.reset();
    r.defaultIndex = -1;
    r.allCurrent = false;
    r.currentChosen = false;
    PrinterObject& printer = PrinterInstance();
    PrinterAccess::select(printer, InstalledPrinter());
    printer = PrinterObject();
}

void PrinterObject::select(const InstalledPrinter& printer)
{
    // Only a document begun by this object is ended. One that other code began on the same device
    // is left to that code.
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
    // Orientation is passed on only between documents, so a change made during one takes effect
    // with the next. Every value but landscape counts as portrait.
    if (!m_dc->inDocument())
        m_dc->setOrientation(Orientation == vbPRORLandscape ? vbPRORLandscape : vbPRORPortrait);
    return m_dc;
}

PrinterFont PrinterObject::printFont()
{
    PrinterFont font;
    font.face = FontName;
    // Before a device is open 96 dots an inch are assumed; Print and the measuring methods call
    // hDC first and so get the device's own. At 600 dpi a 12 point font gives 12 * 600 / 72 = 100,
    // passed as -100.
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
    if (!dc->inDocument())
        beginOwnDocument(*dc);
    if (!dc->inPage())
        dc->startPage();
    dc->selectFont(printFont());
    // Only the first line starts at CurrentX; the others start at 0. Each line moves CurrentY
    // down, empty ones and the last included, so a text ending in a line break moves it one line
    // further.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const int x = int(std::lround(CurrentX * dc->dpiX() / TwipsPerInch));
        const int y = int(std::lround(CurrentY * dc->dpiY() / TwipsPerInch));
        if (!line.isEmpty())
            dc->textOut(x, y, line);
        CurrentX = 0;
        // The height of "Xy" stands for every line's: 100 pixels at 600 dpi add 240 twips.
        CurrentY += dc->textExtent(QStringLiteral("Xy")).height() * TwipsPerInch / dc->dpiY();
    }
}

double PrinterObject::TextWidth(const QString& text)
{
    PrinterDCHandle dc = hDC();
    // The device may be shared with code that has selected its own font, so that font is put back
    // after measuring.
    const PrinterFont previous = dc->selectFont(printFont());
    const double width = dc->textExtent(text).width() * TwipsPerInch / dc->dpiX();
    dc->selectFont(previous);
    return width;
}

double PrinterObject::TextHeight(const QString& text)
{
    PrinterDCHandle dc = hDC();
    const PrinterFont previous = dc->selectFont(printFont());
    // Splits as Print does, so the result is the distance Print would move CurrentY for the same
    // text; an empty text counts as one line.
    const int lines = std::max<qsizetype>(1, text.split(QStringLiteral("\r\n")).size());
    const double height = lines * dc->textExtent(QStringLiteral("Xy")).height() * TwipsPerInch / dc->dpiY();
    dc->selectFont(previous);
    return height;
}

void PrinterObject::NewPage()
{
    PrinterDCHandle dc = hDC();
    // With no document open, a page is begun just to be ended, which leaves a blank first page.
    // Otherwise the current page is only closed, and the next Print begins the new one.
    if (!dc->inDocument()) {
        beginOwnDocument(*dc);
        dc->startPage();
    }
    if (dc->inPage())
        dc->endPage();
    CurrentX = 0;
    CurrentY = 0;
}

void PrinterObject::beginOwnDocument(PrinterDC& dc)
{
    dc.startDoc(QStringLiteral("Corvantile"));
    // Set after startDoc, which stores its own name, and before the first page, when the PDF
    // device reads the title for its file.
    if (!DocumentTitle.isEmpty())
        dc.setDocumentTitle(DocumentTitle);
    m_ownDocument = true;
}

void PrinterObject::KillDoc()
{
    DocumentTitle.clear();
    // Aborts whatever document is open on the device, whether or not this object began it.
    if (m_dc && m_dc->inDocument())
        m_dc->abortDoc();
    m_ownDocument = false;
    CurrentX = 0;
    CurrentY = 0;
}

void PrinterObject::EndDoc()
{
    // The state is the next document's before the device ends this one: a
    // device that tells the user about the finished document lets events run.
    m_ownDocument = false;
    CurrentX = 0;
    CurrentY = 0;
    DocumentTitle.clear();
    // The local handle keeps the device alive until endDoc returns, even if an event run meanwhile
    // selects another printer and resets m_dc.
    if (const PrinterDCHandle dc = m_dc) {
        if (dc->inPage())
            dc->endPage();
        if (dc->inDocument())
            dc->endDoc();
    }
}
