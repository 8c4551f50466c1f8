/*
 * Shows one stored claim: its header in locked boxes and its items in a grid where only the Fee
 * and Paid cells can be edited. LoadClaim or LoadClaimByClaim fills the boxes through ShowClaim,
 * and LoadItems then rebuilds the grid along with per-row records of the loaded amounts and of
 * which premium fees follow the pricing rule. Typed amounts stay in the grid until Save or Mark As
 * Paid writes them in a transaction, while a delete is written at once. The buttons finish by
 * setting the form's Tag and hiding it. The per-row vectors are indexed by grid row, so they must
 * change whenever rows do.
 */
#include "claims/details/frmClaimDetails.h"

#include "claims/entry/FeeCalc.h"
#include "claims/entry/ScheduleFee.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "core/modUpgrade.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "submission/modBatch.h"

#include <QCoreApplication>
#include <QStyle>
#include <algorithm>

namespace {

// Layout is in twips. The fourth column ends at 5160 + 1575 = 6735, the same right edge as the
// grid's 120 + 6615, so a change to one of these widths needs the other to follow.
constexpr int kColumnLefts[] = {120, 1800, 3480, 5160};
constexpr int kRowTops[] = {840, 1440, 2040, 2640, 3240};
constexpr int kBoxWidth = 1575, kBoxHeight = 285, kBoxBelowLabel = 240;
constexpr int kLabelHeight = 225;
constexpr int kGridLeft = 120;
// The last header row's boxes end at 3240 + 240 + 285 = 3765, which leaves 135 twips above the
// grid.
constexpr int kGridTop = 3900;
constexpr int kGridWidth = 6615;
constexpr int kClientWidth = kGridLeft * 2 + kGridWidth;
constexpr int kHeaderHeight = 510;
constexpr int kButtonWidth = 1245, kButtonHeight = 375;

// Where a header box stands: row and column 1-based (0 hidden), its left
// and width when it is not a whole column.
struct BoxPlace {
    const char* caption;  // nullptr: no label
    int row, col;
    int leftOffset = 0;
    int width = kBoxWidth;
};
// The position in this table is the column position in the claims table, because ShowClaim puts
// field i into box i. Keep the entries in column order even when a box moves on screen; only row,
// col, leftOffset and width decide where it stands. Referring Doctor spans the third and fourth
// columns: 5160 + 1575 - 3480 = 3255.
constexpr BoxPlace kBoxes[frmClaimDetails::kBoxCount] = {
    {"Claim ID", 0, 0},
    {"Batch ID (Submitted)", 5, 3},
    {"Account Num.", 5, 2},
    {"Doctor ID", 3, 1},
    {"Claim Type", 3, 2},
    {"Third Party", 3, 3},
    {"Patient ID", 1, 1},
    {"Health Number", 1, 2, 0, 1125},
    {"Ver.", 1, 2, 1170, 405},
    {"Date of Birth", 2, 1},
    {"First Name", 1, 3},
    {"Last Name", 1, 4},
    {"Sex", 2, 2, 0, 765},
    {"Province", 2, 2, 810, 765},
    {"Referring Doctor", 2, 3, 0, kColumnLefts[3] + kBoxWidth - kColumnLefts[2]},
    {"Facility Number", 4, 1},
    {"Admit Date", 4, 2},
    {"Referring Lab.", 4, 3},
    {"Manual Review", 4, 4},
    {"Private Ins. Num.", 3, 4},
    {"Claim Entered On", 5, 1},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {nullptr, 0, 0},
    {"MOH Claim", 5, 4},
};
// The MOH Claim box is number 25 but its label is filed under 21, a number left free because box
// 21 has no caption.
constexpr int kMohClaimBox = 25;
constexpr int kMohClaimLabel = 21;
// These two positions must follow any change in the order of kBoxes: ShowClaim rewrites the first
// as a doctor text and reads the age from the second.
constexpr int kRefDocBox = 14;
constexpr int kDobBox = 9;

// A header value as the box shows it: dates in the short-date form, Yes/No
// columns as True or False.
QString DetailBoxText(const QVariant& value, const dao::Field& field)
{
    if (value.isNull())
        return QString();
    // A Yes/No value may come back as a bool or as a number, so any nonzero number, -1 included,
    // reads as True.
    if (field.Type == dao::dbBoolean)
        return value.toBool() || value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return FieldText(value);
}

QString CellText(const QVariant& value)
{
    return value.isNull() ? QString() : FieldText(value);
}

QString MoneyCell(const QVariant& value)
{
    // A null amount stays blank instead of showing as zero; CellAmount still counts the blank as
    // zero in sums.
    return value.isNull() ? QString() : FormatCurrency(NullToCurrency(value));
}

void SetLabelColor(QLabel& label, long color)
{
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, VbColorToQColor(color));
    label.setPalette(p);
}

}  // namespace

frmClaimDetails::frmClaimDetails(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmClaimDetails"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Claim Details"));
    BuildHeader();
    BuildGrid();

    // The order here is the order on screen from left to right, and names runs parallel to it.
    // Each step is 1245 + 60 = 1305 twips, so the second button starts at 1305; Form_Load gives
    // fraButtons a width of five such steps, which must grow if a button is added.
    QPushButton* const order[] = {&cmdDeleteClaim, &cmdDeleteItem, &cmdMarkAsPaid, &cmdSave, &cmdCancel};
    const char* const names[] = {"cmdDeleteClaim", "cmdDeleteItem", "cmdMarkAsPaid", "cmdSave", "cmdCancel"};
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = order[i];
        b->setObjectName(QLatin1String(names[i]));
        b->setAutoDefault(false);
        MoveTwips(b, i * (kButtonWidth + 60), 0, kButtonWidth, kButtonHeight);
    }
    fraButtons.setObjectName(QStringLiteral("fraButtons"));
    SetCancelButton(&cmdCancel);

    connect(&cmdSave, &QPushButton::clicked, this, &frmClaimDetails::cmdSave_Click);
    connect(&cmdMarkAsPaid, &QPushButton::clicked, this, &frmClaimDetails::cmdMarkAsPaid_Click);
    connect(&cmdDeleteItem, &QPushButton::clicked, this, &frmClaimDetails::cmdDeleteItem_Click);
    connect(&cmdDeleteClaim, &QPushButton::clicked, this, &frmClaimDetails::cmdDeleteClaim_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmClaimDetails::cmdCancel_Click);
    connect(&gridItems, &FlexGrid::RowColChange, this, &frmClaimDetails::gridItems_RowColChange);
    connect(&gridItems, &FlexGrid::KeyPress, this, &frmClaimDetails::gridItems_KeyPress);
    connect(&gridItems, &FlexGrid::DblClick, this, &frmClaimDetails::gridItems_DblClick);
    connect(&txtEdit, &CoolBox::KeyDown, this, &frmClaimDetails::txtEdit_KeyDown);
    connect(&txtEdit, &CoolBox::LostFocus, this, &frmClaimDetails::txtEdit_LostFocus);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmClaimDetails::txtFields_KeyDown);
}

