#pragma once
// The one entry of the ministry-file readers: the reconciliation window hands
// it each file it fetched or the user picked, with its print choices and
// whether to reconcile, and shows the viewer of what was read.
#include "reconciliation/BatchEdit.h"
#include "reconciliation/EdtErrorReport.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"
#include "reconciliation/ValidationResponses.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;

// The state of the reconciliation window that the readers use.
struct LoadDataInputs {
    QString sFilePath;
    bool bPrintEntire = false;
    bool bPrintRejected = false;   // never together with bPrintEntire
    bool bNoReconcile = false;     // read and show without touching the claims
    QLabel* lblWait = nullptr;     // the window's progress labels, when shown
    QLabel* lblCount = nullptr;
};

struct LoadDataResult {
    MinistryFileKind kind = MinistryFileKind::Unknown;
    QString sFileName;             // upper case, without "!" marks
    QString sMarkedName;           // upper case, with them
    bool bOpened = false;          // the file could be opened
    // The reader went through the whole file: applied, found applied
    // before, or (a report that changes nothing) read to its end. A file
    // read with the reconciliation switched off is not.
    bool bReadThrough = false;
    // One of the reader's own checks stopped the reading: the file's
    // contents were refused (not a failure of the device or the database).
    bool bRefused = false;
    // The file lies there but could not be read: it would not open, or the
    // device failed while it was read.
    bool bUnreadable = false;
    qint64 lSize = 0;              // the file's length in bytes when it was opened
    // What the remittance advice viewer shows: set when the reading reached
    // the end of the file or a check that stops; empty after an error exit.
    std::unique_ptr<RemittanceAdvice> remittance;
    // Likewise what the error report viewer shows.
    std::unique_ptr<EdtErrorReport> errorReport;
    // The batches of a batch edit report, 13 fields each, kept field by field.
    BatchEditBatches batches;
    // What a validation response file held and what became of it.
    std::unique_ptr<ValidationResponses> responses;
};

// Reads the file of sFilePath: recognises its kind by its name and runs its
// reader. Every file is read and checked whole first (pending window events
// run meanwhile); what it changes in the database is then written in one
// transaction during which no event runs, unless a check stopped the reading
// or the same records were applied before (the user is told).
// A remittance advice is applied unless bNoReconcile is set, printed when a
// print choice is set, and shown maximised and modal until the user closes
// the viewer. An EDT error report marks the rejected items whatever
// bNoReconcile says, is printed likewise and shown maximised and modal. A
// batch edit report changes nothing and is shown modal. Validation responses
// are stored on the patients. An enrolment report (a name beginning with "L")
// is extracted and shown in its own window, modal. Shows its own messages and
// reports its own
// failures; never throws.
LoadDataResult LoadData(const LoadDataInputs& inputs);
