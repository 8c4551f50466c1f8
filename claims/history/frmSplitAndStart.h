#pragma once
// The split dialog: the technical ("B") or the professional ("C") lines of
// one provider's waiting claims move to companion claims of another provider.
// The opener (the pending list's Split button) loads it, fills the three
// provider lists with DoctorID - FName LName entries, shows it modally and
// unloads it once hidden. Start remembers the source entry in
// General/SLastDoctor, splits, reloads the claim lists and hides the dialog
// unless the split was refused or failed. Nothing can be typed into the
// boxes: the providers come from the lists or from "+" and "-".
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class frmSplitAndStart : public Form {
    Q_OBJECT
public:
    explicit frmSplitAndStart(QWidget* parent = nullptr);
    ~frmSplitAndStart() override;

    QLabel Label1{QStringLiteral("From The Provider Profile Below..."), this};
    CoolBox cboForDoc{this, QStringLiteral("cboForDoc")};
    ControlArray<QLabel> lblFields;
    ControlArray<QRadioButton> optSel;
    ControlArray<CoolBox> cboDoc;
    QPushButton cmdSplit{QStringLiteral("&Start"), this};
    QPushButton cmdCancel{QStringLiteral("&Cancel"), this};

    void cmdSplit_Click();
    void cmdCancel_Click();
    void cboForDoc_KeyPress(short& KeyAscii);
    void cboDoc_KeyPress(int Index, short& KeyAscii);
    void cbo_KeyDown(short& KeyCode, short& Shift);

    // Set by a run that was refused (no such source, no target) or failed.
    bool bRefused = false;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;

private:
    void SplitClaims();
    // Enter, Esc, "+" and "-" in any of the three boxes.
    void BoxKey(CoolBox& box, short key);
};
