#pragma once
// The past-claims window: the claim history searched by dates, provider,
// codes, claim type and, where the settings switch them on, status, batch,
// remittance-advice file, location, payee and invoice. The claims report
// printer fills its result grid and totals. Created on first use; Close only
// hides it, so the filters, lists and sort order stay for the next showing.
// Full and billing-secretary access only.
//
// Its switches (section Options, "1" is on) are read at each use, never kept.
#include "claims/history/ListClaims.h"
#include "claims/history/PastClaimsFilters.h"
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>

class frmPastClaims : public Form, public ClaimResultTarget {
    Q_OBJECT
public:
    explicit frmPastClaims(QWidget* parent = nullptr);
    ~frmPastClaims() override;

    // Shows the window with the two dates ("yyyy/mm/dd") and lists their claims:
    // the monthly totals' Show Details.
    static void ShowForDates(const QString& startDate, const QString& endDate);

    // The search: checks the filters, lists the claims and shows the result;
    // with PatOnly the by-patient grid comes to the front afterwards.
    void DisplayClaims(bool PatOnly = false);
    // Reads the provider list again; the box's text stays.
    void LoadDoctors();
    // True when the search may run; every problem in one "Error" box otherwise.
    bool CheckFilters();
    // The search condition of the boxes as they stand (the actions share it).
    QString BuildFilterWhere() const;
    // The boxes as the condition reads them.
    pastclaims::FilterBoxes Filters() const;
    // Claim Details for the current row (billing secretary with BSEdit on).
    void ApplyClaimDetailsRule();

    // The by-patient grid from the lines grid: one row per patient with the
    // latest line's code and date and the sums of fee and paid.
    void FillPatientGrid();
    // The title of Print and Invoice from the status, batch and date boxes.
    QString ReportTitle() const;
    // The by-patient report of the grid's rows, under title + " by Patient".
    void PrintPatientSummary(const QString& title);
    // One mailing label per patient of the shown result.
    void PrintSearchMailingLabels();
    // One chart label per patient the boxes select; no result needs to be shown.
    void PrintSearchChartLabels();
    // Refills the invoice list with the numbers beginning with the box text
    // followed by c; with b the list is closed before and opened after.
    void FillInv(bool b, const QString& c);

    // The sort list a search passes after "Order By ".
    QString sOrderBy;

    // --- ClaimResultTarget ----------------------------------------------------------
    FlexGrid& ResultGrid() override { return gridClaims; }
    QLabel& TotalsLabel(int index) override { return lblTotals[index]; }
    QLabel& NoClaimsHint() override { return lblNoClaims; }
    QLabel& PercentLabel() override { return lblPercent; }
    QLabel& BorderLabel() override { return lblBorder; }
    int TotalsLineHeight() override;
    // Hides the results and leaves the grid with its header and one empty row.
    void ClearPage() override;

