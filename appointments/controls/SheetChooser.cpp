/*
 * Fills the patient list form with the condition and name parts, runs it modally and returns the
 * pick.
 */
#include "appointments/controls/SheetChooser.h"

#include "core/controls/Form.h"
#include "patients/frmPatientList.h"

ChosenPatient ChoosePatient(const TypedNameParts& parts, const QString& where)
{
    frmPatientList& picker = FormInstance<frmPatientList>();
    picker.sWhere = where;
    picker.sOrder = QStringLiteral("Order By LName,FName");
    picker.sFName = parts.first;
    picker.sLName = parts.last;
    picker.Show(vbModal);
    // Read before UnloadForm, while the form still exists.
    ChosenPatient chosen{picker.PatientID, picker.PatientName};
    UnloadForm<frmPatientList>();
    return chosen;
}
