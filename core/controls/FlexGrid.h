#pragma once
// FlexGrid: the program's list grid, with the rows-and-columns model the
// windows are written in. Rows and columns count from 0 and include the fixed
// ones; the first fixed row is the grid's header and stays in place while the
// rows below scroll. Lengths are twips, colours colour numbers.
//
//     SetupGrid(&gridItems, 3);                       // the shared look
//     SetGridColumn(&gridItems, 0, "Code", 900, 1);
//     FormatGridHeader(&gridItems, false);
//     gridItems.SetRows(1 + n);
//     gridItems.SetTextMatrix(1, 0, "A007");
//     connect(&gridItems, &FlexGrid::Click, this, &frmX::gridItems_Click);
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace dao { class Recordset; }

// Cell alignments of the grid (0 to 9).
enum FlexAlignment : int {
    flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
    flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
    flexAlignGeneral = 9,   // text left, numbers right
};
enum FlexSelectionMode : int { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
enum FlexHighLight : int { flexHighlightNever = 0, flexHighlightAlways = 1, flexHighlightWithFocus = 2 };
enum FlexScrollBars : int { flexScrollBarNone = 0, flexScrollBarHorizontal = 1, flexScrollBarVertical = 2,
                            flexScrollBarBoth = 3 };
enum FlexResize : int { flexResizeNone = 0, flexResizeColumns = 1, flexResizeRows = 2, flexResizeBoth = 3 };
enum FlexFillStyle : int { flexFillSingle = 0, flexFillRepeat = 1 };

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr, const QString& name = QString());
    ~FlexGrid() override;

    // --- shape -------------------------------------------------------------
    int Rows() const { return m_rows; }
    void SetRows(int rows);
    int Cols() const { return m_cols; }
    void SetCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int rows);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int cols);

    // --- content -------------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    // The current cell's text; a write with FillStyle repeat fills the selection.
    QString Text() const;
    void SetText(const QString& text);
    // Adds a row of TAB-separated cells at the end, or before row index.
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int index);
    // Empties every cell, fixed ones included; the shape stays.
    void Clear();
    long RowData(int row) const;
    void SetRowData(int row, long value);
    long ColData(int col) const;
    void SetColData(int col, long value);
    // Replaces every row below the header with the rows of texts given, one
    // text a cell; the grid gets cols columns. Such a cell keeps only its
    // text until a format or a RowData is given to it, so a list of a whole
    // table fills at once.
    void LoadTexts(int cols, std::vector<QStringList> rows);
    // Fills the rows below the fixed ones from the result set's current row to
    // its end: one row per record, one cell per column from the first field
    // (or from the named fields). Null shows as an empty cell.
    void LoadRecordset(dao::Recordset& rs, const QStringList& fields = {});

    // --- current cell and selection ------------------------------------------
    int Row() const { return m_row; }
    void SetRow(int row);
    int Col() const { return m_col; }
    void SetCol(int col);
    int RowSel() const { return m_rowSel; }
    void SetRowSel(int row);
    int ColSel() const { return m_colSel; }
    void SetColSel(int col);
    int TopRow() const;
    void SetTopRow(int row);
    int LeftCol() const;
    int SelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode);
    int FillStyle() const { return m_fillStyle; }
    void SetFillStyle(int style) { m_fillStyle = style; }

    // --- geometry, in twips -------------------------------------------------
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    int RowHeightMin() const { return m_rowHeightMin; }
    void SetRowHeightMin(int twips);
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    // The width of the columns added from now on (960 twips unless set); the
    // columns there keep theirs. Thousands of columns added at this width
    // cost no resizing each.
    void SetDefaultColWidth(int twips);
    // Widens a shown column, never narrows it, so that its header caption
    // shows whole.
    void FitColumnToHeader(int col);
    // Left of a column and top of a row from the grid's own top-left corner,
    // as the grid shows them now (scrolled rows move up).
    int ColPos(int col) const;
    int RowPos(int row) const;
    void Move(int left, int top, int width = -1, int height = -1);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // --- cell format (the current cell, or the selection with FillStyle repeat)
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int alignment);
    int CellAlignment() const;
    void SetCellAlignment(int alignment);
    bool CellFontBold() const;
    void SetCellFontBold(bool bold);
    long CellBackColor() const;
    void SetCellBackColor(long color);
    long CellForeColor() const;
    void SetCellForeColor(long color);

    // --- look ---------------------------------------------------------------------
    long BackColor() const { return m_backColor; }
    void SetBackColor(long color);
    long BackColorBkg() const { return m_backColorBkg; }
    void SetBackColorBkg(long color);
    long BackColorFixed() const { return m_backColorFixed; }
    void SetBackColorFixed(long color);
    long BackColorSel() const { return m_backColorSel; }
    void SetBackColorSel(long color);
    long ForeColor() const { return m_foreColor; }
    void SetForeColor(long color);
    long ForeColorSel() const { return m_foreColorSel; }
    void SetForeColorSel(long color);
    long ForeColorFixed() const { return m_foreColorFixed; }
    void SetForeColorFixed(long color);
    long GridColor() const { return m_gridColor; }
    void SetGridColor(long color);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int GridLines() const { return m_gridLines; }
    void SetGridLines(int lines);
    int GridLinesFixed() const { return m_gridLinesFixed; }
    void SetGridLinesFixed(int lines);
    int FocusRect() const { return m_focusRect; }
    void SetFocusRect(int rect) { m_focusRect = rect; viewport()->update(); }
    int HighLight() const { return m_highLight; }
    void SetHighLight(int mode);
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int bars);
    // Cells break their text at line breaks and blanks to fit the cell.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on) { m_wordWrap = on; viewport()->update(); }
    int AllowUserResizing() const { return m_allowResizing; }
    void SetAllowUserResizing(int mode);
    bool Redraw() const { return updatesEnabled(); }
    void SetRedraw(bool on);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool on) { setVisible(on); }
    QString Name() const { return objectName(); }
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Rows and columns that fit in the visible area below the header.
    int VisibleRows() const;
    // The wheel rule: scroll one row (codes 0 up, 1 down) or one page (2 up, 3 down).
    void ScrollByCode(int code);

    // The grid row of a table row and back (the header row is not a table row).
    int headerRows() const { return m_fixedRows > 0 ? 1 : 0; }

