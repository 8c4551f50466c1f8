#pragma once
// The claim details dialog: one stored claim's header (locked boxes, box i
// showing column i of the claims row) above its service lines, whose Fee
// and Paid cells are edited in place. Save writes the amounts, Mark As Paid
// closes every line at its stored fee, and a line or the whole claim can be
// deleted. Each of those writes is one transaction.
//
// A caller loads the dialog, calls LoadClaim or LoadClaimByClaim, shows it
// modally and reads Tag ("1" changed, "2" nothing changed, "6" changed and
// fully paid), lClaimID and sPayProg before it unloads it. The dialog only
// ever hides itself and prints nothing.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "platform/Currency.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <optional>
#include <vector>

class frmClaimDetails : public Form {
    Q_OBJECT
public:
    explicit frmClaimDetails(QWidget* parent = nullptr);
    ~frmClaimDetails() override;

    enum Column : int {
        colClaimID, colItemID, colService, colDiag, colNumServ, colFee, colServDate, colPaid, colStatus, colErrors,
        colCount
    };
    static constexpr int kBoxCount = 26;
    // The rows of items the grid shows without scrolling.
    static constexpr int kVisibleItems = 5;

    // --- public state, read by the caller after the dialog hid -----------------------------
    long lClaimID = 0;
    QString sPayProg;
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // --- controls ---------------------------------------------------------------------------
    ControlArray<CoolBox> txtFields;      // 0 to 25, locked
    ControlArray<QLabel> lblFieldNames;   // 0 to 21 (21 is box 25's)
    QLabel* lblAge = nullptr;
    QLabel lblGridBorder{this};
    FlexGrid gridItems{this, QStringLiteral("gridItems")};
    CoolBox txtEdit{this, QStringLiteral("txtEdit")};
    QLabel lblTotal{QStringLiteral("Total:"), this};
    QLabel lblPaid{QStringLiteral("Paid:"), this};
    QLabel lblDue{QStringLiteral("Due:"), this};
    QLabel lblTotalFee{this};
    QLabel lblTotalPaid{this};
    QLabel lblTotalDue{this};
    QFrame fraButtons{this};
    QPushButton cmdDeleteClaim{QStringLiteral("&Delete Claim"), &fraButtons};
    QPushButton cmdDeleteItem{QStringLiteral("Delete &Item"), &fraButtons};
    QPushButton cmdMarkAsPaid{QStringLiteral("&Mark As Paid"), &fraButtons};
    QPushButton cmdSave{QStringLiteral("&Save"), &fraButtons};
    QPushButton cmdCancel{QStringLiteral("Cancel"), &fraButtons};

    // --- public procedures ------------------------------------------------------------------
    // The claim of that account number; a message when there is none.
    void LoadClaim(const QString& sAcctNum);
    // The claim of that identifier (digits only); a message when there is none.
    void LoadClaimByClaim(const QString& CID);
    // The invoice (InvType other than 1) or receipt of a stored claim, as the
    // claim window prints it, without a progress window and without the
    // patient's identifier after the name.
    static void PrintInvoice(long ClaimID, long InvType);

    // Item rows loaded into the grid (the rest are blank fillers).
    int ItemCount() const { return m_itemCount; }
    // The Fee and Paid cells of a grid row as money; an empty cell is 0.
    Currency GetFee(int row) const;
    Currency GetPaid(int row) const;

    // --- event handlers -----------------------------------------------------------------
    void cmdSave_Click();
    void cmdMarkAsPaid_Click();
    void cmdDeleteItem_Click();
    void cmdDeleteClaim_Click();
    void cmdCancel_Click();
    void gridItems_RowColChange();
    void gridItems_KeyPress(short& KeyAscii);
    void gridItems_DblClick();
    void txtEdit_KeyDown(short& KeyCode, short& Shift);
    void txtEdit_LostFocus();
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void BuildHeader();
    void BuildGrid();
    // After a look-up: the claim row shown, or the not-found message.
    void ShowClaim(const QString& sql, const QVariant& key, const QString& notFound);
    void LoadItems();
    void SizeColumns();
    void ShowTotals();
    bool CheckOverpaid();
    // Whether the claim waits for its first submission, as stored now.
    bool ClaimIsPending() const;
    // A payment for a claim not yet submitted, refused; true when refused.
    bool RefusePaymentWhilePending();
    void StartEdit(const std::optional<QString>& initial = std::nullopt);
    void CommitEdit();
    void EndEdit();
    void EditPreviousRow();
    void EditNextRow();
    Currency CellAmount(int row, int col) const;
    // The fee a percentage premium's row takes by the rule from the Fee cells
    // above it; nullopt when the row's code is no premium for the provider.
    std::optional<Currency> PremiumRuleFee(int row) const;
    // Premiums below a changed fee, priced by the rule when they stood at it.
    void RepricePremiumsBelow(int row);
    // The first item row whose fee has a fraction of a cent, refused; true when there is none.
    bool CheckFeesInCents();
    void PaintCell(int row, int col, long color);
    void PaintRow(int row, long color);
    void ResetHighlight();
    // Whether the logged-in user may delete; refuses with the message otherwise.
    bool MayDelete(const QString& message);
    // Deletes the claim and its items; true once committed.
    bool DeleteWholeClaim();
    // An editor still open (the click did not take its focus) commits its text.
    void CommitOpenEditor();
    // What the office changed in the grid and has not saved, by ItemID: the Fee
    // of a line that does not follow the rule, and the Paid.
    struct UnsavedCells {
        std::optional<QString> fee, paid;
    };
    std::map<qlonglong, UnsavedCells> UnsavedEdits() const;
    // The edits put back over the lines as stored, after item `deleted` went
    // (0: none), the premiums that follow the rule priced over them again.
    void RestoreEdits(const std::map<qlonglong, UnsavedCells>& edits, qlonglong deleted);

    QString m_tag;
    int m_itemCount = 0;
    bool m_changed = false;
    int m_highRow = 0;
    int m_highCol = 0;
    bool m_painting = false;
    int m_editRow = 0;
    int m_editCol = 0;
    long m_specCode = 0;
    // Per item row (index 0 unused): a premium whose fee is the rule's, priced again when a fee above changes.
    std::vector<bool> m_rulePriced;
    // Per item row (index 0 unused): the Fee and Paid texts as loaded.
    std::vector<std::pair<QString, QString>> m_loadedCells;
};
