/*
 * Shows one remittance advice in a window of six tabs, and prints or exports parts of it. Fill
 * loads the form, which sets up the grids, and then copies the advice into boxes, grids and
 * message pages. The first show runs Activate, which drops the empty placeholder rows, puts counts
 * into the tab captions and turns the statistics cells from "3;1" into readable text. Fill
 * therefore has to come before the window is shown. Printing the statistics and the unknown items
 * reads the grids back, so those jobs follow what the grids hold at that moment. SizeControls lays
 * everything out again on each resize and at the end of Fill.
 */
#include "reconciliation/frmView.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/GridExport.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/RemittanceAdvice.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTextDocument>

namespace {

// The values follow the order of the AddTab calls in the constructor; CurrentGrid, SetTab and the
// captions go by these numbers, so a tab that is moved or inserted has to be changed in both
// places.
enum Tabs { tabGeneral = 0, tabAccepted = 1, tabRejected = 2, tabMessages = 3, tabUnknown = 4, tabStatistics = 5 };

// Places on a tab are given from the tab control's corner, as the design
// drew them; the pages begin below the row of tabs.
constexpr int kTabRow = 360;
constexpr int kStatsColWidth = 1500;
// Room for the two lines "Paid:" and "Rej.:" of a statistics cell. cmdHideRej_Click goes down to
// the one-line height once the second line is gone.
constexpr int kStatsRowHeight = 420;
constexpr int kStatsRowHeightOneLine = 240;
const QChar kSoftHyphen(0x00AD);

// Measures are in twips. A design top of 480 lands at 120 on the page, since the 360 of the tab
// row are taken off.
void place(QWidget& w, int left, int top, int width, int height)
{
    MoveTwips(w, left, top - kTabRow, width, height);
}

// The parent is set before the place: setParent moves a widget to the corner of its new parent, so
// a position given earlier would be lost. PlaceBox keeps the same order.
void label(QLabel& l, QWidget* page, const QString& caption, int left, int top, int width)
{
    l.setParent(page);
    l.setText(caption);
    place(l, left, top, width, 255);
}

// The boxes only show values, so each one is made read-only here; callers that need another height
// than 285 pass it.
void PlaceBox(QLineEdit& t, QWidget* page, int left, int top, int width, int height = 285)
{
    t.setParent(page);
    t.setReadOnly(true);
    place(t, left, top, width, height);
}

// Draws one arrow at the size of the imgArrow places, 735 by 495 twips. The corners are fractions
// of the picture, and the left arrow mirrors the right one: an x of 0.95 becomes 0.05, while the
// heights stay the same.
QPixmap arrowPicture(bool right)
{
    QPixmap pm(TwipsToPixels(735), TwipsToPixels(495));
    // A new pixmap starts with undefined contents, so it is cleared before the arrow is drawn on
    // it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(202, 0, 45));
    p.setPen(Qt::NoPen);
    const qreal w = pm.width(), h = pm.height();
    QPolygonF shape;
    if (right)
        shape << QPointF(w * 0.1, h * 0.35) << QPointF(w * 0.55, h * 0.35) << QPointF(w * 0.55, h * 0.1)
              << QPointF(w * 0.95, h * 0.5) << QPointF(w * 0.55, h * 0.9) << QPointF(w * 0.55, h * 0.65)
              << QPointF(w * 0.1, h * 0.65);
    else
        shape << QPointF(w * 0.9, h * 0.35) << QPointF(w * 0.45, h * 0.35) << QPointF(w * 0.45, h * 0.1)
              << QPointF(w * 0.05, h * 0.5) << QPointF(w * 0.45, h * 0.9) << QPointF(w * 0.45, h * 0.65)
              << QPointF(w * 0.9, h * 0.65);
    p.drawPolygon(shape);
    return pm;
}

// The ministry draws its rules with dashes, which the reader keeps as soft
// hyphens; a soft hyphen is drawn as nothing, so they show as dashes.
QString shownText(const QString& text)
{
    // Works on a copy, so the stored message keeps its soft hyphens. One character replaces one
    // character, which leaves the columns of a ministry table in line.
    QString shown = text;
    shown.replace(kSoftHyphen, QLatin1Char('-'));
    return shown;
}

// Removes the empty row the grid was set up with once rows follow it.
int removeEmptyRow(FlexGrid& grid)
{
    // Counts the header and the empty row: below 3 rows there is no data, the empty row stays and
    // the answer is 0. With 7 rows, row 1 goes, 6 are left and the answer is 5 data rows. A second
    // call on the same grid would take a real row, so each grid gets this once.
    if (grid.Rows() < 3)
        return 0;
    grid.RemoveItem(1);
    return grid.Rows() - 1;
}

// Puts an empty row before the data, the one removeEmptyRow takes out later. Without it the first
// real row would be lost there.
void loadRows(FlexGrid& grid, std::vector<QStringList> rows)
{
    rows.insert(rows.begin(), QStringList());
    grid.LoadTexts(grid.Cols(), std::move(rows));
}

}  // namespace

// Reduces a statistics cell to its paid count. In "Paid: 12\r\nRej.: 3" the R stands at position
// 10, so the four characters from position 6 are "12\r\n", and the loop takes off the line end to
// leave "12". A cell without the prefix or without an R comes back as it is, so a cell already
// reduced can be passed again.
QString StatsPaidCount(const QString& cell)
{
    // From just after "Paid: " to the line break.
    const qsizetype r = cell.indexOf(QLatin1Char('R'));
    if (!cell.startsWith(QLatin1String("Paid: ")) || r < 0)
        return cell;
    QString paid = cell.mid(6, r - 6);
    while (paid.endsWith(QLatin1Char('\n')) || paid.endsWith(QLatin1Char('\r')))
        paid.chop(1);
    return paid;
}

