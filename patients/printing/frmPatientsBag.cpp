#include "patients/frmPatients.h"
#include "patients/printing/BagLabel.h"
#include "platform/printer/Printer.h"

bool frmPatients::PrintBag(const QDate& sDate, const QString& sPat, const QString& sDoc, const QString& sPlacer)
{
    if (sPat != QLatin1String("-1"))
        gBagPatientID = sPat;
    // Taken once: a label printed while the provider choice is open must not
    // change the mode or the patient of this one.
    const bool recordMode = gBagFromClaim;
    BagLabelRequest request;
    request.date = sDate;
    if (recordMode) {
        request.source = BagLabelRequest::PatientRow;
        request.patient = gBagPatientID.toString();
        request.doctor = sDoc;
        request.placer = sPlacer;
    } else {
        request.source = BagLabelRequest::PatientWindow;
        request.patient = sPat == QLatin1String("-1") ? txtFields[boxPatientID].Text() : sPat;
    }
    return PrintBagLabel(request);
}

QString frmPatients::DefaultPrinter()
{
    return DefaultPrinterName().toUpper();
}
