/*
 * Gives a QTableWidget the ways of a grid measured in twips, whose row numbers include the fixed
 * rows. The first fixed row, if there is one, is kept as the horizontal header, so grid row r is
 * table row r - headerRows(). Cell text lives in items or, after LoadTexts, in plain string lists
 * whose cells become items only when they need data or a format of their own; the delegate paints
 * from either. The current cell and the selection are held in grid terms and pushed to Qt by
 * syncQtSelection, while the user's changes come back through two slots.
 */
#include "core/controls/FlexGrid.h"
#include "core/controls/DesignFont.h"

#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Its mere presence on an item stops applyColAlignment from laying the column's alignment over it.
constexpr int kCellAlignRole = Qt::UserRole + 1;   // alignment set on the cell itself
// Held on the item in column 0, so a row's number moves and goes with the row.
constexpr int kRowDataRole = Qt::UserRole + 2;
constexpr int kDefaultColWidth = 960;              // twips
// Pixels between a cell's edge and its text, header or not, as the design's
// grids kept (eight digits fit the 825-twip account column).
constexpr int kTextPadding = 2;

// Codes 0 to 8 fill a 3 by 3 square: a / 3 picks left, centre or right, a % 3 picks top, centre or
// bottom. So 7 is right and vertically centred, and 5 is centred at the bottom. Another code,
// general apart, ends up left and vertically centred.
Qt::Alignment qtAlignment(int a, const QString& text)
{
    // General alignment goes by the text: "12.5" converts and goes right, while an empty text or
    // "1,234" does not convert and goes left.
    if (a == flexAlignGeneral) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    Qt::Alignment h = Qt::AlignLeft;
    if (a >= 3 && a <= 5)
        h = Qt::AlignHCenter;
    else if (a >= 6 && a <= 8)
        h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignVCenter;
    if (a >= 0 && a <= 8) {
        if (a % 3 == 0)
            v = Qt::AlignTop;
        else if (a % 3 == 2)
            v = Qt::AlignBottom;
    }
    return h | v;
}

QFont gridFont()
{
    return DefaultDesignFont();
}

QString cssColor(long color) { return VbColorToQColor(color).name(); }

}  // namespace

// Paints cells as the grid's colours say: fixed cells in the fixed colour,
// the selection by the highlight rule, no editor ever.
class FlexGridDelegate final : public QStyledItemDelegate {
public:
    explicit FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Colours are settled in layers: the grid's normal or fixed pair, then the cell's own brushes,
    // then the selection pair over both.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Model rows leave the header out, so with a header model row 0 is grid row 1.
        const int row = index.row() + m_grid->headerRows();
        const int col = index.column();
        const bool fixed = m_grid->isFixedCell(row, col);
        const bool focused = m_grid->hasFocus();
        // Fixed cells are ruled out here as well, since a cell without an item has no flags of its
        // own to make it unselectable.
        bool selected = !fixed && (option.state & QStyle::State_Selected);
        if (m_grid->m_highLight == flexHighlightNever ||
            (m_grid->m_highLight == flexHighlightWithFocus && !focused))
            selected = false;

        QColor back = VbColorToQColor(fixed ? m_grid->m_backColorFixed : m_grid->m_backColor);
        QColor fore = VbColorToQColor(fixed ? m_grid->m_foreColorFixed : m_grid->m_foreColor);
        if (const QVariant b = index.data(Qt::BackgroundRole); b.isValid())
            back = b.value<QBrush>().color();
        if (const QVariant f = index.data(Qt::ForegroundRole); f.isValid())
            fore = f.value<QBrush>().color();
        if (selected) {
            back = VbColorToQColor(m_grid->m_backColorSel);
            fore = VbColorToQColor(m_grid->m_foreColorSel);
        }
        p->save();
        p->fillRect(option.rect, back);
        QFont font = m_grid->font();
        if (const QVariant f = index.data(Qt::FontRole); f.isValid())
            font = f.value<QFont>();
        p->setFont(font);
        p->setPen(fore);
        const QVariant display = index.data(Qt::DisplayRole);
        // A cell without an item gives no display value, so its text is looked up in the store;
        // with the store off the pointer is null and the text is empty.
        const QString* stored = display.isValid() ? nullptr : m_grid->storedText(row, col);
        const QString text = stored ? *stored : display.toString();
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        // An item carries its alignment already worked out. A stored text has none, so its
        // column's code is applied at each paint, as applyColAlignment does for an item.
        if (const QVariant a = index.data(Qt::TextAlignmentRole); a.isValid())
            align = Qt::Alignment(a.toInt());
        else if (stored && !fixed)
            align = qtAlignment(m_grid->m_colAlignment[size_t(col)], text);
        const QRect textRect = option.rect.adjusted(kTextPadding, 1, -kTextPadding, -1);
        if (m_grid->m_wordWrap) {
            QString lines = text;
            lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            p->drawText(textRect, int(align) | Qt::TextWordWrap, lines);
        } else {
            // ElideNone leaves the text whole, so one too wide for the cell is cut at the edge
            // rather than ended with dots.
            p->drawText(textRect, int(align) | Qt::TextSingleLine,
                        QFontMetrics(font).elidedText(text, Qt::ElideNone, textRect.width()));
        }
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1
        // that keeps the dotted frame inside the cell.
        if (m_grid->m_focusRect != 0 && focused && m_grid->currentIndex() == index) {
            QPen pen(fore, 1, Qt::DotLine);
            p->setPen(pen);
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }

private:
    FlexGrid* m_grid;
};

