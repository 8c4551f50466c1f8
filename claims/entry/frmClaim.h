#pragma once
// The claim window: tab 0 is claim entry (a header of patient and claim boxes
// above the grid of service lines), tabs 1 to 3 the pending, outstanding and
// rejected claim lists. Created hidden by whichever window first touches it
// and only hidden when the user closes it, so the last claim's state and the
// pick lists last until the program ends.
//
// A service line has no record of its own: line i is element i of the five
// cell arrays (txtServiceCode, txtDiagCode, txtNumServ, txtFee,
// txtServiceDate), with the diagnosis description in the tooltip of its
// diagnostic cell, the services last priced in the tag of its count cell and
// the unit fee in the tag of its fee cell. Line 0 always exists.
//
// The pick lists begin each entry with the identifier: a box of fixed length
// keeps exactly the identifier of a picked entry.
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/FeeCalc.h"
#include "claims/entry/LineCells.h"
#include "claims/history/ListClaims.h"
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"
#include "platform/Clock.h"
#include "platform/Currency.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace dao {
class Recordset;
}
struct ClaimQuickCode;
struct CodeSearch;
class frmCalendar;

// The claim details window prints the invoice without the progress window
// and without the patient's identifier after the name.
struct InvoicePrintOptions {
    bool progressWindow = true;
    bool patientIdAfterName = true;
};

class frmClaim : public Form {
    Q_OBJECT
public:
    explicit frmClaim(QWidget* parent = nullptr);
    ~frmClaim() override;

    enum Tab : int { tabEntry = 0, tabPending = 1, tabOutstanding = 2, tabRejected = 3 };
    // List columns wider than first drawn, so that an 8-digit account and the
    // headers show whole in this face.
    static constexpr int kAccountWidth = 960, kChargeToWidth = 1050, kServiceWidth = 780, kDiagWidth = 540;
    // The window's client size in the design.
    static constexpr int kWidth = 8415;
    static constexpr int kHeight = 7155;
    static constexpr int kNameSlot1Left = 4200;
    static constexpr int kNameSlot2Left = 6120;
    // The entry page's width and the grid's frame on it.
    static constexpr int kPageWidth = kWidth - 240;
    static constexpr int kGridLeft = 240;
    static constexpr int kGridTop = 2880;
    // The sort order each claim list starts with.
    static const QString kListSortOrder;

    // --- public variables ----------------------------------------------------------------
    // Service date of the first line of the last saved claim.
    QString sLastServiceDate;
    // The next activation applies the claim defaults (set by the patient form).
    bool bDoClaimDefaultsOnActivate = false;
    // The patient row another window hands over.
    std::unique_ptr<dao::Recordset> rsPatient;
    // Who opened the page: 0 nobody, 3 the appointment book.
    long Caller = 0;
    bool InspectLoadBar = false;

    // --- controls: the tabs ----------------------------------------------------------
    TabStrip tabClaims{this, QStringLiteral("tabClaims")};

    // --- controls: the entry page's header ---------------------------------------------
    CoolBox* txtPatientID = nullptr;
    CoolBox* txtHealthNum = nullptr;
    QWidget* picInvalid = nullptr;
    CoolBox* txtVerCode = nullptr;
    CoolBox* txtFName = nullptr;
    CoolBox* txtLName = nullptr;
    CoolBox* txtDOB = nullptr;
    QLabel* lblAge = nullptr;
    CoolBox* txtProvCode = nullptr;
    CoolBox* txtSex = nullptr;
    CoolBox* txtRefDoc = nullptr;
    CoolBox* txtPlacer = nullptr;
    CoolBox* txtDoctor = nullptr;
    CoolBox* txtPayProg = nullptr;
    CoolBox* txtSLI = nullptr;
    CoolBox* txtThirdParty = nullptr;
    QPushButton* cmdAddThirdParty = nullptr;
    QPushButton* Command2 = nullptr;  // "Pellorand[F2]": the sibling records program
    CoolBox* txtRegNum = nullptr;
    CoolBox* txtFacility = nullptr;
    CoolBox* txtAdmit = nullptr;
    CoolBox* txtRefLab = nullptr;
    CoolBox* txtReview = nullptr;
    // Keys of the stored claim being edited.
    CoolBox* txtClaimID = nullptr;
    CoolBox* txtAcctNum = nullptr;
    QLabel* lblPatientID = nullptr;
    QLabel* lblHealthNum = nullptr;
    QLabel* lblVerCode = nullptr;
    QLabel* lblFName = nullptr;
    QLabel* lblLName = nullptr;
    QLabel* lblDOB = nullptr;
    QLabel* lblProvCode = nullptr;
    QLabel* lblSex = nullptr;
    QLabel* lblRefDoc = nullptr;
    QLabel* lblPlacer = nullptr;
    QLabel* lblDoctor = nullptr;
    QLabel* lblPayProg = nullptr;
    QLabel* lblSLI = nullptr;
    QLabel* lblThirdParty = nullptr;
    QLabel* lblRegNum = nullptr;
    QLabel* lblFacility = nullptr;
    QLabel* lblAdmit = nullptr;
    QLabel* lblRefLab = nullptr;
    QLabel* lblReview = nullptr;
    // "?" beside the facility (0) and the location (1).
    ControlArray<QPushButton> Command1;
    ControlArray<QFrame> Line;  // the two sunken separators, 1 to 4

