// The window look and helpers: staying on screen, the wheel rule, alignments,
// grid look and cell look-up, the key mapping and the word helpers.
#include "core/WindowLook.h"
#include "core/controls/CoolBox.h"
#include "core/controls/CoolButton.h"
#include "platform/AppError.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/TabStrip.h"
#include "tests/support/Contrast.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using LookTest = ProgramFolderTest;

// The right and bottom edges win over the left and top ones. A rectangle running past the bottom
// right is pulled back by its own size, 15360 - 3000 = 12360 and 11520 - 2000 = 9520. One larger
// than the screen therefore ends at a negative corner, 15360 - 16000 = -640, and its size stays as
// given.
TEST_F(LookTest, KeepRectOnScreen)
{
    struct Case {
        const char* name;
        TwipsRect in;
        TwipsRect out;
    };
    // A 15360 x 11520 twip screen (1024 x 768 pixels).
    const Case cases[] = {
        {"inside", {100, 200, 3000, 2000}, {100, 200, 3000, 2000}},
        {"negative top and left", {-500, -300, 3000, 2000}, {0, 0, 3000, 2000}},
        {"over the bottom right", {14000, 11000, 3000, 2000}, {12360, 9520, 3000, 2000}},
        {"wider and taller than the screen", {0, 0, 16000, 12000}, {-640, -480, 16000, 12000}},
        {"negative and too tall", {-10, -10, 1000, 13000}, {0, -1480, 1000, 13000}},
    };
    for (const Case& c : cases) {
        // The checks below are shared by the whole table, so the trace puts the row's name into a
        // failure message.
        SCOPED_TRACE(c.name);
        const TwipsRect r = KeepRectOnScreen(c.in, 15360, 11520);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.width, c.out.width);
        EXPECT_EQ(r.height, c.out.height);
    }
}

// A borderless form is pushed past the right and top edges and must come back flush with both. The
// same form minimized must stay where it is.
TEST_F(LookTest, KeepFormOnScreenMovesOnlyNormalWindows)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Form form;
    form.SetBorderStyle(vbBSNone);
    form.resize(200, 100);
    form.show();
    form.move(screen.right() - 50, -40);
    KeepFormOnScreen(&form);
    // QRect::right() is left + width - 1, so the 1 is added back to get the true screen edge
    // before the form's width is taken off.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(screen.right() + 1 - form.frameGeometry().width(), 0));

    // The move comes before the minimizing, so the form has an off-screen position that a wrong
    // correction would change.
    form.move(-70, -70);
    form.setWindowState(Qt::WindowMinimized);
    KeepFormOnScreen(&form);
    EXPECT_EQ(form.pos(), QPoint(-70, -70));
}

// The form starts wholly off the screen: its left is -3000 and its width 3000, so its right edge
// lies at 0. The test never calls KeepFormOnScreen itself; showing and activating the form has to
// bring it to 0, 0.
TEST_F(LookTest, FormActivationKeepsItOnScreen)
{
    Form form;
    form.SetBorderStyle(vbBSNone);
    form.Move(-3000, -1500, 3000, 1500);
    form.Show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.Left(), 0);
    EXPECT_EQ(form.Top(), 0);
}

// A shown window with a grid of one header row and 100 numbered rows, far more than fit into 200
// pixels, so the grid has room to scroll by whole pages. The window is declared before the grid
// because it is the grid's parent: the grid is destroyed first and detaches itself, and the window
// never tries to delete a member.
struct WheelFixture {
    QWidget window;
    FlexGrid grid{&window, "gridClaims"};
    WheelFixture()
    {
        window.resize(400, 400);
        grid.setGeometry(20, 20, 300, 200);
        grid.SetCols(2);
        grid.SetRows(101);
        for (int r = 1; r < 101; ++r)
            grid.SetTextMatrix(r, 0, QString::number(r));
        window.show();
        // Lets the pending show and resize events run, so that the scroll bar's page step and the
        // visible row count are settled before a test reads them.
        QCoreApplication::processEvents();
    }
    // Sends one wheel turn straight to the grid's viewport. A negative delta scrolls down. The
    // point is in the grid's coordinates and may lie outside it: the event still reaches the
    // viewport, but carries a global position outside the rectangle. sendEvent returns after the
    // event is handled, so top() can be read at once.
    void wheel(int delta, QPoint inGrid = QPoint(50, 50))
    {
        const QPoint global = grid.mapToGlobal(inGrid);
        QWheelEvent e(grid.viewport()->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid.viewport(), &e);
    }
    // The scroll bar counts in rows here, so a value of 2 means two rows scrolled away.
    int top() const { return grid.verticalScrollBar()->value(); }
};

