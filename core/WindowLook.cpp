/*
 * Gives windows and controls one look: shared colours, a painted title band, a heading strip, grid
 * and list set-up, wheel scrolling for grids, and a few small helpers. The colours are plain
 * globals read at the moment of a call, so a changed colour reaches a control when the function
 * that applies it runs again. What must be found again later is kept in the widget tree: the
 * strip's label and image and the wheel hook under object names, the tab stops in the list's item
 * delegate. LoadDropDownPicture has to run before ApplyColorScheme, or pull-down boxes are given
 * an empty picture.
 */
#include "core/WindowLook.h"

#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/Twips.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

// These starting values are repeated in ResetColorScheme; change both together, or a reset gives
// other colours than a fresh start.
long gHeaderColor = RGB(203, 160, 91);
long gTitleColor = RGB(202, 0, 45);
long gFocusColor = RGB(199, 199, 199);
long gSelectColor = RGB(199, 199, 199);
long gFieldColor = RGB(250, 232, 191);
long gTitleInactiveColor = RGB(64, 64, 128);
// The second entry has the same default as gSelectColor but is a separate copy, so changing
// gSelectColor later does not change it.
std::array<long, 2> gSheetColors = {RGB(192, 192, 192), RGB(199, 199, 199)};
QImage gDropDownPicture;

void ResetColorScheme()
{
    gHeaderColor = RGB(203, 160, 91);
    gTitleColor = RGB(202, 0, 45);
    gFocusColor = RGB(199, 199, 199);
    gSelectColor = RGB(199, 199, 199);
    gFieldColor = RGB(250, 232, 191);
    gTitleInactiveColor = RGB(64, 64, 128);
    // Has to follow the reset of gSelectColor, whose value it copies; placed earlier it would pick
    // up the colour being replaced.
    gSheetColors = {RGB(192, 192, 192), gSelectColor};
}

// Rows 0 to 3 paint 7, 5, 3 and 1 pixels at heights 1 to 4, which leaves one clear line above and
// below in the 6-pixel image.
void LoadDropDownPicture()
{
    QImage arrow(7, 6, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the triangle is set into it.
    arrow.fill(Qt::transparent);
    // A solid downward triangle, 7 pixels across at the top.
    for (int row = 0; row < 4; ++row)
        for (int x = row; x < 7 - row; ++x)
            arrow.setPixelColor(x, row + 1, Qt::black);
    gDropDownPicture = arrow;
}

QPixmap CheckMarkPicture(bool ticked)
{
    QPixmap picture(23, 23);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QColor(64, 64, 64));
    // A one-pixel outline of size 18 from 2 covers pixels 2 to 20, leaving two white pixels on
    // each side of the 23.
    p.drawRect(2, 2, 18, 18);
    if (ticked) {
        QPen pen(QColor(0, 160, 0));
        pen.setWidth(3);
        p.setPen(pen);
        p.drawPolyline(QPolygon({QPoint(5, 11), QPoint(9, 16), QPoint(18, 5)}));
    }
    return picture;
}

// --- title band ----------------------------------------------------------------------------

void DrawTitleBand(Form* window, const QString& title)
{
    if (window)
        window->SetTitleBand(title);
}

// Works in twips and converts each corner. At 15 twips to the pixel a 400-pixel window is 6000
// twips wide, so the right corner is 5970 twips or pixel 398, and the band fills pixels 1 to 398
// across and 1 to 32 down. The painter's state is saved and restored, so the font and pen set here
// do not leak into the caller's painting.
void PaintTitleBand(QPainter& painter, int outerWidthPx, const QString& title)
{
    painter.save();
    // From (15, 15) to (width - 30, 480) twips, both corners inside the band.
    const int x1 = TwipsToPixels(15), y1 = TwipsToPixels(15);
    // The lower bound of 15 keeps the right corner from falling left of the left one in a very
    // narrow window.
    const int x2 = TwipsToPixels(std::max(15, PixelsToTwips(outerWidthPx) - 30));
    const int y2 = TwipsToPixels(480);
    painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), VbColorToQColor(kTitleBandColor));
    // A 32-pixel cell height is a 28-pixel em in Arial; the 14-pixel average
    // width asks for a slightly wide face.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(28);
    font.setWeight(QFont::ExtraLight);
    font.setStretch(112);
    font.setStyleStrategy(QFont::PreferAntialias);
    // A title wider than a narrow window is set smaller rather than cut.
    const QString text = QStringLiteral(" ") + title;
    const int room = std::max(0, x2 - x1);
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    // The width was measured at 28 pixels, so the size shrinks in proportion: a text 560 wide in a
    // room of 400 gets 28 * 400 / 560 = 20. Below 12 it shrinks no further, and a long title can
    // then still be cut.
    if (wide > room && room > 0)
        font.setPixelSize(std::max(12, 28 * room / wide));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, std::max(0, x2), y2 + 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
    painter.restore();
}

