// The setup dialog's " Default Print" tab: the appointment column layout,
// edited in its list and written back by Save.
#include "appointments/setup/frmAppSetup.h"

#include "appointments/details/AppDetailsInput.h"
#include "appointments/details/modApp.h"
#include "appointments/setup/SlotTypeRules.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

namespace {

// The text of a Visible or Print cell is the flag itself: any text means set, an empty cell means
// clear. ToggleColumnFlag and cmdSaveColumns_Click test only for emptiness.
const QString kCheckMark = QStringLiteral("\u2714");

// ID, width and alignment start at zero width but still carry their values, so a row holds
// everything a save needs. kColumnsColumns is the column count that sizes the grid and bounds the
// loops over it; a new column belongs before it.
enum ColumnsColumn : int { ccID = 0, ccName, ccVisible, ccPrint, ccWidth, ccAlign, kColumnsColumns };

}  // namespace

void frmAppSetup::BuildColumns(QWidget* page)
{
    gridColumns = new FlexGrid(page, QStringLiteral("gridColumns"));
    gridColumns->Move(120, 120, 3600, 4020);
    cmdSaveColumns = new QPushButton(QStringLiteral("&Save"), page);
    cmdSaveColumns->setObjectName(QStringLiteral("cmdSaveColumns"));
    cmdSaveColumns->setToolTip(QStringLiteral("Save changes"));
    cmdSaveColumns->setAutoDefault(false);
    MoveTwips(cmdSaveColumns, 3840, 120, 1095, 375);
    connect(cmdSaveColumns, &QPushButton::clicked, this, &frmAppSetup::cmdSaveColumns_Click);
    connect(gridColumns, &FlexGrid::KeyPress, this, &frmAppSetup::gridColumns_KeyPress);
    connect(gridColumns, &FlexGrid::KeyDown, this, &frmAppSetup::gridColumns_KeyDown);
    connect(gridColumns, &FlexGrid::DblClick, this, &frmAppSetup::gridColumns_DblClick);
    connect(gridColumns, &FlexGrid::MouseDown, this, &frmAppSetup::gridColumns_MouseDown);
    connect(gridColumns, &FlexGrid::MouseMove, this, &frmAppSetup::gridColumns_MouseMove);
    connect(gridColumns, &FlexGrid::MouseUp, this, &frmAppSetup::gridColumns_MouseUp);
}

void frmAppSetup::SetupColumnsLook()
{
    SetupGrid(gridColumns, kColumnsColumns);
    // The column list is built without a header-less mode: row 0 is the heading, so the handlers
    // treat rows from 1 on as data.
    gridColumns->SetScrollBars(0);
    gridColumns->SetAllowUserResizing(3);
    gridColumns->SetRowHeightMin(300);
    gridColumns->SetWordWrap(true);
    SetGridColumn(gridColumns, ccID, QString(), 0, flexAlignLeftCenter);
    gridColumns->SetColWidth(ccID, 0);
    SetGridColumn(gridColumns, ccName, QStringLiteral("Description"), 1800, flexAlignLeftCenter);
    SetGridColumn(gridColumns, ccVisible, QStringLiteral("Visible"), 800, flexAlignCenterCenter);
    SetGridColumn(gridColumns, ccPrint, QStringLiteral("Print"), 800, flexAlignCenterCenter);
    SetGridColumn(gridColumns, ccWidth, QStringLiteral("Width"), 0, flexAlignLeftCenter);
    gridColumns->SetColWidth(ccWidth, 0);
    SetGridColumn(gridColumns, ccAlign, QStringLiteral("Alignment"), 0, flexAlignLeftCenter);
    gridColumns->SetColWidth(ccAlign, 0);
    FormatGridHeader(gridColumns, false);
}

