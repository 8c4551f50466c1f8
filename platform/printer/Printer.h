#pragma once
// The program's current printer and the list of installed printers. The
// current printer starts as the system's default printer; SetPrinter makes
// another installed printer current. Printer() draws like VB's Printer
// object (twips, CurrentX/CurrentY, Print, NewPage, EndDoc) and hands out its
// device context for the report engines.
#include "platform/printer/PrinterDC.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One installed printer: its device name and how to get a device context on it.
class InstalledPrinter {
public:
    InstalledPrinter() = default;
    InstalledPrinter(QString deviceName, std::function<PrinterDCHandle()> open)
        : m_name(std::move(deviceName)), m_open(std::move(open)) {}
    // A printer whose device context is always the one given (fakes in tests).
    InstalledPrinter(QString deviceName, PrinterDCHandle dc);

    const QString& DeviceName() const { return m_name; }
    PrinterDCHandle openDC() const { return m_open ? m_open() : PrinterDCHandle(); }
    bool isValid() const { return !m_name.isEmpty(); }

private:
    QString m_name;
    std::function<PrinterDCHandle()> m_open;
};

// The installed printers: the system's in the order it lists them, then the
// program's own (SetProgramPrinters).
const std::vector<InstalledPrinter>& Printers();
QStringList PrinterDeviceNames();
// The installed printer of that device name, compared without regard to case.
const InstalledPrinter* FindPrinter(const QString& deviceName);
// The device name of the default printer: the system's, else the program's
// first own printer; "" when none is installed.
QString DefaultPrinterName();
// A new device context on the installed printer of that name; empty when none is installed by that name.
PrinterDCHandle CreatePrinterDC(const QString& deviceName);

// VB's Printer object: the current printer.
class PrinterObject {
public:
    QString DeviceName() const { return m_printer.DeviceName(); }
    bool isInstalled() const { return m_printer.isValid(); }

    // Applies to the next document begun.
    int Orientation = vbPRORPortrait;
    // Font of Print, TextWidth and TextHeight; size in points.
    QString FontName = QStringLiteral("Arial");
    double FontSize = 10;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    // Print position in twips from the top-left of the printable area.
    double CurrentX = 0;
    double CurrentY = 0;

    // Prints the text at the print position (starting a document and page when
    // none is open); then CurrentX = 0 and CurrentY moves down one line.
    void Print(const QString& text = QString());
    double TextWidth(const QString& text);
    double TextHeight(const QString& text = QStringLiteral("Xy"));
    // Ends the page; the next Print starts another. The print position returns to 0, 0.
    void NewPage();
    // Ends the document (with its open page) and sends it to the printer.
    void EndDoc();
    // What the next document begun is called by the user ("Chart label"); a
    // printer that makes files names them by it. Emptied when it ends.
    QString DocumentTitle;
    // Throws away the document begun and what it drew; nothing when none is open.
    void KillDoc();

    // The printer's device context. With no printer installed it raises error
    // 20526 (no default printer).
    PrinterDCHandle hDC();

private:
    friend struct PrinterAccess;
    void select(const InstalledPrinter& printer);
    void beginOwnDocument(PrinterDC& dc);
    PrinterFont printFont();
    bool m_ownDocument = false;
    InstalledPrinter m_printer;
    PrinterDCHandle m_dc;
};

// The current printer; on first use the system default (or the first installed) printer.
PrinterObject& Printer();
// Makes an installed printer current (Set Printer = Printers(i)). Font,
// orientation and print position keep their values.
void SetPrinter(const InstalledPrinter& printer);
// Makes the installed printer of that device name current (compared without regard to case); false when none is.
bool SetPrinterByName(const QString& deviceName);

// The program's own printers (its PDF printer), listed after the system's in
// every list and the default when the system has none. Replaces any set before.
void SetProgramPrinters(std::vector<InstalledPrinter> printers);

// Replaces the system's printers (tests install fakes; defaultIndex names
// the default printer, -1 for none) and makes the default current. Nothing
// installed and no printer of the program's own means no printer at all.
void SetInstalledPrinters(std::vector<InstalledPrinter> printers, int defaultIndex = 0);
// Back to the system's printers, read again on next use.
void ResetInstalledPrinters();

// Installs a set of printers for the life of the object.
class ScopedInstalledPrinters {
public:
    explicit ScopedInstalledPrinters(std::vector<InstalledPrinter> printers, int defaultIndex = 0) {
        SetInstalledPrinters(std::move(printers), defaultIndex);
    }
    ~ScopedInstalledPrinters() { ResetInstalledPrinters(); }
    ScopedInstalledPrinters(const ScopedInstalledPrinters&) = delete;
    ScopedInstalledPrinters& operator=(const ScopedInstalledPrinters&) = delete;
};
