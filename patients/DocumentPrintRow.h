#pragma once
// The document print row that the patient form and the swipe window share:
// a document box listing the remembered documents (settings PLPrint/PLDoc1,
// PLDoc2, ... up to the first empty one, each with the printer last used for
// it in PLPrinter + the same number) and a printer box listing the installed
// printers. Both windows' buttons call the procedures below, so the two rows
// remember the same documents the same way.
#include <QString>
#include <QStringList>
#include <optional>

class CoolBox;

// The remembered documents in number order.
QStringList RememberedDocuments();
// Fills both lists, then puts in the document and printer used last
// (Options/PLPrintDoc, PLPrintPrinter) when there are such.
void LoadDocumentPrintRow(CoolBox& txtDoc, CoolBox& txtPrinter);
// The printer last used with a remembered document (paths compared exactly);
// nullopt for a document that is not remembered.
std::optional<QString> RememberedPrinter(const QString& document);
// The slot a print of the document takes: its own, else the first empty one.
int DocumentSlot(const QString& document);

// The folder the document dialog starts in.
QString DocumentFolder();
// The document dialog; a chosen file becomes the document box's text (its
// change brings the remembered printer). Cancel changes nothing.
void ChooseDocument(CoolBox& txtDoc);
// The change of the document box: a remembered document brings its printer.
void DocumentChanged(const CoolBox& txtDoc, CoolBox& txtPrinter);
// PL Print: with no document chosen says so and stores nothing; otherwise
// remembers the document and printer (also when the document then fails to
// open), lists the remembered documents again, and merges and prints the
// document for the patient.
void PrintPatientDocument(CoolBox& txtDoc, const CoolBox& txtPrinter, double patientId);