    // --- controls: the service-line grid ------------------------------------------------
    QFrame* fraGrid = nullptr;
    ControlArray<CoolBox> txtServiceCode;
    ControlArray<CoolBox> txtDiagCode;
    ControlArray<CoolBox> txtNumServ;
    ControlArray<CoolBox> txtFee;
    ControlArray<CoolBox> txtServiceDate;
    QLabel* lblServiceCode = nullptr;
    QLabel* lblDiagCode = nullptr;
    QLabel* lblNumServ = nullptr;
    QLabel* lblFee = nullptr;
    QLabel* lblServiceDate = nullptr;
    QLabel* lblHeader = nullptr;
    ControlArray<QFrame> linGrid;
    QScrollBar* FlatScrollBar1 = nullptr;
    QLabel* lblFeeTotal = nullptr;
    // The service-label button, shown by the bag options.
    QPushButton* cmdPrintService = nullptr;

    // --- controls: pick lists and the description panel ----------------------------------
    QListWidget* lstQuickCodes = nullptr;
    QListWidget* lstServiceCodeDirect = nullptr;
    QListWidget* lstDiagCodes = nullptr;
    QListWidget* lstDiagCodesSub = nullptr;
    QListWidget* lstServiceCodesSub = nullptr;
    QFrame* fraServCode = nullptr;
    QLabel* lblServCodeBack = nullptr;
    QLabel* lblServCode = nullptr;

    // --- controls: the claim lists (tabs 1 to 3) ------------------------------------------
    // Places on a list page: the design's places less the tab row above the page.
    static constexpr int kTabRowHeight = 360;
    FlexGrid* gridPending = nullptr;
    FlexGrid* gridOutstanding = nullptr;
    FlexGrid* gridRejected = nullptr;
    ControlArray<QLabel> lblGridBorder;  // 1 to 3
    QLabel* lblFind1 = nullptr;
    QLabel* lblFind2 = nullptr;
    QLabel* lblFind3 = nullptr;
    CoolBox* txtFind1 = nullptr;
    CoolBox* txtFind2 = nullptr;
    CoolBox* txtFind3 = nullptr;
    QLabel* lblClaimType1 = nullptr;
    QLabel* lblClaimType2 = nullptr;
    QLabel* lblClaimType3 = nullptr;
    QLabel* lblDoctors1 = nullptr;
    QLabel* lblDoctors2 = nullptr;
    QLabel* lblDoctors3 = nullptr;
    CoolBox* txtDoctor1 = nullptr;
    CoolBox* txtDoctor2 = nullptr;
    CoolBox* txtDoctor3 = nullptr;
    CoolBox* txtClaimType1 = nullptr;
    CoolBox* txtClaimType2 = nullptr;
    CoolBox* txtClaimType3 = nullptr;
    QLabel* lblTotalFeePending = nullptr;
    QLabel* lblTotalFeeOutstanding = nullptr;
    QLabel* lblTotalFeeRejected = nullptr;
    QLabel* lblTotalItemsPending = nullptr;
    QLabel* lblTotalItemsOutstanding = nullptr;
    QLabel* lblTotalItemsRejected = nullptr;
    // Pending page buttons.
    QPushButton* cmdInspect = nullptr;
    QPushButton* cmdInspectB = nullptr;
    QLabel* lblInspectCount = nullptr;
    QPushButton* cmdReverse = nullptr;
    QPushButton* cmdSplitAndStart = nullptr;
    QPushButton* cmdSubmit = nullptr;
    QPushButton* cmdPrintPending = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    // Outstanding and rejected page buttons.
    QPushButton* cmdPrintOutstanding = nullptr;
    QPushButton* cmdResubmit2 = nullptr;
    QPushButton* cmdRegPay2 = nullptr;
    QPushButton* cmdCloseAcct2 = nullptr;
    QPushButton* cmdPrintRejected = nullptr;
    QPushButton* cmdResubmit3 = nullptr;
    QPushButton* cmdRegPay3 = nullptr;
    QPushButton* cmdCloseAcct3 = nullptr;
    // Text placed after " Order By " in each list's query.
    QString sPendingOrder, sOutstandingOrder, sRejectedOrder;
    // The Find boxes search from the first row next time.
    bool bFindFromTop = false;
    // The last grid press counts as one below the header row.
    bool bMouseBelowHeader = false;
    // Off at load; set around the main window's completion of claims from HL7.
    ClockTimer Timer1{this};
    // One completion run of the main window's HL7 timer, InspectLoadBar true
    // while it runs.
    void Timer1_Timer();

