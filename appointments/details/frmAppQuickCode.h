#pragma once
// The quick-code picker of the appointment details: a pop-up under the
// service-code box listing the quick codes of the dialog's provider (the
// codes whose first two characters are the provider's), each line with a
// check box, a shortcut letter, the code and its description on the code's
// own colour. OK gives the ticked codes and adds their lengths to the
// dialog's lQCodeLength.
//
//     frmAppQuickCode& picker = FormInstance<frmAppQuickCode>();  // builds the lines
//     picker.Move(left, top);
//     picker.bSingleSelect = false;
//     picker.sDoctors = txtFields[11].Text();
//     picker.Show(vbModal);
//     ... iDoctors, sDoctors, frmAppDetails::lQCodeLength
//     UnloadForm<frmAppQuickCode>();
#include "core/PickListForm.h"

#include <QLabel>
#include <QScrollBar>
#include <QString>
#include <optional>
#include <vector>

class frmAppQuickCode : public PickListForm {
    Q_OBJECT
public:
    explicit frmAppQuickCode(QWidget* parent = nullptr);
    ~frmAppQuickCode() override;

    // --- controls -------------------------------------------------------------------------
    QLabel fraBorder{this};
    QWidget fraMain{&fraBorder};
    QScrollBar vsMain{Qt::Vertical, this};

    // Builds the lines of the details dialog's provider and sizes the window;
    // line 0 stays, empty, when there is no such code.
    void SetupDoctorLines();
    QString CodeOf(int line) const { return lblDoctorID.Contains(line) ? lblDoctorID[line].text() : QString(); }

    void cmdOK_Click();
    void cmdCancel_Click();
    void vsMain_Change(int value);

protected:
    void Form_Load() override;
    void showEvent(QShowEvent* e) override;
    long LineColor(int line) const override;

private:
    struct Line {
        std::optional<long> length;
        long color = 0;
    };
    void AddLine(int i);
    std::vector<Line> m_data;
};