// Builds the controls at their design places and connects the buttons. The grids get their columns
// later, in Form_Load, and SizeControls replaces many of these sizes.
frmView::frmView(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmView"));
    SetCaption(QStringLiteral("Remittance Advice (\"Alt + e\" to export)"));
    SetBorderStyle(vbSizable);
    SetClientSize(7695, 6495);
    // Form_KeyDown depends on this: the form has to see Alt+E whichever control holds the focus.
    SetKeyPreview(true);

    SSTab1.Move(0, 0, 7485, 5895);
    QWidget* general = SSTab1.AddTab(QStringLiteral("&General"));
    QWidget* accepted = SSTab1.AddTab(QStringLiteral(" Claims &Accepted"));
    QWidget* rejected = SSTab1.AddTab(QStringLiteral(" Claims &Rejected"));
    QWidget* messages = SSTab1.AddTab(QStringLiteral("&Messages"));
    QWidget* unknown = SSTab1.AddTab(QStringLiteral("&Unknown Items"));
    QWidget* statistics = SSTab1.AddTab(QStringLiteral("&Statistics"));
    MoveTwips(cmdClose, 120, 6000, 1125, 345);
    // Reached only by its access key.
    MoveTwips(cmdExpost, -3840, 6000, 1125, 345);
    cmdExpost.setShortcut(QKeySequence());
    lblNotice.setObjectName(QStringLiteral("lblNotice"));
    lblNotice.setWordWrap(true);
    lblNotice.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblNotice.setStyleSheet(QStringLiteral("color: rgb(202, 0, 45); font-weight: bold;"));
    MoveTwips(lblNotice, 1380, 6000, 6195, 345);
    // Hidden until Fill has a notice to show; SizeControls asks for this state to decide whether
    // the tabs must give up room.
    lblNotice.hide();

    label(lblFileName, general, QStringLiteral("RA File Name"), 240, 525, 1095);
    PlaceBox(txtFileName, general, 1320, 480, 2220);
    label(Label1, general, QStringLiteral("Health Care Provider"), 240, 840, 1575);
    PlaceBox(txtHCP, general, 240, 1080, 3300);
    label(lblBillAgent, general, QStringLiteral("Billing Agent"), 240, 1440, 1575);
    PlaceBox(txtBillAgent, general, 240, 1680, 3300);
    label(lblAddress, general, QStringLiteral("Address"), 240, 2040, 1575);
    // Set up by hand because PlaceBox takes a one-line QLineEdit, while an address runs over
    // several lines.
    txtAddress.setParent(general);
    txtAddress.setReadOnly(true);
    place(txtAddress, 240, 2280, 3300, 735);
    label(lblPaymentDate, general, QStringLiteral("Payment Date"), 3840, 840, 1695);
    PlaceBox(txtPaymentDate, general, 3840, 1080, 3300);
    label(lblPayeeName, general, QStringLiteral("Payee Name"), 3840, 1440, 1695);
    PlaceBox(txtPayeeName, general, 3840, 1680, 3300);
    label(Label2, general, QStringLiteral("OHIP Amount Payable"), 3840, 2190, 1695);
    PlaceBox(txtTotalAmtPayable, general, 5520, 2160, 1620);
    QFont bold = txtTotalAmtPayable.font();
    bold.setBold(true);
    txtTotalAmtPayable.setFont(bold);
    label(Label3, general, QStringLiteral("Cheque Number"), 3840, 2550, 1695);
    PlaceBox(txtChequeNumber, general, 5520, 2520, 1620);
    label(Label4, general, QStringLiteral("Total Accepted Claims"), 240, 3285, 1695);
    PlaceBox(txtTotalAcc1, general, 2040, 3240, 975);
    PlaceBox(txtTotalAcc2, general, 3120, 3240, 2175);
    label(Label5, general, QStringLiteral("Total Rejected Claims"), 240, 3645, 1695);
    PlaceBox(txtTotalRej1, general, 2040, 3600, 975);
    PlaceBox(txtTotalRej2, general, 3120, 3600, 2175);
    for (QLineEdit* t : {&txtTotalAcc1, &txtTotalAcc2, &txtTotalRej1, &txtTotalRej2})
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Line1.setParent(general);
    Line1.setFrameShape(QFrame::HLine);
    Line1.setFrameShadow(QFrame::Sunken);
    place(Line1, 240, 3120, 6840, 30);
    gridAT.setParent(general);
    place(gridAT, 240, 3960, 6495, 1695);

    gridClaimsAcc.setParent(accepted);
    place(gridClaimsAcc, 120, 480, 7245, 5295);
    gridClaimsRej.setParent(rejected);
    place(gridClaimsRej, 120, 480, 7245, 5295);

    lblPage.setParent(messages);
    lblPage.setText(QStringLiteral("Page 1 out of 1"));
    QFont big = font();
    big.setPointSizeF(20.25);
    lblPage.setFont(big);
    lblPage.setStyleSheet(QStringLiteral("color: palette(dark);"));
    place(lblPage, 120, 420, 3495, 495);
    // Index 0 goes back and index 1 goes forward. Clicks arrive through this form's eventFilter,
    // which passes the index on to imgArrow_Click.
    for (int i = 0; i < 2; ++i) {
        imgArrow[i].setParent(messages);
        imgArrow[i].setObjectName(QStringLiteral("imgArrow%1").arg(i));
        imgArrow[i].installEventFilter(this);
        imgArrow[i].setCursor(Qt::PointingHandCursor);
        place(imgArrow[i], i == 0 ? 3960 : 4800, 420, 735, 495);
    }
    // One box serves all message pages: MessagePages keeps the texts and puts the current one in
    // here.
    QPlainTextEdit& page = txtMessage.Box();
    page.setParent(messages);
    page.setObjectName(QStringLiteral("txtMessage0"));
    QFont fixed;
    // The families are tried in order, with any monospaced font as the fallback. Together with
    // NoWrap this keeps tables made of characters in their columns; long lines scroll sideways
    // instead.
    fixed.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    page.setFont(fixed);
    page.setReadOnly(true);
    page.setLineWrapMode(QPlainTextEdit::NoWrap);
    page.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(page, 120, 1020, 6735, 4455);

    label(lblUnknown, unknown, QStringLiteral("Corvantile could not find the matching services for these items in this RA file."), 120,
          480, 6600);
    label(lblUnknown2, unknown, QStringLiteral("These items must be reconciled manually."), 120, 720, 6600);
    // Shares its place with the two labels above, between their lines. Activate hides either this
    // one or those two, so that they don't overlap on screen.
    label(lblNoUnknown, unknown, QStringLiteral("Corvantile did not encounter any Unknown Items in this RA file."), 120, 600, 6600);
    gridUnknown.setParent(unknown);
    place(gridUnknown, 120, 1080, 7245, 3960);
    cmdPrintUnknown.setParent(unknown);
    place(cmdPrintUnknown, 120, 5160, 1125, 345);

    gridStats.setParent(statistics);
    place(gridStats, 120, 480, 7245, 4560);
    cmdPrintStats.setParent(statistics);
    place(cmdPrintStats, 120, 5160, 1125, 345);
    cmdHideRej.setParent(statistics);
    place(cmdHideRej, 1320, 5160, 1125, 345);

    connect(&cmdClose, &QPushButton::clicked, this, &frmView::cmdClose_Click);
    connect(&cmdExpost, &QPushButton::clicked, this, &frmView::cmdExpost_Click);
    connect(&cmdHideRej, &QPushButton::clicked, this, &frmView::cmdHideRej_Click);
    connect(&cmdPrintStats, &QPushButton::clicked, this, &frmView::cmdPrintStats_Click);
    connect(&cmdPrintUnknown, &QPushButton::clicked, this, &frmView::cmdPrintUnknown_Click);
    connect(&SSTab1, &TabStrip::Click, this, &frmView::SSTab1_Click);
}