frmClaimDetails::~frmClaimDetails() = default;

void frmClaimDetails::BuildHeader()
{
    // Each table entry gets a box, including those with no place on screen, so that ShowClaim can
    // fill boxes by column number without asking which are visible.
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxPlace& place = kBoxes[i];
        auto* box = txtFields.Add(i, new CoolBox(this, QStringLiteral("txtFields")));
        const int labelIndex = i == kMohClaimBox ? kMohClaimLabel : i;
        QLabel* label = nullptr;
        if (place.caption) {
            label = lblFieldNames.Add(labelIndex, new QLabel(QLatin1String(place.caption), this));
            label->setObjectName(QStringLiteral("lblFieldNames"));
        }
        // Row 0 means the value is kept but not shown. The box and its label still exist and can
        // be read by index.
        if (place.row == 0) {
            box->hide();
            if (label)
                label->hide();
            continue;
        }
        // Rows and columns count from 1, hence the - 1. For "Ver." the left edge is 1800 + 1170 =
        // 2970 and the width 405, so it ends at 3375, exactly where a full box in that column
        // would end.
        const int left = kColumnLefts[place.col - 1] + place.leftOffset;
        const int top = kRowTops[place.row - 1];
        if (label)
            MoveTwips(label, left, top, place.width, kLabelHeight);
        box->Move(left, top + kBoxBelowLabel, place.width, kBoxHeight);
    }
    lblAge = new QLabel(this);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    // The age stands on the caption line of Date of Birth, over the right end of that column: it
    // starts at 120 + 1050 = 1170 and is 525 wide.
    MoveTwips(lblAge, kColumnLefts[0] + 1050, kRowTops[1], kBoxWidth - 1050, kLabelHeight);
}

void frmClaimDetails::BuildGrid()
{
    lblGridBorder.setObjectName(QStringLiteral("lblGridBorder"));
    lblGridBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    for (QLabel* l : {&lblTotal, &lblPaid, &lblDue, &lblTotalFee, &lblTotalPaid, &lblTotalDue})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalFee.setObjectName(QStringLiteral("lblTotalFee"));
    lblTotalPaid.setObjectName(QStringLiteral("lblTotalPaid"));
    lblTotalDue.setObjectName(QStringLiteral("lblTotalDue"));
    lblDue.setObjectName(QStringLiteral("lblDue"));

    // The caret stays where StartEdit puts it (after a typed first digit).
    txtEdit.SetSelectOnFocus(false);
    // No border and no padding, so the editor looks like part of the cell that StartEdit lays it
    // over.
    txtEdit.SetBorderStyle(0);
    txtEdit.SetMaxLength(10);
    txtEdit.SetPadX(0);
    txtEdit.SetPadY(0);
    txtEdit.SetVisible(false);
}

void frmClaimDetails::Form_Load()
{
    for (int i = 0; i < kBoxCount; ++i) {
        CoolBox& box = txtFields[i];
        box.SetBackColor(gFieldColor);
        box.SetBackColorFocus(gFocusColor);
        // The header is for reading only. Locked boxes still take the focus, which
        // txtFields_KeyDown relies on to step between them.
        box.SetLocked(true);
    }
    txtEdit.SetBackColor(gFocusColor);
    txtEdit.SetBackColorFocus(gFocusColor);

    FlexGrid& grid = gridItems;
    SetupGrid(&grid, colCount);
    grid.SetGridLinesFixed(0);
    grid.SetBorderStyle(0);
    grid.SetHighLight(flexHighlightNever);
    grid.SetSelectionMode(flexSelectionFree);
    grid.SetAllowUserResizing(flexResizeNone);
    grid.SetScrollBars(flexScrollBarVertical);
    grid.SetRowHeight(0, kHeaderHeight);
    // Headers and alignments are in the order of the col constants, the same order in which
    // LoadItems selects the fields; the three lists have to change together.
    static const char* const headers[colCount] = {"ClaimID", "ItemID", "Service", "Diag.",  "Num.Serv.",
                                                  "Fee",     "Serv.Date", "Paid", "Status", "Errors"};
    static const int alignments[colCount] = {flexAlignGeneral,      flexAlignGeneral,      flexAlignCenterCenter,
                                             flexAlignCenterCenter, flexAlignRightCenter,  flexAlignRightCenter,
                                             flexAlignGeneral,      flexAlignRightCenter,  flexAlignGeneral,
                                             flexAlignGeneral};
    for (int c = 0; c < colCount; ++c)
        SetGridColumn(&grid, c, QLatin1String(headers[c]), 0, alignments[c]);
    FormatGridHeader(&grid, false);
    // The height is fixed to the header plus kVisibleItems rows. Longer claims scroll, and
    // LoadItems fills shorter ones with blank rows.
    const int height = kHeaderHeight + kVisibleItems * grid.RowHeight(1) + 15;
    grid.Move(kGridLeft, kGridTop, kGridWidth, height);
    const int bottom = kGridTop + height;
    // The border label reaches 15 twips past the grid on the left, right and top, and 555 below
    // it, enough for the two 240-twip lines of totals that SizeColumns places there. It is lowered
    // so that it stays behind the grid and those labels.
    MoveTwips(lblGridBorder, kGridLeft - 15, kGridTop - 15, kGridWidth + 30, height + 570);
    lblGridBorder.lower();
    for (QLabel* l : {&lblGridBorder, &lblTotal, &lblPaid, &lblDue, &lblTotalFee, &lblTotalPaid, &lblTotalDue}) {
        l->setAutoFillBackground(true);
        SetWidgetBackColor(*l, gFieldColor);
    }
    MoveTwips(fraButtons, kGridLeft, bottom + 750, 5 * (kButtonWidth + 60), kButtonHeight);
    SetClientSize(kClientWidth, bottom + 1470);
    Move(15, 75);
    // Comes last because SizeColumns, called from LoadItems, takes the column widths and the
    // places of the totals from the grid's final position and size.
    LoadItems();
}

void frmClaimDetails::Form_Activate()
{
    KeepFormOnScreen(this);
    // Forgetting the old highlight makes the next gridItems_RowColChange paint the whole row
    // again. Moving to Paid brings that call about; when the column is already Paid nothing would
    // change, so the handler is called directly.
    ResetHighlight();
    gridItems.setFocus();
    if (gridItems.Col() != colPaid)
        gridItems.SetCol(colPaid);
    else
        gridItems_RowColChange();
}

