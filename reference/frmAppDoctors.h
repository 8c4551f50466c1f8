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
#include "core/PickLines.h"
#include "core/controls/ControlArray.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

class frmAppDoctors : public Form {
    Q_OBJECT
public:
    explicit frmAppDoctors(QWidget* parent = nullptr);
    ~frmAppDoctors() override;

    // True: at most one provider can be ticked.
    bool bSingleSelect = false;
    // In: the caller's choice, a comma list of identifiers to tick. Out after
    // OK: the ticked identifiers joined by "," in line order.
    QString sDoctors;
    // After OK: the number of ticked lines; 0 after Cancel.
    long iDoctors = 0;
    // The highlighted line, -1 for none.
    int iHighlighted = -1;

    // --- controls ---------------------------------------------------------------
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

    // Builds one line per provider and sizes the window.
    void SetupDoctorLines();
    int LineCount() const { return m_lines; }
    bool IsTicked(int line) const;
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
    void ShowCheck(int line);
    void ApplyPreset();
    int m_lines = 0;
    PickLineMouse m_mouse;
    bool m_destroying = false;
    QPixmap m_unticked;
    QPixmap m_ticked;
};
