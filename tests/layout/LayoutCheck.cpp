/*
 * Walks the controls of a window and reports text that does not fit its room, content that reaches
 * past its container and controls that hide one another. LayoutFaults starts the walk:
 * CheckContainer compares the controls of one container and hands each to CheckControl, which
 * measures its text and descends into it. CheckEveryTab then turns the tab strips and repeats the
 * walk for tabs not shown at first. All of them write to one LayoutWalk, whose map is keyed by the
 * fault's text.
 */
#include "tests/layout/LayoutCheck.h"

#include "core/controls/CoolBox.h"
#include "core/controls/CoolButton.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/Twips.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <map>

namespace {

// Part of a pixel a text may pass its room by: the advance of the last
// character includes its side bearing, which draws nothing.
constexpr double kSlack = 0.5;
// A text this short in a box is meant to be seen whole (a time, a code).
constexpr int kShortText = 4;

// Holds references, so the window and the list of intended overlaps must outlive the walk.
struct LayoutWalk {
    QWidget& window;
    const std::vector<IntendedOverlap>& intended;
    std::map<QString, QString> faults;  // each fault once, with the tabs shown when it was first seen
    // The captions of the tabs turned to, outermost first; empty during the first walk.
    QString where;

    void fault(const QString& text) { faults.emplace(text, where); }
};

// With mnemonic set, an "&" is dropped and the character after it kept: "&Save" gives "Save" and
// "A && B" gives "A & B". An "&" at the very end marks nothing and stays.
QString ShownText(const QString& caption, bool mnemonic)
{
    if (!mnemonic)
        return caption;
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

QString ControlName(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    QString caption;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        caption = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        caption = button->text();
    else if (const auto* cool = qobject_cast<const CoolButton*>(w))
        caption = cool->Caption();
    caption = caption.simplified();
    // A caption of 41 characters becomes its first 37 and three dots, 40 in all; one of exactly 40
    // stays whole.
    if (caption.size() > 40)
        caption = caption.left(37) + QStringLiteral("...");
    return caption.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, caption);
}

// Controls whose parts are their own business: only the control is looked at.
bool IsLeafControl(const QWidget* w)
{
    // QAbstractScrollArea takes in lists and grids, whose viewport and scroll bars would otherwise
    // be compared as controls.
    return qobject_cast<const CoolBox*>(w) || qobject_cast<const CoolButton*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

QSizeF TextSize(const QFont& font, const QString& text, Qt::Alignment align, bool wrap, double width);
QString LabelText(const QLabel& label);

bool IsPlainFrame(const QWidget* w)
{
    // Compares the exact class: a qobject_cast would also accept subclasses, and QLabel is a
    // QFrame.
    return w->metaObject() == &QFrame::staticMetaObject || w->metaObject() == &QWidget::staticMetaObject;
}

// Where a label's text or picture stands, in its parent's coordinates.
QRect LabelInk(const QLabel& label)
{
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    QRect ink;
    if (!label.pixmap().isNull()) {
        // A scaled picture fills the room. Any other keeps its size in device-independent pixels,
        // so one 200 pixels wide at a ratio of 2 takes 100.
        ink = label.hasScaledContents()
                  ? room
                  : QStyle::alignedRect(label.layoutDirection(), label.alignment(),
                                        label.pixmap().deviceIndependentSize().toSize(), room);
    } else if (!label.text().isEmpty()) {
        const QFontMetricsF fm(label.font());
        const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
        ink = fm.boundingRect(QRectF(room), flags, LabelText(label)).toAlignedRect();
    }
    // Clipped to the room, since text that does not fit is CheckLabel's concern, then moved by the
    // label's position so it can be compared with sibling geometries. A label without text or
    // picture gives an empty rectangle.
    return ink.intersected(room).translated(label.pos());
}

bool FillsBackground(const QWidget& w)
{
    // A plain frame or a label hides what is behind it only when it fills its background; any
    // other control is taken to paint its whole rectangle.
    return w.autoFillBackground() || !(IsPlainFrame(&w) || qobject_cast<const QLabel*>(&w));
}

int FrameLineWidth(const QWidget& w)
{
    const auto* frame = qobject_cast<const QFrame*>(&w);
    return frame && frame->frameShape() != QFrame::NoFrame ? frame->frameWidth() : 0;
}

// Whether a control drawn over a place hides some of it: its background, its
// frame's lines, or a label's text.
bool DrawsOver(const QWidget& w, const QRect& place)
{
    // Both rectangles must be in the coordinates of the same parent. An empty place cannot be
    // hidden, and callers rely on that for empty labels and a missing title band.
    if (place.isEmpty() || !w.geometry().intersects(place))
        return false;
    if (FillsBackground(w))
        return true;
    if (const int line = FrameLineWidth(w); line > 0) {
        // A place wholly within the lines is left clear by them. A frame of 100 x 50 at 0,0 with 2
        // pixel lines has an inside of 96 x 46 at 2,2: a place starting at 10,10 and ending within
        // it is clear, one starting at 0,10 is crossed.
        const QRect inside = w.geometry().adjusted(line, line, -line, -line);
        if (!inside.contains(place))
            return true;
    }
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return LabelInk(*label).intersects(place);
    return false;
}

// What of a control must stay in sight: a label's text or picture, a line,
// the whole of any other control; nothing of a plain background.
QRect ContentArea(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return LabelInk(*label);
    if (IsPlainFrame(&w)) {
        if (w.width() <= 2 || w.height() <= 2)
            return w.geometry();  // a line
        // A background shows nothing of its own; a frame shows its controls.
        QRect shown;
        // Each child's area comes back in this frame's coordinates and is clipped to the frame,
        // outside which a child draws nothing. The union is then moved to the parent's
        // coordinates; a frame without shown children stays empty and so can neither be covered
        // nor cut off.
        for (const QObject* o : w.children())
            if (const auto* child = qobject_cast<const QWidget*>(o); child && !child->isWindow() && !child->isHidden())
                shown |= ContentArea(*child).intersected(w.rect());
        return shown.translated(w.pos());
    }
    return w.geometry();
}

QSizeF TextSize(const QFont& font, const QString& text, Qt::Alignment align, bool wrap, double width)
{
    const QFontMetricsF fm(font);
    // Without wrapping, the width of 1e6 leaves only the text's own line breaks. With wrapping,
    // the text is broken at the given width, and too little room shows mostly as too much height.
    const int flags = int(align) | (wrap ? Qt::TextWordWrap : 0);
    return fm.boundingRect(QRectF(0, 0, wrap ? width : 1e6, 1e6), flags, text).size();
}

// The text a label shows: rich text as its plain text, an access key without its "&".
QString LabelText(const QLabel& label)
{
    QString text = label.text();
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    // QLabel treats "&" as an access key only when it has a buddy; without one the sign is drawn
    // and has to be measured.
    return ShownText(text, label.buddy() != nullptr);
}

void CheckLabel(LayoutWalk& walk, const QLabel& label)
{
    if (label.text().isEmpty() || !label.pixmap().isNull())
        return;
    const QString text = LabelText(label);
    QRectF room = QRectF(label.contentsRect()).adjusted(label.margin(), label.margin(), -label.margin(),
                                                        -label.margin());
    // A negative indent leaves the choice to QLabel: half the width of an "x" when there is a
    // frame, otherwise none. With an "x" of 7 pixels that is 3. It comes off the width before the
    // text is measured, so wrapped text is broken at the reduced width.
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = int(QFontMetricsF(label.font()).horizontalAdvance(QLatin1Char('x')) / 2);
    if (indent > 0)
        room.setWidth(room.width() - indent);
    const QSizeF need = TextSize(label.font(), text, label.alignment(), label.wordWrap(), room.width());
    // With 80 pixels of room, a need of 80.4 passes and one of 80.6 is a fault.
    if (need.width() > room.width() + kSlack || need.height() > room.height() + kSlack)
        walk.fault(QStringLiteral("%1 needs %2 x %3 px, has %4 x %5")
                       .arg(ControlName(&label))
                       .arg(std::ceil(need.width()))
                       .arg(std::ceil(need.height()))
                       .arg(room.width())
                       .arg(room.height()));
}

void CheckButton(LayoutWalk& walk, const QAbstractButton& button)
{
    const QString text = ShownText(button.text(), true);
    if (text.isEmpty())
        return;
    // The style is asked for the room because the indicator of a check box or radio button takes
    // part of the width, and how much depends on the style.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        element = QStyle::SE_RadioButtonContents;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect room = button.style()->subElementRect(element, &option, &button);
    const QFontMetricsF fm(button.font());
    double need = fm.horizontalAdvance(text);
    // A text of 60 pixels with a 16 pixel icon needs 60 + 16 + 4 = 80.
    if (!button.icon().isNull())
        need += button.iconSize().width() + 4;
    if (need > room.width() + kSlack || fm.height() > room.height() + kSlack)
        walk.fault(QStringLiteral("%1 needs %2 x %3 px, has %4 x %5")
                       .arg(ControlName(&button))
                       .arg(std::ceil(need))
                       .arg(std::ceil(fm.height()))
                       .arg(room.width())
                       .arg(room.height()));
}

// Measures against the full width of the CoolButton, not the style's contents rectangle, and
// leaves the height unchecked. A text of 70 pixels with a 16 pixel icon needs 70 + 4 + 16 + 4 =
// 94. Without an inner button there is no font to measure with, and nothing is checked.
void CheckCoolButton(LayoutWalk& walk, const CoolButton& cool)
{
    const QString text = ShownText(cool.Caption(), true);
    if (text.isEmpty() || !cool.button())
        return;
    const QPushButton& button = *cool.button();
    const QFontMetricsF fm(button.font());
    double need = fm.horizontalAdvance(text) + 4;
    if (!button.icon().isNull())
        need += button.iconSize().width() + 4;
    if (need > cool.width() + kSlack)
        walk.fault(QStringLiteral("%1 needs %2 px, has %3").arg(ControlName(&cool)).arg(std::ceil(need)).arg(cool.width()));
}

void CheckShortBox(LayoutWalk& walk, const CoolBox& box)
{
    const QLineEdit* edit = box.findChild<QLineEdit*>();
    if (!edit || edit->text().isEmpty() || edit->text().size() > kShortText)
        return;
    // QLineEdit keeps two pixels clear on either side of its text.
    const QMargins margins = edit->textMargins();
    const double room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
    const double need = QFontMetricsF(edit->font()).horizontalAdvance(edit->text());
    // The edit may be wider than the box around it. A part cut off there is a fault even when the
    // text would fit the edit's own room, and the message then gives the smaller of the two rooms.
    const QRect shown = edit->geometry().intersected(box.rect());
    if (need > room + kSlack || shown.width() < edit->width())
        walk.fault(QStringLiteral("%1 shows \"%2\" in %3 px, needs %4")
                       .arg(ControlName(&box), edit->text())
                       .arg(std::min<double>(room, shown.width() - margins.left() - margins.right() - 4))
                       .arg(std::ceil(need)));
}

void CheckGridHeader(LayoutWalk& walk, const FlexGrid& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    if (!header || header->isHidden() || grid.FixedRows() < 1)
        return;
    for (int c = 0; c < grid.Cols(); ++c) {
        const int width = grid.columnWidth(c);
        if (width <= 1 || grid.isColumnHidden(c))
            continue;  // a column one pixel wide is a hidden key
        const QString text = grid.TextMatrix(0, c);
        if (text.isEmpty())
            continue;
        // A header item may carry a font of its own, a bold one for instance, which changes the
        // width needed; the header's font stands in when it has none.
        QFont font = header->font();
        if (const QTableWidgetItem* item = grid.horizontalHeaderItem(c); item && item->data(Qt::FontRole).isValid())
            font = item->font();
        QStyleOptionHeader option;
        option.initFrom(header);
        // The section is placed at 0,0 whatever its real position, since only the size of the
        // label's rectangle is used.
        option.rect = QRect(0, 0, width, header->height());
        option.section = c;
        option.text = text;
        option.textAlignment = header->defaultAlignment();
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const QFontMetricsF fm(font);
        double need = 0;
        // horizontalAdvance does not break lines, so each line is measured by itself and the
        // widest decides: lines of 30 and 45 pixels need 45, not 75.
        for (const QString& line : text.split(QLatin1Char('\n')))
            need = std::max(need, fm.horizontalAdvance(line));
        if (need > room.width() + kSlack || fm.height() > room.height() + kSlack)
            walk.fault(QStringLiteral("%1 header %2 \"%3\" needs %4 px, has %5")
                           .arg(grid.objectName())
                           .arg(c)
                           .arg(text.simplified())
                           .arg(std::ceil(need))
                           .arg(room.width()));
    }
}

void CheckTabBar(LayoutWalk& walk, const QTabWidget& strip)
{
    const QTabBar* bar = strip.tabBar();
    if (!bar || bar->isHidden())
        return;
    // The row as the tabs' own widths make it, wherever the bar is scrolled to.
    int row = bar->geometry().left();
    // A bar starting at 4 with visible tabs of 60, 70 and 80 pixels needs 214, which is a fault in
    // a strip 200 wide even if the bar can scroll.
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i))
            row += bar->tabRect(i).width();
    if (row > strip.width())
        walk.fault(QStringLiteral("%1: the tab row needs %2 px, has %3").arg(strip.objectName()).arg(row).arg(strip.width()));
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        const QString caption = ShownText(bar->tabText(i), true);
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = tab;
        option.text = bar->tabText(i);
        option.shape = bar->shape();
        option.icon = bar->tabIcon(i);
        option.iconSize = bar->iconSize();
        option.documentMode = bar->documentMode();
        // The rectangle the style leaves for the text, without the icon and the padding, so a
        // caption can be too long although the tab row as a whole fits.
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        const QFontMetricsF fm(bar->font());
        if (fm.horizontalAdvance(caption) > room.width() + kSlack)
            walk.fault(QStringLiteral("%1 tab \"%2\" needs %3 px, has %4")
                           .arg(strip.objectName(), caption)
                           .arg(std::ceil(fm.horizontalAdvance(caption)))
                           .arg(room.width()));
    }
}