// Gives the grids their columns and headers. It has to be done before texts are loaded, because
// Fill takes the column count from the grid. An error is reported and goes no further, so the
// caller carries on with whatever was set up.
void frmView::Form_Load()
{
    try {
        iMessagePage = 0;
        SetupGrids();
        imgArrow[0].setPixmap(arrowPicture(false));
        imgArrow[1].setPixmap(arrowPicture(true));
        SetupGrid(&gridUnknown, 6);
        SetGridColumn(&gridUnknown, 0, QStringLiteral("Provider"), 1800, flexAlignLeftTop);
        SetGridColumn(&gridUnknown, 1, QStringLiteral("Acct. Num"), 1800, flexAlignLeftTop);
        SetGridColumn(&gridUnknown, 2, QStringLiteral("Serv. Code"), 1200, flexAlignLeftTop);
        SetGridColumn(&gridUnknown, 3, QStringLiteral("Fee Subm."), 1200, flexAlignRightCenter);
        SetGridColumn(&gridUnknown, 4, QStringLiteral("Fee Paid"), 1200, flexAlignRightCenter);
        SetGridColumn(&gridUnknown, 5, QStringLiteral("Serv. Date"), 1800, flexAlignLeftTop);
        FormatGridHeader(&gridUnknown, false);
        SetupGrid(&gridStats, 2);
        // The fixed column holds the service codes, and the fixed top row the providers. Word wrap
        // lets a cell show its paid and rejected counts on two lines.
        gridStats.SetFixedCols(1);
        gridStats.SetSelectionMode(flexSelectionFree);
        gridStats.SetScrollBars(flexScrollBarBoth);
        gridStats.SetWordWrap(true);
        // These map a service code to its row and a provider key to its column. They are emptied
        // along with the grid, since old entries would point at rows and columns that are no
        // longer there.
        m_statRows.clear();
        m_statCols.clear();
        for (FlexGrid* grid : {&gridAT, &gridClaimsAcc, &gridClaimsRej, &gridUnknown, &gridStats})
            HookMouseWheel(grid);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("frmView Form_Load"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmView Form_Load"));
    }
}

// Sets up the transaction grid and the two claims grids. The columns must stay in the order of the
// cells that Fill loads, as those are matched by position only.
void frmView::SetupGrids()
{
    SetupGrid(&gridAT, 4);
    SetGridColumn(&gridAT, 0, QStringLiteral("Transaction Type"), 2400, flexAlignLeftTop);
    SetGridColumn(&gridAT, 1, QStringLiteral("Date"), 1200, flexAlignCenterTop);
    SetGridColumn(&gridAT, 2, QStringLiteral("Amount"), 1200, flexAlignRightTop);
    SetGridColumn(&gridAT, 3, QStringLiteral("Description"), 3600, flexAlignLeftTop);
    FormatGridHeader(&gridAT, false);

    for (FlexGrid* grid : {&gridClaimsAcc, &gridClaimsRej}) {
        // The rejected list has 11 columns against 10, because it shows the submitted and the paid
        // fee where the accepted list has one amount. The running index c gives the columns after
        // them the right number in both lists.
        const bool rej = grid == &gridClaimsRej;
        SetupGrid(grid, rej ? 11 : 10);
        int c = 0;
        SetGridColumn(grid, c++, QStringLiteral("Claim Num."), 1200, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("T.Type"), 690, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("Acct. Num."), 990, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("Health Num."), 1200, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("Pay. Prog."), 900, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("Service Date"), 1200, flexAlignLeftTop);
        if (rej) {
            SetGridColumn(grid, c++, QStringLiteral("Subm."), 810, flexAlignRightTop);
            SetGridColumn(grid, c++, QStringLiteral("Paid"), 810, flexAlignRightTop);
        } else {
            SetGridColumn(grid, c++, QStringLiteral("Amount"), 810, flexAlignRightTop);
        }
        SetGridColumn(grid, c++, QStringLiteral("Expl. Code"), 990, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("Last Name"), 1020, flexAlignLeftTop);
        SetGridColumn(grid, c++, QStringLiteral("First Name"), 1020, flexAlignLeftTop);
        FormatGridHeader(grid, false);
    }
}

// Call it before the window is shown: showEvent runs Activate only while m_activated is false, and
// the placeholder rows loaded here rely on Activate to remove them.
void frmView::Fill(const RemittanceAdvice& ra)
{
    // Comes first because loading sets up the columns that the LoadTexts calls below ask for.
    Load();
    txtFileName.setText(ra.sFileName);
    txtHCP.setText(ra.txtHCP);
    txtBillAgent.setText(ra.txtBillAgent);
    txtAddress.setPlainText(ra.txtAddress);
    txtPaymentDate.setText(ra.txtPaymentDate);
    txtPayeeName.setText(ra.txtPayeeName);
    txtTotalAmtPayable.setText(ra.txtTotalAmtPayable);
    txtChequeNumber.setText(ra.txtChequeNumber);
    // Only the amounts are set here; the counts beside them, txtTotalAcc1 and txtTotalRej1, come
    // from Activate once the rows are counted.
    txtTotalAcc2.setText(ra.txtTotalAcc2());
    txtTotalRej2.setText(ra.txtTotalRej2());

    loadRows(gridAT, ra.gridAT);
    // The advice keeps lists of indexes for accepted, rejected and unknown items; this turns each
    // index into a row of cells with the function given, after the same leading empty row that
    // loadRows adds.
    const auto rowsOf = [&ra](const std::vector<int>& indexes, QStringList (*cells)(const RemittanceAdvice&, int)) {
        std::vector<QStringList> rows;
        rows.reserve(indexes.size() + 1);
        rows.emplace_back();  // the grid's empty row
        for (int i : indexes)
            rows.push_back(cells(ra, i));
        return rows;
    };
    gridClaimsAcc.LoadTexts(gridClaimsAcc.Cols(), rowsOf(ra.accepted, ClaimsAcceptedCells));
    gridClaimsRej.LoadTexts(gridClaimsRej.Cols(), rowsOf(ra.rejected, ClaimsRejectedCells));
    gridUnknown.LoadTexts(gridUnknown.Cols(), rowsOf(ra.unknown, UnknownItemCells));
    FillStats(ra.stats);

    txtMessage.Assign(ra.messagePages);

    // The lists show what the file says, not what became of the claims.
    QString notice = ra.sNotice;
    // The label needs plain line feeds, while the advice may carry carriage returns with them.
    notice.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblNotice.setText(notice);
    lblNotice.setVisible(!notice.isEmpty());
    // The notice may have appeared, gone or changed its number of lines, and the tabs above it
    // give way accordingly.
    SizeControls();
}

// Loads the whole statistics table in one go, in the same "paid;rejected" form that CountStats
// writes cell by cell and Activate later reads.
void frmView::FillStats(const RaStatistics& stats)
{
    const QStringList& codes = stats.ServiceCodes();
    const QStringList& providers = stats.Providers();
    // With no service codes the grid stays as Form_Load left it.
    if (codes.isEmpty())
        return;
    std::vector<QStringList> rows;
    rows.reserve(size_t(codes.size()));
    for (int r = 0; r < codes.size(); ++r) {
        QStringList cells;
        cells.reserve(providers.size() + 1);
        cells << codes[r];
        for (int c = 0; c < providers.size(); ++c) {
            // Three paid and one rejected become "3;1". A pair that was not counted stays an empty
            // cell, which the later steps skip, so it doesn't show up as zero.
            const RaStatistics::Cell cell = stats.CellAt(r, c);
            cells << (cell.counted() ? QString::number(cell.paid) + QLatin1Char(';') + QString::number(cell.rejected) : QString());
        }
        rows.push_back(std::move(cells));
    }
    // One column more than there are providers, for the service codes in column 0.
    gridStats.LoadTexts(int(providers.size()) + 1, std::move(rows));
    // The maps are rebuilt to match the loaded table, so that a later CountStats finds these rows
    // and columns and adds no second ones. Positions are one higher than the list index, because
    // row 0 and column 0 hold the headings.
    m_statRows.clear();
    m_statCols.clear();
    for (int r = 0; r < codes.size(); ++r) {
        m_statRows.insert(codes[r], r + 1);
        gridStats.SetRowHeight(r + 1, kStatsRowHeight);
    }
    for (int c = 0; c < providers.size(); ++c) {
        m_statCols.insert(providers[c], c + 1);
        // Holds the provider key for now; Activate splits it to look up the doctor's name and puts
        // the name in its place.
        gridStats.SetTextMatrix(0, c + 1, providers[c]);
        gridStats.SetColWidth(c + 1, kStatsColWidth);
        gridStats.SetColAlignment(c + 1, flexAlignRightCenter);
    }
}

// The row (or column) of a service code (or provider key): the first one
// while it is still empty, else the one found, else a new one at the end.
int frmView::StatsSlot(QHash<QString, int>& slots, const QString& key, bool row)
{
    int at;
    // A freshly set up grid already has one blank row and column, and these are used up before the
    // grid grows.
    if ((row ? gridStats.TextMatrix(1, 0) : gridStats.TextMatrix(0, 1)).isEmpty()) {
        at = 1;
    } else {
        at = slots.value(key, -1);
        // Grows the grid by one and takes the last position: with a header and two codes, an
        // unknown code makes 4 rows and gets row 3.
        if (at < 0) {
            if (row)
                gridStats.SetRows(gridStats.Rows() + 1);
            else
                gridStats.SetCols(gridStats.Cols() + 1);
            at = (row ? gridStats.Rows() : gridStats.Cols()) - 1;
        }
    }
    // A key seen for the first time gets its heading and size here; for a known key nothing is
    // written.
    if (!slots.contains(key)) {
        slots.insert(key, at);
        if (row) {
            gridStats.SetTextMatrix(at, 0, key);
            gridStats.SetRowHeight(at, kStatsRowHeight);
        } else {
            gridStats.SetTextMatrix(0, at, key);
            gridStats.SetColWidth(at, kStatsColWidth);
            gridStats.SetColAlignment(at, flexAlignRightCenter);
        }
    }
    return at;
}

// Adds one claim to the cell of its code and provider. An empty cell reads as 0 and 0, so a first
// paid claim gives "1;0"; a rejected one turns "2;1" into "2;2". It has to run before Activate,
// since text such as "Paid: 2" no longer reads as a number and the count would start again from 0.
void frmView::CountStats(const QString& sServCode, const QString& sProv, bool bPaid)
{
    const int row = StatsSlot(m_statRows, sServCode, true);
    const int col = StatsSlot(m_statCols, sProv, false);
    const QStringList parts = gridStats.TextMatrix(row, col).split(QLatin1Char(';'));
    long paid = parts.value(0).toLong();
    long rejected = parts.size() > 1 ? parts.value(1).toLong() : 0;
    if (bPaid)
        ++paid;
    else
        ++rejected;
    gridStats.SetTextMatrix(row, col, QString::number(paid) + QLatin1Char(';') + QString::number(rejected));
}

void frmView::AddMessagePage() { txtMessage.Add(); }

// The line end matters to PrintMessages, which splits the pages at exactly this pair of
// characters.
void frmView::AppendMessageLine(const QString& line) { txtMessage.AppendToLast(line + QStringLiteral("\r\n")); }

QString MessagePages::Page::toPlainText() const
{
    if (m_index == m_pages->m_shown)
        return m_pages->m_box.toPlainText();
    // Read back as the box would read it, line ends and all.
    QTextDocument document;
    document.setPlainText(shownText(m_pages->Text(m_index)));
    return document.toPlainText();
}

// Lets a page be asked as if it had a box of its own: it counts as hidden when another page is on
// show, or when the shared box itself is hidden.
bool MessagePages::Page::isHidden() const { return m_index != m_pages->m_shown || m_pages->m_box.isHidden(); }

void MessagePages::Assign(const QStringList& texts)
{
    // An advice without messages still gets one empty page, because AppendToLast writes to the
    // last page and the arrows divide by the number of pages.
    m_texts = texts.isEmpty() ? QStringList{QString()} : texts;
    Show(0);
}

// The page on show stays the same; the new one is seen when Show is called for it.
void MessagePages::Add() { m_texts.append(QString()); }

void MessagePages::AppendToLast(const QString& text)
{
    m_texts.last() += text;
    // The box is refreshed only when the text on show has changed; text added to any other page
    // waits until that page is shown.
    if (m_shown == size() - 1)
        Show(m_shown);
}

// Dashes are put in only for the box. The stored text stays as delivered, so other readers of Text
// have to call shownText themselves, as printing does.
void MessagePages::Show(size_t page)
{
    m_shown = page;
    m_box.setPlainText(shownText(Text(page)));
}

void frmView::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // The flag is set before the call, so a further show event can't run Activate again; a second
    // run would remove a real row from each list.
    if (!m_activated && Loaded()) {
        m_activated = true;
        Activate();
    }
}