// A hooked grid moves one row for a delta of exactly 120 either way and one page for other
// amounts, large or small. The hook is put on twice and removed once, and afterwards the grid must
// be as still as before it was hooked.
TEST_F(LookTest, WheelRuleOnHookedGrids)
{
    WheelFixture f;
    // With two rows or fewer in view a page step could not be told from a row step, so the test
    // stops here.
    ASSERT_GT(f.grid.VisibleRows(), 2);
    const int page = f.grid.verticalScrollBar()->pageStep();

    f.wheel(-120);
    EXPECT_EQ(f.top(), 0) << "an unhooked grid does not scroll";

    EXPECT_TRUE(HookMouseWheel(&f.grid));
    EXPECT_TRUE(HookMouseWheel(&f.grid));  // twice keeps one hook
    // The hook leaves a child object of this name on the grid; a second one would mean that a turn
    // could be handled twice.
    EXPECT_EQ(f.grid.findChildren<QObject*>("OldWndProc").size(), 1);

    struct Step {
        int delta;
        int expectedTop;
    };
    // Each expected top builds on the step before: 0 to 1 to 2 and back to 1 by rows, then a page
    // down to 1 + page. The small delta 30 takes a whole page back to 1, and -360 moves one page,
    // not three rows.
    const Step steps[] = {{-120, 1}, {-120, 2}, {120, 1}, {-240, 1 + page}, {30, 1}, {-360, 1 + page}, {-30, 1 + 2 * page}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        f.wheel(s.delta);
        EXPECT_EQ(f.top(), s.expectedTop);
    }

    // The pointer outside the grid's rectangle: nothing scrolls.
    const int before = f.top();
    // The event is delivered to the viewport all the same, so it is the hook that has to compare
    // the pointer with the grid's rectangle.
    f.wheel(-120, QPoint(-10, -10));
    EXPECT_EQ(f.top(), before);

    UnhookMouseWheel(&f.grid);
    EXPECT_FALSE(IsMouseWheelHooked(&f.grid));
    f.wheel(-120);
    EXPECT_EQ(f.top(), before);
}

// 120 and -120 give the codes for a row up and a row down, 0 and 1. Other positive deltas give 2,
// a page up, and what is left gives 3, a page down. Zero falls into that last group.
TEST_F(LookTest, WheelScrollCodes)
{
    EXPECT_EQ(WheelScrollCode(120), 0);
    EXPECT_EQ(WheelScrollCode(-120), 1);
    EXPECT_EQ(WheelScrollCode(240), 2);
    EXPECT_EQ(WheelScrollCode(30), 2);
    EXPECT_EQ(WheelScrollCode(-360), 3);
    EXPECT_EQ(WheelScrollCode(0), 3);
}

// Alignment numbers go in threes: 0 to 2 are left, 3 to 5 centre, from 6 to 8 right, and numbers
// outside read as "...". The way back is not an exact inverse, since a name gives the middle
// number of its three: 0 becomes "Left", which becomes 1.
TEST_F(LookTest, AlignmentNames)
{
    const std::pair<int, const char*> names[] = {{0, "Left"},   {1, "Left"},  {2, "Left"},  {3, "Center"},
                                                 {4, "Center"}, {5, "Center"}, {6, "Right"}, {8, "Right"},
                                                 {9, "..."},    {-1, "..."}};
    for (const auto& [a, name] : names)
        EXPECT_EQ(AlignmentName(a), name) << a;
    // Case does not matter in a name. An unknown word gives 0, while an empty one counts as "Left"
    // and gives 1.
    const std::pair<const char*, int> fromNames[] = {{"Left", 1}, {"left", 1}, {"Center", 4}, {"right", 7},
                                                     {"...", 2},  {"Top", 0},  {"", 1}};
    for (const auto& [name, a] : fromNames)
        EXPECT_EQ(AlignmentFromName(name), a) << name;
}

