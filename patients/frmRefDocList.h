#pragma once
// The referring-doctor chooser: a modal list of the doctorsother rows that
// match a name (or provider-number digits) and an optional specialty. The
// caller loads it, puts the search into txtName, calls LoadRefDoc, shows it
// modally, reads sDoctor ("" = no choice) and unloads it:
//
//     frmRefDocList& f = FormInstance<frmRefDocList>();
//     f.txtName.SetText(text.trimmed());
//     f.LoadRefDoc();
//     f.Show(vbModal);
//     const QString chosen = f.sDoctor;
//     UnloadForm<frmRefDocList>();
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmRefDocList : public Form {
    Q_OBJECT
public:
    explicit frmRefDocList(QWidget* parent = nullptr);
    ~frmRefDocList() override;

    // After OK: provider number + " - " + the name cell; "" after Cancel.
    QString sDoctor;

    QLabel lblSpec{QStringLiteral("&Name:"), this};
    CoolBox txtName{this, QStringLiteral("txtName")};
    QLabel Label1{QStringLiteral("&Specialty:"), this};
    CoolBox txtSpec{this, QStringLiteral("txtSpec")};
    FlexGrid gridRefDoc{this, QStringLiteral("gridRefDoc")};
    QLabel lblTotal{this};
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // Lists the matches of txtName and txtSpec.
    void LoadRefDoc();
    // The initial letter of txtName one on ("+") or back ("-"), wrapping
    // between "A" and "Z"; then the search, and the focus to the list.
    void StepInitial(bool forward);
    // A typed one- or two-digit specialty gets " - " and its description.
    void CompleteSpecialty();

    void cmdOK_Click();
    void cmdCancel_Click();
    void txtName_KeyPress(short& KeyAscii);
    void txtName_KeyDown(short& KeyCode, short& Shift);
    void txtName_LostFocus();
    void txtSpec_KeyPress(short& KeyAscii);
    void txtSpec_KeyDown(short& KeyCode, short& Shift);
    void txtSpec_LostFocus();
    void gridRefDoc_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    // The box takes one typed character with the caret after it.
    static void TypeInto(CoolBox& box, const QString& text);
};