void frmAppSetup::RefreshColumns()
{
    // Only the entries in use are copied, and the count is capped by the container's size so that
    // the copy can't run past its end: a count of 12 over 10 entries would copy 10.
    std::vector<AppColumnRecord> layout(gAppColumns.begin(),
                                        gAppColumns.begin() + std::min<long>(gAppColumnCount, long(gAppColumns.size())));
    const std::vector<ColumnListRow> rows = ColumnListRows(layout);
    // One row more than the data, for the heading: rows[0] lands in grid row 1.
    gridColumns->SetRows(int(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        const ColumnListRow& row = rows[i];
        gridColumns->SetTextMatrix(r, ccID, QString::number(row.id));
        gridColumns->SetTextMatrix(r, ccName, row.name);
        gridColumns->SetTextMatrix(r, ccVisible, row.visible ? kCheckMark : QString());
        gridColumns->SetTextMatrix(r, ccPrint, row.print ? kCheckMark : QString());
        gridColumns->SetTextMatrix(r, ccWidth, QString::number(row.width));
        gridColumns->SetTextMatrix(r, ccAlign, row.alignment);
    }
    // With the heading alone there is no row 1 to select.
    if (rows.empty())
        return;
    // Selecting from column 0 to the last one highlights the whole row. It also leaves column 0 as
    // the current column, which is why gridColumns_DblClick relies on m_mouseCol instead.
    gridColumns->SetRow(1);
    gridColumns->SetCol(0);
    gridColumns->SetColSel(kColumnsColumns - 1);
}

// Flips the flag in the list alone; gAppColumns keeps the old value until cmdSaveColumns_Click
// reads the rows back. The heading row is refused.
void frmAppSetup::ToggleColumnFlag(int col)
{
    const int row = gridColumns->Row();
    if (row < 1)
        return;
    gridColumns->SetTextMatrix(row, col, gridColumns->TextMatrix(row, col).isEmpty() ? kCheckMark : QString());
}

void frmAppSetup::gridColumns_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 'v' || KeyAscii == 'V')
        ToggleColumnFlag(ccVisible);
    else if (KeyAscii == 'p' || KeyAscii == 'P')
        ToggleColumnFlag(ccPrint);
}

void frmAppSetup::gridColumns_DblClick()
{
    const int row = gridColumns->Row();
    if (row < 1)
        return;
    // The column comes from the last mouse press or move, since selecting a row puts the grid's
    // own column back to 0.
    if (m_mouseCol == ccVisible || m_mouseCol == ccPrint) {
        ToggleColumnFlag(int(m_mouseCol));
    } else if (m_mouseCol == ccAlign) {
        // Only the alignment cycles: a description reading "Left" stays.
        gridColumns->SetTextMatrix(row, ccAlign, NextAlignmentName(gridColumns->TextMatrix(row, ccAlign)));
    }
}

void frmAppSetup::gridColumns_KeyDown(short& KeyCode, short& Shift)
{
    const int col = gridColumns->Col();
    // Alt must be the only modifier held. The keys handled here set KeyCode to 0 to mark them as
    // used up; others leave by the return with the code intact.
    if (Shift == vbAltMask) {
        if (KeyCode == vbKeyRight) {
            gridColumns->SetColWidth(col, gridColumns->ColWidth(col) + 60);
        } else if (KeyCode == vbKeyLeft) {
            // Narrowing goes in steps of 60 and ends at exactly 0, never below: a column of 800
            // reaches 20 after 13 presses, and the 14th hides it.
            if (gridColumns->ColWidth(col) > 60) {
                gridColumns->SetColWidth(col, gridColumns->ColWidth(col) - 60);
            } else {
                gridColumns->SetColWidth(col, 0);
                // A column just hidden can't stay the current one, so the next column takes over,
                // or the previous one when the last was hidden.
                gridColumns->SetCol(col + 1 < gridColumns->Cols() ? col + 1 : col - 1);
            }
        } else if (KeyCode == vbKeyUp || KeyCode == vbKeyDown) {
            // A minimum of 0 means none is set, as after a font change below, so the heading's
            // real height is the starting point. From 300, Up gives 285 and Down 315.
            int height = gridColumns->RowHeightMin();
            if (height <= 0)
                height = gridColumns->RowHeight(0);
            gridColumns->SetRowHeightMin(std::max(0, height + (KeyCode == vbKeyUp ? -15 : 15)));
        } else {
            return;
        }
        KeyCode = 0;
    } else if (Shift == 0 && (KeyCode == vbKeyAdd || KeyCode == vbKeySubtract)) {
        QFont font = gridColumns->font();
        const double size = font.pointSizeF();
        // A font of one point or less is not reduced further, which keeps the size above zero.
        if (KeyCode == vbKeySubtract && size <= 1)
            return;
        // The minimum is dropped because it would hold the rows at the old height when the font
        // gets smaller.
        gridColumns->SetRowHeightMin(0);
        font.setPointSizeF(size + (KeyCode == vbKeyAdd ? 1 : -1));
        gridColumns->setFont(font);
        KeyCode = 0;
    }
}

