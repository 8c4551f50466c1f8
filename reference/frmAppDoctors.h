#pragma once
// The provider picker: a small modal pop-up under the box that opened it,
// one line per provider with a check box, a shortcut letter, the identifier
// and the name. The caller loads it (which builds the lines, so Width and
// Height are final), sets Left, Top, bSingleSelect and sDoctors, shows it
// modally, reads iDoctors and sDoctors and unloads it.
//
//     frmAppDoctors& picker = FormInstance<frmAppDoctors>();
//     picker.Move(left, top);
//     picker.bSingleSelect = false;
//     picker.sDoctors = txtDoctor.Text();
//     picker.Show(vbModal);
//     txtDoctor.SetText(picker.sDoctors);   // unchanged after Cancel
//     UnloadForm<frmAppDoctors>();
#include "core/PickListForm.h"

#include <QLabel>
#include <QScrollBar>
#include <QString>

class frmAppDoctors : public PickListForm {
    Q_OBJECT
public:
    explicit frmAppDoctors(QWidget* parent = nullptr);
    ~frmAppDoctors() override;

    // --- controls ---------------------------------------------------------------
    QLabel fraBorder{this};
    QWidget fraMain{&fraBorder};
    QScrollBar vsMain{Qt::Vertical, this};

    // Builds one line per provider and sizes the window.
    void SetupDoctorLines();

    void cmdOK_Click();
    void cmdCancel_Click();
    void vsMain_Change(int value);

protected:
    void Form_Load() override;
    void showEvent(QShowEvent* e) override;
};