    // --- controls --------------------------------------------------------------------
    ControlArray<QLabel> lblDate;
    ControlArray<CoolBox> txtDate;
    QPushButton cmdPulldown{this};
    QListWidget lstPulldown{this};
    QLabel lblServCode{QStringLiteral("Ser&v. Code"), this};
    CoolBox txtServCode{this, QStringLiteral("txtServCode")};
    QLabel lblDiagCode{QStringLiteral("D&iag. Code"), this};
    CoolBox txtDiagCode{this, QStringLiteral("txtDiagCode")};
    QLabel lblDoctor{QStringLiteral("D&octor"), this};
    CoolBox txtDoctor{this, QStringLiteral("txtDoctor")};
    QLabel lbl{QStringLiteral("Cl&aim Type"), this};
    CoolBox txtClaimType{this, QStringLiteral("txtClaimType")};
    QLabel lblStatus{QStringLiteral("Stat&us"), this};
    CoolBox txtStatus{this, QStringLiteral("txtStatus")};
    QLabel lblFac{QStringLiteral("&Location"), this};
    CoolBox txtFac{this, QStringLiteral("txtFac")};
    QLabel Label1{QStringLiteral("Pa&yee"), this};
    CoolBox txtThirdParty{this, QStringLiteral("txtThirdParty")};
    QPushButton cmdShowReject{QStringLiteral("Re&jected Report"), this};
    QLabel lblBatchID{QStringLiteral("&Batch ID"), this};
    CoolBox txtBatchID{this, QStringLiteral("txtBatchID")};
    QLabel lblInvoice{QStringLiteral("Invoi&ce"), this};
    CoolBox txtInv{this, QStringLiteral("txtInv")};
    QLabel lblRA{QStringLiteral("&RA File"), this};
    CoolBox txtRA{this, QStringLiteral("txtRA")};
    QCheckBox chkPat{QStringLiteral("Uni&que Patient"), this};
    QLabel lblBorder{this};
    QLabel lblNoClaims{this};
    FlexGrid gridClaims{this, QStringLiteral("gridClaims")};
    FlexGrid gridPatClaims{this, QStringLiteral("gridPatClaims")};
    QLabel lblWait{QStringLiteral("Please Wait"), this};
    QLabel lblPercent{this};
    ControlArray<QLabel> lblTotals;
    QPushButton cmdInvDrop{this};
    QPushButton cmdLInv{QStringLiteral("I&nvoice"), this};
    QPushButton cmdLabels{QStringLiteral("&Labels"), this};
    QPushButton cmdClaimDetails{QStringLiteral("Claim &Details"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    // Outside the visible window: reached by its access key only.
    QPushButton cmdExport{QStringLiteral("&Export"), this};
    QFrame fraDocSel{this};
    QPushButton cmdMark{QStringLiteral("Invoice Paid"), &fraDocSel};
    QListWidget lstLabels{this};

    // --- handlers ----------------------------------------------------------------------
    void txtDate_KeyPress(int Index, short& KeyAscii);
    void txtDate_LostFocus(int Index);
    void txtServCode_KeyPress(short& KeyAscii);
    void txtDiagCode_KeyPress(short& KeyAscii);
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_LostFocus();
    void txtClaimType_KeyPress(short& KeyAscii);
    void txtClaimType_PullDown();
    void txtStatus_Change();
    void txtRA_Click();
    void FilterBox_Change();
    void cmdPulldown_Click();
    void lstPulldown_Click();
    void chkPat_Click();
    void Grid_MouseDown(FlexGrid& grid, float X, float Y);
    void Grid_DblClick(FlexGrid& grid);
    void gridClaims_RowColChange();
    void cmdClear_Click();
    void cmdClose_Click();
    void cmdExport_Click();
    void cmdPrint_Click();
    void cmdClaimDetails_Click();
    void cmdLabels_Click();
    void lstLabels_DblClick();
    void lstLabels_KeyPress(short& KeyAscii);
    void lstLabels_LostFocus();
    void cmdShowReject_Click();
    void txtInv_KeyPress(short& KeyAscii);
    void cmdInvDrop_Click();
    void cmdLInv_Click();
    void cmdMark_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;
    void Form_Resize() override;
    void Form_Unload(short& Cancel) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetupGrids();
    void LoadThirdParties();
    void LoadBatchList();
    void LoadStatusList();
    void LoadRAList();
    void LoadFacilityList();
    // Runs a loader; a failure is reported and the window goes on.
    template <class Loader>
    void RunLoader(Loader loader, const char* name);
    void ExportClaimsGrid();
    // The lines grid or the by-patient grid's row in claim details or the patient window.
    void OpenClaimDetails();
    void OpenPatientHistory();
    // "+" and "-" in a list box; stepBackToNone: "-" from the first entry leaves none selected.
    void StepListEntry(CoolBox& box, short& KeyAscii, bool stepBackToNone);

    // From the last press on a grid: the column under the pointer and whether it was the header.
    int m_mouseCol = 0;
    bool m_mouseOnHeader = false;
};
