#pragma once
// The program's own PDF printer, listed in every printer list after the
// system's and the default printer where the system has none: each job
// becomes a new PDF file in the folder of the setting Print/PdfFolder (a
// folder under the user's documents until one is chosen), named by the job's
// title and the time, never replacing a file, on the paper of the locale.
// After a job the user is told where the file is and may open it with the
// desktop's viewer.
#include <QString>

inline const QString kPdfPrinterName = QStringLiteral("Corvantile PDF");

// Lists the PDF printer among the installed printers (start-up).
void InstallPdfPrinter();
bool IsPdfPrinter(const QString& deviceName);

// The folder new PDF files go to.
QString PdfPrinterFolder();
void SetPdfPrinterFolder(const QString& folder);
// The folder until the user chooses one: "Corvantile" in the user's documents.
QString DefaultPdfPrinterFolder();
// Lets the user choose the folder, starting at the current one; false when cancelled.
bool ChoosePdfPrinterFolder();

// The start of a PDF file's name for a job's title: the report's own title,
// without the engine's name that every job of the report engine carries.
QString PdfFileBaseName(const QString& documentTitle);
// What the user is told once a job has ended: where its file is, with the
// offer to open it, or that it could not be written.
void TellPdfWritten(const QString& path, bool written);