// Finishes what Fill loaded, once, at the first show: counts the lists and removes their empty
// rows, writes the captions, prints the messages if that is asked for, and makes the statistics
// readable.
void frmView::Activate()
{
    const int accepted = removeEmptyRow(gridClaimsAcc);
    SSTab1.SetTabCaption(tabAccepted, QStringLiteral("Claims Accepted (") + QString::number(accepted) + QLatin1Char(')'));
    const int rejected = removeEmptyRow(gridClaimsRej);
    SSTab1.SetTabCaption(tabRejected, QStringLiteral("Claims Rejected (") + QString::number(rejected) + QLatin1Char(')'));

    const int pages = MessagePageCount();
    SSTab1.SetTabCaption(tabMessages, QStringLiteral("Messages (") + QString::number(pages) + QLatin1Char(')'));
    lblPage.setText(QStringLiteral("Page 1 out of ") + QString::number(pages));
    ShowMessagePage(0);
    // With the setting on, a single blank page prints nothing, but two or more pages are printed
    // even when the first is blank.
    if (gPrintRAMessages && (!txtMessage.Text(0).trimmed().isEmpty() || pages > 1))
        PrintMessages();

    // Fewer than 3 rows means only the header and the empty row, so the list, its labels and its
    // print button give way to the message that there are no such items.
    if (gridUnknown.Rows() < 3) {
        SSTab1.SetTabCaption(tabUnknown, QStringLiteral("Unknown items (0)"));
        lblUnknown.hide();
        lblUnknown2.hide();
        cmdPrintUnknown.hide();
        gridUnknown.hide();
        lblNoUnknown.show();
    } else {
        const int unknown = removeEmptyRow(gridUnknown);
        SSTab1.SetTabCaption(tabUnknown, QStringLiteral("Unknown items (") + QString::number(unknown) + QLatin1Char(')'));
        lblNoUnknown.hide();
    }

    // Kept out of sight while the loops below move the current cell and rewrite the texts.
    gridStats.hide();
    try {
        for (int c = 1; c < gridStats.Cols(); ++c) {
            // The alignment applies to the current cell, so row and column are chosen first.
            gridStats.SetRow(0);
            gridStats.SetCol(c);
            gridStats.SetCellAlignment(flexAlignCenterCenter);
            const QString key = gridStats.TextMatrix(0, c);
            if (!key.isEmpty() && gMainDb) {
                // The key is the provider number followed by the specialty: its first 6 characters
                // and its last 2 are looked up together. If there is no database or no such
                // doctor, the heading keeps the key.
                auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT FName, LName FROM doctors WHERE ProviderNum = ? AND SpecCode = ?"),
                                                 {key.left(6), key.right(2)}, dao::dbOpenForwardOnly);
                if (!rs->EOF_())
                    gridStats.SetTextMatrix(0, c, rs->Fields(0).toString() + QLatin1Char(' ') + rs->Fields(1).toString());
                rs->Close();
            }
            for (int r = 1; r < gridStats.Rows(); ++r) {
                const QString cell = gridStats.TextMatrix(r, c);
                if (cell.isEmpty())
                    continue;
                // "3;1" becomes "Paid: 3" above "Rej.: 1". Without a semicolon the whole text
                // counts as paid and the rejected part stays blank. StatsPaidCount relies on this
                // exact wording.
                const qsizetype semi = cell.indexOf(QLatin1Char(';'));
                gridStats.SetTextMatrix(r, c, QStringLiteral("Paid: ") + cell.left(semi) + QStringLiteral("\r\nRej.: ")
                                                  + (semi < 0 ? QString() : cell.mid(semi + 1)));
            }
        }
        for (int r = 1; r < gridStats.Rows(); ++r) {
            gridStats.SetRow(r);
            gridStats.SetCol(0);
            gridStats.SetCellAlignment(flexAlignCenterCenter);
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("frmView Statistics"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmView Statistics"));
    }
    // The loops left the current cell on a heading; it goes back to the first data cell, provided
    // there is one.
    if (gridStats.Rows() > 1 && gridStats.Cols() > 1) {
        gridStats.SetRow(1);
        gridStats.SetCol(1);
    }
    // Reached after a failed lookup as well, since the handlers above only report; the grid then
    // shows whatever was converted so far.
    gridStats.show();

    SSTab1.SetTab(tabGeneral);
    txtTotalAcc1.setText(QString::number(accepted));
    txtTotalRej1.setText(QString::number(rejected));
    // No transactions, no grid: the General tab then ends with the totals.
    if (gridAT.Rows() < 3) {
        gridAT.hide();
    } else {
        gridAT.show();
        removeEmptyRow(gridAT);
    }
}

// Pages count from 0 here and from 1 in the label. The number isn't checked, so callers must pass
// an existing page.
void frmView::ShowMessagePage(int page)
{
    iMessagePage = page;
    txtMessage.Show(size_t(page));
    lblPage.setText(QStringLiteral("Page ") + QString::number(page + 1) + QStringLiteral(" out of ")
                    + QString::number(MessagePageCount()));
}

void frmView::imgArrow_Click(int Index)
{
    SSTab1.SetTab(tabMessages);
    const int n = MessagePageCount();
    // Goes round at both ends. With 3 pages, forward from page 2 gives 3 % 3 = 0, and back from
    // page 0 gives (0 + 3 - 1) % 3 = 2; adding n keeps the value from going below zero.
    ShowMessagePage(Index == 1 ? (iMessagePage + 1) % n : (iMessagePage + n - 1) % n);
}

// Turns the release of the left button over an arrow into a click and ends the event there;
// everything else goes on to the base class.
bool frmView::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (int i = 0; i < 2; ++i) {
            if (watched == &imgArrow[i]) {
                imgArrow_Click(i);
                return true;
            }
        }
    }
    return Form::eventFilter(watched, e);
}