// --- loading ------------------------------------------------------------------------------

void frmClaimDetails::LoadClaim(const QString& sAcctNum)
{
    ShowClaim(QStringLiteral("Select * From claims Where AcctNum = ?"), sAcctNum,
              QStringLiteral("Claim not found.\r\nAcctNum=") + sAcctNum);
}

void frmClaimDetails::LoadClaimByClaim(const QString& CID)
{
    bool number = IsAllDigits(CID) && !CID.isEmpty();
    // toLongLong also clears number when the digits do not fit, so a 25-digit ID ends up as an
    // invalid key, just like text with letters, and ShowClaim reports it as not found.
    const qlonglong id = number ? CID.toLongLong(&number) : 0;
    // Anything but digits finds nothing and never reaches the statement.
    ShowClaim(QStringLiteral("Select * From claims Where ClaimID = ?"), number ? QVariant(id) : QVariant(),
              QStringLiteral("Claim not found.\r\n"));
}

// Common part of both loaders. The statement takes one parameter, and an invalid key skips the
// query and goes straight to the notFound message. Errors are reported here and do not reach the
// caller.
void frmClaimDetails::ShowClaim(const QString& sql, const QVariant& key, const QString& notFound)
{
    try {
        m_changed = false;
        bool found = false;
        if (key.isValid()) {
            auto rs = gMainDb->OpenRecordset(sql, QVariantList{key}, dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                found = true;
                lClaimID = NullToLong(rs->Fields(0));
                sPayProg = rs->Fields(QStringLiteral("PayProg")).toString();
                // Takes the smaller of the two counts, so that extra columns in the table are
                // ignored and missing ones are not read. Boxes past the last column are left as
                // they are.
                const int columns = std::min(rs->FieldCount(), int(kBoxCount));
                for (int i = 0; i < columns; ++i)
                    txtFields[i].SetText(DetailBoxText(rs->Fields(i), rs->FieldInfo(i)));
            }
        }
        if (found) {
            // Done after the loop because both steps work on what the boxes now hold: the stored
            // referring doctor value is replaced by its display text, and the age is worked out
            // from the date as shown.
            CoolBox& refDoc = txtFields[kRefDocBox];
            if (!refDoc.Text().isEmpty())
                refDoc.SetText(RefDocText(refDoc.Text()));
            lblAge->setText(AgeText(txtFields[kDobBox].Text()));
        } else {
            MsgBox(notFound, vbOKOnly, DefaultDialogTitle());
        }
        LoadItems();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// Rebuilds the grid from the database and drops whatever was typed but not saved; a caller that
// wants to keep edits takes them with UnsavedEdits first and puts them back with RestoreEdits. An
// open editor is closed without committing, since its row is about to go.
void frmClaimDetails::LoadItems()
{
    FlexGrid& grid = gridItems;
    EndEdit();
    m_itemCount = 0;
    // Keeps gridItems_RowColChange from painting while rows come and go under the selection.
    m_painting = true;
    grid.SetRedraw(false);
    grid.SetRows(1);
    // This blank row keeps one row under the header while the items are added. It is removed
    // further down only if at least one item followed it.
    grid.AddItem(QString());
    if (lClaimID != 0) {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate, FeePaid, "
                           "Status, ") + ShownErrorsColumn() + QStringLiteral(" From items Where ClaimID = ? Order By ItemID"),
            QVariantList{qlonglong(lClaimID)}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            // Field number and grid column are the same number here, so the order of the Select
            // list is the order of the columns. AddItem spreads the tab-separated text over the
            // cells.
            for (int c = 0; c < colCount; ++c)
                cells << (c == colFee || c == colPaid ? MoneyCell(rs->Fields(c)) : CellText(rs->Fields(c)));
            grid.AddItem(cells.join(QLatin1Char('\t')));
            ++m_itemCount;
        }
    }
    if (m_itemCount > 0)
        grid.RemoveItem(1);
    // The doctor's specialty is needed to look up table fees, so it has to be set before
    // PremiumRuleFee runs below. Zero stands for no claim, no items or a specialty that is not a
    // number.
    m_specCode = 0;
    if (lClaimID != 0 && m_itemCount > 0) {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select D.SpecCode From claims C, doctors D Where C.DoctorID = D.DoctorID And C.ClaimID = ?"),
            QVariantList{qlonglong(lClaimID)}, dao::dbOpenForwardOnly);
        const QString specialty = rs->EOF_() ? QString() : FieldText(rs->Fields(0)).trimmed();
        m_specCode = IsAllDigits(specialty) && !specialty.isEmpty() ? specialty.toLong() : 0;
        rs->Close();
    }
    // One element more than there are items, so that the index is the grid row; element 0 belongs
    // to the header and is not used.
    m_rulePriced.assign(size_t(m_itemCount) + 1, false);
    m_loadedCells.assign(size_t(m_itemCount) + 1, {});
    // These texts are the baseline for telling an edit from a stored value. They are compared as
    // text, so they must be taken from the grid after formatting, not from the recordset.
    for (int r = 1; r <= m_itemCount; ++r)
        m_loadedCells[size_t(r)] = {grid.TextMatrix(r, colFee), grid.TextMatrix(r, colPaid)};
    for (int r = 1; r <= m_itemCount; ++r) {
        // What does not stand at the rule's amount as stored was typed: it stays.
        const std::optional<Currency> rule = PremiumRuleFee(r);
        m_rulePriced[size_t(r)] = rule && !(GetFee(r) < Currency()) && rule->toCents() == GetFee(r).toCents();
    }
    // Blank filler rows have no ClaimID, which is how StartEdit tells that they cannot be edited.
    // Loops over real items must therefore stop at m_itemCount, not at Rows().
    while (grid.Rows() < 1 + kVisibleItems)
        grid.AddItem(QString());
    grid.SetRow(1);
    grid.SetTopRow(1);
    // Row 0 is the header, so no item row matches it and the next selection change paints a full
    // row.
    m_highRow = m_highCol = 0;
    m_painting = false;
    SizeColumns();
    grid.SetRedraw(true);
    ShowTotals();
}

