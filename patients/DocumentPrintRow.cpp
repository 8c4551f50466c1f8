/*
 * Runs the document print row on numbered settings slots, slot n holding a document and the
 * printer used with it. Readers walk the slots from 1 and stop at the first empty document, so the
 * numbering must have no gaps; a print keeps it so by reusing the document's own slot or taking
 * that first empty one. A print stores the pair before it opens the document, then merges, prints
 * and closes it.
 */
#include "patients/DocumentPrintRow.h"

#include "core/controls/CoolBox.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/printer/Printer.h"
#include "printing/modMerge.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("PLPrint");

QString Slot(const char* key, int n)
{
    // The number is joined straight to the key, so slot 3 is PLDoc3 with PLPrinter3. The loops
    // over the slots end on the empty text of an unused one.
    return GetSetting(AppName(), Section, QString::fromLatin1(key) + QString::number(n));
}

}  // namespace

QStringList RememberedDocuments()
{
    QStringList docs;
    for (int n = 1;; ++n) {
        const QString doc = Slot("PLDoc", n);
        if (doc.isEmpty())
            return docs;
        docs << doc;
    }
}

std::optional<QString> RememberedPrinter(const QString& document)
{
    for (int n = 1;; ++n) {
        const QString remembered = Slot("PLDoc", n);
        if (remembered.isEmpty())
            return std::nullopt;
        // An empty printer is still an answer here: DocumentChanged then puts the empty text into
        // the printer box, while nullopt leaves the box as it is.
        if (remembered == document)
            return Slot("PLPrinter", n);
    }
}

int DocumentSlot(const QString& document)
{
    int n = 1;
    for (;; ++n) {
        const QString remembered = Slot("PLDoc", n);
        // With A in slot 1 and B in slot 2, B gives 2 and a new document C gives 3.
        if (remembered.isEmpty() || remembered == document)
            return n;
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
    // Put in after the document, because a change of the document box can bring its remembered
    // printer, and the printer used last must win.
    const QString printer = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintPrinter"));
    if (!printer.isEmpty())
        txtPrinter.SetText(printer);
}

QString DocumentFolder()
{
    return QDir(GetAppPath()).filePath(QStringLiteral("Pellorand/PRT"));
}

namespace {

// A folder the dialog cannot enter would show the working folder, with the
// folder's last name typed in as a file name.
QString DocumentDialogFolder(const QString& document)
{
    const QString forms = DocumentFolder();
    if (QFileInfo(forms).isDir())
        return forms;
    const QFileInfo chosen(document);
    // The absolute test matters for a text such as "Select Document": as a relative name its
    // folder would be the working folder, which exists and would be offered.
    if (chosen.isAbsolute() && chosen.dir().exists())
        return chosen.path();
    return QDir::homePath();
}

}  // namespace

void ChooseDocument(CoolBox& txtDoc)
{
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("Select Document");
        request.folder = DocumentDialogFolder(txtDoc.Text());
        request.filter = QStringLiteral("Documents (*.docx *.odt *.doc);;All files (*)");
        if (const auto chosen = Dialogs().openFile(request))
            txtDoc.SetText(*chosen);
    } catch (const std::exception&) {
        // The dialog's failures leave the document as it was.
    }
}

void DocumentChanged(const CoolBox& txtDoc, CoolBox& txtPrinter)
{
    if (const std::optional<QString> printer = RememberedPrinter(txtDoc.Text()))
        txtPrinter.SetText(*printer);
}

void PrintPatientDocument(CoolBox& txtDoc, const CoolBox& txtPrinter, double patientId)
{
    const QString doc = txtDoc.Text();
    if (doc.isEmpty() || doc == QLatin1String("Select Document")) {
        MsgBox(QStringLiteral("Please specify a document to print."), vbCritical | vbOKOnly);
        return;
    }
    const QString printer = txtPrinter.Text();
    // One number serves both settings below; that shared number is all that ties the printer to
    // its document.
    const QString n = QString::number(DocumentSlot(doc));
    SaveSetting(AppName(), Section, QStringLiteral("PLDoc") + n, doc);
    SaveSetting(AppName(), Section, QStringLiteral("PLPrinter") + n, printer);
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintDoc"), doc);
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PLPrintPrinter"), printer);
    // The result is kept rather than acted on at once, so that the list below is refreshed whether
    // or not the document opens.
    const bool opened = OpenMergeDocument(doc);
    txtDoc.Clear();
    // Read back from the settings just saved, so a document printed for the first time joins the
    // list.
    for (const QString& remembered : RememberedDocuments())
        txtDoc.AddItem(remembered);
    if (opened) {
        MergeAndPrintDocument(patientId, printer);
        CloseMergeDocument();
    } else {
        MsgBox(QStringLiteral("Failed to open specified file."), vbCritical | vbOKOnly);
    }
}
