#include "admin/frmTable.h"

#include "admin/TableViewer.h"
#include "core/AppVersion.h"
#include "core/ErrorReporting.h"
#include "core/GridExport.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/modPrint.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <cmath>

namespace {

constexpr int kMargin = 120;
constexpr int kTableBarHeight = 315;
constexpr int kDataTop = 480;
constexpr int kDatWidth = 2175;
constexpr int kTableBoxLeft = 4080;
constexpr int kTableBoxWidth = 3375, kTableBoxHeight = 375;
constexpr int kResetWidth = 1200;

void PaintButtonFace(QWidget& panel)
{
    panel.setAutoFillBackground(true);
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, VbColorToQColor(vbButtonFace));
    panel.setPalette(p);
}

}  // namespace

frmTable::frmTable(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmTable"));
    SetCaption(QStringLiteral("Database Viewer SQL Facility    Hit \"Alt E\" to Export"));
    SetBorderStyle(vbSizable);

    MoveTwips(fraTop, kMargin, kMargin, 9000, kTableBarHeight);
    MoveTwips(dat, 0, 0, kDatWidth, kTableBarHeight);
    int left = 0;
    const char* arrows[] = {"|<", "<", ">", ">|"};
    QToolButton* buttons[] = {&datFirst, &datPrevious, &datNext, &datLast};
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setText(QString::fromLatin1(arrows[i]));
        MoveTwips(buttons[i], i < 2 ? left : kDatWidth - (4 - i) * 300, 0, 300, kTableBarHeight);
        left += 300;
    }
    MoveTwips(datCaption, 600, 0, kDatWidth - 1200, kTableBarHeight);
    datCaption.setAlignment(Qt::AlignCenter);
    MoveTwips(cmdPrint, kDatWidth + 60, 0, 855, kTableBarHeight);
    // Ends short of the statement box, which starts at 4080.
    MoveTwips(cmdColumns, kDatWidth + 960, 0, 915, kTableBarHeight);
    txtSQL.Move(kTableBoxLeft, 0, 4800, kTableBarHeight);
    txtSQL.SetHasDropDown(true);
    txtSQL.SetHasPullDown(true);
    txtSQL.SetItemsDropdown(16);
    for (QPushButton* b : {&cmdPrint, &cmdColumns, &cmdOK, &chkUnCheck, &cmdCheck, &cmdExport})
        b->setAutoDefault(false);

    MoveTwips(fraData, kMargin, kDataTop, 9000, 5000);
    lblError.setWordWrap(true);
    lblError.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid.setModel(&model);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.verticalHeader()->hide();
    grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid.horizontalHeader()->setMinimumSectionSize(0);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setMinimumSectionSize(1);
    grid.setStyleSheet(QStringLiteral("QTableView { background: %1; selection-background-color: %2;"
                                      " selection-color: black; }"
                                      " QHeaderView::section { background: %3; }")
                           .arg(VbColorToQColor(gFieldColor).name(), VbColorToQColor(gSelectColor).name(),
                                VbColorToQColor(gHeaderColor).name()));
    grid.setFocusPolicy(Qt::StrongFocus);
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
    grid.horizontalHeader()->viewport()->installEventFilter(this);
    grid.hide();

    fraColumns.hide();
    MoveTwips(cmdOK, 120, 120, 1095, kTableBarHeight);
    MoveTwips(chkUnCheck, 1320, 120, 1335, kTableBarHeight);
    MoveTwips(cmdCheck, 2760, 120, 1335, kTableBarHeight);
    auto* first = new QCheckBox(&fraColumns);
    MoveTwips(first, 120, 600, kTableBoxWidth, kTableBoxHeight);
    chkColumn.push_back(first);
    first->hide();
    MoveTwips(cmdExport, -3000, -3000, 300, 300);
    for (QWidget* panel : {static_cast<QWidget*>(&fraTop), static_cast<QWidget*>(&fraData),
                           static_cast<QWidget*>(&fraColumns)})
        PaintButtonFace(*panel);

    connect(&datFirst, &QToolButton::clicked, this, [this] { MoveToRecord(0); });
    connect(&datPrevious, &QToolButton::clicked, this, [this] { MoveToRecord(std::max(CurrentRecord() - 1, 0L)); });
    connect(&datNext, &QToolButton::clicked, this,
            [this] { MoveToRecord(std::min(CurrentRecord() + 1, model.RecordCount() - 1)); });
    connect(&datLast, &QToolButton::clicked, this, [this] { MoveToRecord(model.RecordCount() - 1); });
    connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FollowCurrentRecord(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { FollowCurrentRecord(); });
    connect(&cmdPrint, &QPushButton::clicked, this, &frmTable::cmdPrint_Click);
    connect(&cmdColumns, &QPushButton::clicked, this, &frmTable::cmdColumns_Click);
    connect(&cmdOK, &QPushButton::clicked, this, &frmTable::cmdOK_Click);
    connect(&chkUnCheck, &QPushButton::clicked, this, &frmTable::chkUnCheck_Click);
    connect(&cmdCheck, &QPushButton::clicked, this, &frmTable::cmdCheck_Click);
    connect(&cmdExport, &QPushButton::clicked, this, &frmTable::cmdExport_Click);
    connect(&txtSQL, &CoolBox::KeyPress, this, &frmTable::txtSQL_KeyPress);
}