// Matches object names in either order, so an entry need not say which control is on top. The
// second party is passed as a name because it may also be the container that a control reaches out
// of.
bool Intended(const LayoutWalk& walk, const QWidget* a, const QString& b)
{
    const QString window = walk.window.objectName();
    for (const IntendedOverlap& o : walk.intended) {
        if (window != QLatin1String(o.window))
            continue;
        const QString first = QString::fromLatin1(o.first), second = QString::fromLatin1(o.second);
        if ((a->objectName() == first && b == second) || (a->objectName() == second && b == first))
            return true;
    }
    return false;
}

// The controls of a container as the user sees them: shown and at least
// partly inside it, in drawing order.
QList<QWidget*> ShownControls(QWidget& container)
{
    QList<QWidget*> shown;
    for (QObject* o : container.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || w->width() <= 0 || w->height() <= 0)
            continue;
        // Contact with the container's rectangle is enough to stay in the list; a control partly
        // outside is kept so that CheckContainer can report it.
        if (!container.rect().intersects(w->geometry()))
            continue;  // placed out of sight on purpose
        // children() lists siblings in stacking order, and the pair loop of CheckContainer relies
        // on a later entry being drawn over an earlier one.
        shown << w;
    }
    return shown;
}

bool IsLine(const QWidget& w)
{
    // ContentArea uses the same limit of two pixels to tell a line from a background, so the two
    // must change together.
    return IsPlainFrame(&w) && (w.width() <= 2 || w.height() <= 2);
}

