// The claim window's three list pages: their controls, the tab change, the
// filter boxes and the loading of the pending, outstanding and rejected lists.
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/PickListEntries.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmClaimTypes.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/modUpgrade.h"
#include "platform/db/Dao.h"
#include "platform/db/TextRows.h"
#include "submission/frmPrepare.h"

#include <QFontMetrics>
#include <algorithm>
#include <optional>
#include <vector>

using claimlists::List;

namespace {

// Only the exact text "1" counts as on; a setting that is missing or holds anything else is off.
// It is read anew at each call, so a changed option takes effect at the next tab change or row
// change without a restart.
bool OptionOn(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key)) == QLatin1String("1");
}

// A list's money total (submitted less paid) and its count of items.
struct ListTotals {
    Currency total;
    qlonglong count = 0;
};

// Takes the rows out of texts but leaves its names and totals, which FillGrid still reads
// afterwards. The header is written after LoadTexts has set the columns, and it appears even when
// the statement found no rows.
void LoadRows(FlexGrid& grid, dao::TextRows& texts)
{
    const int cols = int(texts.names.size());
    grid.LoadTexts(cols, std::move(texts.rows));
    for (int c = 0; c < cols; ++c)
        grid.SetTextMatrix(0, c, texts.names[c]);
}

// Fills the rows below the header from the statement, one text a cell, the
// header from the statement's column names. With withTotals the totals are
// taken in the same pass over the rows where the list allows it; otherwise,
// or when the amounts are not plain money, they are left to TotalsQuery.
std::optional<ListTotals> FillGrid(FlexGrid& grid, const QString& sql, bool withTotals)
{
    // The old rows go first, so that the new texts take their memory.
    grid.SetRows(1);
    // An empty result means that this list's statement cannot carry the amount columns, and the
    // plain statement is used.
    const QString summing = withTotals ? claimlists::WithAmountColumns(sql) : QString();
    if (!summing.isEmpty()) {
        std::optional<dao::TextRows> texts;
        try {
            texts = dao::ReadTexts(*gMainDb, summing, FieldText, 2);
        } catch (const AppError&) {
            // Reported with the list's own statement, below.
        }
        if (texts) {
            LoadRows(grid, *texts);
            // The rows are good even when the two amounts could not be summed, so they stay in the
            // grid and only the totals are left to the caller.
            if (texts->totals.size() != 2)
                return std::nullopt;
            // The first sum is the amount submitted and the second the amount paid: 120.00 and
            // 45.50 give a total of 74.50. The item count comes from the first.
            return ListTotals{NullToCurrency(texts->totals[0].sum) - NullToCurrency(texts->totals[1].sum),
                              texts->totals[0].count};
        }
    }
    // Reached when totals were not asked for, are not possible or have failed. An error here goes
    // on to the load method that called, which shows the failed list.
    dao::TextRows texts = dao::ReadTexts(*gMainDb, sql, FieldText);
    LoadRows(grid, texts);
    return std::nullopt;
}

// The words must end in a blank, as the amount follows them directly.
void ShowTotals(QLabel& totalFee, QLabel& totalItems, const QString& words, const ListTotals& totals)
{
    totalFee.setText(words + FormatCurrency(totals.total));
    totalItems.setText(QString::number(totals.count) + QStringLiteral(" items."));
}

// ID, Diag, NS, Fee, Paid and ServDate of the outstanding and rejected lists.
constexpr std::pair<int, int> kPaidListAlignments[] = {
    {3, flexAlignRightCenter},  {7, flexAlignCenterCenter}, {8, flexAlignRightCenter},
    {9, flexAlignRightCenter}, {10, flexAlignRightCenter}, {11, flexAlignRightCenter},
};

// Takes pairs of a column and its alignment. Columns the grid does not have are passed over, so
// one table serves lists of different widths.
template <class Alignments>
void SetAlignments(FlexGrid& grid, const Alignments& alignments)
{
    for (const auto& [col, alignment] : alignments)
        if (col < grid.Cols())
            grid.SetColAlignment(col, alignment);
}

