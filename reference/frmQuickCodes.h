#pragma once
// The quick service code editor: one quickservcodes row in boxes 0 to 9 (box
// i for column i). A quick code stands for one service code or a comma list
// of them; Save checks the list entry by entry against the code tables.
#include "reference/CodeEditor.h"

#include <functional>

class frmQuickCodes : public CodeEditor {
    Q_OBJECT
public:
    explicit frmQuickCodes(QWidget* parent = nullptr);

    static constexpr int kBoxCount = 10;
    // True while an existing quick code is changed: its code stays.
    bool Editing = false;

    // The colour picker of the appointment setup, centred: shows it modally
    // and returns the colour chosen, 0 when it was cancelled. While it is
    // empty Pick Colour does nothing.
    static std::function<long()> PickColour;

    QLabel Label2{this};  // shows the colour of box 7
    QPushButton cmdColour{QStringLiteral("Pick Colour"), this};

    // Empties boxes 0 to 2, box 3 "100" and box 4 "No": a new quick code.
    void ClearPage();
    bool ValidateQuickCode();
    bool Validate() override;

    void cmdColour_Click();

protected:
    void Form_Activate() override;

private:
    void ShowColour();
    void AppendSuffix();
    void txtCode_KeyPress(int Index, short& KeyAscii);
    void txtCode_LostFocus(int Index);
};
