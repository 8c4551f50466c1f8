#pragma once
// The document print row that the patient form and the swipe window share:
// a document box listing the remembered documents (settings PLPrint/PLDoc1,
// PLDoc2, ... up to the first empty one) and a printer box listing the
// installed printers.
#include <QString>
#include <QStringList>

class CoolBox;

// The remembered documents in number order.
QStringList RememberedDocuments();
// Fills both lists, then puts in the document and printer used last
// (Options/PLPrintDoc, PLPrintPrinter) when there are such.
void LoadDocumentPrintRow(CoolBox& txtDoc, CoolBox& txtPrinter);
