#pragma once
// The referral letter: the referring provider (box 0, a DoctorID), the doctor
// the patient is referred to (box 1, a referring doctor's number, shown
// expanded to its display text) and the patient (box 2). Print checks the
// three boxes and prints one page on the print setup's printer: the
// provider's letterhead, the title, a ruled box with the patient's and the
// doctor's particulars side by side, and the office's referral message.
//
// The patient window's print menu fills boxes 1 and 2 and shows it modally.
// Close only hides it, so the provider and the list of doctors last until the
// program ends.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

// The eight lines of the boxed block's two columns, from the stored rows.
struct ReferralBlock {
    QStringList patient;  // name, address, city and province, postal code, phones, birth date, health number
    QStringList doctor;   // name, address, address 2, city and province, postal code, phone, fax, empty
};

// The city, then ", " + the province when there is one (", " only after a city).
QString ReferralCityLine(const QString& city, const QString& province);
// The block of that patient and referring doctor; a row that does not exist
// leaves its column empty. The keys are bound.
ReferralBlock ReadReferralBlock(const QString& patientId, const QString& providerNum);
// The problems of the three boxes, each followed by CR LF, in the order the
// boxes stand; empty when all three name existing rows.
QString ReferralFieldProblems(const QString& doctorBox, const QString& refDocBox, const QString& patientBox);

class frmPrintReferral : public Form {
    Q_OBJECT
public:
    explicit frmPrintReferral(QWidget* parent = nullptr);

    // The box that the next activation focuses; 0 none (Print gets it).
    int iFocusField = 0;

    QLabel lblDoctor{QStringLiteral("&Doctor"), this};
    QLabel lblRefDoc{QStringLiteral("&Referred to"), this};
    QLabel lblPatient{QStringLiteral("P&atient"), this};
    ControlArray<CoolBox> txtFields;
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // The referred-to box's list from doctorsother, in name order.
    void LoadDoctorsOther();
    void cmdPrint_Click();
    void cmdClose_Click();
    void txtFields_PullDown(int Index);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtFields_KeyPress(int Index, short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // One message box with every problem; false when there was one.
    bool CheckReferralFields();
    void PrintLetter();
    void SetBusy(bool busy);
    void FocusBox(int index);
};
