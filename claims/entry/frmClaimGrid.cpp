// The service-line grid of the claim window: its cells, their geometry, and
// adding, inserting, deleting and scrolling lines.
#include "claims/entry/LineGridGeometry.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "platform/ProgramFolder.h"

#include <QScopeGuard>

namespace {

// The frame behind the cells, whose 1-pixel gaps show as grid lines.
constexpr long kGridBackColor = RGB(160, 160, 160);

// Runs one step and drops a std::exception it throws, so that the steps after it still run.
// InsertLine and DeleteLine wrap each step on its own: a failed copy of one line does not stop the
// rest of the shift.
template <class F>
void CarryOn(F&& fn)
{
    try {
        fn();
    } catch (const std::exception&) {
    }
}

}  // namespace

void frmClaim::BuildGrid(QWidget* page)
{
    fraGrid = new QFrame(page);
    fraGrid->setObjectName(QStringLiteral("fraGrid"));
    MoveTwips(fraGrid, kGridLeft, kGridTop, kGridFrameWidth, kGridFrameHeight);
    SetWidgetBackColor(*fraGrid, kGridBackColor);

    lblHeader = new QLabel(fraGrid);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    // The three arrays run in parallel: index k picks the label, its object name and its caption
    // text, so a new column needs an entry at the same place in each.
    QLabel** captions[] = {&lblServiceCode, &lblDiagCode, &lblNumServ, &lblFee, &lblServiceDate};
    const char* names[] = {"lblServiceCode", "lblDiagCode", "lblNumServ", "lblFee", "lblServiceDate"};
    const char* texts[] = {"Service Code", "Diagnostic Code", "# of Services", "Fee", "Service Date"};
    for (int k = 0; k < 5; ++k) {
        *captions[k] = new QLabel(QString::fromLatin1(texts[k]), fraGrid);
        (*captions[k])->setObjectName(QString::fromLatin1(names[k]));
        (*captions[k])->setAlignment(Qt::AlignCenter);
    }
    // These four frames are the outer border. They get no size here; SetUpGrid places them as top,
    // left, bottom and right edge, in index order.
    for (int i = 0; i < 4; ++i) {
        auto* line = linGrid.Add(i, new QFrame(fraGrid));
        line->setObjectName(QStringLiteral("linGrid"));
        SetWidgetBackColor(*line, vbBlack);
    }
    FlatScrollBar1 = new QScrollBar(Qt::Vertical, fraGrid);
    FlatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    FlatScrollBar1->hide();
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, &frmClaim::FlatScrollBar1_Change);

    // Connected on the arrays, not on single cells: CreateLineCells itself hooks up nothing but
    // the fee clicks, so the cells of added lines depend on these connections.
    txtServiceCode.Connect(&CoolBox::GotFocus, this, &frmClaim::txtServiceCode_GotFocus);
    for (auto* cells : {&txtDiagCode, &txtNumServ, &txtFee, &txtServiceDate})
        cells->Connect(&CoolBox::GotFocus, this, &frmClaim::LineCell_GotFocus);
    ConnectServiceCodeCells();
    ConnectDiagCells();
    ConnectLineCells();
    CreateLineCells(0);
    for (CoolBox* cell : {&txtServiceCode[0], &txtDiagCode[0], &txtNumServ[0], &txtFee[0], &txtServiceDate[0]})
        cell->show();

    // A child of the page, not of the grid frame, so its position is in page coordinates.
    // LayoutLineGrid adds the frame's left edge for that reason.
    lblFeeTotal = new QLabel(page);
    lblFeeTotal->setObjectName(QStringLiteral("lblFeeTotal"));
    lblFeeTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MoveTwips(lblFeeTotal, kGridLeft, kGridTop + kGridFrameHeight + 45, 1455, 255);

    // The pick lists and the description panel of the cells, placed by
    // the cell that opens them.
    QListWidget** lists[] = {&lstQuickCodes, &lstServiceCodeDirect, &lstDiagCodes, &lstDiagCodesSub,
                             &lstServiceCodesSub};
    const char* listNames[] = {"lstQuickCodes", "lstServiceCodeDirect", "lstDiagCodes", "lstDiagCodesSub",
                               "lstServiceCodesSub"};
    for (int i = 0; i < 5; ++i) {
        *lists[i] = new QListWidget(page);
        (*lists[i])->setObjectName(QString::fromLatin1(listNames[i]));
        MoveTwips(*lists[i], kGridLeft, kGridTop, 6000, 1935);
        (*lists[i])->hide();
    }
    fraServCode = new QFrame(page);
    fraServCode->setObjectName(QStringLiteral("fraServCode"));
    fraServCode->setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(fraServCode, (kPageWidth - 6000) / 2, kGridTop + kGridFrameHeight + 345, 6000, 495);
    lblServCodeBack = new QLabel(fraServCode);
    lblServCodeBack->setObjectName(QStringLiteral("lblServCodeBack"));
    MoveTwips(lblServCodeBack, 0, 0, 6000, 495);
    lblServCode = new QLabel(fraServCode);
    lblServCode->setObjectName(QStringLiteral("lblServCode"));
    lblServCode->setWordWrap(true);
    MoveTwips(lblServCode, 60, 30, 5880, 435);
    fraServCode->hide();
    ConnectPickLists();
}

