#include "patients/DocumentPrintRow.h"

#include "core/controls/CoolBox.h"
#include "core/modSettings.h"
#include "platform/printer/Printer.h"

QStringList RememberedDocuments()
{
    QStringList docs;
    for (int n = 1;; ++n) {
        const QString doc = GetSetting(AppName(), QStringLiteral("PLPrint"), QStringLiteral("PLDoc%1").arg(n));
        if (doc.isEmpty())
            return docs;
        docs << doc;
    }
}

void LoadDocumentPrintRow(CoolBox& txtDoc, CoolBox& txtPrinter)
{
    try {
        for (const InstalledPrinter& printer : Printers())
            txtPrinter.AddItem(printer.DeviceName());
    } catch (const std::exception&) {
        // No printer list: the box stays empty.
    }
    for (const QString& doc : RememberedDocuments())
        txtDoc.AddItem(doc);
    const QString doc = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintDoc"));
    if (!doc.isEmpty())
        txtDoc.SetText(doc);
    const QString printer = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintPrinter"));
    if (!printer.isEmpty())
        txtPrinter.SetText(printer);
}