// Sets colours and Qt behaviour first, then the shape, then the current cell. The style sheet is
// built last, once the colours it reads have their values.
FlexGrid::FlexGrid(QWidget* parent, const QString& name) : QTableWidget(parent)
{
    setObjectName(name);
    m_backColor = vbWindowBackground;
    m_backColorBkg = RGB(128, 128, 128);
    m_backColorFixed = vbButtonFace;
    m_backColorSel = vbHighlight;
    m_foreColor = vbWindowText;
    m_foreColorSel = vbHighlightText;
    m_foreColorFixed = vbButtonText;
    m_gridColor = RGB(192, 192, 192);
    m_gridColorFixed = RGB(128, 128, 128);

    setFont(gridFont());
    setItemDelegate(new FlexGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Scrolling by item makes one step of the vertical bar one row, which SetTopRow counts on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(TwipsToPixels(m_defaultRowHeight));
    // A minimum of 0 lets a column be given no width at all.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(TwipsToPixels(kDefaultColWidth));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFixedHeight(TwipsToPixels(m_defaultRowHeight));
    SetAllowUserResizing(flexResizeNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(this, &QTableWidget::currentCellChanged, this, &FlexGrid::onCurrentCellChanged);
    connect(this, &QTableWidget::itemSelectionChanged, this, &FlexGrid::onSelectionChanged);

    // A new grid: 2 x 2 with one fixed row and column.
    SetCols(2);
    SetRows(2);
    // The fixed counts come after the full ones, because SetFixedRows and SetFixedCols refuse more
    // than m_rows or m_cols.
    SetFixedRows(1);
    SetFixedCols(1);
    // Written straight to the fields, so no RowColChange goes out.
    m_row = m_rowSel = 1;
    m_col = m_colSel = 1;
    updateStyle();
}

FlexGrid::~FlexGrid() = default;

// --- shape -------------------------------------------------------------------------

void FlexGrid::SetRows(int rows)
{
    if (rows < 0)
        RaiseError(30009, "Invalid Row value", "FlexGrid.Rows");
    // Fixed rows may never outnumber the rows.
    if (rows < m_fixedRows)
        m_fixedRows = rows;
    m_rows = rows;
    // The header is not a table row: 10 rows with one fixed give a table of 9.
    setRowCount(std::max(0, rows - headerRows()));
    // The store keeps one list for each table row, each m_cols long; rows added here start blank.
    if (m_textStore)
        m_texts.resize(size_t(rowCount()), QStringList(m_cols, QString()));
    // The current row and the selection's end are pulled back inside the grid, to 0 when no row is
    // left.
    m_row = std::min(m_row, std::max(0, rows - 1));
    m_rowSel = std::min(m_rowSel, std::max(0, rows - 1));
}

void FlexGrid::SetCols(int cols)
{
    if (cols < 0)
        RaiseError(30010, "Invalid Col value", "FlexGrid.Cols");
    if (cols < m_fixedCols)
        m_fixedCols = cols;
    m_cols = cols;
    // Stored rows stay as wide as the grid, so the texts of a dropped column are lost.
    if (m_textStore)
        for (QStringList& texts : m_texts)
            texts.resize(cols);
    // New columns come at the header's default width: sizing each column
    // on its own places every column again, each time.
    setColumnCount(cols);
    // Added columns start with general alignment and data 0; the others keep theirs.
    m_colAlignment.resize(size_t(cols), flexAlignGeneral);
    m_colData.resize(size_t(cols), 0);
    m_col = std::min(m_col, std::max(0, cols - 1));
    m_colSel = std::min(m_colSel, std::max(0, cols - 1));
}

void FlexGrid::SetFixedRows(int rows)
{
    if (rows < 0 || rows > m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.FixedRows");
    // Only a step between no fixed row and some moves cells. Going from 1 to 3 leaves the header
    // as it is and merely makes two more table rows fixed.
    const int oldHeader = headerRows();
    m_fixedRows = rows;
    const int newHeader = headerRows();
    if (oldHeader == 0 && newHeader == 1) {
        // The first table row becomes the header.
        for (int c = 0; c < m_cols; ++c) {
            // takeItem hands the item over without deleting it, so its format goes along into the
            // header. It must come before removeRow, which deletes the items still in the row.
            QTableWidgetItem* it = item(0, c);
            const QString text = m_textStore && !m_texts.empty() ? m_texts.front().value(c) : QString();
            setHorizontalHeaderItem(c, it ? takeItem(0, c) : new QTableWidgetItem(text));
        }
        removeRow(0);
        if (m_textStore && !m_texts.empty())
            m_texts.erase(m_texts.begin());
        horizontalHeader()->show();
    } else if (oldHeader == 1 && newHeader == 0) {
        // The way back: a blank row makes room first, then the header's items are taken out, not
        // deleted, and placed in it.
        insertRow(0);
        if (m_textStore)
            m_texts.insert(m_texts.begin(), QStringList(m_cols, QString()));
        for (int c = 0; c < m_cols; ++c)
            if (QTableWidgetItem* h = takeHorizontalHeaderItem(c))
                setItem(0, c, h);
        horizontalHeader()->hide();
    } else if (newHeader == 0) {
        horizontalHeader()->hide();
    }
    // Fixed items stay enabled but cannot be selected. Cells without an item are passed over:
    // ensureCell sets the flags when it makes one, and the delegate asks isFixedCell itself.
    for (int r = headerRows(); r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            if (QTableWidgetItem* it = cell(r, c))
                it->setFlags(isFixedCell(r, c) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    viewport()->update();
}

// Unlike the first fixed row, a fixed column stays an ordinary table column, so nothing is moved;
// only flags and painting change.
void FlexGrid::SetFixedCols(int cols)
{
    if (cols < 0 || cols > m_cols)
        RaiseError(30010, "Invalid Col value", "FlexGrid.FixedCols");
    m_fixedCols = cols;
    for (int r = headerRows(); r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            if (QTableWidgetItem* it = cell(r, c))
                it->setFlags(isFixedCell(r, c) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    viewport()->update();
}

bool FlexGrid::isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

// The row of m_texts holding a cell, or -1.
qsizetype FlexGrid::storedRow(int row, int col) const
{
    // Header cells are never in the store, so they give -1 just as a cell out of range does.
    const int hr = headerRows();
    if (!m_textStore || row < hr || row >= m_rows || col < 0 || col >= m_cols)
        return -1;
    const size_t at = size_t(row - hr);
    // SetRows raises m_rows and the table's row count before m_texts has grown to match, so the
    // store's own size is checked too.
    return at < m_texts.size() && col < m_texts[at].size() ? qsizetype(at) : -1;
}

const QString* FlexGrid::storedText(int row, int col) const
{
    const qsizetype at = storedRow(row, col);
    return at < 0 ? nullptr : &m_texts[size_t(at)].at(col);
}

QString* FlexGrid::storedText(int row, int col)
{
    const qsizetype at = storedRow(row, col);
    return at < 0 ? nullptr : &m_texts[size_t(at)][col];  // detaches the row's list for writing
}

// --- cells -----------------------------------------------------------------------------

void FlexGrid::checkCell(int row, int col, const char* what) const
{
    // Callers go on to index vectors with these numbers, so they count on RaiseError not
    // returning.
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        RaiseError(381, "Subscript out of range", QString("FlexGrid.") + what);
}

// Null means that no item has been made there yet; the cell may still have a text in the store, so
// callers that want the text must ask storedText next.
QTableWidgetItem* FlexGrid::cell(int row, int col) const
{
    if (row < headerRows())
        return horizontalHeaderItem(col);
    return item(row - headerRows(), col);
}

// Turns a cell into an item, which the table or header then owns. The stored text is copied in
// first, because the item takes over the painting and because general alignment is worked out from
// the text at the end.
QTableWidgetItem* FlexGrid::ensureCell(int row, int col)
{
    if (QTableWidgetItem* it = cell(row, col))
        return it;
    auto* it = new QTableWidgetItem();
    if (const QString* stored = storedText(row, col))
        it->setText(*stored);
    const bool fixed = isFixedCell(row, col);
    it->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (row < headerRows())
        setHorizontalHeaderItem(col, it);
    else
        setItem(row - headerRows(), col, it);
    applyColAlignment(it, col, fixed);
    return it;
}

// The cell's own alignment wins, then left for fixed cells, then the column's code judged against
// the item's present text.
void FlexGrid::applyColAlignment(QTableWidgetItem* it, int col, bool fixed) const
{
    if (it->data(kCellAlignRole).isValid())
        return;
    if (fixed) {
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    const int a = col < int(m_colAlignment.size()) ? m_colAlignment[size_t(col)] : flexAlignGeneral;
    it->setTextAlignment(qtAlignment(a, it->text()));
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    checkCell(row, col, "TextMatrix");
    // An item wins over the store; a cell with neither reads as empty.
    if (const QTableWidgetItem* it = cell(row, col))
        return it->text();
    const QString* stored = storedText(row, col);
    return stored ? *stored : QString();
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col, "TextMatrix");
    // The store and the item are both written, so that they go on holding the same text.
    if (QString* stored = storedText(row, col)) {
        *stored = text;
        // A stored cell without an item stays without one, which keeps a large loaded grid light;
        // only its own spot is repainted.
        if (!cell(row, col)) {
            update(model()->index(row - headerRows(), col));
            return;
        }
    }
    QTableWidgetItem* it = ensureCell(row, col);
    it->setText(text);
    // Under general alignment a new text can change sides: "12" in place of "abc" moves from left
    // to right.
    if (!isFixedCell(row, col) && m_colAlignment[size_t(col)] == flexAlignGeneral)
        applyColAlignment(it, col, false);
}

QString FlexGrid::Text() const
{
    if (m_rows == 0 || m_cols == 0)
        return QString();
    return TextMatrix(m_row, m_col);
}

void FlexGrid::SetText(const QString& text)
{
    forEachTargetCell([&](int r, int c) { SetTextMatrix(r, c, text); });
}

void FlexGrid::AddItem(const QString& itemText, int index)
{
    // A negative index appends, as does an index equal to m_rows. Nothing can be inserted above
    // the header.
    const int at = index < 0 ? m_rows : index;
    if (at < headerRows() || at > m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.AddItem");
    insertRow(at - headerRows());
    if (m_textStore)
        m_texts.insert(m_texts.begin() + (at - headerRows()), QStringList(m_cols, QString()));
    // m_rows must grow before the texts are set, because SetTextMatrix checks the row against it.
    ++m_rows;
    // Tabs part the cells. Texts beyond the last column are dropped, and columns without a text
    // stay blank.
    const QStringList cells = itemText.split('\t');
    for (int c = 0; c < m_cols && c < cells.size(); ++c)
        SetTextMatrix(at, c, cells[c]);
}

void FlexGrid::RemoveItem(int index)
{
    // The header is refused, since it is not a row the table could remove.
    if (index < headerRows() || index >= m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.RemoveItem");
    removeRow(index - headerRows());
    if (m_textStore)
        m_texts.erase(m_texts.begin() + (index - headerRows()));
    --m_rows;
    m_row = std::min(m_row, std::max(0, m_rows - 1));
    m_rowSel = std::min(m_rowSel, std::max(0, m_rows - 1));
}

// Blanks the texts, the header's included, in both store and items. Rows, cell formats and row
// data stay.
void FlexGrid::Clear()
{
    for (QStringList& texts : m_texts)
        std::fill(texts.begin(), texts.end(), QString());
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            if (QTableWidgetItem* it = cell(r, c))
                it->setText(QString());
}

long FlexGrid::RowData(int row) const
{
    checkCell(row, 0, "RowData");
    const QTableWidgetItem* it = cell(row, 0);
    // A row that was never given a number reads as 0.
    return it ? long(it->data(kRowDataRole).toLongLong()) : 0;
}

void FlexGrid::SetRowData(int row, long value)
{
    checkCell(row, 0, "RowData");
    // This makes an item in column 0 even when the text store is in use; ensureCell carries the
    // stored text over.
    ensureCell(row, 0)->setData(kRowDataRole, qlonglong(value));
}

long FlexGrid::ColData(int col) const
{
    checkCell(0, col, "ColData");
    return m_colData[size_t(col)];
}

void FlexGrid::SetColData(int col, long value)
{
    checkCell(0, col, "ColData");
    m_colData[size_t(col)] = value;
}

// Switches the grid to its text store and moves the rows in, so no item is made for them. The rows
// hold data only: rows[0] lands right under the header. Emptying the grid through SetRows also
// leaves at most one fixed row and puts the current row at 0.
void FlexGrid::LoadTexts(int cols, std::vector<QStringList> rows)
{
    // The earlier state is put back at the end, so a caller that has turned redraw off keeps it
    // off.
    const bool redraw = updatesEnabled();
    setUpdatesEnabled(false);
    SetRows(headerRows());  // drops the rows, their cells with them
    m_textStore = true;
    m_texts.clear();
    SetCols(std::max(0, cols));
    // Short lists are filled with empty texts and long ones cut, so that each is exactly m_cols
    // long.
    for (QStringList& texts : rows)
        texts.resize(m_cols);
    m_texts = std::move(rows);
    // The store is already filled, so the counts are simply set to match it.
    m_rows = headerRows() + int(m_texts.size());
    setRowCount(int(m_texts.size()));
    setUpdatesEnabled(redraw);
}

// All records are read before the grid is touched, so an unknown field name leaves the old
// contents in place. Reading starts at the recordset's current record and leaves it at the end.
void FlexGrid::LoadRecordset(dao::Recordset& rs, const QStringList& fields)
{
    std::vector<int> positions;
    if (fields.isEmpty()) {
        for (int i = 0; i < rs.FieldCount() && i < m_cols; ++i)
            positions.push_back(i);
    } else {
        // Grid column c shows the field named in fields[c]. Without names the fields go in their
        // own order, at most as many as there are columns.
        for (const QString& f : fields) {
            const int p = rs.FieldIndex(f);
            if (p < 0)
                RaiseError(dao::errItemNotFound, QString("Item not found in this collection: %1").arg(f),
                           "FlexGrid.LoadRecordset");
            positions.push_back(p);
        }
    }
    std::vector<QStringList> rows;
    while (!rs.EOF_()) {
        QStringList cells;
        cells.reserve(qsizetype(positions.size()));
        for (int p : positions) {
            const QVariant v = rs.Fields(p);
            cells.append(v.isNull() ? QString() : v.toString());
        }
        rows.push_back(std::move(cells));
        rs.MoveNext();
    }
    const bool redraw = updatesEnabled();
    setUpdatesEnabled(false);
    // Records go below all the fixed rows, not just the header: 2 fixed rows and 5 records make 7
    // rows.
    SetRows(m_fixedRows + int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = m_fixedRows + int(i);
        for (int c = 0; c < int(rows[i].size()) && c < m_cols; ++c)
            SetTextMatrix(r, c, rows[i][c]);
    }
    setUpdatesEnabled(redraw);
}

// --- current cell and selection ----------------------------------------------------------

void FlexGrid::SetRow(int row)
{
    if (row < 0 || row >= m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.Row");
    // Moving the row folds the selection back to a single cell. Only a real change sends
    // RowColChange; LeaveCell and EnterCell go out only from onCurrentCellChanged.
    const bool changed = row != m_row;
    m_row = m_rowSel = row;
    m_colSel = m_col;
    syncQtSelection();
    if (changed)
        Q_EMIT RowColChange();
}

void FlexGrid::SetCol(int col)
{
    if (col < 0 || col >= m_cols)
        RaiseError(30010, "Invalid Col value", "FlexGrid.Col");
    const bool changed = col != m_col;
    m_col = m_colSel = col;
    m_rowSel = m_row;
    syncQtSelection();
    if (changed)
        Q_EMIT RowColChange();
}

void FlexGrid::SetRowSel(int row)
{
    if (row < 0 || row >= m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.RowSel");
    // SelChange goes out even if the end was there already, unlike RowColChange in SetRow.
    m_rowSel = row;
    syncQtSelection();
    Q_EMIT SelChange();
}

void FlexGrid::SetColSel(int col)
{
    if (col < 0 || col >= m_cols)
        RaiseError(30010, "Invalid Col value", "FlexGrid.ColSel");
    m_colSel = col;
    syncQtSelection();
    Q_EMIT SelChange();
}

// Shows Row/Col and the selection in the table (fixed cells never show selected).
void FlexGrid::syncQtSelection()
{
    // The changes below come back as Qt signals. The flag makes onCurrentCellChanged and
    // onSelectionChanged ignore them, so a value set by code is not taken for a move by the user.
    m_syncing = true;
    const int hr = headerRows();
    QItemSelectionModel* sm = selectionModel();
    sm->clearSelection();
    // With the current cell in a fixed row nothing is selected, and Qt's own current cell stays
    // where it was.
    if (m_row >= m_fixedRows && m_row < m_rows && m_cols > 0) {
        // With one fixed row, Row 5 and RowSel 2 give table rows 1 to 4. The lower limit keeps
        // fixed rows out when the selection's end lies in one.
        const int r0 = std::max(std::min(m_row, m_rowSel), m_fixedRows) - hr;
        const int r1 = std::max(m_row, m_rowSel) - hr;
        int c0 = std::min(m_col, m_colSel), c1 = std::max(m_col, m_colSel);
        if (m_selectionMode == flexSelectionByRow) {
            c0 = 0;
            c1 = m_cols - 1;
        }
        int top = r0, bottom = r1;
        // A column selection runs from the first row below the fixed ones to the last. With 2
        // fixed rows, one of them the header, it starts at table row 1.
        if (m_selectionMode == flexSelectionByColumn) {
            top = std::max(0, m_fixedRows - hr);
            bottom = rowCount() - 1;
        }
        const QModelIndex current = model()->index(m_row - hr, std::clamp(m_col, 0, m_cols - 1));
        // NoUpdate moves the current cell without touching the selection, which is then made in
        // one piece.
        sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        if (top <= bottom && c0 <= c1)
            sm->select(QItemSelection(model()->index(top, c0), model()->index(bottom, c1)),
                       QItemSelectionModel::Select);
    }
    viewport()->update();
    m_syncing = false;
}

void FlexGrid::onCurrentCellChanged(int row, int col, int, int)
{
    if (m_syncing || row < 0 || col < 0)
        return;
    const int r = row + headerRows();
    if (r == m_row && col == m_col)
        return;
    // LeaveCell goes out while Row and Col still name the old cell; the fields change next, so
    // RowColChange and EnterCell handlers read the new one.
    Q_EMIT LeaveCell();
    m_row = m_rowSel = r;
    m_col = m_colSel = col;
    Q_EMIT RowColChange();
    Q_EMIT EnterCell();
}

void FlexGrid::onSelectionChanged()
{
    if (m_syncing)
        return;
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    // An empty selection leaves RowSel and ColSel as they were, yet SelChange still goes out.
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange& s = ranges.first();
        const int hr = headerRows();
        // Qt gives a rectangle without a direction, so the edge opposite Row becomes RowSel. With
        // Row at table row 4, a range of 2 to 4 gives table row 2 and a range of 4 to 7 gives 7,
        // each plus the header.
        m_rowSel = (m_row - hr == s.topRow()) ? s.bottomRow() + hr : s.topRow() + hr;
        m_colSel = (m_selectionMode == flexSelectionByRow) ? m_cols - 1
                   : (m_col == s.leftColumn())             ? s.rightColumn()
                                                           : s.leftColumn();
    }
    Q_EMIT SelChange();
}

int FlexGrid::TopRow() const
{
    // rowAt() gives -1 when no row lies at the top of the viewport, as in an empty grid; the
    // answer is then the first row below the fixed ones.
    const int r = rowAt(0);
    return r < 0 ? m_fixedRows : std::max(m_fixedRows, r + headerRows());
}

void FlexGrid::SetTopRow(int row)
{
    if (row < 0 || row >= m_rows)
        RaiseError(30009, "Invalid Row value", "FlexGrid.TopRow");
    // With one fixed row, row 5 is the table's row 4 and so bar value 4. The bar keeps the value
    // within its own range.
    verticalScrollBar()->setValue(std::max(0, row - m_fixedRows));
}

int FlexGrid::LeftCol() const
{
    const int c = columnAt(0);
    return c < 0 ? m_fixedCols : std::max(m_fixedCols, c);
}

void FlexGrid::SetSelectionMode(int mode)
{
    m_selectionMode = mode;
    // Qt's behaviour shapes what the user can select from now on; the sync afterwards gives the
    // present selection the new shape.
    setSelectionBehavior(mode == flexSelectionByRow      ? QAbstractItemView::SelectRows
                         : mode == flexSelectionByColumn ? QAbstractItemView::SelectColumns
                                                         : QAbstractItemView::SelectItems);
    syncQtSelection();
}

// Picks the cells that SetText and the cell format setters work on: the current cell alone or,
// with flexFillRepeat, the block from Row, Col to RowSel, ColSel, both ends included and whichever
// way it was drawn. An empty grid has no target, so nothing happens.
template <class Fn>
void FlexGrid::forEachTargetCell(Fn fn)
{
    if (m_rows == 0 || m_cols == 0)
        return;
    if (m_fillStyle != flexFillRepeat) {
        fn(m_row, m_col);
        return;
    }
    for (int r = std::min(m_row, m_rowSel); r <= std::max(m_row, m_rowSel); ++r)
        for (int c = std::min(m_col, m_colSel); c <= std::max(m_col, m_colSel); ++c)
            fn(r, c);
}

// --- geometry ----------------------------------------------------------------------------

int FlexGrid::RowHeight(int row) const
{
    checkCell(row, 0, "RowHeight");
    if (row < headerRows())
        return PixelsToTwips(horizontalHeader()->height());
    return PixelsToTwips(rowHeight(row - headerRows()));
}

void FlexGrid::SetRowHeight(int row, int twips)
{
    checkCell(row, 0, "RowHeight");
    // A negative height asks for the default, and the minimum holds in either case, for the header
    // too.
    const int px = std::max(TwipsToPixels(twips < 0 ? m_defaultRowHeight : twips), TwipsToPixels(m_rowHeightMin));
    if (row < headerRows())
        horizontalHeader()->setFixedHeight(px);
    else
        setRowHeight(row - headerRows(), px);
}

void FlexGrid::SetRowHeightMin(int twips)
{
    // Heights are only ever raised to the minimum, so lowering it later changes none of them. A
    // negative minimum counts as 0.
    m_rowHeightMin = std::max(0, twips);
    const int minPx = TwipsToPixels(m_rowHeightMin);
    if (verticalHeader()->defaultSectionSize() < minPx)
        verticalHeader()->setDefaultSectionSize(minPx);
    for (int r = 0; r < rowCount(); ++r)
        if (rowHeight(r) < minPx)
            setRowHeight(r, minPx);
    if (headerRows() && horizontalHeader()->height() < minPx)
        horizontalHeader()->setFixedHeight(minPx);
}

int FlexGrid::ColWidth(int col) const
{
    checkCell(0, col, "ColWidth");
    return PixelsToTwips(columnWidth(col));
}

void FlexGrid::SetColWidth(int col, int twips)
{
    checkCell(0, col, "ColWidth");
    // A negative width asks for the default of 960 twips; 0 is taken as it is.
    setColumnWidth(col, TwipsToPixels(twips < 0 ? kDefaultColWidth : twips));
}

void FlexGrid::SetDefaultColWidth(int twips)
{
    // The header gives its new default to every column; those there get their own back.
    std::vector<int> widths;
    widths.reserve(size_t(m_cols));
    for (int c = 0; c < m_cols; ++c)
        widths.push_back(columnWidth(c));
    // Only columns added later get this width, so it has to be set before the SetCols call that
    // adds them.
    horizontalHeader()->setDefaultSectionSize(TwipsToPixels(twips < 0 ? kDefaultColWidth : twips));
    for (int c = 0; c < m_cols; ++c)
        if (columnWidth(c) != widths[size_t(c)])
            setColumnWidth(c, widths[size_t(c)]);
}

// Widens a column until its caption fits and never narrows it. A column of width 0 stays that way.
void FlexGrid::FitColumnToHeader(int col)
{
    if (col < 0 || col >= m_cols || headerRows() == 0 || columnWidth(col) <= 0)
        return;
    QFont header = font();
    if (const QTableWidgetItem* it = horizontalHeaderItem(col); it && it->data(Qt::FontRole).isValid())
        header = it->font();
    const QString text = TextMatrix(0, col);
    const double caption = QFontMetricsF(header).horizontalAdvance(text);
    // The room the header's style leaves a caption in a section so wide.
    QStyleOptionHeader option;
    // The style is asked because padding and lines, which updateStyle sets, take up part of a
    // section.
    option.initFrom(horizontalHeader());
    option.section = col;
    option.text = text;
    auto room = [&](int width) {
        option.rect = QRect(0, 0, width, horizontalHeader()->height());
        return horizontalHeader()->style()->subElementRect(QStyle::SE_HeaderLabel, &option, horizontalHeader()).width();
    };
    int needed = int(std::ceil(caption));
    // Grows a pixel at a time from the caption's own width. The limit ends the search if the style
    // never leaves enough room: a caption 50.3 wide starts at 51 and stops at 268 at the latest.
    while (room(needed) < caption && needed < 4 * int(std::ceil(caption)) + 64)
        ++needed;
    if (columnWidth(col) < needed)
        setColumnWidth(col, needed);
}

int FlexGrid::ColPos(int col) const
{
    checkCell(0, col, "ColPos");
    // Measured from the grid's own left edge, as the mouse events are. A column scrolled out to
    // the left gives a smaller, even negative, number.
    return PixelsToTwips(viewport()->x() + columnViewportPosition(col));
}

int FlexGrid::RowPos(int row) const
{
    checkCell(row, 0, "RowPos");
    // The header's isVisible() is false as long as the grid itself is not shown, so a grid not yet
    // shown is answered as if its header were in place.
    if (row < headerRows())
        return PixelsToTwips(horizontalHeader()->isVisible() || !isVisible() ? frameWidth() : viewport()->y());
    return PixelsToTwips(viewport()->y() + rowViewportPosition(row - headerRows()));
}

void FlexGrid::Move(int left, int top, int width, int height) { MoveTwips(*this, left, top, width, height); }
int FlexGrid::Left() const { return LeftTwips(*this); }
int FlexGrid::Top() const { return TopTwips(*this); }
int FlexGrid::Width() const { return WidthTwips(*this); }
int FlexGrid::Height() const { return HeightTwips(*this); }

int FlexGrid::VisibleRows() const
{
    // Goes by the height of the row at the top: 200 pixels with rows of 17 give 11, the cut-off
    // twelfth not counted. The answer is at least 1, even for a height of 0.
    const int h = rowCount() > 0 ? rowHeight(std::max(0, rowAt(0))) : verticalHeader()->defaultSectionSize();
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void FlexGrid::ScrollByCode(int code)
{
    QScrollBar* bar = verticalScrollBar();
    // The bar keeps to its own range, so a step past either end does nothing. Other codes are
    // ignored.
    switch (code) {
    case 0: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case 1: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case 2: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case 3: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    default: break;
    }
}

// --- cell format ---------------------------------------------------------------------------

int FlexGrid::ColAlignment(int col) const
{
    checkCell(0, col, "ColAlignment");
    return m_colAlignment[size_t(col)];
}

void FlexGrid::SetColAlignment(int col, int alignment)
{
    checkCell(0, col, "ColAlignment");
    m_colAlignment[size_t(col)] = alignment;
    // Cells with an item are realigned now, unless they have an alignment of their own; those
    // without one take m_colAlignment when they are painted.
    for (int r = m_fixedRows; r < m_rows; ++r)
        if (QTableWidgetItem* it = cell(r, col))
            applyColAlignment(it, col, isFixedCell(r, col));
}

int FlexGrid::CellAlignment() const
{
    const QTableWidgetItem* it = m_rows && m_cols ? cell(m_row, m_col) : nullptr;
    if (it && it->data(kCellAlignRole).isValid())
        return it->data(kCellAlignRole).toInt();
    // Without an alignment of its own the cell answers for its kind: left centre if fixed,
    // otherwise its column's code.
    return isFixedCell(m_row, m_col) ? flexAlignLeftCenter : m_colAlignment.empty() ? 0 : m_colAlignment[size_t(m_col)];
}

void FlexGrid::SetCellAlignment(int alignment)
{
    forEachTargetCell([&](int r, int c) {
        QTableWidgetItem* it = ensureCell(r, c);
        // The code is kept beside Qt's flags because it cannot be read back from them: general and
        // left centre can give the same flags.
        it->setData(kCellAlignRole, alignment);
        it->setTextAlignment(qtAlignment(alignment, it->text()));
    });
    // The target may be a header item, which is drawn in the header's own viewport and not in the
    // grid's.
    horizontalHeader()->viewport()->update();
}

bool FlexGrid::CellFontBold() const
{
    const QTableWidgetItem* it = m_rows && m_cols ? cell(m_row, m_col) : nullptr;
    return it && it->data(Qt::FontRole).isValid() ? it->font().bold() : font().bold();
}

void FlexGrid::SetCellFontBold(bool bold)
{
    forEachTargetCell([&](int r, int c) {
        QTableWidgetItem* it = ensureCell(r, c);
        // Starting from the cell's present font, or the grid's if it has none, changes the weight
        // and nothing else.
        QFont f = it->data(Qt::FontRole).isValid() ? it->font() : font();
        f.setBold(bold);
        it->setFont(f);
    });
    horizontalHeader()->viewport()->update();
}

long FlexGrid::CellBackColor() const
{
    const QTableWidgetItem* it = m_rows && m_cols ? cell(m_row, m_col) : nullptr;
    return it && it->data(Qt::BackgroundRole).isValid() ? QColorToVbColor(it->background().color()) : 0;
}

void FlexGrid::SetCellBackColor(long color)
{
    forEachTargetCell([&](int r, int c) { ensureCell(r, c)->setBackground(VbColorToQColor(color)); });
}

long FlexGrid::CellForeColor() const
{
    const QTableWidgetItem* it = m_rows && m_cols ? cell(m_row, m_col) : nullptr;
    return it && it->data(Qt::ForegroundRole).isValid() ? QColorToVbColor(it->foreground().color()) : 0;
}

void FlexGrid::SetCellForeColor(long color)
{
    forEachTargetCell([&](int r, int c) { ensureCell(r, c)->setForeground(VbColorToQColor(color)); });
}

// --- look ---------------------------------------------------------------------------------------

void FlexGrid::SetBackColor(long color) { m_backColor = color; viewport()->update(); }
// Colours that only the delegate reads need a repaint; those that go into the style sheet, like
// this one, need it built again.
void FlexGrid::SetBackColorBkg(long color) { m_backColorBkg = color; updateStyle(); }
void FlexGrid::SetBackColorFixed(long color) { m_backColorFixed = color; updateStyle(); }
void FlexGrid::SetBackColorSel(long color) { m_backColorSel = color; viewport()->update(); }
void FlexGrid::SetForeColor(long color) { m_foreColor = color; viewport()->update(); }
void FlexGrid::SetForeColorSel(long color) { m_foreColorSel = color; viewport()->update(); }
void FlexGrid::SetForeColorFixed(long color) { m_foreColorFixed = color; updateStyle(); }
void FlexGrid::SetGridColor(long color) { m_gridColor = color; updateStyle(); }
void FlexGrid::SetBorderStyle(int style) { m_borderStyle = style; updateStyle(); }
void FlexGrid::SetGridLines(int lines) { m_gridLines = lines; setShowGrid(lines != 0); }
void FlexGrid::SetGridLinesFixed(int lines) { m_gridLinesFixed = lines; updateStyle(); }
void FlexGrid::SetHighLight(int mode) { m_highLight = mode; viewport()->update(); }

void FlexGrid::SetScrollBars(int bars)
{
    m_scrollBars = bars;
    // Bit 1 stands for the horizontal bar and bit 2 for the vertical one, so 3 allows both and 0
    // neither.
    setHorizontalScrollBarPolicy((bars & 1) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((bars & 2) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void FlexGrid::SetAllowUserResizing(int mode)
{
    m_allowResizing = mode;
    // Only bit 1, the columns, has an effect here; row heights stay fixed as the constructor set
    // them.
    horizontalHeader()->setSectionResizeMode((mode & 1) ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void FlexGrid::SetRedraw(bool on) { setUpdatesEnabled(on); }

// Covers what Qt draws itself: frame, empty area, grid lines and header. Cells get their colours
// from the delegate instead.
void FlexGrid::updateStyle()
{
    const QColor fixed = VbColorToQColor(m_backColorFixed);
    // A header without lines gives its captions the cell's whole width.
    const QString lines = m_gridLinesFixed ? QStringLiteral(" border-right: 1px solid %1; border-bottom: 1px solid %1;")
                                                 .arg(fixed.darker(130).name())
                                           : QString();
    // The first arg() call fills %1 to %6 in a single pass, which leaves %7 for the padding. The
    // padding matches the delegate's, so captions line up with the cells below.
    QString css = QString("QTableView { gridline-color: %1; background-color: %2; border: %3; }"
                          "QHeaderView { background-color: %2; border: none; }"
                          "QHeaderView::section { background-color: %4; color: %5; border: none;%6 padding: 0px %7px; }")
                      .arg(cssColor(m_gridColor), cssColor(m_backColorBkg),
                           m_borderStyle ? "1px solid #7a8a99" : "none", fixed.name(), cssColor(m_foreColorFixed), lines)
                      .arg(kTextPadding);
    setStyleSheet(css);
}

// --- events ----------------------------------------------------------------------------------------

void FlexGrid::keyPressEvent(QKeyEvent* e)
{
    short code = KeyCodeOf(*e);
    short shift = ShiftOf(*e);
    if (code) {
        // Handlers get the values by reference. Setting the code to 0 swallows the key: no
        // KeyPress follows and the table never sees it.
        Q_EMIT KeyDown(code, shift);
        if (code == 0)
            return;
    }
    if (short ascii = KeyAsciiOf(*e)) {
        Q_EMIT KeyPress(ascii);
        // Judged by the value the handler left. A code below 32, such as 13, goes on to the table
        // unless it was set to 0.
        if (ascii == 0 || ascii >= 32)
            return;  // typing never searches or edits the grid
    }
    QTableWidget::keyPressEvent(e);
}

void FlexGrid::keyReleaseEvent(QKeyEvent* e)
{
    short code = KeyCodeOf(*e);
    short shift = ShiftOf(*e);
    // Whatever the handler does to the values, the table still gets the release.
    if (code)
        Q_EMIT KeyUp(code, shift);
    QTableWidget::keyReleaseEvent(e);
}

namespace {
struct MouseArgs {
    short button, shift;
    float x, y;
};
// Qt gives the position within the viewport; it is moved to the grid's own frame, header included,
// so that it compares with ColPos and RowPos. A move reports the buttons held down, a press or
// release the one that changed.
MouseArgs mouseArgs(const FlexGrid* grid, QMouseEvent* e, bool buttons)
{
    const QPointF p = grid->viewport()->mapTo(grid, e->position().toPoint());
    return {buttons ? MouseButtonsOf(e->buttons()) : MouseButtonOf(e->button()), ShiftMaskFromQt(e->modifiers()),
            float(PixelsToTwipsF(p.x())), float(PixelsToTwipsF(p.y()))};
}
}  // namespace

void FlexGrid::mousePressEvent(QMouseEvent* e)
{
    m_pressed = true;
    // The table handles the press first, so Row and Col already name the pressed cell when
    // MouseDown handlers run.
    QTableWidget::mousePressEvent(e);
    MouseArgs a = mouseArgs(this, e, false);
    Q_EMIT MouseDown(a.button, a.shift, a.x, a.y);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e)
{
    QTableWidget::mouseMoveEvent(e);
    MouseArgs a = mouseArgs(this, e, true);
    Q_EMIT MouseMove(a.button, a.shift, a.x, a.y);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableWidget::mouseReleaseEvent(e);
    MouseArgs a = mouseArgs(this, e, false);
    Q_EMIT MouseUp(a.button, a.shift, a.x, a.y);
    // Click follows MouseUp, and only after a press here. The second press of a double click
    // arrives in mouseDoubleClickEvent, which leaves m_pressed alone, so its release sends no
    // second Click.
    if (m_pressed)
        Q_EMIT Click();
    m_pressed = false;
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    Q_EMIT DblClick();
}

// The grid itself never scrolls by the wheel; HookMouseWheel adds the rule.
void FlexGrid::wheelEvent(QWheelEvent* e) { e->ignore(); }

void FlexGrid::scrollContentsBy(int dx, int dy)
{
    // The table scrolls first, so Scroll handlers read the new TopRow and LeftCol.
    QTableWidget::scrollContentsBy(dx, dy);
    Q_EMIT Scroll();
}

// --- header presses -------------------------------------------------------------------------------

namespace {

// Turns presses on the header into twips in the grid's own frame. Being a child of the grid, it
// does not outlive the grid it refers to.
class HeaderPressFilter : public QObject {
public:
    HeaderPressFilter(FlexGrid& grid, std::function<void(float, float, bool)> handler)
        : QObject(&grid), m_grid(grid), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Any mouse button counts as a press; other events pass through.
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, e);
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint p = m_grid.horizontalHeader()->viewport()->mapTo(&m_grid, me->position().toPoint());
        m_handler(float(PixelsToTwipsF(p.x())), float(PixelsToTwipsF(p.y())), e->type() == QEvent::MouseButtonDblClick);
        // Swallowing the press keeps the header from acting on it.
        return true;
    }

private:
    FlexGrid& m_grid;
    std::function<void(float, float, bool)> m_handler;
};

}  // namespace

// Each call adds a filter. Qt asks the newest first and that one swallows the presses, so only the
// handler given last gets them.
void OnHeaderPresses(FlexGrid& grid, std::function<void(float X, float Y, bool doubleClick)> handler)
{
    grid.horizontalHeader()->viewport()->installEventFilter(new HeaderPressFilter(grid, std::move(handler)));
}

// --- cell from point -------------------------------------------------------------------------------

void GridCellFromPoint(long x, long y, long& col, long& row, FlexGrid& grid)
{
    // Walks right while the point lies beyond the next column's left edge. With edges at 0, 960
    // and 1920, x = 1000 gives column 1, while x = 960 still gives column 0. Columns scrolled out
    // to the left have smaller positions and are passed over.
    col = 0;
    if (grid.Cols() > 1)
        while (x > grid.ColPos(int(col) + 1)) {
            ++col;
            // Stops at the last column before the loop asks for the position of one past it, which
            // ColPos refuses with an error. A point beyond the right edge thus counts as the last
            // column.
            if (col + 1 == grid.Cols())
                break;
        }
    // Rows go the same way, downwards; a grid with one row or none gives 0.
    row = 0;
    if (grid.Rows() > 1)
        while (y > grid.RowPos(int(row) + 1)) {
            ++row;
            if (row + 1 == grid.Rows())
                break;
        }
}