void frmTable::Form_Load()
{
    txtSQL.SetBackColor(gFieldColor);
    txtSQL.SetBackColorFocus(gFocusColor);
    txtSQL.SetBackColorDropdown(gFocusColor);
    if (!gDropDownPicture.isNull())
        txtSQL.SetPicture(QPixmap::fromImage(gDropDownPicture));
    try {
        QStringList tables;
        if (gMainDb)
            for (const dao::TableDef& t : gMainDb->TableDefs())
                if (t.Attributes == 0)
                    tables.append(t.Name);
        for (const QString& statement : ViewerReadyStatements(tables))
            txtSQL.AddItem(statement);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmTable.Form_Load"));
    }
    SetWindowState(vbMaximized);
}

void frmTable::Form_Activate()
{
    if (!CheckWindowAccess(this))
        return;
    txtSQL.SetFocus();
}

void frmTable::Form_Resize()
{
    if (WindowState() == vbMinimized)
        return;
    const int barWidth = std::max(ScaleWidth() - 2 * kMargin, 300);
    MoveTwips(fraTop, kMargin, kMargin, barWidth, kTableBarHeight);
    const int height = std::max(ScaleHeight() - kDataTop - kMargin, 300);
    MoveTwips(fraData, kMargin, kDataTop, barWidth, height);
    MoveTwips(fraColumns, kMargin, kDataTop, barWidth, height);
    MoveTwips(grid, 0, 0, barWidth, height);
    MoveTwips(lblError, 0, 0, barWidth, height);
    txtSQL.Move(kTableBoxLeft, 0, std::max(barWidth - kTableBoxLeft, 300), kTableBarHeight);
}

void frmTable::OpenSQL(const QString& statement)
{
    lblError.setText(QStringLiteral("Please wait..."));
    grid.hide();
    txtSQL.SetText(statement);
    DoEvents();
    WaitCursor busy;
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
        // A result set runs only statements that read: a change typed here
        // is refused instead of getting round the console's confirmation.
        model.SetRecordset(gMainDb->OpenRecordset(statement, dao::dbOpenSnapshot));
        grid.show();
        FollowCurrentRecord();
    } catch (const AppError& e) {
        lblError.setText(e.description() + QStringLiteral("\r\n\r\n") + QString::number(e.number()) +
                         QLatin1Char(' ') + e.source());
        grid.hide();
    } catch (const std::exception& e) {
        lblError.setText(QString::fromUtf8(e.what()));
        grid.hide();
    }
}

int frmTable::ColWidth(int col) const
{
    return PixelsToTwips(grid.columnWidth(col));
}

void frmTable::SetColWidth(int col, int twips)
{
    grid.setColumnWidth(col, TwipsToPixels(twips));
}

QString frmTable::TextMatrix(long row, int col) const
{
    if (row == 0)
        return col >= 0 && col < model.FieldCount() ? model.FieldInfo(col).Name : QString();
    return model.CellText(row - 1, col);
}

int frmTable::CurrentCol() const
{
    const QModelIndex i = grid.currentIndex();
    return i.isValid() ? i.column() : 0;
}

void frmTable::SetCurrentCol(int col)
{
    const long record = std::max(CurrentRecord(), 0L);
    if (model.RecordCount() > 0)
        grid.setCurrentIndex(model.index(int(record), col));
}

long frmTable::CurrentRecord() const
{
    const QModelIndex i = grid.currentIndex();
    return i.isValid() ? i.row() : (model.RecordCount() > 0 ? 0 : -1);
}

void frmTable::MoveToRecord(long record)
{
    if (record < 0 || record >= model.RecordCount())
        return;
    grid.setCurrentIndex(model.index(int(record), CurrentCol()));
}

void frmTable::FollowCurrentRecord()
{
    const long record = CurrentRecord();
    datCaption.setText(QString::number(record + 1) + QLatin1Char('/') + QString::number(model.RecordCount()));
    if (record < 0)
        return;
    const QModelIndex index = model.index(int(record), CurrentCol());
    if (grid.currentIndex() != index)
        grid.setCurrentIndex(index);
    grid.scrollTo(index, QAbstractItemView::EnsureVisible);
    grid.selectRow(int(record));
}

double frmTable::FontSize() const
{
    return grid.font().pointSizeF();
}