Q_SIGNALS:
    void Click();
    void DblClick();
    void RowColChange();
    void SelChange();
    void EnterCell();
    void LeaveCell();
    void Scroll();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class FlexGridDelegate;
    QTableWidgetItem* cell(int row, int col) const;          // nullptr when absent
    QTableWidgetItem* ensureCell(int row, int col);
    void checkCell(int row, int col, const char* what) const;
    bool isFixedCell(int row, int col) const;
    // The text of a cell LoadTexts filled (row of the grid), or nullptr.
    qsizetype storedRow(int row, int col) const;
    QString* storedText(int row, int col);
    const QString* storedText(int row, int col) const;
    template <class Fn> void forEachTargetCell(Fn fn);
    void applyColAlignment(QTableWidgetItem* item, int col, bool fixed) const;
    void updateStyle();
    void syncQtSelection();
    void onCurrentCellChanged(int row, int col, int prevRow, int prevCol);
    void onSelectionChanged();

    int m_rows = 0, m_cols = 0, m_fixedRows = 0, m_fixedCols = 0;
    int m_row = 0, m_col = 0, m_rowSel = 0, m_colSel = 0;
    int m_selectionMode = flexSelectionFree;
    int m_fillStyle = flexFillSingle;
    int m_rowHeightMin = 0;
    int m_defaultRowHeight = 240;
    long m_backColor, m_backColorBkg, m_backColorFixed, m_backColorSel;
    long m_foreColor, m_foreColorSel, m_foreColorFixed, m_gridColor, m_gridColorFixed;
    int m_borderStyle = 1, m_gridLines = 1, m_gridLinesFixed = 2, m_focusRect = 1;
    int m_highLight = flexHighlightAlways, m_scrollBars = flexScrollBarBoth, m_allowResizing = flexResizeNone;
    std::vector<int> m_colAlignment;
    std::vector<long> m_colData;
    // The texts of the rows below the header (Cols() each), once LoadTexts was used.
    bool m_textStore = false;
    std::vector<QStringList> m_texts;
    bool m_syncing = false;
    bool m_pressed = false;
    bool m_wordWrap = false;
    QString m_tag;
};

// Presses on the header row reach the header view, not the grid: each press
// and double-click there goes to handler with the point in grid twips (the
// grid's own coordinates) and whether it was the double-click's second press.
void OnHeaderPresses(FlexGrid& grid, std::function<void(float X, float Y, bool doubleClick)> handler);

// The cell under a point of the grid (twips, in the grid's own coordinates):
// the last column whose left edge lies left of x and the last row whose top
// lies above y; a point on an edge belongs to the cell before it.
void GridCellFromPoint(long x, long y, long& col, long& row, FlexGrid& grid);