// Turns the frame height into row height, row pitch and number of visible rows, and keeps them for
// PlaceLine, AddLine and ScrollGrid. Needs the widgets of BuildGrid.
void frmClaim::SetUpGrid()
{
    const int px = TwipsPerPixelY();
    const LineGridRows rows = LineGridRowsFor(kGridFrameHeight, px);
    lRowHeight = rows.rowHeight;
    lVisibleRows = rows.visibleRows;
    m_firstRowTop = rows.firstRowTop;
    m_rowPitch = rows.rowPitch;
    CoolBox* cells[] = {&txtServiceCode[0], &txtDiagCode[0], &txtNumServ[0], &txtFee[0], &txtServiceDate[0]};
    for (CoolBox* cell : cells) {
        cell->SetBackColor(gFieldColor);
        cell->SetBackColorFocus(gFieldColor);
        // Only the vertical placing is set here; left and width stay as they are until
        // LayoutLineGrid sets the columns.
        cell->Move(cell->Left(), m_firstRowTop, cell->Width(), int(lRowHeight));
    }
    for (CoolBox* cell : {&txtServiceCode[0], &txtFee[0], &txtServiceDate[0]})
        cell->SetBackColorFocus(gFocusColor);
    for (QLabel* caption : {lblServiceCode, lblDiagCode, lblNumServ, lblFee, lblServiceDate}) {
        SetWidgetBackColor(*caption, gHeaderColor);
        MoveTwips(caption, LeftTwips(*caption), rows.captionTop, WidthTwips(*caption), rows.captionHeight);
    }
    SetWidgetBackColor(*lblHeader, gHeaderColor);
    const int pxX = TwipsPerPixelX();
    MoveTwips(lblHeader, pxX, px, kGridFrameWidth - 2 * pxX, rows.headerHeight);
    const int right = kGridFrameWidth - pxX;
    const int bottom = kGridFrameHeight - px;
    // Top and bottom edges end at the right edge and the left edge ends at the bottom one; the
    // right edge runs the full frame height and so closes the lower right corner.
    MoveTwips(linGrid[0], 0, 0, right, px);
    MoveTwips(linGrid[1], 0, 0, pxX, bottom);
    MoveTwips(linGrid[2], 0, bottom, right, px);
    MoveTwips(linGrid[3], right, 0, pxX, kGridFrameHeight);
}

