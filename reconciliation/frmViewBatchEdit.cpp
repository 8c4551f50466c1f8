#include "reconciliation/frmViewBatchEdit.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "platform/Clock.h"
#include "platform/printer/Printer.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/BatchEdit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

namespace {

constexpr int kWidth = 4710;
constexpr int kHeight = 6930;
constexpr int kBatchWidth = 1500;
constexpr int kCaptionWidth = 2400;
constexpr int kMessageRow = 12;
constexpr int kMessageHeight = 900;

}  // namespace

frmViewBatchEdit::frmViewBatchEdit(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmViewBatchEdit"));
    SetBorderStyle(vbBSNone);
    setFont(DefaultDesignFont());
    DrawTitleBand(this, QStringLiteral("Batch Edit Report"));
    Move(0, 0, kWidth, kHeight);

    lblHeader.setText(QStringLiteral("Claims Batch Edit Report"));
    QFont bold = font();
    bold.setBold(true);
    lblHeader.setFont(bold);
    MoveTwips(lblHeader, 240, 720, 2415, 255);
    MoveTwips(lblFileName, 2760, 720, 1695, 255);
    lblMessage.setText(QStringLiteral("This report acknowledges receipt of each claims batch."));
    MoveTwips(lblMessage, 240, 1080, 4215, 255);
    lblBorder.setFrameShape(QFrame::Box);
    lblBorder.setAutoFillBackground(true);
    lblBorder.setBackgroundRole(QPalette::Base);
    MoveTwips(lblBorder, 225, 1425, 4245, 4845);
    gridB.Move(240, 1440, 4215, 4815);
    gridB.raise();
    MoveTwips(cmdPrint, 2130, 6390, 1125, 345);
    MoveTwips(cmdClose, 3330, 6390, 1125, 345);
    SetCancelButton(&cmdClose);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmViewBatchEdit::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmViewBatchEdit::cmdClose_Click);
}