void frmView::SSTab1_Click(short)
{
    if (SSTab1.Tab() == tabStatistics)
        gridStats.setFocus();
}

// Takes the rejected counts out of the cells themselves, so they can't be brought back from the
// grid; that is why the button hides itself afterwards. Exporting the grid from then on gives the
// paid counts alone.
void frmView::cmdHideRej_Click()
{
    gridStats.hide();
    for (int r = 1; r < gridStats.Rows(); ++r) {
        for (int c = 1; c < gridStats.Cols(); ++c) {
            const QString cell = gridStats.TextMatrix(r, c);
            if (!cell.isEmpty())
                gridStats.SetTextMatrix(r, c, StatsPaidCount(cell));
        }
        gridStats.SetRowHeight(r, kStatsRowHeightOneLine);
    }
    gridStats.show();
    gridStats.setFocus();
    cmdHideRej.hide();
}

namespace {

// A job of the viewer: the print setup's printer, no page numbers, no
// title repeated on each page.
void startViewerJob()
{
    // The print routines share these globals, so each job sets them before it begins and doesn't
    // depend on what the previous job left behind.
    PrnDC = PrinterSetupDC;
    PrnPageNumbers = false;
    PrnHeaderOnEachPage = false;
}

void halfLine() { PrnY = PrnRound(PrnY + PrnLineHeight / 2.0); }

// A body can fail before its document was begun; then there is nothing to close.
void endFailedJob()
{
    if (PrnDC && PrnDC->inDocument())
        EndPrintNoFooter();
}

// Runs one print job and catches what it throws. The open document is ended first and the error
// reported after, so a failure halfway leaves no job hanging on the printer.
template <class Body>
void printJob(const QString& context, Body body)
{
    try {
        body();
    } catch (const AppError& e) {
        endFailedJob();
        ReportError(e, context);
    } catch (const std::exception& e) {
        endFailedJob();
        ReportError(e, context);
    }
}

}  // namespace