    // --- controls: below the tabs ---------------------------------------------------
    QPushButton cmdBack{QStringLiteral("&Back"), this};
    QPushButton cmdHelp{QStringLiteral("?"), this};
    QCheckBox chkSaveAsPaid{QStringLiteral("Save as &Paid"), this};
    QPushButton cmdPrintClaim{QStringLiteral("Save && &Print"), this};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdCancel{QStringLiteral("&Close"), this};
    QLabel lblClaimStatus{this};

    // --- public procedures ------------------------------------------------------------
    // Empties the entry page back to the state of a new claim.
    void ClearPage();
    // The health number, names and patient number all hold "" (blanks count).
    bool IsScreenEmpty() const;
    void cmdClear_Click();
    void cmdCancel_Click();
    // Hides the open pick lists and the description panel.
    void HidePickLists();
    // Shows line 0 in the top row and makes it the current line.
    void ScrollToFirstRow();

    // --- pick-list loaders -------------------------------------------------------------
    void LoadDoctors();
    // Without a prefix every third party; with one (also "") those whose
    // name begins with it.
    void LoadThirdParty(const std::optional<QString>& namePrefix = std::nullopt);
    void LoadFacility();
    void LoadDefaultQuickCode();
    void LoadDoctorsOther();
    void LoadQuickCodes();
    // Passes a database failure to its caller.
    void LoadServiceCodesDirect();
    void LoadDiagCodes();
    void LoadProvinces();
    void LoadPlacerIDs();

    // --- the claim lists --------------------------------------------------------------
    // Each re-reads its list with its filters and order, fills the grid and
    // writes the totals; callable while the window is hidden or on another
    // tab. A failure is reported here and never reaches the caller.
    void LoadPendingClaims();
    void LoadOutstandingClaims();
    void LoadRejectedClaims();
    // The lists' conditions for a statement over "items I" and "Claims C".
    QString PendingWhere() const;
    QString OutstandingWhere() const;
    QString RejectedWhere() const;
    void tabClaims_Click();
    // The pending list's Submit: the submission window on its first page, not modal.
    void cmdSubmit_Click();
    // At the billing secretary level with BSEdit on, the account buttons of
    // the outstanding page are off on a row billed to the patient or a third party.
    void ApplyOutstandingRowRule();
    void txtClaimType_KeyPress(CoolBox& box, short& KeyAscii);
    void txtClaimType_PullDown(CoolBox& box);

    // --- the line grid ----------------------------------------------------------------
    void LayoutLineGrid(int width);
    void AddLine(bool keepPosition);
    void ScrollGrid(long newFirst);
    void CopyLine(long dest, long src);
    void ClearLine(short line);
    bool IsLineEmpty(long line) const;
    void InsertLine();
    void DeleteLine();
    // The grid's state, read by the cell handlers and tests.
    short iCurrentLine = 0;
    short iLineCount = 0;
    long lRowHeight = 0;
    long lVisibleRows = 0;
    long lFirstLine = 0;
    long lColWidth = 0;
    long lDateColWidth = 0;

    // --- event handlers ----------------------------------------------------------------
    void cmdBack_Click();
    void cmdHelp_Click();
    void Command1_Click(int Index);
    void chkSaveAsPaid_Click();
    void cmdAddThirdParty_MouseDown();
    void Command2_Click();
    void FlatScrollBar1_Change(int value);
    void LineCell_GotFocus(int Index);
    // Boxes whose focus closes the pick lists.
    void HeaderBox_GotFocus();