void frmClaimDetails::SizeColumns()
{
    FlexGrid& grid = gridItems;
    int usable = grid.Width();
    // The scroll bar takes room only when there are more items than visible rows.
    if (m_itemCount > kVisibleItems)
        usable -= PixelsToTwips(grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid));
    // Rounds down to a multiple of 15 twips. At a usable width of 6615, w is 945 and the Errors
    // column gets 6615 - 5670 + 15 = 960; at 6360, 908 becomes 900 and Errors gets 975. The last
    // column thus takes up what rounding leaves.
    const int w = usable / 7 / 15 * 15;
    for (int c : {colClaimID, colItemID, colStatus})
        grid.SetColWidth(c, 0);
    for (int c : {colService, colDiag, colNumServ, colFee, colServDate, colPaid})
        grid.SetColWidth(c, w);
    grid.SetColWidth(colErrors, usable - 6 * w + 15);

    const int below = grid.Top() + grid.Height() + 15;
    // Column edges from the widths: the grid's own places shift while it scrolls.
    const auto columnLeft = [&grid](int col) {
        int left = grid.Left();
        for (int c = 0; c < col; ++c)
            left += grid.ColWidth(c);
        return left;
    };
    const int feeLeft = columnLeft(colFee);
    const int paidLeft = columnLeft(colPaid);
    const int lineHeight = 240;
    // Each total stands under its own column with its caption one column to the left. The amount
    // due goes on a second line under the fee total.
    MoveTwips(lblTotalFee, feeLeft, below, w, lineHeight);
    MoveTwips(lblTotal, feeLeft - w, below, w, lineHeight);
    MoveTwips(lblTotalPaid, paidLeft, below, w, lineHeight);
    MoveTwips(lblPaid, paidLeft - w, below, w, lineHeight);
    MoveTwips(lblTotalDue, feeLeft, below + lineHeight, w, lineHeight);
    MoveTwips(lblDue, feeLeft - w, below + lineHeight, w, lineHeight);
}

// --- amounts and totals --------------------------------------------------------------------

Currency frmClaimDetails::CellAmount(int row, int col) const
{
    const QString text = gridItems.TextMatrix(row, col).trimmed();
    return text.isEmpty() ? Currency() : Currency::parse(text);
}

// Works out what a percentage premium should cost from the lines above it as they stand in the
// grid, typed fees included. Gives nothing for a line whose code is not five characters, is not in
// the fee table or has a table fee of zero or more. It changes nothing; the callers decide whether
// to use the amount.
std::optional<Currency> frmClaimDetails::PremiumRuleFee(int row) const
{
    const FlexGrid& grid = gridItems;
    const auto tableFeeOf = [this](const QString& code) {
        return code.size() == 5 ? TableFeeOf(code, FeeRowOf(code.left(4)), m_specCode) : TableFee{};
    };
    const QString code = grid.TextMatrix(row, colService).trimmed();
    const TableFee own = tableFeeOf(code);
    // A negative table fee marks a premium and holds its percentage: -30.00 in the table gives a
    // percent of 30 below.
    if (!own.found || !(own.fee < Currency()))
        return std::nullopt;
    std::vector<LineAbove> above;
    // Collected from the nearest line upwards, so the first element is the line directly above.
    // Lines without a table fee are passed on as well, with tableFee left at its default.
    for (int r = row - 1; r >= 1; --r) {
        LineAbove a;
        a.code = grid.TextMatrix(r, colService).trimmed();
        a.feeText = grid.TextMatrix(r, colFee);
        if (const TableFee t = tableFeeOf(a.code); t.found)
            a.tableFee = t.fee;
        above.push_back(a);
    }
    const bool option26 = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Option26")) == u"1";
    const long percent = long(-own.fee.raw() / Currency::Scale);
    const QString services = grid.TextMatrix(row, colNumServ).trimmed();
    const Currency amount = PremiumAmount(percent, PremiumOfOneLine(code, option26), above);
    // A blank or non-numeric count of services is taken as 1. Rounding to cents matters because
    // LoadItems compares this amount with the stored fee in cents.
    return LineFee(amount, IsAllDigits(services) && !services.isEmpty() ? services.toLong() : 1, 100).roundedToCents();
}

// Goes from top to bottom because a premium may count another premium above it, which must already
// have its new fee. Only rows marked in m_rulePriced are touched, so a fee entered by hand stays.
// Passing 0 reprices the whole claim.
void frmClaimDetails::RepricePremiumsBelow(int row)
{
    for (int r = row + 1; r <= m_itemCount; ++r) {
        if (!m_rulePriced[size_t(r)])
            continue;
        if (const std::optional<Currency> fee = PremiumRuleFee(r))
            gridItems.SetTextMatrix(r, colFee, FormatCurrency(*fee));
    }
}

bool frmClaimDetails::CheckFeesInCents()
{
    // Stops at the first such fee and selects its cell, so the office sees which line to correct.
    // CommitEdit leaves these amounts as typed, which is why they can still be found here.
    for (int r = 1; r <= m_itemCount; ++r) {
        const QString fee = gridItems.TextMatrix(r, colFee);
        if (!HasFractionOfCent(fee))
            continue;
        MsgBox(FractionOfCentRefusal(r, gridItems.TextMatrix(r, colService).trimmed(), fee),
               vbOKOnly | vbExclamation, QStringLiteral("Error"));
        gridItems.SetRow(r);
        gridItems.SetCol(colFee);
        return false;
    }
    return true;
}

Currency frmClaimDetails::GetFee(int row) const
{
    return CellAmount(row, colFee);
}

Currency frmClaimDetails::GetPaid(int row) const
{
    return CellAmount(row, colPaid);
}

void frmClaimDetails::ShowTotals()
{
    Currency fee, paid;
    // Runs over the filler rows too; their blank cells add zero.
    for (int r = 1; r < gridItems.Rows(); ++r) {
        fee += GetFee(r);
        paid += GetPaid(r);
    }
    lblTotalFee.setText(FormatCurrency(fee));
    lblTotalPaid.setText(FormatCurrency(paid));
    const Currency due = fee - paid;
    // A difference of exactly zero hides the caption and shows words instead, which also covers a
    // claim without items. With 100.00 submitted and 120.00 paid the label shows the -20.00
    // difference in red.
    if (due.isZero()) {
        lblDue.hide();
        lblTotalDue.setText(QStringLiteral("Fully Paid"));
        SetLabelColor(lblTotalDue, vbBlack);
    } else {
        lblDue.show();
        lblTotalDue.setText(FormatCurrency(due));
        SetLabelColor(lblTotalDue, due < Currency() ? RGB(255, 0, 0) : vbBlack);
    }
}

bool frmClaimDetails::CheckOverpaid()
{
    for (int r = 1; r <= m_itemCount; ++r)
        if (GetPaid(r) > GetFee(r))
            return MsgBox(QStringLiteral("Some items on this claim have\r\nhigher amounts paid than submitted.\r\n\r\n"
                                         "Are you sure you want to save this?"),
                          vbYesNo | vbQuestion, QStringLiteral("Warning")) == vbYes;
    return true;
}