// The rejected list's Errors column (1200 twips) grows to its longest list of
// codes, so that every code the ministry gave shows.
void FitErrorsColumn(FlexGrid& grid)
{
    constexpr int kErrorsCol = 12, kErrorsWidth = 1200;
    if (kErrorsCol >= grid.Cols())
        return;
    const QFontMetrics metrics(grid.font());
    int widest = 0;
    // Starts at row 1, so the header text does not count. Two blanks are added to each text to
    // leave some room at the cell's edge.
    for (int row = 1; row < grid.Rows(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(grid.TextMatrix(row, kErrorsCol) + QStringLiteral("  ")));
    // The width is measured in pixels but set in twips. At 15 twips a pixel, codes 100 pixels wide
    // give 1500, while 60 pixels would give 900 and the column keeps 1200. It is worked out at
    // each load, so the column also shrinks back.
    grid.SetColWidth(kErrorsCol, std::max(kErrorsWidth, PixelsToTwips(widest)));
}

// Whole rows appear selected.
void SelectToLastColumn(FlexGrid& grid)
{
    if (grid.Cols() > 0)
        grid.SetColSel(grid.Cols() - 1);
}

// The tops are given as places on the whole tab strip. A page begins below the row of tabs, so the
// height of that row is taken off, here and in PageButton.
QLabel* PageLabel(QWidget* page, const QString& name, const QString& caption, int left, int top, int width,
                  int height, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    label->setAlignment(alignment);
    MoveTwips(label, left, top - frmClaim::kTabRowHeight, width, height);
    return label;
}

QPushButton* PageButton(QWidget* page, const QString& name, const QString& caption, int left, int width)
{
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    // In a Qt dialog a focused auto-default button answers Enter. With that switched off, Enter
    // remains a key for the boxes and grids.
    button->setAutoDefault(false);
    MoveTwips(button, left, 5040 - frmClaim::kTabRowHeight, width, 345);
    return button;
}

}  // namespace

// --- the list pages -----------------------------------------------------------------------