// Prints one section per provider with the paid counts only, under the heading now in row 0: the
// doctor's name, or the key when no name was found.
void frmView::cmdPrintStats_Click()
{
    printJob(QStringLiteral("Print Statistics"), [this] {
        startViewerJob();
        BeginPrint(QString());
        ApplyPrintSettings();
        for (int c = 1; c < gridStats.Cols(); ++c) {
            // The column list is shared and AddColumn adds to it, so each provider starts from an
            // empty one.
            ClearColumns();
            PrintReportHeading(QStringLiteral("Statistics for ") + gridStats.TextMatrix(0, c),
                               QStringLiteral("RA file: ") + txtFileName.text());
            // A blank column that moves the table to the right; each row below starts with a space
            // and a tab to fill it.
            AddColumn(QString(), 350, 0);
            AddColumn(QStringLiteral("Service Code"), 150, 0);
            AddColumn(QStringLiteral("Count"), 150, 1);
            PrintRule(PrnRuleHeight);
            halfLine();
            PrintColumnHeaders();
            halfLine();
            PrintRule(PrnRuleHeight);
            for (int r = 1; r < gridStats.Rows(); ++r) {
                QString cell = gridStats.TextMatrix(r, c);
                if (cell.isEmpty())
                    continue;
                // An R means the cell still has its rejected line. After cmdHideRej_Click the cell
                // is a bare number and is printed as it is.
                if (cell.contains(QLatin1Char('R')))
                    cell = StatsPaidCount(cell);
                PrintRow(QStringLiteral(" \t") + gridStats.TextMatrix(r, 0) + QLatin1Char('\t') + cell);
                PrintRule(PrnRuleHeight);
            }
        }
        EndPrint();
    });
}