// --- colour scheme and placement ------------------------------------------------------------

namespace {

// The search starts at the parent, so a CoolBox that stands by itself answers false and its inner
// parts answer true.
bool insideCoolBox(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const CoolBox*>(p))
            return true;
    return false;
}

// Changes a copy of the widget's own palette, so its other colours, such as the text colour, stay
// as they were.
void setBase(QWidget* w, long color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, VbColorToQColor(color));
    w->setPalette(pal);
}

}  // namespace

// Walks the descendants at every depth; the window itself is not recoloured. A CoolBox is handled
// through its own setters, which remember the colours for its focus changes, and its inner parts
// are then passed over.
void ApplyColorScheme(QWidget* window)
{
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        try {
            if (auto* box = qobject_cast<CoolBox*>(w)) {
                box->SetBackColor(gFieldColor);
                box->SetBackColorFocus(gFocusColor);
                box->SetBackColorDropdown(gFocusColor);
                if (box->HasPullDown())
                    box->SetPicture(QPixmap::fromImage(gDropDownPicture));
                continue;
            }
            // The edit inside a CoolBox is a QLineEdit too; colouring it here would overwrite the
            // focus colour of a box that has the focus.
            if (insideCoolBox(w))
                continue;
            // Plain text boxes: single-line edits that are not part of another
            // control (a combo box or spin box has its own), and multi-line ones.
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                if (edit->parentWidget() && (edit->parentWidget()->inherits("QComboBox") ||
                                             edit->parentWidget()->inherits("QAbstractSpinBox")))
                    continue;
                setBase(edit, gFieldColor);
            } else if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
                setBase(w, gFieldColor);
            }
        } catch (...) {
            // A control that does not take a colour is left as designed.
        }
    }
}

// The later tests win over the earlier ones. On a screen 12000 wide, a window 3000 wide at left
// 11000 moves to 9000; one 13000 wide at 0 ends at -1000, with its right edge on the screen.
TwipsRect KeepRectOnScreen(TwipsRect r, int screenWidth, int screenHeight)
{
    if (r.top < 0)
        r.top = 0;
    if (r.left < 0)
        r.left = 0;
    if (r.top + r.height > screenHeight)
        r.top = screenHeight - r.height;
    if (r.left + r.width > screenWidth)
        r.left = screenWidth - r.width;
    return r;
}

void KeepFormOnScreen(QWidget* window)
{
    if (!window)
        return;
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar and borders, and move() on a top-level window places that
    // same frame, so the two agree.
    const QRect frame = window->frameGeometry();
    const QRect whole = screen->geometry();
    // KeepRectOnScreen takes the screen's corner as (0, 0), so the primary screen's origin is
    // subtracted here and added back in the move. A window lying on a second screen counts as
    // outside and is brought to the primary one.
    const TwipsRect now{PixelsToTwips(frame.x() - whole.x()), PixelsToTwips(frame.y() - whole.y()),
                        PixelsToTwips(frame.width()), PixelsToTwips(frame.height())};
    const TwipsRect moved = KeepRectOnScreen(now, PixelsToTwips(whole.width()), PixelsToTwips(whole.height()));
    // Moving just when a value changed spares a window already in place the rounding of a trip
    // through twips.
    if (moved.left != now.left || moved.top != now.top)
        window->move(whole.x() + TwipsToPixels(moved.left), whole.y() + TwipsToPixels(moved.top));
}

// --- heading strip ------------------------------------------------------------------------------

