#pragma once
// The editors of the office's smaller code tables: direct service codes,
// quick diagnostic, city and facility codes, one row each in txtFields (box
// i for column i). Each window is its own class, named after its table's
// dialog.
#include "reference/CodeEditor.h"

// servicecodesdirect: the code is allocated and filled in by the caller.
class frmServiceCodesDirect : public CodeEditor {
    Q_OBJECT
public:
    explicit frmServiceCodesDirect(QWidget* parent = nullptr);
    bool Validate() override;

protected:
    void Form_Activate() override;
};

// quickdiagcodes: a quick code for a diagnostic code; codes stay unique.
class frmQuickDiagCodes : public CodeEditor {
    Q_OBJECT
public:
    explicit frmQuickDiagCodes(QWidget* parent = nullptr);
    bool Validate() override;
};

// quickcitycodes: a quick code for a city and its area code, one the default.
class frmQuickCityCodes : public CodeEditor {
    Q_OBJECT
public:
    explicit frmQuickCityCodes(QWidget* parent = nullptr);
    QPushButton& cmdClose = cmdCancel;
    bool Validate() override;
};

// quickfaccodes: a quick code for a facility number.
class frmQuickFacCodes : public CodeEditor {
    Q_OBJECT
public:
    explicit frmQuickFacCodes(QWidget* parent = nullptr);
    QPushButton& cmdClose = cmdCancel;
    bool Validate() override;
};