// Makes the five cells of one line, hidden, and adds them to the arrays under that line number.
// The caller counts the line and brings it into view.
void frmClaim::CreateLineCells(int line)
{
    struct Cell {
        ControlArray<CoolBox>* array;
        const char* name;
        int maxLength;
        bool pullDown;
        bool focusColor;
    };
    // In the order the form always created them.
    const Cell cells[] = {
        {&txtFee, "txtFee", 12, false, true},
        {&txtServiceCode, "txtServiceCode", 0, true, true},
        {&txtDiagCode, "txtDiagCode", 0, true, false},
        {&txtNumServ, "txtNumServ", 6, false, false},
        {&txtServiceDate, "txtServiceDate", 0, true, true},
    };
    const QPixmap arrow = QPixmap::fromImage(gDropDownPicture);
    for (const Cell& c : cells) {
        auto* box = new CoolBox(fraGrid, QString::fromLatin1(c.name));
        box->SetBorderStyle(0);
        box->SetMaxLength(c.maxLength);
        box->SetBackColor(gFieldColor);
        box->SetBackColorFocus(c.focusColor ? gFocusColor : gFieldColor);
        if (c.pullDown) {
            box->SetHasPullDown(true);
            if (!arrow.isNull())
                box->SetPicture(arrow);
        }
        if (line > 0) {
            const CoolBox& first = (*c.array)[0];
            box->Move(first.Left(), first.Top(), first.Width(), first.Height());
        }
        box->hide();
        c.array->Add(line, box);
        // The array's address tells which column this is, so only fee boxes are watched for
        // clicks.
        if (c.array == &txtFee)
            WatchFeeClicks(*box);
    }
    // Tab goes along the line as its columns are shown: from the fee to the date, as Enter does.
    // Each box moves with its text box inside.
    CoolBox* columns[] = {&txtServiceCode[line], &txtDiagCode[line], &txtNumServ[line], &txtFee[line],
                          &txtServiceDate[line]};
    for (int k = 1; k < 5; ++k)
        QWidget::setTabOrder(columns[k - 1], columns[k]);
}

// Contains lets this also run on a line of which only some cells were made. The fee record goes
// too, so that a line later added under the same number does not inherit it.
void frmClaim::DestroyLineCells(int line)
{
    for (auto* cells : {&txtFee, &txtServiceCode, &txtDiagCode, &txtNumServ, &txtServiceDate})
        if (cells->Contains(line))
            cells->Remove(line);
    m_pricedFees.erase(line);
}

void frmClaim::PlaceLine(long line, long row)
{
    const int top = m_firstRowTop + int(row) * m_rowPitch;
    for (auto* cells : {&txtServiceCode, &txtDiagCode, &txtNumServ, &txtFee, &txtServiceDate}) {
        CoolBox& cell = (*cells)[int(line)];
        cell.Move(cell.Left(), top, cell.Width(), cell.Height());
    }
}

void frmClaim::ShowLine(long line, bool visible)
{
    for (auto* cells : {&txtServiceCode, &txtDiagCode, &txtNumServ, &txtFee, &txtServiceDate})
        (*cells)[int(line)].SetVisible(visible);
}

// Spreads the columns over the given width: the full frame without a scroll bar, less
// kGridScrollBarWidth with one. Hidden lines are moved too, so a line scrolled into view already
// has the right columns.
void frmClaim::LayoutLineGrid(int width)
{
    const int px = TwipsPerPixelX();
    const LineGridColumns c = LineGridColumnsFor(width, px);
    lColWidth = c.colWidth;
    lDateColWidth = c.dateColWidth;
    ControlArray<CoolBox>* arrays[] = {&txtServiceCode, &txtDiagCode, &txtNumServ, &txtFee, &txtServiceDate};
    QLabel* captions[] = {lblServiceCode, lblDiagCode, lblNumServ, lblFee, lblServiceDate};
    for (int k = 0; k < 5; ++k) {
        const int cellWidth = k == 4 ? c.dateColWidth : c.colWidth;
        for (CoolBox* cell : *arrays[k])
            cell->Move(c.left[k], cell->Top(), cellWidth, cell->Height());
        QLabel* caption = captions[k];
        // A caption is one pixel wider than its cells, which covers the gap to the next column;
        // the last one, the date, has no next column.
        MoveTwips(caption, c.left[k], TopTwips(*caption), k == 4 ? c.dateColWidth : c.colWidth + px,
                  HeightTwips(*caption));
    }
    // Keeps the total under the fee column (index 3), converted from frame to page coordinates.
    MoveTwips(lblFeeTotal, LeftTwips(*fraGrid) + c.left[3] - 2 * px, TopTwips(*lblFeeTotal), c.colWidth,
              HeightTwips(*lblFeeTotal));
}