// A picture behind controls that lie wholly on it is their background.
bool IsBackgroundPicture(const QWidget& under, const QWidget& over)
{
    const auto* label = qobject_cast<const QLabel*>(&under);
    return label && !label->pixmap().isNull() && under.geometry().contains(over.geometry());
}

// A message or panel behind a list or a filled frame of controls, seen
// where that is hidden.
bool IsStandIn(const QWidget& under, const QWidget& over)
{
    const bool cover = qobject_cast<const QAbstractItemView*>(&over) ||
                       (IsPlainFrame(&over) && over.autoFillBackground() && !over.children().isEmpty());
    // The cover has to hide all of the label's content; a partial overlap stays a fault.
    return cover && qobject_cast<const QLabel*>(&under) && over.geometry().contains(ContentArea(under));
}

void CheckContainer(LayoutWalk& walk, QWidget& container);

void CheckControl(LayoutWalk& walk, QWidget& w)
{
    if (auto* label = qobject_cast<QLabel*>(&w))
        CheckLabel(walk, *label);
    else if (auto* button = qobject_cast<QAbstractButton*>(&w))
        CheckButton(walk, *button);
    else if (auto* cool = qobject_cast<CoolButton*>(&w))
        CheckCoolButton(walk, *cool);
    else if (auto* box = qobject_cast<CoolBox*>(&w))
        CheckShortBox(walk, *box);
    else if (auto* grid = qobject_cast<FlexGrid*>(&w))
        CheckGridHeader(walk, *grid);
    // Only the current page is walked here; the others have their turn when CheckEveryTab switches
    // to them. Returning early keeps the strip's own bar and page stack from being compared as
    // controls.
    if (auto* strip = qobject_cast<QTabWidget*>(&w)) {
        CheckTabBar(walk, *strip);
        if (QWidget* page = strip->currentWidget())
            CheckContainer(walk, *page);
        return;
    }
    if (!IsLeafControl(&w))
        CheckContainer(walk, w);
}