// --- swapping rows by dragging ------------------------------------------------------------------

void frmAppSetup::gridColumns_MouseDown(short& Button, short&, float& X, float& Y)
{
    // A press only arms a drag. Dragging begins in gridColumns_MouseMove once the pointer reaches
    // another row, so a plain click swaps nothing.
    long col = 0, row = 0;
    GridCellFromPoint(long(X), long(Y), col, row, *gridColumns);
    m_mouseCol = col;
    m_dragging = false;
    // Drags start on data rows only.
    m_pressed = Button == vbLeftButton && row >= 1;
    m_dragRow = m_pressed ? row : -1;
    m_lastRow = -1;
}

void frmAppSetup::gridColumns_MouseMove(short& Button, short&, float& X, float& Y)
{
    long col = 0, row = 0;
    GridCellFromPoint(long(X), long(Y), col, row, *gridColumns);
    m_mouseCol = col;
    // Clearing m_pressed makes this start happen once per press. Pressing on row 2 and moving to
    // row 4 starts the drag and highlights row 4; releasing there swaps rows 2 and 4.
    if (m_pressed && (Button & vbLeftButton) && row != m_dragRow) {
        m_pressed = false;
        m_dragging = true;
    }
    // Acts only on entering a new target row, so moves within one row don't select it again and
    // again.
    if (!m_dragging || row == m_lastRow || row == m_dragRow || row < 1)
        return;
    gridColumns->SetRow(int(row));
    gridColumns->SetCol(0);
    gridColumns->SetColSel(kColumnsColumns - 1);
    m_lastRow = row;
}

void frmAppSetup::gridColumns_MouseUp(short&, short&, float& X, float& Y)
{
    m_pressed = false;
    // Without a drag there is nothing to drop; the press has been disarmed either way.
    if (!m_dragging)
        return;
    m_dragging = false;
    long col = 0, row = 0;
    GridCellFromPoint(long(X), long(Y), col, row, *gridColumns);
    // Drops land on data rows only.
    if (row >= 1 && row != m_dragRow)
        SwapColumnRows(int(m_dragRow), int(row));
}

// Exchanges two rows and shifts none between them: dragging the first of 1, 2, 3 onto the third
// gives 3, 2, 1. Every column is swapped, the hidden ones too, so the ID keeps its own width and
// alignment.
void frmAppSetup::SwapColumnRows(int a, int b)
{
    for (int col = 0; col < kColumnsColumns; ++col) {
        const QString text = gridColumns->TextMatrix(a, col);
        gridColumns->SetTextMatrix(a, col, gridColumns->TextMatrix(b, col));
        gridColumns->SetTextMatrix(b, col, text);
    }
}

void frmAppSetup::cmdSaveColumns_Click()
{
    std::vector<ColumnListRow> rows;
    for (int r = 1; r < gridColumns->Rows(); ++r) {
        // A row without an ID stands for no column of the layout and is left out.
        if (gridColumns->TextMatrix(r, ccID).isEmpty())
            continue;
        rows.push_back(ColumnListRow{BoxNumber(gridColumns->TextMatrix(r, ccID)), gridColumns->TextMatrix(r, ccName),
                                     !gridColumns->TextMatrix(r, ccVisible).isEmpty(),
                                     !gridColumns->TextMatrix(r, ccPrint).isEmpty(),
                                     BoxNumber(gridColumns->TextMatrix(r, ccWidth)),
                                     gridColumns->TextMatrix(r, ccAlign)});
    }
    // The rows go into gAppColumns in list order first, because SaveColumns is handed no rows of
    // its own. The flag that makes the book rebuild is set only when it reports success.
    ApplyColumnListRows(rows, gAppColumns);
    if (SaveColumns())
        bColumnsChanged = true;
}
