#pragma once
// The small dialog that edits one print style text:
// "font;size;header size;colour;line height;blank top lines".
// InitSettings fills the fields; Save checks them all at once and leaves the
// new text in sStyle with iAnswer 1, Cancel leaves iAnswer 2.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmPrintStyle : public Form {
    Q_OBJECT
public:
    explicit frmPrintStyle(QWidget* parent = nullptr);

    // Puts the parts of a style text into the fields; missing parts leave their field alone.
    void InitSettings(const QString& style);
    // 1 after Save, 2 after Cancel.
    long iAnswer = 0;
    // The style text built by Save.
    QString sStyle;
    // The colour the swatch shows (red + 256 x green + 65536 x blue).
    long Color() const { return m_color; }

    ControlArray<CoolBox> txtFields;
    QLabel lblFields[6];
    QLabel lblBorder{this};
    QLabel lblColor{this};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    void cmdSave_Click();
    void cmdCancel_Click();
    void lblColor_Click();

    // The messages Save would show for the fields as they stand, one line each; empty when all are good.
    QString ValidationMessages() const;

protected:
    void Form_Load() override;
    void Form_Paint() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetColor(long color);
    void ChooseColor();
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_Click(int Index);
    long m_color = 0;
};