bool frmClaimDetails::ClaimIsPending() const
{
    // Asks the database instead of the Batch ID box, because the claim may have been put in a
    // batch since it was loaded. A claim that is no longer there counts as not pending.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select BatchID From claims Where ClaimID = ?"),
                                     QVariantList{qlonglong(lClaimID)}, dao::dbOpenSnapshot);
    return !rs->EOF_() && FieldText(rs->Fields(0)) == kPendingBatchID;
}

// A claim the next preparation sends is billed to the ministry: paid or
// closed here, it would be billed and paid twice.
bool frmClaimDetails::RefusePaymentWhilePending()
{
    // True means that payment is refused and the message has been shown, so the caller has only to
    // stop.
    if (!ClaimIsPending())
        return false;
    MsgBox(QStringLiteral("This claim has not been submitted yet, so no payment can be recorded for it.\r\n\r\n"
                          "Its payment is recorded from the ministry's remittance advice once it is sent."),
           vbOKOnly | vbExclamation, QStringLiteral("Claim Details"));
    return true;
}

// --- the highlight -------------------------------------------------------------------------

void frmClaimDetails::PaintCell(int row, int col, long color)
{
    FlexGrid& grid = gridItems;
    // The grid colours only its current cell, so the selection is moved there and back. m_painting
    // keeps those moves from being taken for the user's; it is cleared here only if this call set
    // it, so PaintCell can be used inside a larger repaint.
    const int keepRow = grid.Row(), keepCol = grid.Col();
    const bool outer = !m_painting;
    m_painting = true;
    grid.SetRow(row);
    grid.SetCol(col);
    grid.SetCellBackColor(color);
    grid.SetRow(keepRow);
    grid.SetCol(keepCol);
    if (outer)
        m_painting = false;
}

void frmClaimDetails::PaintRow(int row, long color)
{
    for (int c = 0; c < colCount; ++c)
        PaintCell(row, c, color);
}

void frmClaimDetails::ResetHighlight()
{
    // Only forgets the position; cells that are coloured keep their colour until the handler or a
    // reload replaces them.
    m_highRow = m_highCol = 0;
}

void frmClaimDetails::gridItems_RowColChange()
{
    if (m_painting)
        return;
    FlexGrid& grid = gridItems;
    const int row = grid.Row(), col = grid.Col();
    m_painting = true;
    // On a new row the old one goes back to the field colour and the new one gets the selection
    // colour. Within the same row only the cell just left needs its selection colour back. The
    // focus colour goes on last, over the row colour. The bounds are checked because a reload may
    // have left fewer rows than m_highRow.
    if (row != m_highRow) {
        if (m_highRow >= 1 && m_highRow < grid.Rows())
            PaintRow(m_highRow, gFieldColor);
        if (row >= 1 && row < grid.Rows())
            PaintRow(row, gSelectColor);
    } else if (col != m_highCol && m_highRow >= 1 && m_highRow < grid.Rows()) {
        PaintCell(row, m_highCol, gSelectColor);
    }
    if (row >= 1 && row < grid.Rows())
        PaintCell(row, col, gFocusColor);
    m_highRow = row;
    m_highCol = col;
    m_painting = false;
}

// --- editing in place ----------------------------------------------------------------------

void frmClaimDetails::StartEdit(const std::optional<QString>& initial)
{
    FlexGrid& grid = gridItems;
    const int row = grid.Row(), col = grid.Col();
    // Only Fee and Paid on a real item can be edited. Arriving anywhere else, such as a filler row
    // after Down, closes the editor without committing, so callers that move an open editor commit
    // first.
    if ((col != colFee && col != colPaid) || row < 1 || row >= grid.Rows() ||
        grid.TextMatrix(row, colClaimID).isEmpty()) {
        if (txtEdit.isVisible())
            EndEdit();
        return;
    }
    txtEdit.setFont(grid.font());
    const int alignment = grid.ColAlignment(col);
    const bool right = alignment >= flexAlignRightTop && alignment <= flexAlignRightBottom;
    txtEdit.SetAlignment(right ? 1 : 0);
    txtEdit.Move(grid.Left() + grid.ColPos(col) + (right ? 30 : 45), grid.Top() + grid.RowPos(row) + 15,
                 grid.ColWidth(col) - 60, grid.RowHeight(row) - 45);
    // The cell is remembered here because the grid's selection may already have moved on when
    // CommitEdit runs, for instance after a click on another row.
    m_editRow = row;
    m_editCol = col;
    if (initial) {
        txtEdit.SetText(*initial);
        txtEdit.SetSelStart(int(initial->size()));
    } else {
        const QString text = grid.TextMatrix(row, col);
        txtEdit.SetText(text);
        txtEdit.SetSelStart(0);
        txtEdit.SetSelLength(int(text.size()));
    }
    txtEdit.SetVisible(true);
    txtEdit.raise();
    txtEdit.SetFocus();
}

// Writes the editor's text into the remembered cell but neither closes the editor nor saves to the
// database. Text that is not an amount, or that contains a minus sign, is dropped and the cell
// keeps what it had. Callers follow up with EndEdit or StartEdit.
void frmClaimDetails::CommitEdit()
{
    FlexGrid& grid = gridItems;
    if ((m_editCol == colFee || m_editCol == colPaid) && m_editRow >= 1 && m_editRow < grid.Rows()) {
        const QString text = txtEdit.Text();
        const QString before = grid.TextMatrix(m_editRow, m_editCol);
        Currency amount;
        if (!text.contains(QLatin1Char('-')) && Currency::tryParse(text, &amount)) {
            // A fee with a fraction of a cent is a slip: shown as typed, for Save to refuse, never rounded.
            const bool slip = m_editCol == colFee && HasFractionOfCent(text);
            grid.SetTextMatrix(m_editRow, m_editCol, slip ? text.trimmed() : FormatCurrency(amount));
        }
        // Compares the formatted text, so opening a premium's fee and leaving it at the same
        // amount does not count as a change. A real change takes the line out of rule pricing and
        // reprices the premiums below, which may be based on it.
        if (m_editCol == colFee && grid.TextMatrix(m_editRow, m_editCol) != before && m_editRow <= m_itemCount) {
            m_rulePriced[size_t(m_editRow)] = false;
            try {
                RepricePremiumsBelow(m_editRow);
            } catch (const std::exception& e) {
                ReportError(e);
            }
        }
    }
    txtEdit.SetText(QString());
    ShowTotals();
}

void frmClaimDetails::EndEdit()
{
    // Cleared before the editor is hidden: hiding it can make it lose the focus, and with no cell
    // remembered a CommitEdit at that moment writes nothing.
    m_editRow = m_editCol = 0;
    if (txtEdit.isVisible()) {
        // Read before hiding, since a hidden box no longer has the focus. The grid takes it only
        // if the editor had it, so a click on another control is not pulled back.
        const bool hadFocus = txtEdit.textBox()->hasFocus();
        txtEdit.SetVisible(false);
        if (hadFocus)
            gridItems.setFocus();
    }
}