    // The state the claim-entry handlers share.
    long iActivateFocus = 0;
    int iNameTabIndex = 0;
    long lNameSlot1Left = 0;
    long lNameSlot2Left = 0;
    QString sLastAcctNum;
    bool bPrintAfterSave = false;
    bool bProvFromHealthNum = false;
    bool bFacilityFromPatient = false;
    bool bPatientShown = false;
    long lDoctorSpecCode = 0;

    // --- the checks of the save: true lets the save go on -------------------------
    // Header problems; the user may save anyway (Yes).
    bool CheckClaim();
    // Line problems and what the codes require of the header; always blocks.
    bool CheckRows();
    // The warnings, each one Yes/No question with No the default.
    bool CheckExpired();
    bool CheckDates();
    bool CheckDouble();

    // --- prints of a claim (frmClaimPrints.cpp) -------------------------------------------
    // The one invoice or receipt document of a stored claim: InvType 1 a
    // receipt, anything else an invoice, on the printer of the print setup.
    // Failures are reported here and never reach the caller, and a failed
    // document is thrown away.
    static void PrintInvoice(long ClaimID, long InvType, const InvoicePrintOptions& options = {});
    // What the save prints once it has stored the claim and its items (and set
    // sLastSavedAcct): for a claim billed to the patient or a third party the
    // receipt (Save as Paid ticked) or the invoice by gPrintReceiptMode or
    // gPrintInvoiceMode, asking where the mode says so; then, for a new claim
    // only (txtAcctNum was empty before the claim was written), the
    // requisition labels of Options/BagType "1". Reads the entry page as the
    // save left it.
    void PrintAfterSave(long claimId, bool newClaim);
    // The covering note of a claim sent for manual review, before its sheet;
    // false when the provider's row could not be read (reported, no sheet).
    bool ShowManualReviewNote();
    // The one-claim sheet of the entry page on the current printer, then the
    // page emptied. Save & Print calls it only once the save stored the claim;
    // a failure is reported and leaves the page as it is.
    void PrintClaimSheet();
    void cmdPrintService_Click();
    // cmdPrintService visible by Options/EnableBag and Options/BagType.
    void ShowPrintServiceButton();

    // --- the save (frmClaimSave.cpp) -----------------------------------------------------
    // Checks the entry page, writes the patient, then the claim with its items
    // in one write; prints, and leaves the page for the next claim. True when
    // the claim was stored. A call while a save runs is ignored (false).
    bool cmdSave_Click();
    // Saves with the page kept, then, only when the claim was stored, prints
    // the one-claim sheet.
    void cmdPrintClaim_Click();
    // The stored patient (PatientID), -1 when the user wants to correct the
    // screen, 0 after a failure (reported).
    double AddPatient();
    // Writes the claim of the page, under keepBatch when one is given: true
    // with claimId and acctNum set; false with both -1 after the failure was
    // reported, or when the stored claim changed since the page was filled
    // from it and is not written over.
    bool InsertClaim(long& claimId, long& acctNum, const QString& keepBatch = QString());
    // The office told that the stored claim changed from before to now since
    // the page was filled: a claim deleted, or put into a batch, is refused;
    // of any other change it is asked, and true means write over it.
    bool WriteOverChangedClaim(const ClaimAsRead& before, const ClaimAsRead& now);
    // The one appointment of the patient, provider and date is marked billed.
    void MarkAsBilled(const QString& patientId, const QString& doctorId, const QString& serviceDate);
    // Test seam: runs inside the claim write once the next numbers are read.
    std::function<void(qint64 claimId, qint64 acctNum)> onClaimKeysRead;
    // Test seam: runs once the new patient's number is settled, before its insert.
    std::function<void(qint64 patientId)> onPatientIdSettled;
    bool bSaving = false;

    // --- claim details from the outstanding and rejected lists (frmClaimRegPay.cpp) ------
    void cmdRegPay2_Click();
    void cmdRegPay3_Click();
    // The outstanding list once the details dialog closed with result: nothing
    // on 2; after 1 or 6 a receipt offer for a claim billed to the patient or a
    // third party, by gPrintReceiptMode (0 prints, 1 asks, 2 and 3 print
    // nothing); then the list reloaded.
    void AfterOutstandingDetails(long claimId, const QString& payProg, int result);
    void ConnectClaimDetails();

    // Locks or unlocks the patient boxes of the header.
    void LockPatientFields(bool locked);

