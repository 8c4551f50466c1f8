#pragma once
// The list of claims refused while claims were taken in from another device:
// one row per claim with the problem and the claim's patient and service
// fields. The claims are not in the database. A filler loads the window,
// adds rows of thirteen TAB-separated cells to gridClaims (the header row
// stays row 0) and shows it; the user moves a claim into the claim window,
// drops it or prints the list. Leaving by the close box asks first, since
// the rows go with the window.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QPushButton>

class frmClaimErrors : public Form {
    Q_OBJECT
public:
    explicit frmClaimErrors(QWidget* parent = nullptr);

    enum Column : int {
        colProblem, colPatientID, colFirstName, colLastName, colHealthCard, colPhone, colService, colNumServ,
        colDiag, colServiceDate, colRefDoc, colFacility, colAdmitDate, colCount
    };

    QPushButton cmdEdit{QStringLiteral("&Edit Claim"), this};
    QPushButton cmdDelete{QStringLiteral("&Delete Claim"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    FlexGrid gridClaims{this, QStringLiteral("gridClaims")};

    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdPrint_Click();
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;

private:
    void SelectCurrentRow();
};