void frmTable::SetGridFontSize(double points)
{
    QFont f = grid.font();
    f.setPointSizeF(points);
    grid.setFont(f);
}

void frmTable::SetRowHeightMin(int twips)
{
    m_rowHeightMin = std::max(twips, 0);
    const int pixels = m_rowHeightMin > 0 ? TwipsToPixels(m_rowHeightMin)
                                          : QFontMetrics(grid.font()).height() + 4;
    grid.verticalHeader()->setDefaultSectionSize(std::max(pixels, 1));
}

void frmTable::grid_KeyDown(short& KeyCode, short& Shift)
{
    if (KeyCode == vbKeyAdd || KeyCode == vbKeySubtract) {
        const bool grow = KeyCode == vbKeyAdd;
        KeyCode = 0;
        if (!grow && FontSize() <= 1)
            return;
        SetRowHeightMin(0);
        SetGridFontSize(FontSize() + (grow ? 1 : -1));
        return;
    }
    if (Shift != 4 /* Alt alone */)
        return;
    const int col = CurrentCol();
    switch (KeyCode) {
    case vbKeyLeft: {
        KeyCode = 0;
        if (Cols() == 0)
            return;
        const NarrowedColumn n = NarrowColumn(ColWidth(col), col, Cols());
        SetColWidth(col, n.width);
        SetCurrentCol(n.current);
        return;
    }
    case vbKeyRight:
        KeyCode = 0;
        if (Cols() > 0)
            SetColWidth(col, ColWidth(col) + 60);
        return;
    case vbKeyUp:
    case vbKeyDown: {
        const int step = KeyCode == vbKeyUp ? -15 : 15;
        KeyCode = 0;
        const int base = m_rowHeightMin > 0 ? m_rowHeightMin : PixelsToTwips(grid.horizontalHeader()->height());
        SetRowHeightMin(base + step);
        return;
    }
    default:
        return;
    }
}

