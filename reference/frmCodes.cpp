/*
 * Shows six code tables on six tabs and lets the user look up, delete and refresh their rows.
 * Form_Load reads each table with ReadCodeList, which fills the grid, keeps the result set open in
 * dat and leaves the column layout to SetupCodeGrid; ShowCodeList then shows either the grid or a
 * message. For each tab the grid, dat and m_rowCount describe the same rows and have to change
 * together, as cmdDelete_Click does. Changes are noted in flags, and cmdClose_Click uses them to
 * reload the lists of the claim and patient windows.
 */
#include "reference/frmCodes.h"

#include "claims/entry/frmClaim.h"

#include "patients/frmPatients.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "reference/modCodes.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <vector>

namespace {

constexpr int kWidth = 8535, kHeight = 6390;
constexpr int kNoChange = -1;

// One entry per tab, found by the tab number, so the order has to match the tab constants and the
// first number in each kLayout row.
struct TabInfo {
    const char* caption;
    const char* table;
    const char* noCodesTag;  // the message's "There are no <tag> entered yet."
};

constexpr TabInfo kTabs[frmCodes::kTabCount] = {
    {"&OHIP Codes", "servicecodes", "OHIP service codes"},
    {"&Quick Service Codes", "quickservcodes", "quick codes"},
    {"Di&rect Service Codes", "servicecodesdirect", "direct service codes"},
    {"Quick Diag.", "quickdiagcodes", "quick diagnostic codes"},
    {"Facility", "quickfaccodes", "quick facility codes"},
    {"City", "quickcitycodes", "quick city codes"},
};

// One column of a list's layout; a header of nullptr keeps the column name.
struct ColumnLayout {
    int tab, col;
    const char* header;
    int width;      // twips; kNoChange keeps the grid's default
    int alignment;  // kNoChange keeps left alignment
};

// Lists what departs from the defaults, by tab and column position. A width of 0 hides a column
// but leaves its text in the grid.
constexpr ColumnLayout kLayout[] = {
    {0, 0, "Code", 600, kNoChange},
    {0, 1, nullptr, 3900, kNoChange},
    {1, 0, nullptr, 990, flexAlignCenterCenter},
    {1, 1, nullptr, 2700, kNoChange},
    {1, 2, "Diag.", 720, flexAlignRightCenter},
    {1, 3, nullptr, 1200, kNoChange},
    {1, 4, nullptr, 1200, kNoChange},
    {1, 6, nullptr, 0, kNoChange},  // NumServ: carried, not shown
    {2, 0, nullptr, 1200, flexAlignCenterCenter},
    {2, 1, nullptr, 3900, kNoChange},
    {2, 2, nullptr, 1200, flexAlignRightCenter},
    {3, 0, nullptr, kNoChange, flexAlignCenterCenter},
    {4, 0, nullptr, 1200, flexAlignCenterCenter},
    {4, 1, nullptr, 1200, kNoChange},
    {4, 2, nullptr, 3300, kNoChange},
    {5, 0, nullptr, 1200, flexAlignCenterCenter},
    {5, 1, nullptr, 2100, kNoChange},
    {5, 2, nullptr, 1200, kNoChange},
    {5, 3, nullptr, 1200, kNoChange},
};

// The service codes come in code order: the find walks down the list.
QString ListSource(int tab)
{
    // The star delivers the columns in table order, and kLayout addresses them by that position,
    // so a column inserted into a table shifts its layout.
    QString sql = QStringLiteral("Select * From ") + QString::fromLatin1(kTabs[tab].table);
    if (tab == frmCodes::tabServiceCodes)
        sql += QStringLiteral(" Order By ServiceCode");
    return sql;
}

// No repaint of a grid while it fills, whatever happens on the way.
class RedrawOff {
public:
    // Remembers the earlier state rather than simply switching drawing on at the end, so a grid
    // that was already quiet stays quiet.
    explicit RedrawOff(FlexGrid& grid) : m_grid(grid), m_was(grid.Redraw()) { grid.SetRedraw(false); }
    ~RedrawOff() { m_grid.SetRedraw(m_was); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    FlexGrid& m_grid;
    bool m_was;
};

}  // namespace

QString frmCodes::TableName(int tab)
{
    // The tab is not checked here; it must lie between 0 and kTabCount - 1.
    return QString::fromLatin1(kTabs[tab].table);
}

frmCodes::frmCodes(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCodes"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Manage Codes"));
    Move(0, 0, kWidth, kHeight);

    tabCodes.Move(120, 600, 8295, 5100);
    for (int tab = 0; tab < kTabCount; ++tab) {
        QWidget* page = tabCodes.AddTab(QString::fromLatin1(kTabs[tab].caption));
        // Tab 0 has the find row above its list.
        const int top = tab == tabServiceCodes ? 525 : 105;
        // Both kinds of list end at the same height: 525 + 4080 and 105 + 4500 are both 4605.
        const int height = tab == tabServiceCodes ? 4080 : 4500;

        auto* border = lblBorder.Add(tab, new QLabel(page));
        border->setObjectName(QStringLiteral("lblBorder"));
        border->setFrameStyle(QFrame::Box | QFrame::Plain);
        MoveTwips(border, 105, top, 7995, height);

        auto* message = lblNoCodes.Add(tab, new QLabel(page));
        message->setObjectName(QStringLiteral("lblNoCodes"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        // Message and grid fill the same place, 15 inside the border on each side; ShowCodeList
        // shows one of the two.
        MoveTwips(message, 120, top + 15, 7965, height - 30);

        auto* grid = gridCodes.Add(tab, new FlexGrid(page, QStringLiteral("gridCodes")));
        grid->Move(120, top + 15, 7965, height - 30);
    }

    QWidget* first = tabCodes.Page(tabServiceCodes);
    lblFindCode = new QLabel(QStringLiteral("Find OHIP Service Code:"), first);
    lblFindCode->setObjectName(QStringLiteral("lblFindCode"));
    MoveTwips(lblFindCode, 120, 165, 1935, 255);
    txtFindCode = new CoolBox(first, QStringLiteral("txtFindCode"));
    txtFindCode->Move(2070, 105, 900, 315);
    // Room for a code with its suffix letter, which the Return key drops before the search.
    txtFindCode->SetMaxLength(5);
    lblFindCode->setBuddy(txtFindCode->textBox());

    QPushButton* buttons[] = {&cmdAdjustCode, &cmdOpen, &cmdHaveDisk, &cmdAddNew, &cmdDelete, &cmdPrint, &cmdClose};
    int left = 120;
    for (QPushButton* b : buttons) {
        MoveTwips(b, left, 5835, 1140, 375);
        // An auto-default button would answer Return, which the find box and the lists handle
        // themselves.
        b->setAutoDefault(false);
        // A hidden button keeps its place in the row. The seventh starts at 7230 and ends at 8370,
        // within the window's 8535.
        left += 1185;
    }
    cmdAdjustCode.setObjectName(QStringLiteral("cmdAdjustCode"));
    cmdOpen.setObjectName(QStringLiteral("cmdOpen"));
    cmdHaveDisk.setObjectName(QStringLiteral("cmdHaveDisk"));
    cmdAddNew.setObjectName(QStringLiteral("cmdAddNew"));
    cmdDelete.setObjectName(QStringLiteral("cmdDelete"));
    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdAdjustCode.hide();
    SetCancelButton(&cmdClose);

    connect(&tabCodes, &TabStrip::Click, this, &frmCodes::tabCodes_Click);
    gridCodes.Connect(&FlexGrid::KeyPress, this, &frmCodes::gridCodes_KeyPress);
    connect(txtFindCode, &CoolBox::KeyPress, this, &frmCodes::txtFindCode_KeyPress);
    connect(txtFindCode, &CoolBox::LostFocus, this, &frmCodes::txtFindCode_LostFocus);
    connect(&cmdDelete, &QPushButton::clicked, this, &frmCodes::cmdDelete_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmCodes::cmdClose_Click);
    WireCodeActions();
}

frmCodes::~frmCodes() = default;

// --- opening and activation ---------------------------------------------------------

void frmCodes::Form_Load()
{
    // Centres the window in twips: at 15 twips a pixel a screen 1920 wide has 28800, so the left
    // edge lands at (28800 - 8535) / 2 = 10132. Without a screen the constructor's position stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - kWidth) / 2,
             (PixelsToTwips(screen->geometry().height()) - kHeight) / 2, kWidth, kHeight);
    for (int tab = 0; tab < kTabCount; ++tab) {
        SetWidgetBackColor(lblBorder[tab], gFieldColor);
        lblNoCodes[tab].setText(QStringLiteral("There are no ") + QString::fromLatin1(kTabs[tab].noCodesTag) +
                                QStringLiteral(" entered yet.\nTo add a new one, click the 'Add New' button below."));
    }
    txtFindCode->SetBackColor(gFieldColor);
    txtFindCode->SetBackColorFocus(gFocusColor);
    try {
        cmdAdjustCode.setVisible(GetSetting(gAppName, QStringLiteral("Options"), QStringLiteral("EnableAna"),
                                            QString()) == QLatin1String("1"));
        ShowProgress(0, 0, QStringLiteral("Please Wait..."));
        for (int tab = 0; tab < kTabCount; ++tab)
            ReadCodeList(tab);
        for (int tab = 0; tab < kTabCount; ++tab)
            ShowCodeList(tab);
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Outside the try block, so the progress window goes away after a failure too.
    UnloadForm<frmWorking>();
}

void frmCodes::Form_Activate()
{
    try {
        if (!CheckWindowAccess(this))
            return;
        if (tabCodes.Tab() == tabServiceCodes && txtFindCode->Enabled() && txtFindCode->isVisible())
            txtFindCode->SetFocus();
        else if (tabCodes.Tab() == tabQuickCodes && cmdAddNew.isVisible())
            cmdAddNew.setFocus();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmCodes::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    // A one-pixel pen draws the right and bottom lines one pixel beyond the given size; without
    // the -1 they would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- lists ----------------------------------------------------------------------------

void frmCodes::ReadCodeList(int tab)
{
    FlexGrid& grid = gridCodes[tab];
    // The old set goes first, and the count with it. If the query below throws, dat is empty and
    // the count 0, which makes SetupCodeGrid and cmdDelete_Click return early.
    if (dat[size_t(tab)]) {
        dat[size_t(tab)]->Close();
        dat[size_t(tab)].reset();
    }
    m_rowCount[size_t(tab)] = 0;

    // Read whole before the grid is touched, so the grid is laid out once.
    auto rs = OpenMainRecordset(ListSource(tab), dao::dbOpenDynaset);
    // The set is a dynaset and stays open after reading, because cmdDelete_Click deletes through
    // it. The loop below leaves it at its end.
    const int cols = rs->FieldCount();
    std::vector<QStringList> cells;
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList& line = cells.emplace_back();
        line.reserve(cols);
        for (int c = 0; c < cols; ++c)
            line.append(CodeCellText(rs->Fields(c)));
    }
    // Counted now, because LoadTexts below receives the cells by move.
    const long rows = long(cells.size());

    // Stays in force to the end of the method, so SetupCodeGrid works on a quiet grid too.
    RedrawOff quiet(grid);
    SetupGrid(&grid, cols);
    for (int c = 0; c < cols; ++c)
        grid.SetColAlignment(c, flexAlignLeftCenter);
    // An empty table keeps the one empty line of a new list.
    if (rows > 0)
        grid.LoadTexts(cols, std::move(cells));
    for (int line = 1; line <= rows; ++line)
        grid.SetRowData(line, line - 1);  // the row's position in the result set
    dat[size_t(tab)] = std::move(rs);
    m_rowCount[size_t(tab)] = rows;
    SetupCodeGrid(tab);
}

// Takes the headers from the table, lets kLayout override them, then fits the columns left without
// a width. It needs the set that ReadCodeList has stored in dat; without one it leaves the grid
// alone.
void frmCodes::SetupCodeGrid(int tab)
{
    FlexGrid& grid = gridCodes[tab];
    const dao::Recordset* rs = dat[size_t(tab)].get();
    if (!rs)
        return;
    for (int c = 0; c < grid.Cols() && c < rs->FieldCount(); ++c)
        grid.SetTextMatrix(0, c, rs->FieldInfo(c).Name);
    std::vector<bool> sized(size_t(std::max(0, grid.Cols())), false);
    for (const ColumnLayout& layout : kLayout) {
        if (layout.tab != tab || layout.col >= grid.Cols())
            continue;
        if (layout.header)
            grid.SetTextMatrix(0, layout.col, QString::fromLatin1(layout.header));
        if (layout.width != kNoChange) {
            grid.SetColWidth(layout.col, layout.width);
            // A width of 0 counts as sized too, or the fitting below could bring the hidden
            // NumServ column back.
            sized[size_t(layout.col)] = true;
        }
        if (layout.alignment != kNoChange)
            grid.SetColAlignment(layout.col, layout.alignment);
    }
    FormatGridHeader(&grid, false);
    // A column the layout gives no width keeps the default one, widened where
    // its column name needs more (FeeAssistant, UnitsAssistant).
    for (int c = 0; c < grid.Cols(); ++c)
        if (!sized[size_t(c)])
            grid.FitColumnToHeader(c);
    if (grid.Rows() > 1)
        SelectLine(grid, 1);
}

void frmCodes::ReReadServiceCodes()
{
    // Laid out as when the window opened: the code and its description keep
    // their widths rather than shrink with every other column.
    ReadCodeList(tabServiceCodes);
}

void frmCodes::ShowCodeGrid()
{
    if (tabCodes.Tab() >= 0)
        ShowCodeList(tabCodes.Tab());
}

void frmCodes::ShowCodeList(int tab)
{
    // Judged by the rows read, not by grid.Rows(), since an empty table still leaves one blank
    // line in the grid.
    const bool shown = m_rowCount[size_t(tab)] > 0;
    gridCodes[tab].setVisible(shown);
    lblNoCodes[tab].setVisible(!shown);
    if (tab == tabServiceCodes) {
        lblFindCode->setVisible(shown);
        txtFindCode->SetVisible(shown);
    }
}

void frmCodes::SelectLine(FlexGrid& grid, int line)
{
    grid.SetRow(line);
    grid.SetCol(0);
    // Set last, since setting the row or column shrinks the selection to a single cell.
    grid.SetColSel(grid.Cols() - 1);
}

void frmCodes::tabCodes_Click(short)
{
    try {
        const int tab = tabCodes.Tab();
        ShowCodeGrid();
        cmdHaveDisk.setVisible(tab == tabServiceCodes);
        // Relies on the order of the tab constants: the service, quick and direct codes come
        // first, and the tabs after them have no Open button.
        cmdOpen.setVisible(tab <= tabDirectCodes);
        FlexGrid& grid = gridCodes[tab];
        if (grid.Rows() > 1 && grid.Cols() > 0)
            grid.SetColSel(grid.Cols() - 1);
        if (tab != tabServiceCodes && cmdAddNew.isVisible())
            cmdAddNew.setFocus();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// --- finding a service code -------------------------------------------------------------

void frmCodes::FindServiceCode(const QString& text)
{
    // Walks to the first code not below the text, or to the last line if there is none. With A001,
    // A007 and B010 in the list, A005 selects A007 and Z999 selects B010. This needs the ascending
    // order that ListSource asks for.
    FlexGrid& grid = gridCodes[tabServiceCodes];
    if (grid.Rows() < 2)
        return;
    int line = 1;
    while (line < grid.Rows() - 1 && grid.TextMatrix(line, 0) < text)
        ++line;
    if (line < grid.TopRow() || line >= grid.TopRow() + grid.VisibleRows())
        grid.SetTopRow(line);
    SelectLine(grid, line);
    grid.setFocus();
}

void frmCodes::txtFindCode_KeyPress(short& KeyAscii)
{
    if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        KeyAscii = short(KeyAscii - 'a' + 'A');
        return;
    }
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    // Typed letters are capitals already, but pasted ones need not be.
    QString text = txtFindCode->Text().toUpper();
    // The text stays selected so that the next code typed replaces it.
    txtFindCode->SetSelStart(0);
    txtFindCode->SetSelLength(int(txtFindCode->Text().size()));
    // The table holds codes without their suffix letter.
    if (text.size() > 4)
        text = text.left(4);
    FindServiceCode(text);
}

void frmCodes::txtFindCode_LostFocus()
{
    // Undoes what gridCodes_KeyPress switched off for a letter passed on from the list.
    txtFindCode->SetSelectOnFocus(true);
}

void frmCodes::gridCodes_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        gridCodes_DblClick(Index);
        return;
    }
    const bool letter = (KeyAscii >= 'A' && KeyAscii <= 'Z') || (KeyAscii >= 'a' && KeyAscii <= 'z');
    // Only the service codes have a find box; the other lists ignore letters.
    if (!letter || Index != tabServiceCodes || !txtFindCode->isVisible())
        return;
    const QString typed = QString(QChar(KeyAscii)).toUpper();
    KeyAscii = 0;
    // Must come before SetFocus, or the letter just put in would be selected and the next key
    // would replace it. With the caret set behind it, typing A0 over the list leaves A0 in the
    // find box.
    txtFindCode->SetSelectOnFocus(false);
    txtFindCode->SetText(typed);
    txtFindCode->SetFocus();
    txtFindCode->SetSelStart(int(typed.size()));
}

// --- deleting -------------------------------------------------------------------------------

void frmCodes::cmdDelete_Click()
{
    try {
        const int tab = tabCodes.Tab();
        FlexGrid& grid = gridCodes[tab];
        dao::Recordset* rs = dat[size_t(tab)].get();
        // There is nothing to delete without an open set, in a hidden or empty list, or while the
        // header is the current line. The question comes only after these tests.
        if (!rs || grid.isHidden() || m_rowCount[size_t(tab)] <= 0 || grid.Row() < 1)
            return;
        if (!AskYesNo(QStringLiteral("Are you sure you want to delete this code?")))
            return;
        const int line = grid.Row();
        // The line's own row, also where another row has the same code.
        rs->MoveFirst();
        if (const long position = grid.RowData(line); position > 0)
            rs->Move(position);
        rs->Delete();
        // Lowered before ShowCodeGrid, which goes by this count when it switches to the message.
        --m_rowCount[size_t(tab)];
        // The only line stays; the list is hidden below.
        if (grid.Rows() > 2) {
            grid.RemoveItem(line);
            SelectLine(grid, std::min(line, grid.Rows() - 1));
        }
        ShowCodeGrid();
        // Reached only when the delete raised no error; cmdClose_Click reads these flags.
        if (tab == tabQuickCodes)
            bQuickCodesChanged = true;
        else if (tab == tabDirectCodes)
            bDirectCodesChanged = true;
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// --- closing ----------------------------------------------------------------------------------

void frmCodes::cmdClose_Click()
{
    // The windows that show what changed get their lists again, in this order.
    try {
        // Reloading waits until the window closes, so several changes cost one reload. A failure
        // in this block is reported and does not keep the window open.
        if (bQuickCodesChanged)
            FormInstance<frmClaim>().LoadDefaultQuickCode();
        if (bDirectCodesChanged)
            FormInstance<frmClaim>().LoadServiceCodesDirect();
    } catch (const AppError& e) {
        ReportError(e);
    }
    if (bFacilityCodesChanged) {
        FormInstance<frmClaim>().LoadFacility();
        FormInstance<frmPatients>().LoadFacility();
    }
    Unload();
}

void frmCodes::Form_Unload(short&)
{
    // Each set has its own try block, so one that fails to close does not keep the others open.
    // The error is dropped because the window is going anyway, and reset releases the set in
    // either case.
    for (auto& set : dat) {
        try {
            if (set)
                set->Close();
        } catch (const AppError&) {
        }
        set.reset();
    }
}