void frmClaim::BuildLists()
{
    constexpr int kTop = kTabRowHeight;
    for (int n = 1; n <= 3; ++n) {
        QWidget* page = tabClaims.Page(n);
        const QString d = QString::number(n);
        QLabel* find = PageLabel(page, QStringLiteral("lblFind") + d, QStringLiteral("&Find"), 240, 510, 375, 255,
                                 Qt::AlignRight | Qt::AlignVCenter);
        auto* findBox = new CoolBox(page, QStringLiteral("txtFind") + d);
        findBox->Move(720, 480 - kTop, 1815, 285);
        // The label's shortcut goes to the text box inside the CoolBox, which is the part that
        // takes typing.
        find->setBuddy(findBox->textBox());
        QLabel* type = PageLabel(page, QStringLiteral("lblClaimType") + d, QStringLiteral("Cl&aim Type"), 2520, 510,
                                 855, 255, Qt::AlignRight | Qt::AlignVCenter);
        auto* typeBox = new CoolBox(page, QStringLiteral("txtClaimType") + d);
        typeBox->Move(3480, 480 - kTop, 1815, 285);
        typeBox->SetHasPullDown(true);
        typeBox->SetSelectOnFocus(false);
        type->setBuddy(typeBox->textBox());
        QLabel* doctors = PageLabel(page, QStringLiteral("lblDoctors") + d, QStringLiteral("Doctor"), 5280, 510, 615,
                                    255, Qt::AlignRight | Qt::AlignVCenter);
        auto* doctorBox = new CoolBox(page, QStringLiteral("txtDoctor") + d);
        doctorBox->Move(6000, 480 - kTop, 1815, 285);
        doctorBox->SetHasDropDown(true);
        doctorBox->SetHasPullDown(true);
        // The doctor entries are longer than the box, so the dropped list is wider than its 1815
        // twips.
        doctorBox->SetWidthDropdown(4000);

        // The border is created before the grid, so the grid lies on top of it. The grid is set in
        // by 15 twips at the left, top and right. Below it the frame leaves 360 twips, from 4575
        // to 4935, for the two total labels, which end at that same 4935.
        auto* border = lblGridBorder.Add(n, new QLabel(page));
        border->setObjectName(QStringLiteral("lblGridBorder"));
        border->setFrameStyle(QFrame::Box | QFrame::Plain);
        MoveTwips(border, 105, 825 - kTop, 7845, 4110);
        static const char* const gridNames[] = {"gridPending", "gridOutstanding", "gridRejected"};
        auto* grid = new FlexGrid(page, QString::fromLatin1(gridNames[n - 1]));
        grid->Move(120, 840 - kTop, 7815, 3735);
        // Every column is data: the Doc column is hidden when one doctor is shown.
        grid->SetFixedCols(0);
        static const char* const listNames[] = {"Pending", "Outstanding", "Rejected"};
        const QString list = QString::fromLatin1(listNames[n - 1]);
        QLabel* items = PageLabel(page, QStringLiteral("lblTotalItems") + list, QString(), 360, 4680, 3015, 255);
        QLabel* fee = PageLabel(page, QStringLiteral("lblTotalFee") + list, QString(), 4560, 4680, 3255, 255,
                                Qt::AlignRight | Qt::AlignVCenter);
        for (QLabel* label : {items, fee})
            label->setAutoFillBackground(false);
        // The loop's local pointers become members here. The filters, loads and connections use
        // only these members, so a control added to the pages has to be stored in each of the
        // three cases.
        switch (n) {
        case 1:
            lblFind1 = find, txtFind1 = findBox, lblClaimType1 = type, txtClaimType1 = typeBox;
            lblDoctors1 = doctors, txtDoctor1 = doctorBox, gridPending = grid;
            lblTotalItemsPending = items, lblTotalFeePending = fee;
            break;
        case 2:
            lblFind2 = find, txtFind2 = findBox, lblClaimType2 = type, txtClaimType2 = typeBox;
            lblDoctors2 = doctors, txtDoctor2 = doctorBox, gridOutstanding = grid;
            lblTotalItemsOutstanding = items, lblTotalFeeOutstanding = fee;
            break;
        default:
            lblFind3 = find, txtFind3 = findBox, lblClaimType3 = type, txtClaimType3 = typeBox;
            lblDoctors3 = doctors, txtDoctor3 = doctorBox, gridRejected = grid;
            lblTotalItemsRejected = items, lblTotalFeeRejected = fee;
            break;
        }
    }

    QWidget* pending = tabClaims.Page(tabPending);
    cmdInspect = PageButton(pending, QStringLiteral("cmdInspect"), QStringLiteral("C"), 80, 585);
    cmdInspectB = PageButton(pending, QStringLiteral("cmdInspectB"), QStringLiteral("B"), 720, 585);
    lblInspectCount = PageLabel(pending, QStringLiteral("lblInspectCount"), QStringLiteral("Claim Inspect"), 120, 5400,
                                1215, 255);
    cmdReverse = PageButton(pending, QStringLiteral("cmdReverse"), QStringLiteral("Reverse Split"), 120, 1215);
    cmdSplitAndStart = PageButton(pending, QStringLiteral("cmdSplitAndStart"), QStringLiteral("Sp&lit"), 1440, 1215);
    cmdSubmit = PageButton(pending, QStringLiteral("cmdSubmit"), QStringLiteral("S&ubmit"), 2760, 1215);
    connect(cmdSubmit, &QPushButton::clicked, this, &frmClaim::cmdSubmit_Click);
    cmdPrintPending = PageButton(pending, QStringLiteral("cmdPrintPending"), QStringLiteral("&Print"), 4080, 1215);
    connect(cmdPrintPending, &QPushButton::clicked, this, &frmClaim::cmdPrintPending_Click);
    cmdEdit = PageButton(pending, QStringLiteral("cmdEdit"), QStringLiteral("Edi&t Claim"), 5400, 1215);
    cmdDelete = PageButton(pending, QStringLiteral("cmdDelete"), QStringLiteral("&Delete Claim"), 6720, 1215);
    // These start hidden; tabClaims_Click shows the split button and the inspect controls when
    // their options are on. cmdReverse takes up the same place as the two inspect buttons.
    for (QWidget* hidden : std::initializer_list<QWidget*>{cmdInspect, cmdInspectB, lblInspectCount, cmdReverse,
                                                           cmdSplitAndStart})
        hidden->hide();
    // The outstanding and rejected pages have the same four buttons at the same places. The choice
    // by n stores each button in its own member and gives the print button its own handler.
    for (int n = 2; n <= 3; ++n) {
        QWidget* page = tabClaims.Page(n);
        const QString d = QString::number(n);
        QPushButton* print = PageButton(page, n == 2 ? QStringLiteral("cmdPrintOutstanding")
                                                     : QStringLiteral("cmdPrintRejected"),
                                        QStringLiteral("&Print"), 1680, 1455);
        QPushButton* resubmit =
            PageButton(page, QStringLiteral("cmdResubmit") + d, QStringLiteral("Re-su&bmit Claim"), 3240, 1455);
        QPushButton* details =
            PageButton(page, QStringLiteral("cmdRegPay") + d, QStringLiteral("Claim &Details"), 4800, 1455);
        QPushButton* close =
            PageButton(page, QStringLiteral("cmdCloseAcct") + d, QStringLiteral("C&lose Account"), 6360, 1455);
        (n == 2 ? cmdPrintOutstanding : cmdPrintRejected) = print;
        connect(print, &QPushButton::clicked, this,
                n == 2 ? &frmClaim::cmdPrintOutstanding_Click : &frmClaim::cmdPrintRejected_Click);
        (n == 2 ? cmdResubmit2 : cmdResubmit3) = resubmit;
        (n == 2 ? cmdRegPay2 : cmdRegPay3) = details;
        (n == 2 ? cmdCloseAcct2 : cmdCloseAcct3) = close;
    }
    ConnectLists();
    ConnectClaimDetails();
}

