#pragma once
// The referring-doctor dialog: one row of doctorsother added or changed, box
// i bound to column i. Modal, loaded on first use and afterwards only hidden;
// the caller fills it for a change (sOrigProviderNum, the boxes, bEditing)
// and reads sLastDoctorsOtherAdded once it closes.
//
// The table has no key: the dialog's check keeps the numbers unique. Values
// are written as bound parameters, so they are stored exactly as typed.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmDoctorsOther : public Form {
    Q_OBJECT
public:
    explicit frmDoctorsOther(QWidget* parent = nullptr);
    ~frmDoctorsOther() override;

    enum Box : int {
        boxProviderNum = 0, boxSpecCode, boxSalutation, boxFName, boxLName, boxAddress, boxAddress2, boxCity,
        boxProvince, boxPostalCode, boxPhone, boxFax,
    };
    static constexpr int kBoxCount = 12;
    // The numbers the office makes up for doctors without one lie above this.
    static constexpr int kFirstMadeUpNumber = 990000;
    static constexpr int kLastMadeUpNumber = 999999;

    // True while the dialog changes an existing doctor.
    bool bEditing = false;
    // The number of the doctor being changed, as stored.
    QString sOrigProviderNum;
    // The number saved during the last showing; empty when it ended without one.
    QString sLastDoctorsOtherAdded;

    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QLabel* fraAddress = nullptr;
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdClose{QStringLiteral("Cancel"), this};

    // Empties the boxes and prepares the dialog for a new doctor.
    void ClearPage();
    // Checks the boxes, making up a number for a new doctor without one;
    // shows every problem in one message and answers false when there is any.
    bool ValidateDoctorOther();
    // The message ValidateDoctorOther shows; empty when nothing is wrong.
    QString DoctorOtherProblems();
    // Writes the boxes; false (after the report) when the statement failed.
    bool SaveDoctorOther();
    // The number after the highest made-up one, "990001" for none; empty
    // when 999999 is taken.
    static QString NextMadeUpNumber();

    void cmdSave_Click();
    void cmdClose_Click();
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void FocusBox(int box);

    // The area code of the city quick code last resolved in the City box.
    QString sPhoneArea;
    // True while "Dr." is still to be proposed for the doctor on the dialog.
    bool bProposeSalutation = true;
};