void frmView::cmdPrintUnknown_Click()
{
    printJob(QStringLiteral("Print Unknown Items"), [this] {
        startViewerJob();
        PrintReportHeading(QStringLiteral("Unknown items"), QStringLiteral("RA file: ") + txtFileName.text(), true);
        halfLine();
        PrintText(lblUnknown.text(), 0);
        PrintText(lblUnknown2.text(), 0);
        halfLine();
        ClearColumns();
        AddColumn(QStringLiteral("Provider"), 200, 0);
        AddColumn(QStringLiteral("Acct. Num"), 150, 0);
        AddColumn(QStringLiteral("Serv. Code"), 150, 0);
        AddColumn(QStringLiteral("Fee Subm."), 150, 1);
        AddColumn(QStringLiteral("Fee Paid"), 150, 1);
        AddColumn(QStringLiteral("Serv. Date"), 200, 2);
        PrnTitle.clear();
        PrintTitleBlock();
        // The header is counted too, hence the loop from 1 and the total of rows - 1. Activate
        // hides the button when the list is empty, so the placeholder row doesn't get here by way
        // of it.
        const int rows = gridUnknown.Rows();
        for (int r = 1; r < rows; ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << gridUnknown.TextMatrix(r, c);
            PrintRow(cells.join(QLatin1Char('\t')));
        }
        PrintRule(PrnRuleHeight);
        PrintText(QString::number(rows - 1) + QStringLiteral(" items."), 0);
        EndPrint();
    });
}

