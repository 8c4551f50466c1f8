/*
 * Shows a numbered list of database names and keeps the chosen one in sSelectedName. Form_Load
 * sets up the grid with a single placeholder row, AddLine then sorts names in, and Prepare drops
 * the placeholder, numbers the rows and fits the window, so they must run in that order, with
 * Prepare once at the end. Enter, a double click, a digit and closing the window all lead to
 * ChooseCurrentRow, which hides the form rather than unloading it.
 */
#include "core/frmDatabase.h"

#include "core/WindowLook.h"
#include "platform/ProgramFolder.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr int kRowHeight = 450;
constexpr int kNumberColumnWidth = 600;
constexpr short kKeyEnter = 13;

int ScreenHeightTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? PixelsToTwips(screen->geometry().height()) : 0;
}
} // namespace

frmDatabase::frmDatabase(QWidget* parent) : Form(parent), gridDB(this, QStringLiteral("gridDB"))
{
    setObjectName(QStringLiteral("frmDatabase"));
    SetBorderStyle(vbFixedSingle);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    SetClientSize(4695, 3135);

    lblMessage.setParent(this);
    lblMessage.setText(QStringLiteral("Please select which database to use:"));
    lblMessage.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MoveTwips(lblMessage, 240, 240, 4215, 240);
    gridDB.Move(240, 480, 4215, 2415);

    connect(&gridDB, &FlexGrid::DblClick, this, &frmDatabase::gridDB_DblClick);
    connect(&gridDB, &FlexGrid::KeyPress, this, &frmDatabase::gridDB_KeyPress);
}

void frmDatabase::Form_Load()
{
    gridDB.SetBorderStyle(0);
    gridDB.SetFixedRows(0);
    gridDB.SetFixedCols(0);
    gridDB.SetCols(2);
    gridDB.SetRows(1);
    gridDB.SetFocusRect(0);
    gridDB.SetAllowUserResizing(0);
    gridDB.SetHighLight(1);       // always
    gridDB.SetSelectionMode(1);   // by row
    gridDB.SetColWidth(0, kNumberColumnWidth);
    // With a client width of 4695 and the grid at 240 this is 4695 - 480 - 600 = 3615, so the two
    // columns together fill the grid's 4215.
    gridDB.SetColWidth(1, ScaleWidth() - 2 * gridDB.Left() - kNumberColumnWidth);
    gridDB.SetScrollBars(0);
    gridDB.SetColAlignment(0, 4);  // centre, centre
    gridDB.SetColAlignment(1, 4);
    gridDB.SetRowHeightMin(kRowHeight);
    gridDB.SetBackColor(gFieldColor);
    gridDB.SetBackColorSel(gSelectColor);
    gridDB.SetForeColor(0);
    gridDB.SetForeColorSel(0);
    QFont bold = gridDB.font();
    bold.setBold(true);
    gridDB.setFont(bold);
}

void frmDatabase::AddLine(const QString& name)
{
    // The search stops at the first row whose name is not smaller, so an equal name goes in above
    // the existing one.
    int row = 0;
    // Plain character-code order: "A" < "a" < "b".
    while (row < gridDB.Rows() && QString::compare(gridDB.TextMatrix(row, 1), name, Qt::CaseSensitive) < 0)
        ++row;
    // The leading tab leaves column 0 empty for the number that Prepare writes.
    gridDB.AddItem(QStringLiteral("\t") + name, row);
}

void frmDatabase::Prepare()
{
    gridDB.RemoveItem(0);
    for (int row = 0; row < gridDB.Rows(); ++row)
        gridDB.SetTextMatrix(row, 0, QString::number(row + 1));
    // Three names give 1349, and the client height below becomes 480 + 1349 + 240 = 2069.
    const int gridHeight = kRowHeight * gridDB.Rows() - 1;
    gridDB.Move(gridDB.Left(), gridDB.Top(), gridDB.Width(), gridHeight);
    // The client area, so that the margin below the grid is the label's above
    // it; the window's own height would lose the last row under its caption.
    SetClientSize(-1, gridDB.Top() + gridHeight + TopTwips(lblMessage));
    SetTop((ScreenHeightTwips() - Height()) / 2);
}

void frmDatabase::Form_Activate()
{
    gridDB.SetColSel(gridDB.Cols() - 1);
}

void frmDatabase::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    // The window offers no way out without a choice; closing it from the
    // window manager chooses the highlighted row, as Enter would.
    if (UnloadMode == vbFormControlMenu && Visible()) {
        // Refusing the unload keeps the form and its sSelectedName there for the caller to read.
        Cancel = 1;
        ChooseCurrentRow();
    }
}

void frmDatabase::ChooseCurrentRow()
{
    // The name is stored before Hide and DoEvents, because code that runs during either may
    // already read it.
    sSelectedName = gridDB.TextMatrix(gridDB.Row(), 1);
    Hide();
    DoEvents();
}

void frmDatabase::gridDB_DblClick()
{
    ChooseCurrentRow();
}

void frmDatabase::gridDB_KeyPress(short& KeyAscii)
{
    if (KeyAscii == kKeyEnter) {
        ChooseCurrentRow();
        return;
    }
    if (KeyAscii >= '1' && KeyAscii <= '9') {
        // The digit 3 gives row 2, which Prepare labelled 3; a digit beyond the last row does
        // nothing.
        const int row = KeyAscii - '1';
        if (row < gridDB.Rows()) {
            gridDB.SetRow(row);
            ChooseCurrentRow();
        }
    }
}