// Connects the tab strip, the filter boxes and the outstanding grid, then hands over to
// ConnectListActions for the Find boxes and the remaining grid events.
void frmClaim::ConnectLists()
{
    connect(&tabClaims, &TabStrip::Click, this, [this](short) { tabClaims_Click(); });
    for (CoolBox* box : {txtClaimType1, txtClaimType2, txtClaimType3}) {
        connect(box, &CoolBox::KeyPress, this, [this, box](short& KeyAscii) { txtClaimType_KeyPress(*box, KeyAscii); });
        connect(box, &CoolBox::PullDown, this, [this, box] { txtClaimType_PullDown(*box); });
    }
    for (CoolBox* box : {txtDoctor1, txtDoctor2, txtDoctor3})
        connect(box, &CoolBox::Change, this, [this, box] {
            // Filling a doctor box from code changes its text as well. While m_loadingDoctors is
            // set, such changes do not start a load of the list.
            if (!m_loadingDoctors)
                LoadListOf(box);
        });
    // Both events are needed: a click on the current row raises no row change, and a move by
    // keyboard raises no click.
    connect(gridOutstanding, &FlexGrid::Click, this, &frmClaim::ApplyOutstandingRowRule);
    connect(gridOutstanding, &FlexGrid::RowColChange, this, &frmClaim::ApplyOutstandingRowRule);
    ConnectListActions();
}

// Finds the list by which box was changed, comparing pointers. A box that is none of the first
// four loads the rejected list.
void frmClaim::LoadListOf(const CoolBox* filter)
{
    if (filter == txtDoctor1 || filter == txtClaimType1)
        LoadPendingClaims();
    else if (filter == txtDoctor2 || filter == txtClaimType2)
        LoadOutstandingClaims();
    else
        LoadRejectedClaims();
}

// --- the tab change -------------------------------------------------------------------------

