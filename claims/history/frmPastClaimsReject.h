#pragma once
// The rejected-lines summary of the past-claims window: per explanatory code
// the number of rejected lines and the total of their submitted fees, as the
// window's boxes selected them when its Rejected Report button was pressed.
// Modeless and one of its kind: a second press rebuilds the grid and brings
// it forward. Pointing at a code shows its description. Close unloads it.
#include "claims/history/PastClaimsReports.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

class frmPastClaimsReject : public Form {
    Q_OBJECT
public:
    explicit frmPastClaimsReject(QWidget* parent = nullptr);
    ~frmPastClaimsReject() override;

    // The grid's header and one row per summary row, in their order.
    void Fill(const std::vector<pastclaims::RejectRow>& rows);

    QLabel lblNote{QStringLiteral("Rejected Claims filtered by the Past Claims search Criteria."), this};
    FlexGrid flexReject{this, QStringLiteral("flexReject")};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // The tooltip: the description of the code under the pointer (twips of the grid).
    void flexReject_MouseMove(short Button, short Shift, float X, float Y);
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;
};