// Prints each message page on a new sheet with a line naming the page, the file and the print
// date. Activate calls it, and it reads the stored texts, so it doesn't matter which page is on
// show.
void frmView::PrintMessages()
{
    printJob(QStringLiteral("Print Messages"), [this] {
        startViewerJob();
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("OHIP Messages - File name: ") + txtFileName.text());
        ApplyPrintSettings();
        PrnFontName = QStringLiteral("COURIER NEW");
        const int n = MessagePageCount();
        for (int k = 0; k < n; ++k) {
            NewPage();
            PrintText(QStringLiteral("OHIP Message ") + QString::number(k + 1) + QStringLiteral(" out of ") + QString::number(n)
                          + QStringLiteral(" - File name: ") + txtFileName.text() + QStringLiteral(" - Print Date: ")
                          + FormatShortDate(Today()),
                      0);
            PrintRule(PrnRuleHeight);
            // Text gives the page as stored, so the soft hyphens have to be turned into dashes
            // here as well.
            const QStringList lines = shownText(txtMessage.Text(size_t(k))).split(QStringLiteral("\r\n"));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // A text that ends with a line end splits into one empty piece too many:
                // "a\r\nb\r\n" gives "a", "b" and "". That last piece is dropped, while blank
                // lines inside the message are printed.
                if (i == lines.size() - 1 && lines[i].isEmpty())
                    break;
                PrintText(lines[i], 0);
                CheckPageBreak();
            }
        }
        EndPrint();
    });
}

// The Messages tab has no grid and gives null, which callers must check for; a new tab with a grid
// needs its own case here.
FlexGrid* frmView::CurrentGrid()
{
    switch (SSTab1.Tab()) {
    case tabGeneral: return &gridAT;
    case tabAccepted: return &gridClaimsAcc;
    case tabRejected: return &gridClaimsRej;
    case tabUnknown: return &gridUnknown;
    case tabStatistics: return &gridStats;
    default: return nullptr;
    }
}

void frmView::cmdExpost_Click()
{
    if (!CurrentGrid())
        return;
    // The second button, No, is the default, so pressing Enter exports nothing.
    if (MsgBox(QStringLiteral("Export Data?"), vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return;
    ExportCurrentGrid();
}

// Exports without asking first. It checks for a grid itself, since it doesn't rely on
// cmdExpost_Click having done so.
void frmView::ExportCurrentGrid()
{
    if (FlexGrid* grid = CurrentGrid())
        ExportGridToChosenFile(*grid, QLatin1Char(';'));
}

void frmView::cmdClose_Click() { Unload(); }

void frmView::Form_KeyDown(short& KeyCode, short& Shift)
{
    // The export button lies outside the window: its access key is taken here,
    // at once, rather than by the button's own shortcut.
    constexpr short kAltMask = 4;
    // Shift has to equal the Alt mask exactly, so Alt together with Ctrl or Shift is left alone.
    // Setting KeyCode to 0 marks the key as used.
    if (KeyCode == short('E') && Shift == kAltMask) {
        KeyCode = 0;
        cmdExpost_Click();
    }
}

void frmView::Form_Resize()
{
    // A minimized window has no useful size to lay out for.
    if (WindowState() == vbMinimized)
        return;
    SizeControls();
}

// Works from the bottom up: Close first, then the notice beside it, then the tabs in what is left
// above, and last the contents of each page. At the design height of 6495 twips, Close, 345 high,
// goes to 6495 - 345 - 120 = 6030, and without a notice the tabs get 5910.
void frmView::SizeControls()
{
    const int shown = SSTab1.Tab();
    const int closeTop = std::max(0, ScaleHeight() - HeightTwips(cmdClose) - 120);
    MoveTwips(cmdClose, LeftTwips(cmdClose), closeTop);
    MoveTwips(cmdExpost, LeftTwips(cmdExpost), closeTop);
    const int tabWidth = ScaleWidth();
    int stripTop = closeTop;
    // isHidden tells whether the label itself was hidden. Its visibility would be false for as
    // long as the window isn't shown, and Fill calls this before that.
    if (!lblNotice.isHidden()) {
        // As many lines as the text takes at this width, ending with Close.
        const int left = LeftTwips(cmdClose) + WidthTwips(cmdClose) + 135;
        // At least one pixel, so that a very narrow window still gives heightForWidth a positive
        // width.
        const int width = std::max(PixelsToTwips(1), tabWidth - left - 120);
        const int height = std::max(HeightTwips(cmdClose), PixelsToTwips(lblNotice.heightForWidth(TwipsToPixels(width))));
        // The notice ends level with Close and grows upwards: at 690 high with Close at 6030 it
        // starts at 6030 + 345 - 690 = 5685, and the tabs end 120 above that.
        stripTop = std::max(0, closeTop + HeightTwips(cmdClose) - height);
        MoveTwips(lblNotice, left, stripTop, width, height);
    }
    const int tabHeight = std::max(0, stripTop - 120);
    SSTab1.Move(0, 0, tabWidth, tabHeight);
    // Places in the tab control's own terms, as the rules are given.
    const auto fill = [&](QWidget& w, int left, int top, int bottom) {
        place(w, left, top, std::max(0, tabWidth - 2 * left), std::max(0, bottom - top - left));
    };
    fill(gridAT, 240, 3960, tabHeight);
    fill(gridClaimsAcc, 120, 480, tabHeight);
    fill(gridClaimsRej, 120, 480, tabHeight);
    fill(txtMessage.Box(), 120, 1020, tabHeight);
    // The buttons of the Unknown and Statistics tabs stand at the same height, so one value places
    // all three, and the grids above them end there and not at the foot of the tab.
    const int buttonTop = std::max(0, tabHeight - HeightTwips(cmdPrintUnknown) - 120);
    place(cmdPrintUnknown, 120, buttonTop, 1125, 345);
    fill(gridUnknown, 120, 1080, buttonTop);
    place(cmdPrintStats, 120, buttonTop, 1125, 345);
    place(cmdHideRej, 1320, buttonTop, 1125, 345);
    fill(gridStats, 120, 480, buttonTop);
    // Puts back the tab noted at the start, so that resizing leaves the user on the same page.
    SSTab1.SetTab(shown);
}
