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
#include "core/PickLines.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <optional>
#include <vector>

class frmAppQuickCode : public Form {
    Q_OBJECT
public:
    explicit frmAppQuickCode(QWidget* parent = nullptr);
    ~frmAppQuickCode() override;

    // True: ticking a line unticks every other.
    bool bSingleSelect = false;
    // In: the codes to tick, a comma list of whole codes. Out after OK: the
    // ticked codes joined by "," in line order.
    QString sDoctors;
    // After OK: the number of ticked lines; 0 until then.
    long iDoctors = 0;
    int iHighlighted = -1;

    // --- controls -------------------------------------------------------------------------
    QLabel fraBorder{this};
    QWidget fraMain{&fraBorder};
    QScrollBar vsMain{Qt::Vertical, this};
    ControlArray<QLabel> lblSelect;
    ControlArray<QLabel> imgCheckmark;
    ControlArray<QLabel> lblShortCut;
    ControlArray<QLabel> lblDoctorID;
    ControlArray<QLabel> lblDocName;
    QPushButton cmdOK{QStringLiteral("OK"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // Builds the lines of the details dialog's provider and sizes the window;
    // line 0 stays, empty, when there is no such code.
    void SetupDoctorLines();
    int LineCount() const { return m_lines; }
    bool IsTicked(int line) const;
    QString CodeOf(int line) const;
    void HighlightLine(int line);
    void ToggleLine(int line);

    void cmdOK_Click();
    void cmdCancel_Click();
    void vsMain_Change(int value);

protected:
    void Form_Load() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Line {
        QString code;
        std::optional<long> length;
        long color = 0;
    };
    void AddLine(int i);
    void ClearLines();
    void ShowCheck(int line);
    void ApplyPreset();
    long OwnColor(int line) const;
    std::vector<Line> m_data;
    int m_lines = 0;
    PickLineMouse m_mouse;
    bool m_destroying = false;
    QPixmap m_unticked;
    QPixmap m_ticked;
};