void AddSidebar(QWidget* window, int tag)
{
    // Builds the strip first, then resizes the window, then shifts the controls that were there.
    // It does not look for an existing strip, so call it once for a window; a second call would
    // add another strip and shift everything again.
    if (!window)
        return;
    constexpr int strip = 32;
    QLabel* image = nullptr;
    if (tag != 0) {
        image = new QLabel(window);
        image->setObjectName("imgSidebar");
        image->setGeometry(0, 0, std::max(0, window->width() - 200), strip);
        image->show();
    }
    auto* label = new QLabel(QStringLiteral(" Reminder"), window);
    label->setObjectName("lblSidebar");
    // colourSidebar reads this property to know whether an image was made.
    label->setProperty("Tag", tag);
    label->setGeometry(0, 0, window->width(), strip);
    // A label does not paint its background by default; without this the strip's colour would not
    // show.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, VbColorToQColor(gTitleColor));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    QFont font(QStringLiteral("Arial"), 21);
    font.setBold(true);
    label->setFont(font);
    label->show();
    // The label was created after the image and so lies over it; raising brings the image back in
    // front.
    if (image)
        image->raise();
    // The window loses 32 pixels of width and gains 32 of height, matching the shift of the
    // controls below: a 632 by 400 window becomes 600 by 432, and a control at (40, 10) goes to
    // (8, 42).
    const QSize grown(window->width() - strip, window->height() + strip);
    // A window of fixed size (one without a sizing border) takes the new size as its fixed one.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(grown);
    else
        window->resize(grown);

    // Direct children are enough for the move: deeper controls travel with their parents and would
    // otherwise be shifted twice.
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls) {
        try {
            if (w != label) {
                QFont f = w->font();
                f.setFamily(QStringLiteral("Arial"));
                w->setFont(f);
            }
        } catch (...) {
        }
    }
    for (QWidget* w : controls) {
        try {
            // A child that is a window of its own has a screen position, not one inside this
            // window, so it stays put.
            if (w == label || w == image || w->isWindow())
                continue;
            w->move(w->x() - strip, w->y() + strip);
            DoEvents();
        } catch (...) {
        }
    }
}

namespace {
// Finds the strip by object name, so a window that never got one is left alone. The image lies
// over the label and is shown or hidden along with the change of colour.
void colourSidebar(QWidget* window, long color, bool showImage)
{
    if (!window)
        return;
    auto* label = window->findChild<QLabel*>("lblSidebar");
    if (!label)
        return;
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, VbColorToQColor(color));
    label->setPalette(pal);
    if (label->property("Tag").toInt() != 0)
        if (auto* image = window->findChild<QLabel*>("imgSidebar"))
            image->setVisible(showImage);
}
}  // namespace

void ActivateSidebar(QWidget* window) { colourSidebar(window, gTitleColor, true); }
void DeactivateSidebar(QWidget* window) { colourSidebar(window, gTitleInactiveColor, false); }

// --- grids ----------------------------------------------------------------------------------------

void SetupGrid(FlexGrid* grid, int columnCount)
{
    // The grid must exist; there is no null test in the grid functions here down to SetGridColumn.
    grid->SetBackColor(gFieldColor);
    grid->SetBackColorBkg(vbButtonFace);
    grid->SetBackColorFixed(gHeaderColor);
    grid->SetBackColorSel(gSelectColor);
    grid->SetForeColorSel(0);
    grid->SetBorderStyle(0);
    grid->SetGridLinesFixed(0);
    grid->SetFocusRect(0);
    grid->SetHighLight(flexHighlightAlways);
    grid->SetSelectionMode(flexSelectionByRow);
    grid->SetScrollBars(flexScrollBarVertical);
    grid->SetAllowUserResizing(flexResizeColumns);
    grid->SetFixedCols(0);
    // Two rows are set before one is made fixed, so that a row for data remains under the header.
    grid->SetRows(2);
    grid->SetFixedRows(1);
    grid->SetCols(columnCount);
    grid->SetRowHeight(0, 420);
}