void frmClaimDetails::EditPreviousRow()
{
    FlexGrid& grid = gridItems;
    if (grid.Row() <= 1)
        return;
    grid.SetRow(grid.Row() - 1);
    // A row position above the header's height means that the row is scrolled out of view behind
    // the header, so the grid scrolls up by one.
    if (grid.RowPos(grid.Row()) < grid.RowHeight(0))
        grid.SetTopRow(std::max(1, grid.TopRow() - 1));
    StartEdit();
}

void frmClaimDetails::EditNextRow()
{
    FlexGrid& grid = gridItems;
    if (grid.Row() >= grid.Rows() - 1)
        return;
    grid.SetRow(grid.Row() + 1);
    // Scrolls down by one when the row's lower edge passes the grid's bottom, less a margin of 60
    // twips.
    if (grid.RowPos(grid.Row()) + grid.RowHeight(grid.Row()) > grid.Height() - 60)
        grid.SetTopRow(grid.TopRow() + 1);
    StartEdit();
}

void frmClaimDetails::gridItems_KeyPress(short& KeyAscii)
{
    // Setting KeyAscii to 0 uses the key up, so nothing else acts on it. The digit is copied first
    // because KeyAscii is a reference and would already be 0 when StartEdit needs it.
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        StartEdit();
    } else if (KeyAscii >= '0' && KeyAscii <= '9') {
        const QString digit = QString(QChar(KeyAscii));
        KeyAscii = 0;
        StartEdit(digit);
    }
}

void frmClaimDetails::gridItems_DblClick()
{
    StartEdit();
}

void frmClaimDetails::txtEdit_KeyDown(short& KeyCode, short&)
{
    FlexGrid& grid = gridItems;
    switch (KeyCode) {
    case vbKeyReturn:
        KeyCode = 0;
        CommitEdit();
        EndEdit();
        grid.setFocus();
        break;
    case vbKeyLeft:
        // Left moves to Fee only from the start of the text, and Right moves to Paid only from its
        // end; elsewhere they move the caret as usual. Just after StartEdit the whole text is
        // selected from 0, so a single Left already changes the cell. CommitEdit has to come
        // before StartEdit, which overwrites the remembered cell and the text.
        if (txtEdit.SelStart() == 0 && grid.Col() == colPaid) {
            KeyCode = 0;
            CommitEdit();
            grid.SetCol(colFee);
            StartEdit();
        }
        break;
    case vbKeyRight:
        if (txtEdit.SelStart() == txtEdit.Text().size() && grid.Col() == colFee) {
            KeyCode = 0;
            CommitEdit();
            grid.SetCol(colPaid);
            StartEdit();
        }
        break;
    case vbKeyUp:
        KeyCode = 0;
        CommitEdit();
        EditPreviousRow();
        break;
    case vbKeyDown:
        KeyCode = 0;
        CommitEdit();
        EditNextRow();
        break;
    default:
        break;
    }
}

void frmClaimDetails::txtEdit_LostFocus()
{
    // Return commits and hides the editor itself, so a loss of focus that comes after that has
    // nothing left to do.
    if (!txtEdit.isVisible())
        return;
    CommitEdit();
    EndEdit();
}

void frmClaimDetails::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    const int step = KeyCode == vbKeyUp ? -1 : KeyCode == vbKeyDown ? 1 : 0;
    if (step == 0)
        return;
    // Up and Down follow the box numbers, that is the column order of the table, not the places on
    // screen. A hidden neighbour stops the move; it is not skipped.
    const int next = Index + step;
    if (!txtFields.Contains(next))
        return;
    CoolBox& box = txtFields[next];
    if (box.isVisible() && box.Enabled())
        box.SetFocus();
}

// --- the buttons -----------------------------------------------------------------------------

void frmClaimDetails::CommitOpenEditor()
{
    // Lets waiting events, such as a change of focus caused by the click on the button, run first.
    // An editor still open after that is committed, so the button's work sees the last amount
    // typed.
    QCoreApplication::processEvents();
    if (txtEdit.isVisible()) {
        CommitEdit();
        EndEdit();
    }
}

std::map<qlonglong, frmClaimDetails::UnsavedCells> frmClaimDetails::UnsavedEdits() const
{
    // Keyed by ItemID and not by row, because the rows are rebuilt before RestoreEdits puts the
    // amounts back.
    std::map<qlonglong, UnsavedCells> edits;
    for (int r = 1; r <= m_itemCount && size_t(r) < m_loadedCells.size(); ++r) {
        UnsavedCells cells;
        const QString fee = gridItems.TextMatrix(r, colFee), paid = gridItems.TextMatrix(r, colPaid);
        // A premium at the rule's amount follows the lines above it, wherever they end up.
        if (!m_rulePriced[size_t(r)] && fee != m_loadedCells[size_t(r)].first)
            cells.fee = fee;
        if (paid != m_loadedCells[size_t(r)].second)
            cells.paid = paid;
        if (cells.fee || cells.paid)
            edits[gridItems.TextMatrix(r, colItemID).trimmed().toLongLong()] = cells;
    }
    return edits;
}

// Puts typed amounts back after a reload. Pass the number of the item whose delete has been
// written, or 0 when the stored numbering has not changed.
void frmClaimDetails::RestoreEdits(const std::map<qlonglong, UnsavedCells>& edits, qlonglong deleted)
{
    if (edits.empty())
        return;
    bool fees = false;
    for (int r = 1; r <= m_itemCount; ++r) {
        qlonglong item = gridItems.TextMatrix(r, colItemID).trimmed().toLongLong();
        // The lines after the deleted one were numbered one higher when the office typed.
        if (deleted > 0 && item >= deleted)
            ++item;
        const auto edit = edits.find(item);
        // With item 3 deleted, the line now numbered 3 was 4 when it was typed on, so edits are
        // looked up under 4; items 1 and 2 keep their numbers. An edit on the deleted line itself
        // is never matched and falls away.
        if (edit == edits.end())
            continue;
        if (edit->second.fee) {
            gridItems.SetTextMatrix(r, colFee, *edit->second.fee);
            m_rulePriced[size_t(r)] = false;
            fees = true;
        }
        if (edit->second.paid)
            gridItems.SetTextMatrix(r, colPaid, *edit->second.paid);
    }
    // Waits until all typed fees are back, since a premium may depend on several lines, and
    // repricing uses whatever the grid holds at that moment.
    if (fees)
        RepricePremiumsBelow(0);
    ShowTotals();
}

