/*
 * Drives the shared patient window step by step, handling pending events after it is shown and
 * again after the look-up, before the history page comes forward.
 */
#include "patients/PatientHistoryPage.h"

#include "patients/frmPatients.h"
#include "platform/ProgramFolder.h"

void ShowPatientHistoryPage(const QString& patientId)
{
    frmPatients& patients = FormInstance<frmPatients>();
    patients.Show();
    patients.tabPatient.SetTab(frmPatients::pageGeneral);
    DoEvents();
    patients.ClearPage();
    patients.txtFields[0].SetText(patientId);
    patients.cmdOK_Click();
    DoEvents();
    patients.tabPatient.SetTab(frmPatients::pageHistory);
    if (patients.gridHistory)
        patients.gridHistory->setFocus();
}