void CheckContainer(LayoutWalk& walk, QWidget& container)
{
    const QList<QWidget*> controls = ShownControls(container);
    const bool isWindow = &container == &walk.window;
    QRect band;
    // In an inner container, or a window without a title band, the rectangle stays null, and
    // DrawsOver then finds nothing in its way.
    if (auto* form = qobject_cast<Form*>(&container); form && isWindow && !form->TitleBand().isNull())
        band = QRect(0, 0, container.width(), TwipsToPixels(480));
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* a = controls[i];
        const QRect ra = a->geometry();
        // Content taller or wider than its container is scrolled within it;
        // an empty label or frame shows nothing that could be cut.
        const bool scrolled = ra.width() > container.width() || ra.height() > container.height();
        const QRect seen = ContentArea(*a);
        // In a container 200 pixels wide, an edit of 100 at x 150 ends at 250 and is reported,
        // while one 300 wide is taken as scrolled content. Judging by the content area lets a
        // label stick out as long as its text stays inside.
        if (!scrolled && !seen.isEmpty() && !container.rect().contains(seen) &&
            !qobject_cast<QTabWidget*>(&container) && !Intended(walk, a, container.objectName()))
            walk.fault(QStringLiteral("%1 reaches past the edge of %2 (%3,%4 %5 x %6 in %7 x %8)")
                           .arg(ControlName(a), ControlName(&container))
                           .arg(seen.x())
                           .arg(seen.y())
                           .arg(seen.width())
                           .arg(seen.height())
                           .arg(container.width())
                           .arg(container.height()));
        if (DrawsOver(*a, band) && !Intended(walk, a, QString()))
            walk.fault(QStringLiteral("the title band covers %1").arg(ControlName(a)));
        // Starting at i + 1 takes each pair once, with the later control as the possible cover.
        // Since only the content of the lower one counts, a control over the blank part of a label
        // is no fault; two lines may cross.
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* b = controls[j];  // drawn over a
            if (!DrawsOver(*b, ContentArea(*a)) || Intended(walk, a, b->objectName()) ||
                IsBackgroundPicture(*a, *b) || IsStandIn(*a, *b) || (IsLine(*a) && IsLine(*b)))
                continue;
            walk.fault(QStringLiteral("%1 covers %2").arg(ControlName(b), ControlName(a)));
        }
        CheckControl(walk, *a);
    }
}