void frmClaim::tabClaims_Click()
{
    const int t = tabClaims.Tab();
    const QString payProg = txtPayProg->Text();
    // The box is offered on the entry tab only, and only for a pay program that begins with D or
    // T.
    chkSaveAsPaid.setVisible(t == tabEntry && (payProg.startsWith(QLatin1Char('D')) ||
                                               payProg.startsWith(QLatin1Char('T'))));
    if (t == tabPending && OptionOn("SplitOpt")) {
        cmdSplitAndStart->show();
    } else {
        cmdSplitAndStart->hide();
        cmdReverse->hide();
    }
    const bool inspect = OptionOn("OptBandC");
    // These lie on the pending page and are seen only with it, so the option alone decides and the
    // tab needs no test.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdInspect, cmdInspectB, lblInspectCount})
        w->setVisible(inspect);
    for (QWidget* w : std::initializer_list<QWidget*>{&cmdSave, &cmdClear, &cmdPrintClaim, lblFName, lblDOB,
                                                      lblProvCode, lblPayProg, lblDoctor, lblFacility})
        w->setVisible(t == tabEntry);

    // One row for each list page: what is shown there, its grid and its buttons. The rows must
    // stay in the order of the tab numbers, because the loop below takes tabs[n - 1] for tab n.
    struct ListTab {
        std::initializer_list<QWidget*> shown;
        FlexGrid* grid;
        std::initializer_list<QWidget*> enabled;
    };
    const ListTab tabs[] = {
        {{lblFind1, txtFind1, lblClaimType1, txtClaimType1, txtDoctor1},
         gridPending,
         {cmdSubmit, cmdPrintPending, cmdEdit, cmdDelete}},
        {{lblFind2, txtFind2, lblClaimType2, txtClaimType2, txtDoctor2},
         gridOutstanding,
         {cmdPrintOutstanding, cmdRegPay2, cmdResubmit2, cmdCloseAcct2}},
        {{lblFind3, txtFind3, lblClaimType3, txtClaimType3, txtDoctor3},
         gridRejected,
         {cmdPrintRejected, cmdRegPay3, cmdResubmit3, cmdCloseAcct3}},
    };
    // All three lists are gone through, so leaving a tab also switches off its controls. The pages
    // repeat the same shortcut letters, such as Find and Print, and Qt does not fire the shortcut
    // of a disabled control.
    for (int n = 1; n <= 3; ++n) {
        const ListTab& tab = tabs[n - 1];
        for (QWidget* w : tab.shown)
            w->setVisible(t == n);
        tab.grid->setEnabled(t == n);
        for (QWidget* w : tab.enabled)
            w->setEnabled(t == n);
    }
    lblClaimStatus.clear();

    const auto focus = [](CoolBox* box) {
        // isHidden asks whether the box itself was hidden. isVisible would also be false while the
        // window has not been shown yet, and the first focus would be lost.
        if (!box->isHidden() && box->isEnabled())
            box->SetFocus();
    };
    switch (t) {
    case tabEntry:
        focus(txtPatientID);
        break;
    case tabPending:
        LoadPendingClaims();
        focus(txtFind1);
        break;
    case tabOutstanding:
        LoadOutstandingClaims();
        // Has to follow both the loop above, which enabled all four buttons, and the load, because
        // the rule reads the batch of the current row.
        ApplyOutstandingRowRule();
        focus(txtFind2);
        break;
    case tabRejected:
        LoadRejectedClaims();
        focus(txtFind3);
        break;
    default:
        break;
    }
}

