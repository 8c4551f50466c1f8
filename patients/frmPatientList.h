#pragma once
// The patient picker: the patients meeting a caller's condition in a list
// filled row by row (Select or Cancel can stop it), and "New Patient" to
// create a patient from the caller's names on the spot.
//
//     frmPatientList& picker = FormInstance<frmPatientList>();
//     picker.sWhere = "LName Like 'Smi*'";         // composed and quoted by the caller
//     picker.sOrder = "Order By LName,FName";
//     picker.sFName = first;
//     picker.sLName = last;
//     picker.Show(vbModal);
//     if (picker.PatientID != 0) use(picker.PatientID, picker.PatientName, picker.bNewPat);
//     UnloadForm<frmPatientList>();
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmPatientList : public Form {
    Q_OBJECT
public:
    explicit frmPatientList(QWidget* parent = nullptr);
    ~frmPatientList() override;

    // In: the condition on patients (without "Where", never empty) and the
    // ordering clause with its words; the names a new patient gets.
    QString sWhere;
    QString sOrder;
    QString sFName;
    QString sLName;
    // Out: the chosen patient (0: none, also when a new patient could not be
    // written), its name as listed, and whether it was created here.
    double PatientID = 0;
    QString PatientName;
    bool bNewPat = false;

    FlexGrid gridPatients{this, QStringLiteral("gridPatients")};
    QLabel lblBorder{this};
    QLabel lblPatients{this};
    QPushButton cmdSelect{QStringLiteral("&Select"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdSelect_Click();
    void cmdCancel_Click();
    void gridPatients_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void FillPatientList();
    void StopListFill();
    // The patients row of a new patient from sFName and sLName; its number, 0 on failure.
    long InsertNewPatient();
    QString ListedName(const QString& fname, const QString& lname) const;

    bool m_filling = false;
};