    // --- finding the patient and the claim defaults ------------------------------------
    // The patient of txtPatientID: one identifier, or a range ending in "?".
    void LookupPatientByIDNumber();
    // The patient of the name boxes; several matches go to the patient form's list.
    void LookupPatientByName();
    // The first patient of the typed health number; false when there is none.
    bool LookupPatientByHealthNumber();
    // "Where ..." over FName and LName, or "" when both parts are empty.
    QString BuildNameWhere(const QString& first, const QString& last) const;
    // Copies the row of rsPatient into the header and locks the patient boxes.
    void ShowPatient();
    void PatientFound();
    void SetDefaultPayProg();
    void ClaimDefaults();
    // The code of the first line (the default quick code, an appointment's code) in place of
    // what it holds, as if typed and left; the over-70 codes put there move below it.
    void PutFirstLineCode(const QString& code);
    // A six-digit referring doctor's number becomes its display text.
    void BringUpRefDoc();

    // --- the service-code cell and the line fee ----------------------------------------
    // True for a quick code, else for a letter followed by a digit.
    bool ValidServCode(const QString& code) const;
    // The table fee and base units of a code, by the provider's specialty.
    TableFee LookupLineFee(const QString& code) const;
    // Prices line `line` in place; true when its code was found.
    bool LookupLineFees(int line, long percent);
    void txtServiceCode_Change(int Index);
    void txtServiceCode_GotFocus(int Index);
    void txtServiceCode_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtServiceCode_KeyPress(int Index, short& KeyAscii);
    // Completes, expands and prices the code of line Index; Index ends on the
    // last line written.
    void txtServiceCode_LostFocus(short& Index);
    void txtServiceCode_PullDown(int Index);

    // The diagnostic cell, the pick lists and the description searches.
    void txtDiagCode_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtDiagCode_KeyPress(int Index, short& KeyAscii);
    void txtDiagCode_Change(int Index);
    void txtDiagCode_LostFocus(int Index);
    void txtDiagCode_PullDown(int Index);
    void PlacePickList(QListWidget& list, const CoolBox& cell);
    void MoveToNextLine();
    void SearchDiagCodes();
    void SearchServiceCodes(const QString& text);
    void PickList_Click(QListWidget* list);
    void PickList_DblClick(QListWidget* list);
    void PickList_KeyPress(QListWidget* list, short& KeyAscii);

    // The number, fee and date cells.
    void txtNumServ_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtNumServ_KeyPress(int Index, short& KeyAscii);
    void txtNumServ_LostFocus(int Index);
    void RecalcLineFee(short line);
    void HoursToUnits(short line);
    void txtFee_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtFee_KeyPress(int Index, short& KeyAscii);
    void txtFee_Change(int Index);
    void txtServiceDate_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtServiceDate_KeyPress(int Index, short& KeyAscii);
    void txtServiceDate_LostFocus(int Index);
    void txtServiceDate_PullDown(int Index);
    // The days marked in the calendar become the current line and copies of it.
    void FillPickedDates(frmCalendar& calendar);

    // --- header handlers: patient number, provider, claim type, SLI, third party ---------
    void txtPatientID_Change();
    void txtPatientID_KeyDown(short& KeyCode, short& Shift);
    void txtPatientID_KeyPress(short& KeyAscii);
    void txtDoctor_GotFocus();
    void txtDoctor_KeyPress(short& KeyAscii);
    void txtDoctor_KeyDown(short& KeyCode, short& Shift);
    void txtDoctor_ListSelect();
    void txtDoctor_LostFocus();
    void txtPayProg_KeyPress(short& KeyAscii);
    void txtPayProg_KeyDown(short& KeyCode, short& Shift);
    void txtPayProg_Change();
    void txtSLI_KeyPress(short& KeyAscii);
    void txtSLI_LostFocus();
    void txtThirdParty_GotFocus();
    void txtThirdParty_LostFocus();
    void txtThirdParty_KeyPress(short& KeyAscii);
    void txtThirdParty_PullDown();

