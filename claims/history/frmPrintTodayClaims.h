#pragma once
// Today's claims: prints the claims entered on one day (their creation date),
// for all providers or the ones chosen, sorted by patient, optionally with a
// subtotal per claim. Loaded once; Close only hides it, so the boxes keep what
// was last used in this run. Billing Secretary and stronger.
#include "claims/history/ListClaims.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

class frmPrintTodayClaims : public Form {
    Q_OBJECT
public:
    explicit frmPrintTodayClaims(QWidget* parent = nullptr);

    QLabel lblDate{QStringLiteral("D&ate"), this};
    CoolBox txtDate{this, QStringLiteral("txtDate")};
    QLabel Label2{QStringLiteral("&Doctor"), this};
    CoolBox txtDoctor{this, QStringLiteral("txtDoctor")};
    QCheckBox chkClaimSubtotals{QStringLiteral("Print Claim Subtotals"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // What Print hands the claims report printer for the boxes as they stand
    // (the date box holding a date).
    ListPrintArguments PrintArguments() const;

    void txtDate_KeyPress(short& KeyAscii);
    void txtDate_LostFocus();
    void txtDoctor_PullDown();
    void cmdPrint_Click();
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;
};
