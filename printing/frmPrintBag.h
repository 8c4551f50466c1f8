#pragma once
// The choice of the provider whose name goes on a specimen bag label. The
// caller fills cboDoc's list with every DoctorID, sets BagFlag to 0, shows the
// window modally, then treats BagFlag 1 as a cancel and otherwise takes BagDoc.
//
// The choice is remembered under General/LastBagDoctor, apart from the
// appointment book's General/LastDoctorApp (which that book writes back on
// every focus change); until a bag provider has been chosen, LastDoctorApp
// is the starting value.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>

// The bag provider last chosen, or the appointment book's provider while none has been.
QString BagDoctorSetting();

class frmPrintBag : public Form {
    Q_OBJECT
public:
    explicit frmPrintBag(QWidget* parent = nullptr);

    // The chosen DoctorID; unchanged by a cancel.
    QString BagDoc;
    // 1 when the user cancelled.
    long BagFlag = 0;

    QLabel Label1{QStringLiteral("&Doctor"), this};
    CoolBox cboDoc{this, QStringLiteral("cboDoc")};
    QPushButton Command1{QStringLiteral("&OK"), this};
    QPushButton Command2{QStringLiteral("&Cancel"), this};

    void cboDoc_KeyPress(short& KeyAscii);
    void cboDoc_KeyDown(short& KeyCode, short& Shift);
    void Command1_Click();
    void Command2_Click();
    void Label1_Click() {}

protected:
    void Form_Load() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;
};