    // --- the claim lists' Find boxes, grids and account actions ------------------------
    // (frmClaimListFind.cpp, frmClaimListAccounts.cpp)
    // Loads a stored claim (identifier, batch) on the entry tab for editing;
    // true when it was loaded. LookupByClaimID unless a test puts its own.
    std::function<bool(const QString& claimId, const QString& batchId)> onLookupByClaimID;
    // The column under the last press on a list grid.
    long lMouseCol = 0;
    // The rejected row whose tool tip was built last.
    int iTipRow = 0;
    void txtFind_Change(int n);
    void txtFind_KeyDown(int n, short& KeyCode, short& Shift);
    void txtFind_KeyPress(int n, short& KeyAscii);
    void ListGrid_MouseDown(FlexGrid& grid, float X, float Y);
    void ListGrid_DblClick(FlexGrid& grid);
    void gridPending_KeyDown(short& KeyCode, short& Shift);
    void gridOutstanding_KeyPress(short& KeyAscii);
    void gridRejected_KeyPress(short& KeyAscii);
    void gridRejected_MouseMove(float X, float Y);
    void ViewBatchFile(const QString& batchId);
    // An account the Find box did not find from its first row, looked up in
    // the whole database and shown in its list or its patient's history.
    void FindAccountInDatabase(const QString& account);
    void cmdEdit_Click();
    // With access passwords in use, below the Master level: the message, and true.
    static bool RefusedBelowMaster(const QString& message);
    // Deletes the pending claim of the account with its items in one
    // transaction; false when the account has no pending claim (any more).
    static bool DeletePendingClaimOf(const QString& account);
    void ConnectListActions();
    FlexGrid& ListGrid(int n) const;
    CoolBox& FindBox(int n) const;
    // The Find box's Enter; one started by FindAccountInDatabase never hands over again.
    void RunFind(int n, bool fromDatabase);
    void ShowAccountInList(int n, const QString& account);
    void cmdCloseAcct2_Click();
    void cmdCloseAcct3_Click();
    void CloseAccounts(FlexGrid& grid, CoolBox& findBox);
    void cmdDelete_Click();
    void cmdResubmit2_Click();
    void cmdResubmit3_Click();
    void Resubmit(FlexGrid& grid);
    // The current row's claim resubmitted alone (ResubmitStoredClaim).
    void ResubmitOneAccount(FlexGrid& grid);
    // A stored claim opened on the entry tab to be sent again (the claim
    // lists' one account, the patient history's Re-submit): a sent claim's
    // lines at the fees they billed whatever its provider's modifier is now
    // (under a modifier, at the schedule's where that is not known, and
    // named); lines already paid or closed of a claim for the ministry are
    // named first (shownAs names the account), and the claim opened only when
    // the office says so. Nothing is written; true when it was opened.
    bool ResubmitStoredClaim(qlonglong claimId, const QString& shownAs, const QString& batchId);
    // What became of one claim of a multiple resubmission, with the lines
    // that kept it as it was.
    struct ResubmitOutcome {
        enum Kind { Done, LostInRepair, FeesNotKnown, SettledMeanwhile } kind = Done;
        QStringList lines;
    };
    // One claim of a multiple resubmission back to pending in one
    // transaction, its lines at the fees they billed when its provider has a
    // fee modifier; a claim not found or already pending is left alone. Left
    // as it is: a repair's placeholder, a claim of the modifier whose billed
    // fees are not all known, and one with lines paid or closed unless
    // settledToo.
    static ResubmitOutcome ResubmitClaim(qlonglong claimId, bool settledToo);
    // The split repair buttons ("C" adds "B" lines, "B" adds "C" lines).
    void cmdInspect_Click();
    void cmdInspectB_Click();
    void RunSplitRepair(bool addB);
    // The wait panel of the repair runs, made on first use.
    QLabel* Picture1 = nullptr;
    void ShowWaitPanel(bool visible);
    // The split dialog's provider entries: DoctorID - FName LName, in table order.
    static QStringList SplitProviderEntries();
    // The split dialog, modal, its three provider lists filled.
    void cmdSplitAndStart_Click();
    // What a list's Print hands the claims report printer (tab 1 to 3).
    ListPrintArguments PrintArgumentsOf(int tab) const;
    // The lists' Print buttons: the list as a claims report dated today.
    void cmdPrintPending_Click();
    void cmdPrintOutstanding_Click();
    void cmdPrintRejected_Click();
    // --- end of the claim lists' actions ---------------------------------------------------