void frmViewBatchEdit::Form_Load()
{
    try {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            Move((PixelsToTwips(screen->geometry().width()) - kWidth) / 2,
                 (PixelsToTwips(screen->geometry().height()) - kHeight) / 2);
        m_batches = 0;
        gridB.SetRows(1);
        gridB.SetCols(2);
        gridB.SetFixedRows(0);
        gridB.SetFixedCols(1);
        gridB.SetBackColor(gFieldColor);
        gridB.SetBackColorBkg(vbButtonFace);
        gridB.SetBackColorFixed(gHeaderColor);
        gridB.SetBackColorSel(gSelectColor);
        gridB.SetGridLinesFixed(0);
        gridB.SetDefaultColWidth(kBatchWidth);
        gridB.SetColWidth(0, kCaptionWidth);
        gridB.SetRowHeightMin(300);
        gridB.SetFocusRect(0);
        gridB.SetHighLight(flexHighlightAlways);
        gridB.SetWordWrap(true);
        // The captions and the batches are kept as the grid's texts, so a
        // report of thousands of batches needs no cell object per value.
        std::vector<QStringList> rows;
        for (const QString& caption : BatchEditCaptions())
            rows.push_back({caption, QString()});
        gridB.LoadTexts(2, std::move(rows));
        shapeRows();
        gridB.SetColWidth(1, kBatchWidth);
        gridB.SetColAlignment(1, flexAlignLeftTop);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("frmViewBatchEdit Form_Load"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmViewBatchEdit Form_Load"));
    }
}

void frmViewBatchEdit::shapeRows()
{
    gridB.SetRowHeight(kMessageRow, kMessageHeight);
    for (int r = 0; r < gridB.Rows(); ++r) {
        gridB.SetRow(r);
        gridB.SetCol(0);
        gridB.SetCellFontBold(true);
        gridB.SetCellBackColor(gHeaderColor);
        gridB.SetCellAlignment(flexAlignRightTop);
    }
}

void frmViewBatchEdit::AddCol(const QString& s)
{
    AddCols({(s + QLatin1Char('\t')).split(QLatin1Char('\t'))});
}

void frmViewBatchEdit::AddCols(const std::vector<QStringList>& batches)
{
    if (!addColumns(batches.size()))
        return;
    const int first = m_batches == 0 ? 1 : gridB.Cols() - int(batches.size());
    m_batches += int(batches.size());
    MessageHeight height(gridB);
    for (size_t b = 0; b < batches.size(); ++b) {
        try {
            const int col = first + int(b);
            const QStringList& cells = batches[b];
            for (int r = 0; r < gridB.Rows() && r < cells.size(); ++r)
                gridB.SetTextMatrix(r, col, cells[r]);
            height.Add(gridB.TextMatrix(kMessageRow, col));
        } catch (...) {
            // Surplus cells leave the batch as far as it went.
        }
    }
    setMessageHeight(height.Needed());
}

void frmViewBatchEdit::AddCols(const BatchEditBatches& batches)
{
    // Into the viewer as loaded, which has no batches yet (as LoadData
    // fills it), the fields go as the grid's rows in one piece, each after
    // its caption, rather than cell by cell; the rows are then shaped again.
    const size_t count = batches.size();
    const bool whole = m_batches == 0 && gridB.Rows() == kBatchEditFields && gridB.Cols() == 2;
    if (!whole) {
        std::vector<QStringList> cells;
        cells.reserve(count);
        for (size_t b = 0; b < count; ++b)
            cells.push_back(batches[b]);
        AddCols(cells);
        return;
    }
    if (!addColumns(count))
        return;
    m_batches += int(count);
    try {
        std::vector<QStringList> rows;
        rows.reserve(kBatchEditFields);
        for (int r = 0; r < kBatchEditFields; ++r)
            rows.push_back(batches.Row(r, gridB.TextMatrix(r, 0)));
        gridB.LoadTexts(int(count) + 1, std::move(rows));
        shapeRows();
    } catch (...) {
        return;  // a grid not yet there
    }
    MessageHeight height(gridB);
    for (const BatchEditBatches::Run& run : batches.Runs(kMessageRow))
        height.Add(run.text);
    setMessageHeight(height.Needed());
}

bool frmViewBatchEdit::addColumns(size_t count)
{
    if (count == 0)
        return false;
    // Counted rather than read from the first cell: a batch without a
    // number must not be overwritten by the next.
    const int first = m_batches == 0 ? 1 : gridB.Cols();
    try {
        const int added = int(count) - (m_batches == 0 ? 1 : 0);
        if (added > 0) {
            gridB.SetCols(gridB.Cols() + added);
            // Wider by a column for each batch, but not past the screen's
            // right edge: the grid scrolls, and a window many screens wide
            // would put its buttons out of reach.
            int width = Width() + added * kBatchWidth;
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                width = std::min(width, std::max(Width(), PixelsToTwips(screen->geometry().right() + 1) - Left()));
            SetWidth(width);
        }
    } catch (...) {
        return false;  // a grid not yet there
    }
    // Every column's shape before any text: a text drawn after a width
    // changed makes the grid place all its columns again.
    for (size_t b = 0; b < count; ++b) {
        try {
            const int col = first + int(b);
            gridB.SetColWidth(col, kBatchWidth);
            gridB.SetColAlignment(col, flexAlignLeftTop);
        } catch (...) {
        }
    }
    return true;
}

frmViewBatchEdit::MessageHeight::MessageHeight(const FlexGrid& grid) : m_metrics(grid.font()) {}

void frmViewBatchEdit::MessageHeight::Add(const QString& message)
{
    // A long message wraps to more lines than the row was drawn for; a
    // message that recurs is measured once.
    auto needed = m_measured.constFind(message);
    if (needed == m_measured.cend()) {
        const QRect box = m_metrics.boundingRect(QRect(0, 0, TwipsToPixels(kBatchWidth) - 8, 100000), Qt::TextWordWrap, message);
        needed = m_measured.insert(message, PixelsToTwips(box.height() + 8));
    }
    m_height = std::max(m_height, *needed);
}

void frmViewBatchEdit::setMessageHeight(int needed)
{
    try {
        const int height = std::max(kMessageHeight, needed);
        if (height > gridB.RowHeight(kMessageRow))
            gridB.SetRowHeight(kMessageRow, height);
    } catch (...) {
        // A grid without its message row keeps its heights.
    }
}

void frmViewBatchEdit::Form_Activate()
{
    if (gridB.isVisible() && gridB.Cols() > 1) {
        gridB.SetRow(0);
        gridB.SetCol(1);
        gridB.setFocus();
    }
    lblFileName.setText(QLatin1Char('(') + sFileName + QLatin1Char(')'));
}

void frmViewBatchEdit::showEvent(QShowEvent* e)
{
    // Shown before it is first activated (and without it, off screen).
    lblFileName.setText(QLatin1Char('(') + sFileName + QLatin1Char(')'));
    Form::showEvent(e);
}

void frmViewBatchEdit::Form_Resize()
{
    try {
        const int h = ScaleHeight(), w = ScaleWidth();
        const int left = gridB.Left(), top = gridB.Top();
        gridB.Move(left, top, w - 240 - left, h - 720 - top);
        MoveTwips(lblBorder, LeftTwips(lblBorder), TopTwips(lblBorder), gridB.Width() + 30, gridB.Height() + 30);
        const int closeTop = h - 240 - HeightTwips(cmdClose);
        MoveTwips(cmdClose, w - 240 - WidthTwips(cmdClose), closeTop);
        MoveTwips(cmdPrint, w - 1440 - WidthTwips(cmdPrint), closeTop);
    } catch (...) {
        // A window too small for its list keeps the last places.
    }
}

void frmViewBatchEdit::cmdPrint_Click()
{
    try {
        PrnHeaderOnEachPage = false;
        PrnPageNumbers = true;
        // On the program's current printer, not the print setup's.
        PrnDC = Printer().hDC();
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Batch Edit Report"));
        ApplyPrintSettings();
        ClearColumns();
        AddColumn(QString(), 300, 0);
        AddColumn(QString(), 700, 0);
        NewPage();
        const int batches = gridB.Cols() - 1;
        for (int b = 1; b <= batches; ++b) {
            PrintText(QStringLiteral("Batch Edit Report (File: ") + sFileName + QStringLiteral(") - Record ") + QString::number(b)
                          + QStringLiteral(" out of ") + QString::number(batches) + QStringLiteral(" - Print Date: ")
                          + FormatShortDate(Today()),
                      0);
            PrintRule(PrnRuleHeight);
            for (int r = 0; r < gridB.Rows(); ++r)
                PrintRow(gridB.TextMatrix(r, 0) + QLatin1Char('\t') + gridB.TextMatrix(r, b));
            PrintText(QString(), 0);
        }
        EndPrint();
    } catch (const AppError& e) {
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Batch Edit Report"));
    } catch (const std::exception& e) {
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Batch Edit Report"));
    }
}

void frmViewBatchEdit::cmdClose_Click() { Hide(); }