// Sets the cell format once for the whole header by selecting row 0 and letting the fill repeat
// over the selection. The column count must be final before the call, as later columns are not
// covered. The current cell and the selection are left on the header row.
void FormatGridHeader(FlexGrid* grid, bool plain)
{
    grid->SetFillStyle(flexFillRepeat);
    grid->SetRow(0);
    grid->SetCol(0);
    // The selection is stretched after its starting cell is set; in a FlexGrid, setting the row or
    // column collapses the selection to one cell.
    grid->SetRowSel(0);
    grid->SetColSel(grid->Cols() - 1);
    if (!plain)
        grid->SetCellFontBold(true);
    grid->SetCellAlignment(flexAlignCenterCenter);
    // Left on repeat, a later format of one cell would spread over the whole selection.
    grid->SetFillStyle(flexFillSingle);
}

void SetGridColumn(FlexGrid* grid, int col, const QString& caption, int width, int alignment)
{
    grid->SetTextMatrix(0, col, caption);
    if (width > 0)
        grid->SetColWidth(col, width);
    grid->SetColAlignment(col, alignment);
}

QString AlignmentName(int alignment)
{
    if (alignment >= 0 && alignment <= 2)
        return QStringLiteral("Left");
    if (alignment >= 3 && alignment <= 5)
        return QStringLiteral("Center");
    if (alignment >= 6 && alignment <= 8)
        return QStringLiteral("Right");
    return QStringLiteral("...");
}

// The position in the pattern is the alignment less one: "Left" is found at 0 and gives 1,
// "center" at 3 gives 4, "Right" at 6 gives 7. A letter not found is -1 and gives 0.
int AlignmentFromName(const QString& name)
{
    if (name.isEmpty())
        return 1;
    return int(QStringLiteral("L..C..R").indexOf(name.left(1).toUpper())) + 1;
}

// --- list tab stops ---------------------------------------------------------------------------------

namespace {

// Draws TAB-separated entries with the list's tab stop.
class TabStopDelegate final : public QStyledItemDelegate {
public:
    TabStopDelegate(QObject* parent, const QList<int>& stopsPx) : QStyledItemDelegate(parent), m_stops(stopsPx) {}
    void setStops(const QList<int>& px) { m_stops = px; }

    // The style draws the item with its text removed, which gives background, selection and icon;
    // the text is then drawn over it with the tab stops, which the style's own text drawing does
    // not take.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, -2, 0);
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        // One stop repeats at its multiples, so 40 gives 40, 80, 120; several stops are fixed
        // places measured from the left of the text area. The list is not empty, since
        // SetListTabStops refuses an empty one.
        if (m_stops.size() == 1) {
            to.setTabStopDistance(m_stops.front());
        } else {
            QList<QTextOption::Tab> tabs;
            for (int stop : m_stops)
                tabs << QTextOption::Tab(stop, QTextOption::LeftTab);
            to.setTabs(tabs);
        }
        to.setWrapMode(QTextOption::NoWrap);
        p->drawText(r, text, to);
        p->restore();
    }

private:
    QList<int> m_stops;
};

}  // namespace