// Both halves of a 32-bit value are signed 16-bit numbers: 0xFF88 is 65416, which reads as 65416 -
// 65536 = -120. This is what lets a negative wheel delta survive the packing.
TEST_F(LookTest, Words)
{
    EXPECT_EQ(LoWord(0x0001FF88), int16_t(-120));
    EXPECT_EQ(HiWord(0xFF880000), int16_t(-120));
    EXPECT_EQ(HiWord(0x00780001), 120);
    EXPECT_EQ(MakeLong(1, 0), 1);
    // A negative low word must not spread its sign into the high word: -1 gives 0x0000FFFF, not
    // 0xFFFFFFFF.
    EXPECT_EQ(MakeLong(-1, 0), 0x0000FFFF);
    EXPECT_EQ(MakeLong(0, -120), int32_t(0xFF880000));
    EXPECT_EQ(LoWord(MakeLong(-5, 7)), -5);
    EXPECT_EQ(HiWord(MakeLong(-5, 7)), 7);
}

// SetupGrid gives a header row and one empty row, SetGridColumn fills in the header text, width
// and alignment of a column, and FormatGridHeader then styles the header cells. The calls run in
// that order, since the columns must exist before they are described.
TEST_F(LookTest, SharedGridLook)
{
    FlexGrid grid;
    SetupGrid(&grid, 3);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.RowHeight(0), 420);
    EXPECT_EQ(grid.BackColor(), gFieldColor);
    EXPECT_EQ(grid.BackColorFixed(), gHeaderColor);
    EXPECT_EQ(grid.SelectionMode(), flexSelectionByRow);

    SetGridColumn(&grid, 0, "Provider", 1800, 0);
    SetGridColumn(&grid, 1, "Fee Paid", 1200, 7);
    SetGridColumn(&grid, 2, "Note", 0, 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Provider");
    EXPECT_EQ(grid.ColWidth(0), 1800);
    EXPECT_EQ(grid.ColAlignment(1), 7);
    EXPECT_EQ(grid.ColWidth(2), 960) << "width 0 keeps the column's width";
    EXPECT_EQ(grid.TextMatrix(0, 2), "Note");

    FormatGridHeader(&grid, false);
    for (int c = 0; c < 3; ++c) {
        // The cell properties belong to the current cell, so row and column are set before the
        // font and alignment are read.
        grid.SetRow(0);
        grid.SetCol(c);
        EXPECT_TRUE(grid.CellFontBold());
        EXPECT_EQ(grid.CellAlignment(), flexAlignCenterCenter);
    }
    // The header pass must leave the fill style at single, or cell settings made later could reach
    // more than the current cell.
    EXPECT_EQ(grid.FillStyle(), flexFillSingle);

    FlexGrid plain;
    SetupGrid(&plain, 2);
    // The second argument decides about bold: true leaves the header in plain type, false makes it
    // bold. The centring happens both ways.
    FormatGridHeader(&plain, true);
    plain.SetRow(0);
    plain.SetCol(1);
    EXPECT_FALSE(plain.CellFontBold());
    EXPECT_EQ(plain.CellAlignment(), flexAlignCenterCenter);
}

// SetupGrid leaves the header and an empty row 1. "A" is appended as row 2, then "B" goes in at
// row 1 and pushes the others down, giving header, B, empty, A. Removing row 1 takes B away again
// and A moves up to row 2.
TEST_F(LookTest, GridRowsColsAndCells)
{
    FlexGrid grid;
    SetupGrid(&grid, 2);
    grid.AddItem("A\t1");
    grid.AddItem("B\t2", 1);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(1, 0), "B");
    EXPECT_EQ(grid.TextMatrix(3, 1), "1");
    grid.RemoveItem(1);
    EXPECT_EQ(grid.TextMatrix(1, 0), "");
    EXPECT_EQ(grid.TextMatrix(2, 0), "A");
    // Three rows are left, so row 5 does not exist; reading it is an error and not an empty text.
    EXPECT_THROW(grid.TextMatrix(5, 0), AppError);
    grid.SetRowData(2, 77);
    EXPECT_EQ(grid.RowData(2), 77);

    // Taking the header away keeps its texts as the first row.
    grid.SetTextMatrix(0, 0, "Head");
    grid.SetFixedRows(0);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Head");
    grid.SetFixedRows(1);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Head");
    EXPECT_EQ(grid.TextMatrix(2, 0), "A");

    grid.SetRow(2);
    grid.SetCol(0);
    EXPECT_EQ(grid.Text(), "A");
    // Row() numbers include the header while currentRow() counts from the first row below it, so
    // grid row 2 is current row 1.
    EXPECT_EQ(grid.currentRow(), 1);
}