void frmClaimDetails::cmdSave_Click()
{
    // Declared outside the try so that the error report can show the statement that failed.
    QString sql;
    try {
        CommitOpenEditor();
        if (!CheckFeesInCents())
            return;
        // A claim not yet submitted takes its fees only: a payment for it is refused.
        const bool pending = ClaimIsPending();
        bool paidAny = false;
        for (int r = 1; r <= m_itemCount; ++r)
            paidAny = paidAny || !GetPaid(r).isZero();
        if (pending && paidAny) {
            RefusePaymentWhilePending();
            return;
        }
        // The question about overpayment can be left out for a pending claim, because by this
        // point its paid amounts are all zero.
        if (!pending && !CheckOverpaid())
            return;
        // A pending claim counts as still open whatever its amounts. Otherwise one line paid below
        // its fee is enough to give the form the Tag of an open claim.
        bool underpaid = pending;
        {
            WriteTransaction trans(*gMainDb);
            const bool billedKept = HasFeeBilledColumn();
            for (int r = 1; r <= m_itemCount; ++r) {
                const Currency fee = GetFee(r), paid = GetPaid(r);
                // Paying at least the fee closes the line with Status 3. A line with a fee of 0.00
                // and nothing paid closes as well, since 0 >= 0.
                const bool closed = !pending && paid >= fee;
                underpaid = underpaid || !closed;
                const qlonglong itemID = gridItems.TextMatrix(r, colItemID).trimmed().toLongLong();
                // A fee changed by hand no longer tells what the line billed before the modifier.
                if (billedKept) {
                    // Has to run before FeeSubm is updated: it compares the stored fee with the
                    // new one, and after the update the two would be equal and the old FeeBilled
                    // would stay.
                    sql = QStringLiteral("Update items Set FeeBilled = Null Where ClaimID = ? And ItemID = ? And "
                                         "(FeeSubm Is Null Or FeeSubm <> ?)");
                    gMainDb->Execute(sql, QVariantList{qlonglong(lClaimID), itemID, fee.toVariant()},
                                     gExecOptions | dao::dbFailOnError);
                }
                if (pending) {
                    // Only the fee is written for a pending claim; FeePaid and Status are left as
                    // stored.
                    sql = QStringLiteral("Update items Set FeeSubm = ? Where ClaimID = ? And ItemID = ?");
                    gMainDb->Execute(sql, QVariantList{fee.toVariant(), qlonglong(lClaimID), itemID},
                                     gExecOptions | dao::dbFailOnError);
                    continue;
                }
                sql = closed ? QStringLiteral("Update items Set FeeSubm = ?, FeePaid = ?, Status = 3 "
                                              "Where ClaimID = ? And ItemID = ?")
                             : QStringLiteral("Update items Set FeeSubm = ?, FeePaid = ? Where ClaimID = ? And ItemID = ?");
                gMainDb->Execute(sql, QVariantList{fee.toVariant(), paid.toVariant(), qlonglong(lClaimID), itemID},
                                 gExecOptions | dao::dbFailOnError);
            }
            // Reached only when each line's statements succeeded; an error leaves the block before
            // the commit and goes to the handler below, with the form still open.
            trans.Commit();
        }
        SetTag(underpaid ? QStringLiteral("1") : QStringLiteral("6"));
        Hide();
    } catch (const std::exception& e) {
        ReportError(e, sql);
    }
}