    // --- the patient boxes, the referral and other header boxes, loading a stored claim ----
    // (frmClaimHeader.cpp, frmClaimRefBoxes.cpp, frmClaimLoad.cpp)
    // The stored claim of an account number or of a ClaimID, narrowed to one
    // batch unless batchId is empty, loaded onto the entry page for editing.
    // Callable while the window is hidden; they do not show it.
    void LookupByAccountNumber(const QString& acctNum, const QString& batchId);
    void LookupByClaimID(const QString& claimId, const QString& batchId);
    // The one sex of the stored patients with this first name, or "".
    QString GuessSexFromFirstName(const QString& firstName);
    // The automatic codes of a patient aged 70 or more, once per new claim.
    void ApplyOver70Codes();
    // The codes into the next empty lines from the first, each dated as given or today.
    void PlaceOver70Codes(const QStringList& codes, const QStringList& dates = {});
    void txtHealthNum_Change();
    void txtHealthNum_KeyDown(short& KeyCode, short& Shift);
    void txtHealthNum_KeyPress(short& KeyAscii);
    void txtHealthNum_LostFocus();
    void txtVerCode_KeyDown(short& KeyCode, short& Shift);
    void txtVerCode_KeyPress(short& KeyAscii);
    void txtFName_KeyPress(short& KeyAscii);
    void txtFName_LostFocus();
    void txtLName_KeyPress(short& KeyAscii);
    void txtDOB_Change();
    void txtDOB_KeyDown(short& KeyCode, short& Shift);
    void txtDOB_KeyPress(short& KeyAscii);
    void txtDOB_LostFocus();
    void txtProvCode_GotFocus();
    void txtProvCode_KeyDown(short& KeyCode, short& Shift);
    void txtProvCode_KeyPress(short& KeyAscii);
    void txtSex_GotFocus();
    void txtSex_KeyDown(short& KeyCode, short& Shift);
    void txtSex_KeyPress(short& KeyAscii);
    void txtRefDoc_Change();
    void txtRefDoc_KeyPress(short& KeyAscii);
    void txtRefDoc_ListSelect();
    void txtFacility_KeyDown(short& KeyCode, short& Shift);
    void txtFacility_KeyPress(short& KeyAscii);
    void txtFacility_LostFocus();
    void txtAdmit_KeyDown(short& KeyCode, short& Shift);
    void txtAdmit_KeyPress(short& KeyAscii);
    void txtAdmit_LostFocus();
    void txtRefLab_KeyDown(short& KeyCode, short& Shift);
    void txtReview_KeyDown(short& KeyCode, short& Shift);
    void txtReview_KeyPress(short& KeyAscii);
    void txtPlacer_Change();
    void txtPlacer_KeyPress(short& KeyAscii);
    void txtPlacer_LostFocus();
    // The over-70 codes were applied or declined for the claim on the page;
    // a stored claim counts as done. ClearPage starts a new claim.
    bool bOver70Done = false;
    // The lines the over-70 codes filled, with the code each was left holding.
    std::vector<std::pair<short, QString>> m_over70Lines;
    // True while a stored claim is written into the boxes.
    bool bLoadingStoredClaim = false;
    // The stored claim on the page as it was loaded (or as the last save of
    // the page wrote it): the save writes over that and nothing else. None
    // for a claim not yet stored.
    std::shared_ptr<const ClaimAsRead> claimAsLoaded;

private:
    void ConnectHeaderBoxes();
    void ConnectReferralBoxes();
    // The top row's service-code cell, when it is shown.
    void FocusTopServiceCode();
    void LookupStoredClaim(const QString& where, const QVariant& key, const QString& batchId,
                           const QString& notFound, const QString& value);
    bool m_placerReloading = false;
    // --- end of the patient, referral and stored-claim block ---

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Click() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;
    void Form_Paint() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;
    void Form_Unload(short& Cancel) override;

private:
    void BuildHeader(QWidget* page);
    void BuildGrid(QWidget* page);
    void BuildLists();
    void ConnectLists();
    // The list a filter box narrows.
    void LoadListOf(const CoolBox* filter);
    void FinishListLoad(FlexGrid& grid, const QString& where, QLabel& totalFee, QLabel& totalItems,
                        const QString& words);
    bool m_loadingDoctors = false;
    void SetUpGrid();
    void SetUpListGrids();
    void ConnectPatientAndClaimBoxes();
    // The patient form's patient, when that form was used last and this page is empty.
    void TakeOverPatientFormPatient();
    // Several patients: the patient form lists them and hands the pick back.
    void ListPatients(const QString& where);
    // Opens the one row of the identifier into rsPatient and shows it with the defaults.
    void ShowPatientNumbered(qint64 patientId);
    // The five cells of a line, created hidden at line 0's place.
    void CreateLineCells(int line);
    void DestroyLineCells(int line);
    // Shows the cells of a line at the top of row r.
    void PlaceLine(long line, long row);
    void ShowLine(long line, bool visible);
    void ApplyNameOrder();
    // The service-code cells' handlers.
    void ConnectServiceCodeCells();
    void ConnectDiagCells();
    void ConnectPickLists();
    void ConnectLineCells();
    void MoveInColumn(ControlArray<CoolBox>& cells, int line, short KeyCode, short Shift);
    void DiagCodeEnter(int line);
    void FillSearchList(QListWidget& list, const QString& table, const QString& order, const CodeSearch& search);
    void OpenSearchList(QListWidget& list, const CoolBox& cell);
    void PickFromList(QListWidget* list);
    void CloseListInto(QListWidget& list, CoolBox& cell);
    class PickListKeys;
    void txtServiceCode_CellLeft(int Index);
    void EditServiceCodeOf(int line);
    void CreateDirectCode(int line);
    void NextCodeLine(short& index);
    void ExpandQuickCode(short& index, const ClaimQuickCode& quick, long& percent);
    void RepeatOnSundays(short& index, long percent);
    // Completes, expands and prices the code of line `index`; with `onlyChanged`
    // a line already priced for the code it shows keeps its fee.
    void TakeServiceCode(short& index, bool onlyChanged);
    bool IsLinePriced(int line) const;
    // The table fee of the line's code; a premium's is its amount over the lines above.
    TableFee LineTableFee(int line) const;
    // Of the first `lines` lines just loaded, the premiums whose stored fee is
    // not the rule's are taken as typed: no change above prices them again.
    void ForgetTypedPremiums(int lines);
    // Writes the unit fee, the count and the fee of a line priced from `t`.
    void WriteLineFee(int line, const TableFee& t, long percent);
    // The fee text the line's pricing last wrote and its percentage: a fee cell that shows another
    // text was typed over. CopyLine and ClearLine move it with the line.
    struct PricedFee {
        QString text;
        long percent = 100;
    };
    std::map<int, PricedFee> m_pricedFees;
    // The stored item each line of a stored claim stands for (loaded from
    // it, or written from it by the last save), so that what the page does
    // not show of the item stays with its line. CopyLine and ClearLine move
    // it with the line.
    std::map<int, StoredItemOfLine> m_storedItems;
    void MarkFeePriced(int line, const QString& text, long percent);
    // A stored fee of `services` services shown on line `line` as the load shows it: priced, its unit fee the tag.
    void ShowStoredFee(int line, const Currency& fee, long services);
    // Premium lines below `line` priced again from the lines above them, but for a fee typed over:
    // those whose walk upward reaches a line from `line` to `lastChanged` (`line` alone by default).
    void RepricePremiumsBelow(int line, int lastChanged = -1);
    // The servicecodes rows one pass over the lines has read, by the code without its suffix,
    // so that the pass reads each code once however many lines carry it (FeeRowsOfPass).
    using FeeRows = std::map<QString, std::optional<FeeRow>>;
    mutable std::unique_ptr<FeeRows> m_feeRowsOfPass;
    mutable int m_passDepth = 0;
    class FeeRowsOfPass;
    std::optional<FeeRow> FeeRowOfCode(const QString& key) const;
    bool m_repricingPremiums = false;
    // Lines being copied or cleared: the premiums wait until the lines stand.
    int m_movingLines = 0;
    // Each fee cell's text as the total last read it and what it gave, in the locale of then:
    // a key reads again only the cell it changed.
    std::vector<std::pair<QString, FeeTotalPart>> m_feeTotalParts;
    QLocale m_feeTotalLocale;
    class FeeClickSelects;
    FeeClickSelects* m_feeClickSelects = nullptr;
    void WatchFeeClicks(CoolBox& cell);
    // The next leave of a code cell only clears this (the focus went to a pick list).
    bool bSkipCodeLostFocus = false;
    void BuildPrintServiceButton(QWidget* page);
    // Requisition labels of the claim's stored items: one per service-code
    // letter (A to Z), copies by SimpleLabel/Simple + letter. Silent.
    void PrintClaimLabels(const QString& claimId);
    // The one label of one letter's items. Silent.
    void PrintServiceLabel(const QString& claimId, const QString& letter);
    // The frame height and the twips per pixel the grid was set up with.
    int m_twipsPerPixelX = 15;
    int m_twipsPerPixelY = 15;
    int m_firstRowTop = 0;
    int m_rowPitch = 0;
};

// The claim window shown on a tab (the main window's icons, heading and menu action).
void ShowClaimsTab(int tab);