bool frmTable::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &grid && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        short code = KeyCodeOf(*key);
        short shift = ShiftOf(*key);
        grid_KeyDown(code, shift);
        if (code == 0)
            return true;
    }
    if (e->type() == QEvent::MouseButtonPress &&
        (watched == grid.viewport() || watched == grid.horizontalHeader()->viewport())) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::RightButton) {
            const QPoint at = mouse->position().toPoint();
            const QPoint global = mouse->globalPosition().toPoint();
            if (watched == grid.viewport()) {
                const QModelIndex i = grid.indexAt(at);
                const int col = i.isValid() ? i.column() : std::max(grid.columnAt(at.x()), 0);
                grid_RightClick(col, i.isValid() ? i.row() + 1 : 0, global.x(), global.y());
            } else {
                grid_RightClick(std::max(grid.horizontalHeader()->logicalIndexAt(at), 0), 0, global.x(), global.y());
            }
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmTable::grid_RightClick(int col, long row, int globalX, int globalY)
{
    m_popupCol = col;
    m_popupText = model.HasResult() ? TextMatrix(row, col) : QString();
    const QString header = model.HasResult() && col < Cols() ? TextMatrix(0, col) : QString();
    const QStringList captions = PopupCaptions(header, m_popupText);
    const QStringList items = {QStringLiteral("&Hide this column"), QStringLiteral("&Reset all columns"), QString(),
                               captions[0], captions[1], QString(), captions[2], captions[3]};
    if (const std::optional<int> chosen = Dialogs().popupMenu(items, globalX, globalY))
        mnuPopupItems1_Click(*chosen);
}

void frmTable::mnuPopupItems1_Click(int Index)
{
    try {
        const dao::Field& field = model.FieldInfo(m_popupCol);
        const QString statement = txtSQL.Text();
        switch (Index) {
        case 0:
            SetColWidth(m_popupCol, 0);
            break;
        case 1:
            for (int c = 0; c < Cols(); ++c)
                SetColWidth(c, kResetWidth);
            break;
        case 3:
            OpenSQL(AddOrder(statement, QStringLiteral("Order By ") + field.Name + QStringLiteral(" Asc")));
            break;
        case 4:
            OpenSQL(AddOrder(statement, QStringLiteral("Order By ") + field.Name + QStringLiteral(" Desc")));
            break;
        case 6:
            OpenSQL(AddWhere(statement, FilterCondition(field.Name, field.Type, m_popupText, true)));
            break;
        case 7:
            OpenSQL(AddWhere(statement, FilterCondition(field.Name, field.Type, m_popupText, false)));
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmTable.mnuPopupItems1_Click"));
    }
}

void frmTable::txtSQL_KeyPress(short& KeyAscii)
{
    try {
        if (KeyAscii == 13) {
            KeyAscii = 0;
            OpenSQL(txtSQL.Text());
        } else if (KeyAscii == 27) {
            KeyAscii = 0;
            Hide();
            if (Form* main = FindLoadedForm(QStringLiteral("frmCMain"))) {
                main->activateWindow();
                main->setFocus();
            }
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmTable.txtSQL_KeyPress"));
    }
}

void frmTable::cmdColumns_Click()
{
    try {
        const int fields = model.HasResult() ? model.FieldCount() : 0;
        if (!model.HasResult())
            model.FieldInfo(0);  // raises: no statement has been run yet
        while (chkColumn.size() > 1) {
            delete chkColumn.back();
            chkColumn.pop_back();
        }
        const int panelBottom = PixelsToTwips(fraColumns.height());
        int left = 120, top = 600;
        for (int i = 0; i < fields; ++i) {
            QCheckBox* box = chkColumn[0];
            if (i > 0) {
                box = new QCheckBox(&fraColumns);
                top += kTableBoxHeight;
                if (top + kTableBoxHeight > panelBottom) {
                    left += kTableBoxWidth;
                    top = 600;
                }
                chkColumn.push_back(box);
            }
            MoveTwips(box, left, top, kTableBoxWidth, kTableBoxHeight);
            box->setText(model.FieldInfo(i).Name);
            box->setChecked(true);
            box->show();
        }
        fraData.hide();
        fraColumns.show();
        fraTop.setEnabled(false);
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmTable.cmdColumns_Click"));
    }
}

void frmTable::chkUnCheck_Click()
{
    for (QCheckBox* box : chkColumn)
        box->setChecked(false);
}

void frmTable::cmdCheck_Click()
{
    for (QCheckBox* box : chkColumn)
        box->setChecked(true);
}

void frmTable::cmdOK_Click()
{
    QStringList checked;
    for (QCheckBox* box : chkColumn)
        if (box->isChecked() && !box->text().isEmpty())
            checked.append(box->text());
    fraData.show();
    fraColumns.hide();
    fraTop.setEnabled(true);
    if (const std::optional<QString> statement = ChooserStatement(txtSQL.Text(), checked))
        OpenSQL(*statement);
}

void frmTable::cmdExport_Click()
{
    if (MsgBox(QStringLiteral("Export Data?"), vbYesNo | vbQuestion | vbDefaultButton2, ProductName()) != vbYes)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Export Data");
    const std::optional<QString> chosen = Dialogs().saveFile(request);
    if (!chosen || chosen->isEmpty()) {
        MsgBox(QStringLiteral("Error: ") + QString::number(errDialogCancelled), vbCritical, ProductName());
        return;
    }
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    QString error;
    const bool written = WriteRowsText(
        int(Rows()), Cols(), [this](int r, int c) { return TextMatrix(r, c); }, QLatin1Char(','), path, &error);
    if (!written) {
        MsgBox(QStringLiteral("Could not write ") + path + QStringLiteral("\r\n") + error, vbCritical, ProductName());
        return;
    }
    MsgBox(QStringLiteral("Successfully saved to text file.\r\n") + path, vbInformation, ProductName());
}

void frmTable::cmdPrint_Click()
{
    bool printing = false;
    try {
        ShowProgress(0, Rows() + 1, QStringLiteral("Printing"), 0);
        frmWorking& progress = FormInstance<frmWorking>();
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = true;
        BeginPrint(QString());
        // A file the printer makes is named by what the listing shows.
        SetPrintDocumentTitle(txtSQL.Text().simplified());
        printing = true;
        PrnFontSize = long(std::lround(FontSize()));
        SetPrintFont();
        progress.StepOne();
        std::vector<int> widths;
        std::vector<bool> right;
        for (int c = 0; c < Cols(); ++c) {
            widths.push_back(grid.isColumnHidden(c) ? 0 : ColWidth(c));
            right.push_back(false);  // the grid aligns its texts left
        }
        const std::vector<ViewerPrintColumn> columns = ViewerPrintColumns(widths, right);
        progress.StepOne();
        // A header wider than its column wraps in it, as the cells do, and
        // the header row grows to hold it: its first letter alone would not
        // tell one column of a wide table from the next.
        for (const ViewerPrintColumn& c : columns)
            AddColumn(TextMatrix(0, c.gridColumn), c.width, c.alignment, c.start, 0);
        progress.StepOne();
        for (long r = 1; r < Rows(); ++r) {
            QString line;
            for (const ViewerPrintColumn& c : columns)
                line += TextMatrix(r, c.gridColumn) + QLatin1Char('\t');
            PrintRow(line);
            progress.StepOne();
        }
        printing = false;
        EndPrint();
        progress.Unload();
    } catch (const std::exception& e) {
        if (printing)
            AbortPrint();  // half a listing is thrown away
        if (IsLoaded<frmWorking>())
            FormInstance<frmWorking>().Unload();
        ReportError(e, QStringLiteral("frmTable.cmdPrint_Click"));
    }
}