// Appends one empty line. With keepPosition the view stays and the new cells remain hidden until
// scrolled to; otherwise the grid scrolls to the end.
void frmClaim::AddLine(bool keepPosition)
{
    // A hidden bar means that no line lies beyond the visible rows yet. DeleteLine restores this
    // state when the lines fit again.
    if (FlatScrollBar1->isHidden()) {
        const int px = TwipsPerPixelX();
        const int pxY = TwipsPerPixelY();
        {
            // A new range can change the bar's value, and the handler would then scroll to a line
            // whose cells do not exist yet.
            const QSignalBlocker quiet(FlatScrollBar1);
            FlatScrollBar1->setMinimum(0);
            FlatScrollBar1->setMaximum(int(iLineCount - lVisibleRows + 1));
        }
        MoveTwips(FlatScrollBar1, kGridFrameWidth - px - kGridScrollBarWidth, pxY, kGridScrollBarWidth,
                  kGridFrameHeight - 2 * pxY);
        FlatScrollBar1->show();
        LayoutLineGrid(kGridFrameWidth - kGridScrollBarWidth);
    }
    CreateLineCells(iLineCount);
    // The new cells take the current column layout.
    for (auto* cells : {&txtServiceCode, &txtDiagCode, &txtNumServ, &txtFee, &txtServiceDate}) {
        const CoolBox& first = (*cells)[0];
        (*cells)[iLineCount].Move(first.Left(), first.Top(), first.Width(), first.Height());
        (*cells)[iLineCount].SetText(QString());
    }
    ++iLineCount;
    FlatScrollBar1->setMaximum(int(iLineCount - lVisibleRows));
    // Setting the value is what scrolls: valueChanged leads through FlatScrollBar1_Change to
    // ScrollGrid.
    if (!keepPosition)
        FlatScrollBar1->setValue(FlatScrollBar1->maximum());
}

void frmClaim::FlatScrollBar1_Change(int value)
{
    ScrollGrid(value);
}

// Makes newFirst the top line by hiding the lines that leave and placing the others in rows.
// newFirst + lVisibleRows must not exceed iLineCount, since the placing loop does not check it;
// the bar's maximum keeps to this.
void frmClaim::ScrollGrid(long newFirst)
{
    if (newFirst == lFirstLine)
        return;
    // The frame is frozen while the rows move and painted once afterwards.
    // It is not hidden: that would take the focus from the cell being typed in.
    fraGrid->setUpdatesEnabled(false);
    try {
        if (newFirst > lFirstLine) {
            for (long line = lFirstLine; line < newFirst; ++line)
                if (line < iLineCount)
                    ShowLine(line, false);
        } else {
            for (long line = newFirst + lVisibleRows; line < lFirstLine + lVisibleRows; ++line)
                if (line < iLineCount)
                    ShowLine(line, false);
        }
        for (long r = 0; r < lVisibleRows; ++r) {
            PlaceLine(newFirst + r, r);
            ShowLine(newFirst + r, true);
        }
        // Set last, so that after a failed move it still holds the old first line.
        lFirstLine = newFirst;
    } catch (const AppError& e) {
        // Without this the frame would stay frozen after an error.
        fraGrid->setUpdatesEnabled(true);
        ReportError(e, QStringLiteral("ScrollGrid To ") + QString::number(newFirst));
        return;
    }
    fraGrid->setUpdatesEnabled(true);
}

void frmClaim::ScrollToFirstRow()
{
    if (lFirstLine > 0)
        ScrollGrid(0);
    iCurrentLine = 0;
}

// Overwrites dest with the texts, tags and tool tip of src and with its fee and stored-item
// records. Both lines must have cells; src is left unchanged.
void frmClaim::CopyLine(long dest, long src)
{
    const int d = int(dest), s = int(src);
    ++m_movingLines;
    // The guard takes the count back on every way out, also when a cell access throws. Being a
    // count, it allows nested moves.
    const auto moved = qScopeGuard([this] { --m_movingLines; });
    // If src has no record, that of dest is erased; otherwise dest would keep one belonging to its
    // former content.
    if (const auto priced = m_pricedFees.find(s); priced != m_pricedFees.end())
        m_pricedFees[d] = priced->second;
    else
        m_pricedFees.erase(d);
    if (const auto item = m_storedItems.find(s); item != m_storedItems.end())
        m_storedItems[d] = item->second;
    else
        m_storedItems.erase(d);
    txtServiceCode[d].SetText(txtServiceCode[s].Text());
    txtDiagCode[d].SetText(txtDiagCode[s].Text());
    txtDiagCode[d].SetToolTipText(txtDiagCode[s].ToolTipText());
    txtNumServ[d].SetText(txtNumServ[s].Text());
    txtNumServ[d].SetTag(txtNumServ[s].Tag());
    // After the code: a changed code empties the fee tag of its line.
    txtFee[d].SetText(txtFee[s].Text());
    txtFee[d].SetTag(txtFee[s].Tag());
    txtServiceDate[d].SetText(txtServiceDate[s].Text());
}