void frmClaimDetails::cmdMarkAsPaid_Click()
{
    try {
        CommitOpenEditor();
        // Refusal comes before the confirmation, so the office is not asked about something that
        // cannot be done.
        if (RefusePaymentWhilePending() || !CheckFeesInCents())
            return;
        if (MsgBox(QStringLiteral("All items on this claim will be marked fully paid,\r\nand the account will be "
                                  "closed.\r\n\r\nAre you sure?"),
                   vbYesNo | vbQuestion, QStringLiteral("Mark As Paid")) != vbYes)
            return;
        {
            const long options = gExecOptions | dao::dbFailOnError;
            WriteTransaction trans(*gMainDb);
            // A fee changed in the grid is the one the line is paid at: it is stored with it.
            for (int r = 1; r <= m_itemCount && size_t(r) < m_loadedCells.size(); ++r)
                if (gridItems.TextMatrix(r, colFee) != m_loadedCells[size_t(r)].first)
                    gMainDb->Execute(QStringLiteral("Update items Set FeeSubm = ? Where ClaimID = ? And ItemID = ?"),
                                     QVariantList{GetFee(r).toVariant(), qlonglong(lClaimID),
                                                  gridItems.TextMatrix(r, colItemID).trimmed().toLongLong()},
                                     options);
            // Must follow the fee updates, because it copies the stored FeeSubm and not the grid's
            // value. Amounts typed in the Paid column play no part here.
            gMainDb->Execute(QStringLiteral("Update items Set FeePaid = FeeSubm, Status = 3 Where ClaimID = ?"),
                             QVariantList{qlonglong(lClaimID)}, options);
            trans.Commit();
        }
        SetTag(QStringLiteral("6"));
        Hide();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

bool frmClaimDetails::MayDelete(const QString& message)
{
    // With login switched off everyone may delete; with it on, only access level 0 may.
    if (!gLoginRequired || gAccessLevel == 0)
        return true;
    MsgBox(message, vbOKOnly | vbCritical, QStringLiteral("Error: Can't Delete"));
    return false;
}

void frmClaimDetails::cmdDeleteItem_Click()
{
    // What the office typed on the other lines stays on the screen, for Save.
    std::map<qlonglong, UnsavedCells> edits;
    // Stays 0 until the delete is committed. The handler at the end passes it to RestoreEdits,
    // which then shifts item numbers only if the renumbering really took place.
    qlonglong deleted = 0;
    try {
        if (!MayDelete(QStringLiteral("You may not delete claims or items unless you have [Master] access.")))
            return;
        CommitOpenEditor();
        // Deleting the only item means deleting the claim, so that path takes over, with its own
        // confirmation.
        if (m_itemCount == 1) {
            cmdDeleteClaim_Click();
            return;
        }
        FlexGrid& grid = gridItems;
        const QString itemText = grid.Row() >= 1 && grid.Row() < grid.Rows()
                                     ? grid.TextMatrix(grid.Row(), colItemID).trimmed()
                                     : QString();
        if (itemText.isEmpty()) {
            MsgBox(QStringLiteral("Please select an item first."), vbOKOnly | vbInformation,
                   QStringLiteral("No item selected."));
            return;
        }
        if (MsgBox(QStringLiteral("This item will be deleted.\r\nAre you sure?"), vbYesNo | vbQuestion,
                   QStringLiteral("Delete Claim")) != vbYes)
            return;
        const qlonglong n = itemText.toLongLong();
        const long options = gExecOptions | dao::dbFailOnError;
        // Taken before LoadItems, which replaces both the typed amounts and the baseline they are
        // compared with. The item's number is already in itemText, because the reload also moves
        // the selection to row 1.
        edits = UnsavedEdits();
        // The premiums below are priced from what is stored, so that what is stored stays whole without the edits.
        LoadItems();
        const int lines = m_itemCount;
        int row = 0;
        for (int r = 1; r <= m_itemCount && row == 0; ++r)
            if (grid.TextMatrix(r, colItemID).trimmed() == itemText)
                row = r;
        QStringList feesBelow;
        if (row != 0) {
            // The stored fees of the lines after the deleted one, taken before the row goes. When
            // row 2 of 5 is deleted, entries 0 to 2 are the fees of rows 3 to 5, which then stand
            // at rows 2 to 4; hence index r - row below.
            for (int r = row + 1; r <= m_itemCount; ++r)
                feesBelow << grid.TextMatrix(r, colFee);
            grid.RemoveItem(row);
            --m_itemCount;
            // Removed along with the grid row so that the marks still match their rows when the
            // premiums are repriced. Repricing starts after row - 1, that is at the first line
            // that moved up.
            m_rulePriced.erase(m_rulePriced.begin() + row);
            RepricePremiumsBelow(row - 1);
            // A premium left with no service to count would be billed at 0.00.
            for (int r = row; r <= m_itemCount; ++r) {
                const QString before = feesBelow[r - row].trimmed();
                // Only a rule-priced premium that had an amount and has now dropped to zero stops
                // the delete. One that was already blank or zero does not.
                if (!m_rulePriced[size_t(r)] || !GetFee(r).isZero() || before.isEmpty() || Currency::parse(before).isZero())
                    continue;
                const QString premium = grid.TextMatrix(r, colService).trimmed();
                const QString premiumItem = grid.TextMatrix(r, colItemID).trimmed();
                // Undoes the trial removal by reading the stored lines again. Nothing has been
                // written yet, so the typed amounts go back under unchanged item numbers.
                LoadItems();
                RestoreEdits(edits, 0);
                MsgBox(QStringLiteral("Item ") + itemText + QStringLiteral(" is the only service that the premium ") +
                           premium + QStringLiteral(" (item ") + premiumItem +
                           QStringLiteral(") is priced from: without it the premium would be billed at 0.00.\r\n\r\n"
                                          "Nothing was deleted. Delete the premium first."),
                       vbOKOnly | vbExclamation, QStringLiteral("Delete Claim"));
                return;
            }
        }
        {
            // The line, the premiums priced again and the renumbering of the lines after it go together.
            WriteTransaction trans(*gMainDb);
            const QString billedCleared = HasFeeBilledColumn() ? QStringLiteral(", FeeBilled = Null") : QString();
            for (int i = 0; i < feesBelow.size(); ++i) {
                const int r = row + i;
                // Writes only the premiums whose fee changed. The grid still holds the old item
                // numbers, so this has to come before the renumbering.
                if (grid.TextMatrix(r, colFee) != feesBelow[i])
                    gMainDb->Execute(QStringLiteral("Update items Set FeeSubm = ?") + billedCleared +
                                         QStringLiteral(" Where ClaimID = ? And ItemID = ?"),
                                     QVariantList{GetFee(r).toVariant(), qlonglong(lClaimID),
                                                  grid.TextMatrix(r, colItemID).trimmed().toLongLong()},
                                     options);
            }
            gMainDb->Execute(QStringLiteral("Delete From items Where ClaimID = ? And ItemID = ?"),
                             QVariantList{qlonglong(lClaimID), n}, options);
            // Closes the gap in ascending order, so each number is free before it is given out.
            // Deleting item 2 of 5 turns 3 into 2, 4 into 3 and 5 into 4. This counts on the items
            // being numbered from 1 without gaps.
            for (qlonglong i = n; i <= lines - 1; ++i)
                gMainDb->Execute(QStringLiteral("Update items Set ItemID = ? Where ClaimID = ? And ItemID = ?"),
                                 QVariantList{i, qlonglong(lClaimID), i + 1}, options);
            trans.Commit();
        }
        deleted = n;
        // The delete is already stored, so a later Cancel must still report a change.
        m_changed = true;
        ResetHighlight();
        LoadItems();
        RestoreEdits(edits, deleted);
    } catch (const std::exception& e) {
        ReportError(e);
        // What is stored, with what was typed, not the premiums priced for a delete that was not written.
        try {
            LoadItems();
            RestoreEdits(edits, deleted);
        } catch (const std::exception& again) {
            ReportError(again);
        }
    }
}

bool frmClaimDetails::DeleteWholeClaim()
{
    QString sql;
    try {
        const long options = gExecOptions | dao::dbFailOnError;
        WriteTransaction trans(*gMainDb);
        // Items go before the claim they belong to, and both deletes share one transaction, so the
        // commit is reached only after both have run.
        sql = QStringLiteral("Delete From items Where ClaimID = ?");
        gMainDb->Execute(sql, QVariantList{qlonglong(lClaimID)}, options);
        sql = QStringLiteral("Delete From claims Where ClaimID = ?");
        gMainDb->Execute(sql, QVariantList{qlonglong(lClaimID)}, options);
        trans.Commit();
        return true;
    } catch (const std::exception& e) {
        ReportError(e, sql);
        return false;
    }
}

void frmClaimDetails::cmdDeleteClaim_Click()
{
    if (!MayDelete(QStringLiteral("You may not delete claims unless you have [Master] access.")))
        return;
    if (MsgBox(QStringLiteral("This entire claim will be deleted.\r\nAre you sure?"), vbYesNo | vbQuestion,
               QStringLiteral("Delete Claim")) != vbYes)
        return;
    // After a failure, which has already been reported, the form stays open with the claim still
    // shown.
    if (!DeleteWholeClaim())
        return;
    SetTag(QStringLiteral("1"));
    Hide();
}

void frmClaimDetails::cmdCancel_Click()
{
    ResetHighlight();
    // Cancel drops amounts that were typed but cannot take back an item deleted since loading, so
    // that case gets the same Tag as a deleted claim.
    SetTag(m_changed ? QStringLiteral("1") : QStringLiteral("2"));
    // Closes the editor without committing, before the form is hidden, so that the loss of focus
    // does not write the typed amount into the grid.
    EndEdit();
    Hide();
}

// --- the invoice -----------------------------------------------------------------------------

void frmClaimDetails::PrintInvoice(long ClaimID, long InvType)
{
    // The printing itself is done by frmClaim; here only the progress window and the patient ID
    // after the name are switched off.
    InvoicePrintOptions options;
    options.progressWindow = false;
    options.patientIdAfterName = false;
    frmClaim::PrintInvoice(ClaimID, InvType, options);
}