// Multiplies before dividing to keep the fraction as long as possible: with an average width of 6,
// a stop of 40 gives 60 pixels and one of 3 gives 18 / 4 = 4. Both lower bounds of 1 keep the
// distance above zero. The list must not be null.
int ListTabStopPixels(const QWidget* list, int tabStop)
{
    // A horizontal dialog unit is a quarter of the font's average character width.
    const QFontMetrics fm(list->font());
    const int avg = fm.horizontalAdvance(
                        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    return std::max(1, tabStop * std::max(1, avg) / 4);
}

void SetListTabStops(QListWidget* list, int tabStop)
{
    SetListTabStops(list, QList<int>{tabStop});
}

// The pixels are worked out from the list's present font, so call it again after changing the
// font.
void SetListTabStops(QListWidget* list, const QList<int>& tabStops)
{
    if (!list || tabStops.isEmpty())
        return;
    QList<int> px;
    for (int stop : tabStops)
        px << ListTabStopPixels(list, stop);
    // A delegate from an earlier call is reused. A new one gets the list as parent because
    // setItemDelegate does not take ownership.
    if (auto* d = dynamic_cast<TabStopDelegate*>(list->itemDelegate()))
        d->setStops(px);
    else
        list->setItemDelegate(new TabStopDelegate(list, px));
    // Changing the stops in an existing delegate does not cause a repaint by itself.
    list->viewport()->update();
}

// --- card swipe ----------------------------------------------------------------------------------------

void StartCardSwipe()
{
    if (onStartCardSwipe)
        onStartCardSwipe();
}

// --- mouse wheel -------------------------------------------------------------------------------------

namespace {

// Stands in for the replaced window procedure of a hooked grid.
class WheelHook final : public QObject {
public:
    // The grid is the parent and deletes the hook with itself. Both the grid and its viewport are
    // filtered, because a scroll area receives wheel events on its viewport.
    explicit WheelHook(FlexGrid* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName("OldWndProc");
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }
    // A deleted filter leaves the grid's filter lists by itself.

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* we = static_cast<QWheelEvent*>(e);
        const int delta = we->angleDelta().y();
        // A purely horizontal movement has no vertical part and is passed on.
        if (delta == 0)
            return false;
        // The pointer against the grid's rectangle in its parent.
        const QPoint global = we->globalPosition().toPoint();
        // The pointer and the rectangle must be in the same coordinates: the parent's for a child
        // grid, the screen's for a grid without a parent.
        QWidget* parent = m_grid->parentWidget();
        const QPoint local = parent ? parent->mapFromGlobal(global) : global;
        const QRect rect = parent ? m_grid->geometry() : m_grid->frameGeometry();
        if (rect.contains(local))
            m_grid->ScrollByCode(WheelScrollCode(delta));
        // The grid's own handling does not scroll; nothing more happens.
        return true;
    }

private:
    QPointer<FlexGrid> m_grid;
};

// The object name is the one record of a hook, so the constructor and this search must use the
// same text.
WheelHook* hookOf(const FlexGrid* grid)
{
    return grid ? grid->findChild<WheelHook*>("OldWndProc", Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

bool HookMouseWheel(FlexGrid* grid)
{
    if (!grid)
        return false;
    if (!hookOf(grid))
        new WheelHook(grid);
    return true;
}

void UnhookMouseWheel(FlexGrid* grid)
{
    // Deleting a null pointer does nothing, so a grid without a hook may be passed.
    delete hookOf(grid);
}

bool IsMouseWheelHooked(const FlexGrid* grid)
{
    return hookOf(grid) != nullptr;
}

// The exact notch is tested before the sign, so 120 gives 0 while 60 or 240 gives 2, and -120
// gives 1 while -240 gives 3. Zero would give 3, but the event filter drops it earlier.
int WheelScrollCode(int delta)
{
    if (delta == 120)
        return 0;
    if (delta > 0)
        return 2;
    if (delta == -120)
        return 1;
    return 3;
}

// --- words -----------------------------------------------------------------------------------------------

int16_t LoWord(int32_t value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFFu)); }
// The shift is done unsigned so that the sign bit is not copied down: 0x0001FFFF splits into high
// 1 and low -1.
int16_t HiWord(int32_t value) { return int16_t(uint16_t(uint32_t(value) >> 16)); }
int32_t MakeLong(int16_t low, int16_t high)
{
    // Each half passes through uint16_t first; otherwise a low word of -1 would spread its sign
    // over the high half. MakeLong(-1, 1) gives 0x0001FFFF.
    return int32_t((uint32_t(uint16_t(high)) << 16) | uint32_t(uint16_t(low)));
}

// Runs events at least once, then repeats until the window is exposed, hidden or without a handle,
// or the time is over. User input stays queued throughout, so no click or key is handled in the
// middle of the caller's work.
void PaintBeforeWaiting(QWidget* window, int waitMs, bool withoutSockets)
{
    if (!window || !qGuiApp)
        return;
    const QEventLoop::ProcessEventsFlags flags =
        withoutSockets ? QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers
                       : QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QCoreApplication::processEvents(flags);
        const QWindow* handle = window->window()->windowHandle();
        if (!window->isVisible() || !handle || handle->isExposed() || deadline.hasExpired())
            break;
        // Until the window system answers: a short wait with events running.
        QEventLoop wait;
        // Ends the nested loop after 20 milliseconds, so that the conditions above are tested
        // again even when no event arrives.
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec(flags);
    }
    // Paints at once, whereas update() would post an event that the coming wait could not deliver.
    window->repaint();
}

// Without an application (a tool or a test that prints) there is no cursor.
WaitCursor::WaitCursor()
{
    // Qt stacks override cursors, so nested objects are fine as long as each one restores once
    // what it set.
    if (qGuiApp)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}