// Empties a line but keeps its cells. Both records go with the text, so nothing of the old line
// sticks to what is entered next.
void frmClaim::ClearLine(short line)
{
    ++m_movingLines;
    const auto moved = qScopeGuard([this] { --m_movingLines; });
    m_pricedFees.erase(line);
    m_storedItems.erase(line);
    txtServiceCode[line].SetText(QString());
    txtDiagCode[line].SetText(QString());
    txtDiagCode[line].SetToolTipText(QString());
    txtNumServ[line].SetText(QString());
    txtNumServ[line].SetTag(QString());
    txtFee[line].SetText(QString());
    txtFee[line].SetTag(QString());
    txtServiceDate[line].SetText(QString());
}

// Looks at the five texts after SqueezeSpaces; tags, tool tips and the line's records do not
// count.
bool frmClaim::IsLineEmpty(long line) const
{
    const int i = int(line);
    for (const CoolBox* cell : {&txtServiceCode[i], &txtDiagCode[i], &txtNumServ[i], &txtFee[i], &txtServiceDate[i]})
        if (!SqueezeSpaces(cell->Text()).isEmpty())
            return false;
    return true;
}

void frmClaim::InsertLine()
{
    // Stays -1 when all lines are empty or the search fails, and then nothing is moved.
    long last = -1;
    CarryOn([&] {
        for (long line = iLineCount - 1; line >= 0; --line) {
            if (!IsLineEmpty(line)) {
                last = line;
                break;
            }
        }
    });
    if (last < 0)
        return;
    CarryOn([&] {
        // Only a filled last line leaves no room for the shift; otherwise the empty line below
        // takes it.
        if (last == iLineCount - 1)
            AddLine(true);
    });
    // From the bottom up, so that each line is copied before it is overwritten.
    for (long i = last; i >= iCurrentLine; --i)
        CarryOn([&] { CopyLine(i + 1, i); });
    CarryOn([&] { ClearLine(iCurrentLine); });
}

// Closes the gap by shifting the lines below up, then drops the last line if there are more lines
// than rows, reprices and puts the focus back in the grid.
void frmClaim::DeleteLine()
{
    // The leaving of the current cell (its code look-up) ends before lines move.
    CarryOn([&] {
        DoEvents();
        cmdSave.setFocus();
        DoEvents();
    });
    for (long i = iCurrentLine; i <= iLineCount - 2; ++i)
        CarryOn([&] { CopyLine(i, i + 1); });
    CarryOn([&] { ClearLine(short(iLineCount - 1)); });
    CarryOn([&] {
        // The grid keeps at least a full window of lines; here the cleared last line simply stays
        // as an empty one.
        if (iLineCount <= lVisibleRows)
            return;
        // One line less and all fit: back to the top, without the bar, with the columns over the
        // full width.
        if (iLineCount == lVisibleRows + 1) {
            ScrollGrid(0);
            FlatScrollBar1->hide();
            LayoutLineGrid(kGridFrameWidth);
        } else if (lFirstLine + lVisibleRows >= iLineCount) {
            ScrollGrid(iLineCount - lVisibleRows - 1);
        }
        --iLineCount;
        FlatScrollBar1->setMaximum(int(iLineCount - lVisibleRows));
        // After the decrement iLineCount is the index of the line just dropped.
        DestroyLineCells(iLineCount);
    });
    // The premiums below the deleted line count one line less.
    const short deleted = iCurrentLine;
    // When the deleted line was the last, the current line moves to the new last one. Its old
    // number is kept in deleted for the repricing.
    if (iCurrentLine + 1 >= iLineCount)
        iCurrentLine = short(iLineCount - 1);
    CarryOn([&] { RepricePremiumsBelow(deleted - 1); });
    CarryOn([&] { txtServiceCode[iCurrentLine].SetFocus(); });
}

// Remembers the line that InsertLine and DeleteLine work on. Service code cells have a handler of
// their own.
void frmClaim::LineCell_GotFocus(int Index)
{
    HidePickLists();
    iCurrentLine = short(Index);
}
