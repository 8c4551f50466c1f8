#pragma once
// Monthly totals: for a range of months, one line per month of the items'
// service dates with the number of items and the sums submitted, paid and
// unpaid, and a totals line; narrowed to some providers and claim types,
// printed, exported, and handed to the past-claims window as a date range.
// For the full access level only. Close only hides it: the boxes and the
// last results stay for the next opening.
#include "core/controls/CoolBox.h"
#include "core/controls/ControlArray.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "platform/Currency.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

class frmMonthlyTotals : public Form {
    Q_OBJECT
public:
    explicit frmMonthlyTotals(QWidget* parent = nullptr);

    // Set by the past-claims window: shows it with the first and last day of
    // the selected months ("yyyy/mm/dd") and lists their claims. While it is
    // empty Show Details only checks the selection.
    static std::function<void(const QString& startDate, const QString& endDate)> onShowPastClaims;

    // True when both boxes hold usable months; otherwise the warning is shown.
    bool CheckDateRange();
    // Fills both grids for the months of the date boxes and shows them.
    void LoadTotals();
    // Hides the results; their content stays.
    void HideTotals();
    // Writes the month rows (header first, no totals row) to a file the user chooses.
    void ExportTotals();
    // The SQL conditions the boxes add, each with its leading " And ", or "".
    QString ProviderCondition() const;
    QString ClaimTypeCondition() const;

    ControlArray<QLabel> lblDate;
    ControlArray<CoolBox> txtDate;
    QLabel lblDoctor{QStringLiteral("&Doctor"), this};
    CoolBox txtDoctor{this, QStringLiteral("txtDoctor")};
    QLabel lblClaimType{QStringLiteral("Cl&aim Type"), this};
    CoolBox txtClaimType{this, QStringLiteral("txtClaimType")};
    QLabel lblBorder{this};
    QLabel lblMessage{this};
    QLabel lblBorder2{this};
    FlexGrid gridItems{this, QStringLiteral("gridItems")};
    FlexGrid gridTotal{this, QStringLiteral("gridTotal")};
    QPushButton cmdDetails{QStringLiteral("S&how Details"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    // Outside the visible window: reached by its access key only.
    QPushButton cmdExport{QStringLiteral("&Export"), this};

    void txtDate_KeyPress(int Index, short& KeyAscii);
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_PullDown();
    void txtClaimType_KeyPress(short& KeyAscii);
    void txtClaimType_PullDown();
    void cmdDetails_Click();
    void cmdPrint_Click();
    void cmdClear_Click();
    void cmdClose_Click();
    void cmdExport_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;

private:
    void SetupGrids();
    void AddMonthRow(int year, int month, long count, Currency submitted, Currency paid);
};
