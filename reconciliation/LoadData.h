#pragma once
// The one entry of the ministry-file readers: the reconciliation window hands
// it each file it fetched or the user picked, with its print choices and
// whether to reconcile, and shows the viewer of what was read.
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"

#include <QString>
#include <memory>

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
    // What the remittance advice viewer shows: set when the reading reached
    // the end of the file or a check that stops; empty after an error exit.
    std::unique_ptr<RemittanceAdvice> remittance;
};

// Reads the file of sFilePath: recognises its kind by its name and runs its
// reader. For a remittance advice the whole file is read and checked first
// (pending window events run meanwhile); then, unless a check stopped the
// reading or bNoReconcile is set, it is applied to the claims in one
// transaction during which no event runs. The remittance advice is printed
// when a print choice is set, and the viewer shows it, maximised and modal,
// until the user closes it. An enrolment report (a name beginning with "L")
// is extracted and shown in its own window, modal. Shows its own messages and reports its own
// failures; never throws.
LoadDataResult LoadData(const LoadDataInputs& inputs);