void frmClaim::cmdSubmit_Click()
{
    try {
        frmPrepare& submit = FormInstance<frmPrepare>();
        // The submission form keeps its page between uses. If it was left on the existing page it
        // is moved to the submit page; any other page is kept.
        if (submit.tabSubmit.Tab() == frmPrepare::pageExisting)
            submit.tabSubmit.SetTab(frmPrepare::pageSubmit);
        submit.Show();
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

// With the BSEdit option on and access level 2, turns off resubmit, close and details while the
// current row's batch is a direct or third-party one, and turns them on again for other rows. For
// everyone else the buttons stay as tabClaims_Click left them.
void frmClaim::ApplyOutstandingRowRule()
{
    if (!OptionOn("BSEdit") || gAccessLevel != 2)
        return;
    const FlexGrid& grid = *gridOutstanding;
    // The row and column are tested first, so a grid with no such cell counts as not billed
    // outside.
    const bool billedOutside = grid.Row() < grid.Rows() && claimlists::kBatchIdCol < grid.Cols() &&
                               claimlists::IsDirectOrThirdPartyBatch(grid.TextMatrix(grid.Row(), claimlists::kBatchIdCol));
    for (QPushButton* b : {cmdResubmit2, cmdCloseAcct2, cmdRegPay2})
        b->setEnabled(!billedOutside);
}

// --- the filter boxes -------------------------------------------------------------------------

void frmClaim::txtClaimType_KeyPress(CoolBox& box, short& KeyAscii)
{
    const short key = KeyAscii;
    // The key is kept in a copy and then cancelled, so the character never reaches the box. The
    // claim type form alone decides what the key does to the box, and the list is loaded again
    // only when it reports a change.
    KeyAscii = 0;
    if (FormInstance<frmClaimTypes>().Key(box, key))
        LoadListOf(&box);
}

void frmClaim::txtClaimType_PullDown(CoolBox& box)
{
    // The screen place of the box's page: the picker adds the box's own place.
    const QPoint origin = box.parentWidget()->mapToGlobal(QPoint(0, 0));
    // The picker works in twips while Qt gives the screen place in pixels, so both values are
    // converted. The left one is moved one pixel to the right.
    if (FormInstance<frmClaimTypes>().Prepare(box, PixelsToTwips(origin.x()) + TwipsPerPixelX(),
                                              PixelsToTwips(origin.y())))
        LoadListOf(&box);
}

// --- the lists ------------------------------------------------------------------------------

QString frmClaim::PendingWhere() const
{
    return claimlists::Condition(List::Pending, txtDoctor1->Text(), txtClaimType1->Tag());
}

QString frmClaim::OutstandingWhere() const
{
    return claimlists::Condition(List::Outstanding, txtDoctor2->Text(), txtClaimType2->Tag());
}

QString frmClaim::RejectedWhere() const
{
    return claimlists::Condition(List::Rejected, txtDoctor3->Text(), txtClaimType3->Tag());
}

// Shows the grid and takes the totals with a query of their own when FillGrid has none. It is the
// normal end of a load for users below access level 0, for whom no totals were asked for.
void frmClaim::FinishListLoad(FlexGrid& grid, const QString& where, QLabel& totalFee, QLabel& totalItems,
                              const QString& words)
{
    grid.show();
    // Money totals are for access level 0 only. The label is cleared so that no earlier amount
    // stays on screen.
    if (gAccessLevel != 0) {
        totalFee.clear();
        return;
    }
    auto rs = gMainDb->OpenRecordset(claimlists::TotalsQuery(where), dao::dbOpenForwardOnly);
    // The fields come in a fixed order: submitted, paid, count. The total is the first less the
    // second, as in FillGrid.
    const ListTotals totals{NullToCurrency(rs->Fields(0)) - NullToCurrency(rs->Fields(1)), rs->Fields(2).toLongLong()};
    rs->Close();
    ShowTotals(totalFee, totalItems, words, totals);
}

namespace {

// After a failure the grid shows its header row only and no totals.
void ShowFailedList(FlexGrid& grid, QLabel& totalFee, QLabel& totalItems)
{
    // One row is the header. The grid has to be shown here because the load hid it before the
    // error came.
    grid.SetRows(1);
    grid.show();
    totalFee.clear();
    totalItems.clear();
}

// Shows the grid with the totals taken with its rows; false when there are
// none, which FinishListLoad then takes.
bool ShowWithTotals(FlexGrid& grid, const std::optional<ListTotals>& totals, QLabel& totalFee, QLabel& totalItems,
                    const QString& words)
{
    if (!totals)
        return false;
    grid.show();
    ShowTotals(totalFee, totalItems, words, *totals);
    return true;
}

}  // namespace

// Reads the pending claims with the present filters and order. The other two loads follow the same
// course: the grid is hidden, filled, shown with its totals and then laid out, and an error leaves
// an empty list and a report.
void frmClaim::LoadPendingClaims()
{
    FlexGrid& grid = *gridPending;
    try {
        // The old row number means nothing in the new rows, so the next find starts at the top.
        // The three lists share this flag, and as each tab change loads a list, a search never
        // continues in another list.
        bFindFromTop = true;
        // Hidden while it is filled, so that the half-loaded grid is not drawn. Each way out of
        // this method shows it again.
        grid.hide();
        const QString where = PendingWhere();
        const auto totals = FillGrid(grid, claimlists::PendingQuery(where, sPendingOrder, gOptions[7]), gAccessLevel == 0);
        // A sort by double click leaves this flag false. Without the reset, the Edit button would
        // sort the new list again instead of opening a claim.
        bMouseBelowHeader = true;
        const QString words = QStringLiteral("Total Pending ");
        if (!ShowWithTotals(grid, totals, *lblTotalFeePending, *lblTotalItemsPending, words))
            FinishListLoad(grid, where, *lblTotalFeePending, *lblTotalItemsPending, words);
        const bool oneDoctor = txtDoctor1->Text() != kAllDoctorsEntry;
        // With one doctor chosen the first column would repeat itself, so it is hidden and its 450
        // twips go to column 3: 1500 + 450 = 1950. The columns take up the same width either way.
        grid.SetColWidth(0, oneDoctor ? 0 : 450);
        grid.SetColWidth(3, oneDoctor ? 1950 : 1500);
        for (int col : {8, 9})
            grid.SetColAlignment(col, flexAlignRightCenter);
        // Comes after the fill, because the number of columns is known only then.
        SelectToLastColumn(grid);
        grid.viewport()->update();
    } catch (const std::exception& e) {
        ShowFailedList(grid, *lblTotalFeePending, *lblTotalItemsPending);
        ReportError(e, QStringLiteral("LoadPendingClaims"));
    }
}

void frmClaim::LoadOutstandingClaims()
{
    FlexGrid& grid = *gridOutstanding;
    // Declared outside the try so that the error report can include the statement. It is still
    // empty if the failure comes before the statement is built.
    QString sql;
    try {
        bFindFromTop = true;
        const QString types = txtClaimType2->Text();
        const bool thirdParty = claimlists::IsSingleThirdParty(types);
        const bool direct = claimlists::IsSingleDirect(types);
        grid.hide();
        // An order by third-party name only fits the list of a single third party. It is taken out
        // before the query is built, and the changed order is kept, so the print uses it as well.
        if (!thirdParty)
            sOutstandingOrder = claimlists::OrderWithoutThirdPartyName(sOutstandingOrder);
        const QString where = OutstandingWhere();
        sql = claimlists::OutstandingQuery(where, sOutstandingOrder, gOptions[7], thirdParty);
        const auto totals = FillGrid(grid, sql, gAccessLevel == 0);
        const QString words = QStringLiteral("Total Outstanding ");
        if (!ShowWithTotals(grid, totals, *lblTotalFeeOutstanding, *lblTotalItemsOutstanding, words))
            FinishListLoad(grid, where, *lblTotalFeeOutstanding, *lblTotalItemsOutstanding, words);
        grid.SetColWidth(0, txtDoctor2->Text() != kAllDoctorsEntry ? 0 : 450);
        // Column 1 is hidden for a single third party and for direct billing, and column 5 is
        // widened to 1800 twips for a single third party.
        grid.SetColWidth(1, thirdParty || direct ? 0 : 1200);
        grid.SetColWidth(5, thirdParty ? 1800 : kChargeToWidth);
        SetAlignments(grid, kPaidListAlignments);
        // Column 5 is not in the shared alignment table, so it is set on its own.
        grid.SetColAlignment(5, flexAlignLeftCenter);
        SelectToLastColumn(grid);
    } catch (const std::exception& e) {
        ShowFailedList(grid, *lblTotalFeeOutstanding, *lblTotalItemsOutstanding);
        ReportError(e, sql);
    }
}

void frmClaim::LoadRejectedClaims()
{
    FlexGrid& grid = *gridRejected;
    try {
        bFindFromTop = true;
        grid.hide();
        const QString where = RejectedWhere();
        // Totals are asked for at access level 0 only, as in the other two loads; the errors
        // column is chosen by ShownErrorsColumn and put into the statement.
        const auto totals = FillGrid(grid, claimlists::RejectedQuery(where, sRejectedOrder, gOptions[7], ShownErrorsColumn(QStringLiteral("I"))),
                                   gAccessLevel == 0);
        // The words of the outstanding list: the rejected items are still owed.
        const QString words = QStringLiteral("Total Outstanding ");
        if (!ShowWithTotals(grid, totals, *lblTotalFeeRejected, *lblTotalItemsRejected, words))
            FinishListLoad(grid, where, *lblTotalFeeRejected, *lblTotalItemsRejected, words);
        SetAlignments(grid, kPaidListAlignments);
        // Measures the texts in the grid, so it has to follow the fill.
        FitErrorsColumn(grid);
        SelectToLastColumn(grid);
    } catch (const std::exception& e) {
        ShowFailedList(grid, *lblTotalFeeRejected, *lblTotalItemsRejected);
        ReportError(e, QStringLiteral("Load Rejected Claims"));
    }
}

// Lets other code refresh all three lists without knowing the form's members. Each load catches
// and reports its own errors, so one failed list does not keep the next from loading.
void ReloadClaimLists()
{
    frmClaim& claims = FormInstance<frmClaim>();
    claims.LoadPendingClaims();
    claims.LoadOutstandingClaims();
    claims.LoadRejectedClaims();
}