// Each tab strip of the container shows each of its tabs in turn.
void CheckEveryTab(LayoutWalk& walk, QWidget& container)
{
    for (QTabWidget* strip : container.findChildren<QTabWidget*>()) {
        // Asks whether the strip would be seen if the window were, so the check does not depend on
        // the window being on screen.
        if (!strip->isVisibleTo(&walk.window))
            continue;
        // Only the strips of this level; nested ones come with their page.
        bool nested = false;
        // findChildren also returns strips deep inside pages. Climbing from such a strip meets the
        // outer strip before the container, so it is left out here; in the call made for its page
        // the climb ends at that page and it is taken.
        for (QWidget* p = strip->parentWidget(); p && p != &container; p = p->parentWidget())
            if (qobject_cast<QTabWidget*>(p))
                nested = true;
        if (nested)
            continue;
        const int shown = strip->currentIndex();
        const QString outer = walk.where;
        for (int t = 0; t < strip->count(); ++t) {
            if (!strip->isTabVisible(t))
                continue;
            // Inside a tab "Patient", the tab "&Notes" gives "Patient / Notes".
            walk.where = (outer.isEmpty() ? QString() : outer + QStringLiteral(" / ")) +
                         ShownText(strip->tabText(t), true);
            // The tab found open was covered by an earlier walk. For the others the whole window
            // is walked again, as a page can also clash with controls around the strip; faults met
            // before are not added twice.
            if (t != shown) {
                strip->setCurrentIndex(t);
                // Lets pending layout and resize events run first, so that the geometries read are
                // those of the page now shown.
                QCoreApplication::processEvents();
                CheckContainer(walk, walk.window);
            }
            // Done for the tab found open as well, since strips nested in it may still have tabs
            // that no walk has seen.
            if (QWidget* page = strip->widget(t))
                CheckEveryTab(walk, *page);
        }
        // The next strip must start from the outer path and the tab found open; otherwise its
        // faults would be placed under the wrong tab, and the caller would get its window back
        // changed.
        walk.where = outer;
        if (strip->currentIndex() != shown) {
            strip->setCurrentIndex(shown);
            QCoreApplication::processEvents();
        }
    }
}

}  // namespace

QStringList LayoutFaults(QWidget& window, const std::vector<IntendedOverlap>& intended)
{
    LayoutWalk walk{window, intended, {}, {}};
    // Walked before any tab is turned, so a fault already visible then is reported without a tab,
    // even if it shows under others too.
    CheckContainer(walk, window);
    CheckEveryTab(walk, window);
    QStringList faults;
    // The map yields the faults sorted by text, not in the order found. One first seen under a tab
    // reads "Notes: " followed by its text; an empty list means that no fault was found.
    for (const auto& [text, where] : walk.faults)
        faults << (where.isEmpty() ? text : where + QStringLiteral(": ") + text);
    return faults;
}
