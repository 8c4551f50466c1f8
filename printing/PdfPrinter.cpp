/*
 * Offers a printer whose jobs end up as PDF files, and manages the folder they go to. Installing
 * it registers a factory that bundles the folder, page, name and completion functions for the
 * device context. The folder is kept in the program's settings, with a default under the user's
 * documents, and the completion function tells the user how the job ended.
 */
#include "printing/PdfPrinter.h"

#include "core/modSettings.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/printer/PrinterBackends.h"
#include "platform/printer/Printer.h"
#include "printing/modPrint.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

namespace {

const QString PdfSection = QStringLiteral("Print");
const QString PdfFolderKey = QStringLiteral("PdfFolder");
const QString PdfCrLf = QStringLiteral("\r\n");

PdfPageSetup LocalePage()
{
    PdfPageSetup page;
    page.pageSize = LocalePaperSize(QLocale());
    // The border an office printer cannot print on, so that what prints at
    // the printable area's corner (a label) stands where paper shows it.
    page.unprintableInches = 0.25;
    return page;
}

}  // namespace

void InstallPdfPrinter()
{
    // The factory is handed functions rather than their results, so the folder and the paper are
    // not fixed at installation and a newly chosen folder needs no second registration.
    SetProgramPrinters({InstalledPrinter(kPdfPrinterName, [] {
        PdfFolderSetup setup;
        setup.folder = PdfPrinterFolder;
        setup.page = LocalePage;
        setup.baseName = PdfFileBaseName;
        setup.done = TellPdfWritten;
        return CreatePdfFolderPrinterDC(kPdfPrinterName, std::move(setup));
    })});
}

bool IsPdfPrinter(const QString& deviceName)
{
    return deviceName.compare(kPdfPrinterName, Qt::CaseInsensitive) == 0;
}

QString DefaultPdfPrinterFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may know no documents folder, in which case one below the home directory is assumed.
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::cleanPath(documents + QStringLiteral("/Corvantile"));
}

QString PdfPrinterFolder()
{
    // A setting that is missing or blank counts as no choice and gives the default folder.
    const QString folder = GetSetting(AppName(), PdfSection, PdfFolderKey).trimmed();
    return folder.isEmpty() ? DefaultPdfPrinterFolder() : folder;
}

void SetPdfPrinterFolder(const QString& folder)
{
    SaveSetting(AppName(), PdfSection, PdfFolderKey, folder);
}

bool ChoosePdfPrinterFolder()
{
    const std::optional<QString> folder =
        Dialogs().chooseFolder(QStringLiteral("Folder for the PDF files of ") + kPdfPrinterName, PdfPrinterFolder());
    // A blank answer is treated like a cancelled dialog: the stored folder stays as it was.
    if (!folder || folder->trimmed().isEmpty())
        return false;
    SetPdfPrinterFolder(QDir::cleanPath(folder->trimmed()));
    return true;
}

QString PdfFileBaseName(const QString& documentTitle)
{
    QString title = documentTitle.trimmed();
    // The engine's name is removed only at the start of the title. When nothing remains, the
    // program's own name is used, so the base name is never empty.
    if (title.startsWith(kPrintEngineJobName))
        title = title.mid(kPrintEngineJobName.size()).trimmed();
    return title.isEmpty() ? QStringLiteral("Corvantile") : title;
}

void TellPdfWritten(const QString& path, bool written)
{
    const QString shown = QDir::toNativeSeparators(path);
    // A failed job returns here, before the offer to open a file that could not be written.
    if (!written) {
        MsgBox(QStringLiteral("The PDF file could not be written:") + PdfCrLf + shown + PdfCrLf + PdfCrLf +
                   QStringLiteral("Choose another folder for PDF files: Print Setup, Printer Setup, ") +
                   kPdfPrinterName + QLatin1Char('.'),
               vbExclamation, kPdfPrinterName);
        return;
    }
    if (MsgBox(QStringLiteral("Printed to the PDF file") + PdfCrLf + shown + PdfCrLf + PdfCrLf +
                   QStringLiteral("Open it now?"),
               vbQuestion | vbYesNo, kPdfPrinterName) != vbYes)
        return;
    if (!Processes().openWithDesktop(path))
        MsgBox(QStringLiteral("No program of this desktop opened the PDF file") + PdfCrLf + shown, vbExclamation,
               kPdfPrinterName);
}