// A point belongs to the last column and row whose start lies strictly before it. Points past the
// end fall into the last cell, and a column of width zero is never hit: c1 equals c2, so c1 + 1 is
// already in column 2.
TEST_F(LookTest, GridCellFromPointFollowsColumnAndRowEdges)
{
    QWidget window;
    FlexGrid grid(&window);
    SetupGrid(&grid, 3);
    grid.SetRows(4);
    grid.SetBorderStyle(0);
    // Widths and heights are multiples of 15 twips, one pixel on the 1024-pixel, 15360-twip screen
    // used above, so converting to pixels loses nothing and the edges can be tested to a single
    // twip.
    grid.SetColWidth(0, 900);
    grid.SetColWidth(1, 0);  // a column of width zero
    grid.SetColWidth(2, 1500);
    for (int r = 1; r < 4; ++r)
        grid.SetRowHeight(r, 300);
    grid.setGeometry(0, 0, 300, 200);
    window.show();
    QCoreApplication::processEvents();

    const int c1 = grid.ColPos(1), c2 = grid.ColPos(2);
    const int r1 = grid.RowPos(1), r2 = grid.RowPos(2), r3 = grid.RowPos(3);
    EXPECT_EQ(c1, c2) << "zero width";
    EXPECT_EQ(r2 - r1, 300);
    struct Case {
        long x, y, col, row;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {c1, r1, 0, 0},            // on an edge: the cell before
        {c1 + 1, r1 + 1, 2, 1},    // past the zero-width column
        {c2 + 5000, r3 + 5000, 2, 3},
        {c1 - 1, r2 + 1, 0, 2},
    };
    for (const Case& c : cases) {
        // Both start at -1, which is no cell, so a call that leaves them unset fails the checks.
        long col = -1, row = -1;
        GridCellFromPoint(c.x, c.y, col, row, grid);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST_F(LookTest, ApplyColorSchemeColoursBoxesAndPlainTextBoxes)
{
    // The picture has to be loaded before the scheme is applied, because the scheme hands it to
    // the boxes with a pull-down button.
    LoadDropDownPicture();
    ASSERT_EQ(gDropDownPicture.size(), QSize(7, 6));
    QWidget window;
    CoolBox withButton(&window, "cboDoc");
    withButton.SetHasPullDown(true);
    CoolBox plainBox(&window, "txtName");
    QLineEdit text(&window);
    QPushButton button(&window);
    // Taken before the scheme runs, as the proof at the end that push buttons keep their colour.
    const QColor buttonColour = button.palette().color(QPalette::Button);
    ApplyColorScheme(&window);
    EXPECT_EQ(withButton.BackColor(), gFieldColor);
    EXPECT_EQ(withButton.Picture().size(), QSize(7, 6));
    EXPECT_TRUE(plainBox.Picture().isNull());
    EXPECT_EQ(text.palette().color(QPalette::Base), VbColorToQColor(gFieldColor));
    EXPECT_EQ(button.palette().color(QPalette::Button), buttonColour);
}

// Contrast by the guidelines' rule: the published figures for the named
// colours (black on white 21:1, mid grey on white 3.95:1, red on white 4.0:1),
// the standard scheme's pairs, and the 4.5:1 line readable text is kept to.
TEST_F(LookTest, ContrastIsTheGuidelinesMeasure)
{
    // The measure is (lighter + 0.05) / (darker + 0.05) in relative luminance, so black on white
    // is 1.05 / 0.05 = 21 and a colour on itself is 1. The system colours among the pairs are
    // resolved by VbColorToQColor first.
    const struct {
        const char* name;
        long a, b;
        double contrast;
    } pairs[] = {
        {"black on white", vbBlack, vbWhite, 21.0},
        {"the same colour", vbWhite, vbWindowBackground, 1.0},
        {"button shadow on white", vbButtonShadow, vbWhite, 3.949},
        {"red on white", RGB(255, 0, 0), vbWhite, 3.998},
        {"button text on the face", vbButtonText, vbButtonFace, 13.656},
        {"highlight text on highlight", vbHighlightText, vbHighlight, 14.253},
        {"shadow on the face", vbButtonShadow, vbButtonFace, 2.568},
        {"shadow on the book's field colour", vbButtonShadow, RGB(250, 232, 191), 3.265},
        {"white on navy", vbWhite, RGB(0, 0, 128), 16.010},
        {"black on the tooltip", vbBlack, vbInfoBackground, 20.643},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        const QColor a = VbColorToQColor(p.a), b = VbColorToQColor(p.b);
        EXPECT_NEAR(WcagContrast(a, b), p.contrast, 0.001);
        EXPECT_NEAR(ContrastOfColours(a, b), p.contrast, 0.001);
        // The lighter colour goes on top of the fraction whichever comes first, so swapping the
        // two must not change the result.
        EXPECT_NEAR(ContrastOfColours(b, a), p.contrast, 0.001);
    }
    // A preferred colour of at least 4.5:1 is kept even if another reads better: on grey 118 white
    // has 4.54 and black 21 / 4.54, about 4.63, yet white stays. Below the line the better of
    // black and white is taken: on grey 119 black has about 4.69 against 4.48.
    const struct {
        const char* name;
        long back, preferred, shown;
    } texts[] = {
        {"black on white is kept", vbWhite, vbBlack, vbBlack},
        {"white on the highlight is kept", vbHighlight, vbWhite, vbWhite},
        {"shadow on the field colour: black", RGB(250, 232, 191), vbButtonShadow, vbBlack},
        {"shadow on navy: white", RGB(0, 0, 128), vbButtonShadow, vbWhite},
        {"white on grey 118, 4.54:1, is kept", RGB(118, 118, 118), vbWhite, vbWhite},
        {"white on grey 119, 4.48:1: black reads better", RGB(119, 119, 119), vbWhite, vbBlack},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ReadableTextColor(t.back, t.preferred), t.shown);
    }
}

// The strip's 32 pixels come off the width and go onto the height, 400 x 300 to 368 x 332, and the
// controls move with it, left and down by 32: 100, 50 becomes 68, 82.
TEST_F(LookTest, Sidebar)
{
    QWidget window;
    window.resize(400, 300);
    QPushButton button(&window);
    button.move(100, 50);
    AddSidebar(&window, 0);
    EXPECT_NE(window.findChild<QLabel*>("lblSidebar"), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("imgSidebar"), nullptr);
    EXPECT_EQ(window.size(), QSize(368, 332));
    EXPECT_EQ(button.pos(), QPoint(68, 82));
    DeactivateSidebar(&window);
    EXPECT_EQ(window.findChild<QLabel*>("lblSidebar")->palette().color(QPalette::Window),
              VbColorToQColor(gTitleInactiveColor));

    QWidget bare;
    ActivateSidebar(&bare);  // a window without a strip is left alone
    EXPECT_TRUE(bare.findChildren<QLabel*>().isEmpty());
}

TEST_F(LookTest, KeyMapping)
{
    // One key press and the three values expected of it. The shift value adds up 1 for Shift, 2
    // for Ctrl and 4 for Alt; the keypad flag adds nothing to it but changes the key code, 101 for
    // the keypad's 5 against 53 for the one in the top row. A character of 0 means that the key
    // types none, as with Delete, although Qt gives it a text.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        short keyCode, shift, ascii;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 65, 0, 'a'},
        {Qt::Key_A, Qt::ShiftModifier, "A", 65, 1, 'A'},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 67, 2, 3},
        {Qt::Key_X, Qt::AltModifier, "x", 88, 4, 0},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13, 0, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13, 0, 13},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27, 0, 27},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8, 0, 8},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 46, 0, 0},
        {Qt::Key_F12, Qt::NoModifier, "", 123, 0, 0},
        {Qt::Key_Down, Qt::AltModifier, "", 40, 4, 0},
        {Qt::Key_Percent, Qt::ShiftModifier, "%", 53, 1, '%'},
        {Qt::Key_5, Qt::KeypadModifier, "5", 101, 0, '5'},
        {Qt::Key_Period, Qt::NoModifier, ".", 190, 0, '.'},
        {Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", 0, 0, 233},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(KeyCodeOf(e), c.keyCode) << c.key;
        EXPECT_EQ(ShiftOf(e), c.shift) << c.key;
        EXPECT_EQ(KeyAsciiOf(e), c.ascii) << c.key;
    }
    EXPECT_EQ(KeyAsciiFromChar(QChar(0x20AC)), 0x80);  // the euro sign in Windows-1252
    EXPECT_EQ(TextFromKeyAscii(0x80), QString(QChar(0x20AC)));
    // A character with no place in the code page becomes a question mark, not a zero, which would
    // read as no character at all.
    EXPECT_EQ(KeyAsciiFromChar(QChar(0x4E00)), '?');
    EXPECT_EQ(QtKeyFromVirtualKey(vbKeyF5), Qt::Key_F5);
    // A whole text in the code page's bytes: Latin-1 letters as they are, the
    // page's own signs by its table, anything else (a C1 control too) "?".
    EXPECT_EQ(TextToCp1252(QString::fromUtf8("C\xC3\xB4t\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C\xCE\xA9") +
                           QChar(0x81)),
              QByteArray("C\xF4t\xE9 \x80\x93??"));
}

