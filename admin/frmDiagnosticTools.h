#pragma once
// The maintenance tools for technical support: the two inspections of split
// claims of claim entry, the fee repair and a test request to the
// health-card validation service. Modal; Master level only, checked at
// activation; Close and Esc close it.
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>

class frmDiagnosticTools : public Form {
    Q_OBJECT
public:
    explicit frmDiagnosticTools(QWidget* parent = nullptr);

    // The test request's health number: ten digits with a valid check digit.
    static QString TestHealthNumber();

    QLabel lblHeading{QStringLiteral("Diagnostic Tools"), this};
    QPushButton cmdB{QStringLiteral("B"), this};
    QPushButton cmdC{QStringLiteral("C"), this};
    QPushButton Command3{QStringLiteral("HCV Test"), this};
    QPushButton cmdModFix{QStringLiteral("Mod Fix"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void cmdB_Click();
    void cmdC_Click();
    void Command3_Click();
    void cmdModFix_Click();
    void cmdClose_Click();

protected:
    void Form_Activate() override;
};