// A button with a caption sizes itself to the text without its ampersand, plus 4 pixels of width;
// one with an empty caption keeps the size it was given.
TEST_F(LookTest, ButtonControls)
{
    QWidget window;
    CoolBtn empty(&window, "btnEmpty");
    empty.SetCaption("");
    empty.resize(123, 45);
    EXPECT_EQ(empty.size(), QSize(123, 45));

    CoolBtn print(&window, "btnPrint");
    print.SetCaption("&Print");
    const QFontMetrics fm(print.font());
    EXPECT_EQ(print.width(), fm.horizontalAdvance("Print") + 4);
    EXPECT_EQ(print.height(), fm.height());
    // The inner button is 5 pixels larger on every side than the control, so its own frame falls
    // outside the visible area.
    EXPECT_EQ(print.button()->geometry(), QRect(-5, -5, print.width() + 10, print.height() + 10));
    print.SetShowFocus(false);
    EXPECT_EQ(print.button()->x(), -4);

    QPixmap normal(8, 8), focus(8, 8);
    normal.fill(Qt::red);
    focus.fill(Qt::blue);
    CoolButton plain(&window, "cmdPlain");
    plain.SetPicture(normal);
    plain.SetFocusPicture(focus);
    CoolButton tracking(&window, "cmdTrack");
    tracking.SetPicture(normal);
    tracking.SetFocusPicture(focus);
    tracking.SetHotTracking(true);
    QLineEdit elsewhere(&window);
    window.show();
    // Focus events reach the widgets of the active window, so without this the picture changes
    // below would not happen.
    QApplication::setActiveWindow(&window);
    plain.setFocus();
    // cacheKey tells whether two pixmaps share the same contents, which shows which picture is in
    // use. Without hot tracking the focus picture is never swapped in.
    EXPECT_EQ(plain.Picture().cacheKey(), normal.cacheKey());
    tracking.setFocus();
    EXPECT_EQ(tracking.Picture().cacheKey(), focus.cacheKey());
    elsewhere.setFocus();
    EXPECT_EQ(tracking.Picture().cacheKey(), normal.cacheKey());
    EXPECT_EQ(plain.button()->geometry(), QRect(-8, -8, plain.width() + 16, plain.height() + 16));
}

// WriteProperties leaves out settings that stand at their defaults, so a new button saves an empty
// map, and ReadProperties must put the default back for whatever a map lacks. The container's font
// serves as the default font, which is why the window gets one of its own first.
TEST_F(LookTest, ButtonSettingsRoundTripWithTheirStoredDefaults)
{
    QWidget window;
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    window.setFont(tahoma);
    QPixmap face(8, 8), down(8, 8);
    face.fill(Qt::red);
    down.fill(Qt::green);

    CoolButton fresh(&window, "cmdFresh");
    fresh.SetHotTracking(true);
    fresh.SetFocusPicture(face);
    fresh.InitNewInstance();
    EXPECT_FALSE(fresh.HotTracking());
    EXPECT_TRUE(fresh.FocusPicture().isNull());
    EXPECT_TRUE(fresh.WriteProperties().isEmpty());  // every setting at its stored default

    CoolButton loaded(&window, "cmdLoaded");
    // The lower-case "caption" is deliberate: names are matched without regard to case and saved
    // in their standard spelling.
    loaded.ReadProperties({{"caption", "&Go"}, {"Picture", face}, {"DownPicture", down}, {"HotTracking", true},
                           {"FocusPicture", down}, {"MaskColor", qlonglong(RGB(255, 0, 255))},
                           {"WhatsThisHelpID", 42}, {"Enabled", false}});
    EXPECT_EQ(loaded.Caption(), "&Go");
    EXPECT_EQ(loaded.Picture().cacheKey(), face.cacheKey());
    EXPECT_TRUE(loaded.HotTracking());
    EXPECT_FALSE(loaded.Enabled());
    EXPECT_EQ(loaded.Font(), tahoma);  // not given: the container's
    const QVariantMap saved = loaded.WriteProperties();
    // A QVariantMap keeps its keys sorted, so the list can be compared as a whole. Font is absent
    // because it equals the container's.
    EXPECT_EQ(QStringList(saved.keys()), (QStringList{"Caption", "DownPicture", "Enabled", "FocusPicture",
                                                      "HotTracking", "MaskColor", "Picture", "WhatsThisHelpID"}));
    CoolButton copy(&window, "cmdCopy");
    copy.ReadProperties(saved);
    EXPECT_EQ(copy.WriteProperties().keys(), saved.keys());
    EXPECT_EQ(copy.MaskColor(), RGB(255, 0, 255));
    EXPECT_EQ(copy.WhatsThisHelpID(), 42);

    CoolBtn placed(&window, "btnPrint");
    placed.InitNewInstance();
    // A newly placed button takes its object name as its caption, and its width follows from that
    // text.
    EXPECT_EQ(placed.Caption(), "btnPrint");
    EXPECT_EQ(placed.button()->font().family(), tahoma.family());
    EXPECT_EQ(placed.width(), QFontMetrics(placed.font()).horizontalAdvance("btnPrint") + 4);

    CoolBtn btn(&window, "btnLoaded");
    QFont big = tahoma;
    big.setPointSize(14);
    btn.ReadProperties({{"Font", big}, {"Caption", "&Print"}, {"Enabled", false}});
    EXPECT_EQ(btn.font(), big);  // the caption is measured in the button's font
    EXPECT_EQ(btn.width(), QFontMetrics(big).horizontalAdvance("Print") + 4);
    EXPECT_EQ(btn.WriteProperties(), (QVariantMap{{"Caption", "&Print"}, {"Enabled", false}, {"Font", big}}));
    CoolBtn plainBtn(&window, "btnPlain");
    plainBtn.ReadProperties({});
    EXPECT_TRUE(plainBtn.WriteProperties().isEmpty());
}

// The signal carries the tab being left: going from 0 to 2 reports 0, choosing 2 again reports
// nothing, and going back to 0 reports 2.
TEST_F(LookTest, TabStripReportsThePreviousTab)
{
    TabStrip tabs(nullptr, "tabClaims");
    for (const char* c : {"Claim", "Pending", "Outstanding"})
        tabs.AddTab(c);
    std::vector<short> previous;
    QObject::connect(&tabs, &TabStrip::Click, [&](short p) { previous.push_back(p); });
    tabs.SetTab(2);
    tabs.SetTab(2);
    tabs.SetTab(0);
    EXPECT_EQ(tabs.Tab(), 0);
    EXPECT_EQ(previous, (std::vector<short>{0, 2}));
}

}  // namespace
