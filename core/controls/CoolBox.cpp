/*
 * A text box with an optional pull-down button and floating list, assembled from a line edit, a
 * button, a border and a list widget. Keys, focus and mouse reach the inner edit, which hands them
 * to the box; the box serves an open list first and then emits its own signals, whose handlers may
 * change or cancel a key. A choice by key, mouse or program ends in takeEntry, which copies the
 * highlighted text and emits ListSelect. m_focused decides the background and whether the button
 * shows, m_listShown whether the list keys act, and m_list is null while the box has no list.
 * layoutParts puts the parts in place again when size, padding or focus changes.
 */
#include "core/controls/CoolBox.h"
#include "core/controls/DesignFont.h"

#include "core/controls/KeyMapping.h"
#include "core/controls/PropertyBag.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "platform/AppError.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

// The border of the box: a one-pixel line round the whole control.
class CoolBoxBorder final : public QWidget {
public:
    explicit CoolBoxBorder(QWidget* parent) : QWidget(parent)
    {
        setObjectName("lblBorder");
        // The border widget covers the whole box, so it must let presses through to what lies
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(122, 138, 153));
        // A one-pixel outline reaches one pixel beyond the given width and height; without the
        // reduction the right and bottom lines would fall outside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The text part; it hands keys, focus and mouse to the box first.
class CoolBoxEdit final : public QLineEdit {
public:
    explicit CoolBoxEdit(CoolBox* owner) : QLineEdit(owner), m_owner(owner)
    {
        setObjectName("txtEdit");
        setFrame(false);
        // Qt keeps two pixels between an edit's edge and its text where the
        // design's boxes kept one; their insets already hold the rest.
        setTextMargins(-1, 0, -1, 0);
    }
    // Types a key past the box's own handling (a replaced character).
    void typeKey(QKeyEvent* e) { QLineEdit::keyPressEvent(e); }

protected:
    // A true answer means the box has dealt with the key, by its list, by a handler that cancelled
    // it or by a replacement, and the edit must not type it as well.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_owner->editKeyPress(e))
            return;
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        m_owner->editKeyRelease(e);
        QLineEdit::keyReleaseEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Taken before Qt's handling, which may select everything and move the cursor.
        const int cursor = cursorPosition();
        QLineEdit::focusInEvent(e);
        // Qt selects everything on Tab; the box decides that itself.
        if (!m_owner->SelectOnFocus() && e->reason() != Qt::ActiveWindowFocusReason &&
            e->reason() != Qt::PopupFocusReason) {
            deselect();
            setCursorPosition(std::min(cursor, int(text().size())));
        }
        // Comes after Qt's own focus handling, so the selection made by the box is the one that
        // remains.
        m_owner->editFocusIn(e->reason());
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        m_owner->editFocusOut(e->reason());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Qt places the cursor first, so a MouseDown handler that reads SelStart gets the clicked
        // position.
        QLineEdit::mousePressEvent(e);
        m_owner->editMouse(e, true);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        m_owner->editMouse(e, false);
    }
    // A double click arrives in place of the second press, so cvPressed is still 0 from the first
    // release. The pair of clicks therefore gives MouseDown, MouseUp, Click, DblClick and MouseUp,
    // without a second Click.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseDoubleClickEvent(e);
        Q_EMIT m_owner->DblClick();
    }

private:
    CoolBox* m_owner;
};

namespace {

// Value of the edit's cvPressed property between a press and its release; it is 0 otherwise.
constexpr int kPressedInside = 1;

QFont boxFont()
{
    return DefaultDesignFont();
}

Qt::Alignment qtAlignment(int a)
{
    switch (a) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

CoolBox::CoolBox(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(true);
    // Made before the edit, so that the edit lies in front of it.
    m_border = new CoolBoxBorder(this);
    m_edit = new CoolBoxEdit(this);
    m_edit->setFont(boxFont());
    m_button = new QPushButton(this);
    m_button->setObjectName("cmdPullDown");
    // If the button took the focus, the edit would lose it, and losing the focus hides the button.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    m_button->installEventFilter(this);
    // Focus given to the box goes on to the edit, where the keys are handled.
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    // Covers typing as well as changes by program, since both go through the edit.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    resize(TwipsToPixels(1215), TwipsToPixels(315));
    // Runs last because its setters use the parts made above and its final layout uses the size
    // just set.
    ReadProperties({});
}

CoolBox::~CoolBox()
{
    // The box may still be filtering the whole application if it is destroyed with its list open.
    if (qApp)
        qApp->removeEventFilter(this);
    removeDropDownList();
}

// Differs from an empty property map in two values: SelectOnFocus starts false instead of true,
// and the text is the object's name.
void CoolBox::InitNewInstance()
{
    ReadProperties({{"SelectOnFocus", false}, {"Text", objectName()}});
}

// The order matters where two settings touch the same part.
void CoolBox::ReadProperties(const QVariantMap& map)
{
    const PropertyBag s{map};
    // The list has to exist before the settings that act on it; SetBackColorDropdown drops the
    // colour when there is none.
    SetHasDropDown(s.get("HasDropDown", false).toBool());
    // Set directly instead of through SetHasPullDown, as the layout is done once at the end. It
    // precedes SetEnabled, which passes the state on to the button when this flag is set.
    m_hasPullDown = s.get("HasPullDown", false).toBool();
    SetAlignment(s.get("Alignment", 0).toInt());
    SetBackColor(s.get("BackColor", qlonglong(vbWindowBackground)).toLongLong());
    m_backColorFocus = long(s.get("BackColorFocus", qlonglong(vbWindowBackground)).toLongLong());
    SetForeColor(s.get("ForeColor", qlonglong(vbWindowText)).toLongLong());
    SetEnabled(s.get("Enabled", true).toBool());
    SetBorderStyle(s.get("BorderStyle", 1).toInt());
    SetItemsDropdown(s.get("ItemsDropdown", 8).toInt());
    SetLocked(s.get("Locked", false).toBool());
    SetLockList(s.get("LockList", false).toBool());
    // Comes before the text, so that a stored text longer than the limit is cut.
    SetMaxLength(s.get("MaxLength", 0).toInt());
    m_padY = s.get("PadY", 30).toInt();
    m_padX = s.get("PadX", 60).toInt();
    if (m_hasPullDown)
        SetPicture(s.get("Picture", QPixmap()).value<QPixmap>());
    m_selectOnFocus = s.get("SelectOnFocus", true).toBool();
    SetText(s.get("Text", QString()).toString());
    SetToolTipText(s.get("ToolTipText", QString()).toString());
    if (HasDropDown())
        SetBackColorDropdown(s.get("BackColorDropdown", qlonglong(vbWindowBackground)).toLongLong());
    m_widthDropdown = s.get("WidthDropdown", 0).toInt();
    layoutParts();
}

// The last value in each call is the default ReadProperties uses for the same key. Keep the pairs
// equal, since a key missing from the map reads back as that default.
QVariantMap CoolBox::WriteProperties() const
{
    QVariantMap m;
    auto put = [&m](const char* name, const QVariant& value, const QVariant& def) { PutProperty(m, name, value, def); };
    put("HasPullDown", m_hasPullDown, false);
    put("HasDropDown", HasDropDown(), false);
    put("Alignment", m_alignment, 0);
    put("BackColor", qlonglong(m_backColor), qlonglong(vbWindowBackground));
    put("BackColorDropdown", qlonglong(BackColorDropdown()), qlonglong(vbWindowBackground));
    put("BackColorFocus", qlonglong(m_backColorFocus), qlonglong(vbWindowBackground));
    put("BorderStyle", m_borderStyle, 1);
    put("Enabled", Enabled(), true);
    put("ForeColor", qlonglong(m_foreColor), qlonglong(vbWindowText));
    put("ItemsDropdown", m_itemsDropdown, 8);
    put("Locked", Locked(), false);
    put("LockList", m_lockList, false);
    put("MaxLength", MaxLength(), 0);
    put("PadY", m_padY, 30);
    put("PadX", m_padX, 60);
    // A null picture is left out; ReadProperties then supplies an empty one.
    if (m_hasPullDown && !m_picture.isNull())
        m.insert("Picture", m_picture);
    put("SelectOnFocus", m_selectOnFocus, true);
    put("Text", Text(), QString());
    put("ToolTipText", ToolTipText(), QString());
    put("WidthDropdown", m_widthDropdown, 0);
    return m;
}

// --- properties ------------------------------------------------------------------

void CoolBox::SetAlignment(int alignment)
{
    m_alignment = alignment;
    m_edit->setAlignment(qtAlignment(alignment));
}

// Stores the colour at once but shows it just while the box is without the focus; LoseFocus
// applies it later. SetBackColorFocus does the reverse.
void CoolBox::SetBackColor(long color)
{
    m_backColor = color;
    if (!m_focused)
        applyBackground(color);
}

long CoolBox::BackColorDropdown() const
{
    if (!m_list)
        return vbWindowBackground;
    // The colour number is kept as a property on the list because the palette holds just the
    // converted colour.
    return m_list->property("vbBackColor").isValid() ? long(m_list->property("vbBackColor").toLongLong())
                                                      : vbWindowBackground;
}

// Without a list the colour is not remembered, so turn HasDropDown on first.
void CoolBox::SetBackColorDropdown(long color)
{
    if (!m_list)
        return;
    m_list->setProperty("vbBackColor", qlonglong(color));
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, VbColorToQColor(color));
    m_list->setPalette(pal);
}

void CoolBox::SetBackColorFocus(long color)
{
    m_backColorFocus = color;
    if (m_focused)
        applyBackground(color);
}

void CoolBox::SetForeColor(long color)
{
    m_foreColor = color;
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, VbColorToQColor(color));
    m_edit->setPalette(pal);
}

// The box shows around the edit by the width of the padding, so both get the same colour and look
// like one field.
void CoolBox::applyBackground(long color)
{
    const QColor c = VbColorToQColor(color);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, c);
    m_edit->setPalette(pal);
    QPalette own = palette();
    own.setColor(QPalette::Window, c);
    setPalette(own);
}

bool CoolBox::Enabled() const { return m_edit->isEnabled(); }

// Disables the parts, not the box widget itself, which is why Enabled asks the edit.
void CoolBox::SetEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
    if (m_hasPullDown)
        m_button->setEnabled(m_edit->isEnabled());
}

void CoolBox::SetBorderStyle(int style)
{
    m_borderStyle = style;
    m_border->setVisible(style != 0);
}

// Repeating the present state does nothing, so turning it on twice keeps the entries; turning it
// off deletes them with the list.
void CoolBox::SetHasDropDown(bool on)
{
    if (on && !m_list)
        addDropDownList();
    else if (!on && m_list)
        removeDropDownList();
}

void CoolBox::SetHasPullDown(bool on)
{
    m_hasPullDown = on;
    if (!on)
        m_button->hide();
    layoutParts();
}

bool CoolBox::Locked() const { return m_edit->isReadOnly(); }
void CoolBox::SetLocked(bool locked) { m_edit->setReadOnly(locked); }

// Locks the choice, not the view: the button is disabled and takeEntry refuses to copy, yet
// Alt+Down or DoPullDown can still open the list.
void CoolBox::SetLockList(bool on)
{
    m_lockList = on;
    m_button->setEnabled(!on);
}

// The row of the highlight, -1 when there is none. Reading without a list raises error 91, while
// SetListIndex quietly does nothing.
int CoolBox::ListIndex() const
{
    if (!m_list)
        RaiseError(91, "Object variable or With block variable not set", "CoolBox.ListIndex");
    return m_list->currentRow();
}

// Acts as a choice by the user: the text is copied, a visible box takes the focus and ListSelect
// is emitted. An index outside the list clears the highlight and leaves the text alone.
void CoolBox::SetListIndex(int index)
{
    if (!m_list)
        return;
    moveHighlight(index);
    takeEntry();
}

int CoolBox::ListCount() const
{
    if (!m_list)
        RaiseError(91, "Object variable or With block variable not set", "CoolBox.ListCount");
    return m_list->count();
}

// 32767, the default limit of a QLineEdit, stands for no limit: SetMaxLength(0) stores it and this
// reads it back as 0.
int CoolBox::MaxLength() const
{
    const int n = m_edit->maxLength();
    return n >= 32767 ? 0 : n;
}

void CoolBox::SetMaxLength(int length)
{
    m_edit->setMaxLength(length <= 0 ? 32767 : length);
}

void CoolBox::SetPadY(int twips)
{
    m_padY = twips;
    layoutParts();
}

void CoolBox::SetPadX(int twips)
{
    m_padX = twips;
    layoutParts();
}

QPixmap CoolBox::Picture() const { return m_hasPullDown ? m_picture : QPixmap(); }

void CoolBox::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_button->setIcon(QIcon(picture));
    m_button->setIconSize(picture.size());
}

QString CoolBox::SelText() const { return m_edit->selectedText(); }
void CoolBox::SetSelText(const QString& text) { m_edit->insert(text); }

int CoolBox::SelStart() const
{
    // After a selection the cursor may be at either end, so the start is asked for separately.
    return m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
}

// Moving the cursor drops the selection, so set SelStart before SelLength.
void CoolBox::SetSelStart(int start)
{
    m_edit->setCursorPosition(std::clamp(start, 0, int(m_edit->text().size())));
}

int CoolBox::SelLength() const { return m_edit->hasSelectedText() ? int(m_edit->selectedText().size()) : 0; }

// Cuts the length to the text that is left: in a text of 5 characters with start 3, a length of 10
// selects 2. Zero or a negative length removes the selection and leaves the cursor at the start.
void CoolBox::SetSelLength(int length)
{
    const int start = SelStart();
    const int n = std::clamp(length, 0, int(m_edit->text().size()) - start);
    if (n > 0)
        m_edit->setSelection(start, n);
    else
        m_edit->setCursorPosition(start);
}

QString CoolBox::Text() const { return m_edit->text(); }

void CoolBox::SetText(const QString& text)
{
    // Change follows only a real change, also when the text was cut to MaxLength.
    const QString cut = text.left(m_edit->maxLength());
    if (cut != m_edit->text())
        m_edit->setText(cut);
}

QString CoolBox::ToolTipText() const { return m_edit->toolTip(); }
void CoolBox::SetToolTipText(const QString& text) { m_edit->setToolTip(text); }

void CoolBox::SetWidthDropdown(int twips)
{
    m_widthDropdown = twips;
    layoutParts();
}

void CoolBox::SetItemsDropdown(int items)
{
    m_itemsDropdown = items;
    sizeDropDownList();
}

// --- methods -----------------------------------------------------------------------

void CoolBox::Refresh() { m_edit->update(); }

// Closes without choosing: the text stays as it is and no signal is emitted.
void CoolBox::DoCloseUp()
{
    hideList();
    m_listShown = false;
}

void CoolBox::DoPullDown()
{
    // A failing handler must not keep the list shut.
    try {
        // Emitted before the list is placed and shown, so a handler can fill it and the size then
        // fits the new entries.
        Q_EMIT PullDown();
    } catch (...) {
    }
    // For a box without a list the signal is all that a pull-down does.
    if (!m_list)
        return;
    // The focus first: entering the box clears the shown flag.
    if (m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
    showList();
    m_listShown = true;
}

void CoolBox::AddItem(const QString& Item, std::optional<int> Index, std::optional<qint32> ItemData)
{
    if (!m_list)
        return;
    int row = m_list->count();
    if (Index) {
        // An index equal to the count is allowed and appends: with 3 entries, 0 to 3 are valid.
        if (*Index < 0 || *Index > m_list->count())
            RaiseError(vbErrInvalidCall, "Invalid procedure call or argument", "CoolBox.AddItem");
        row = *Index;
    }
    auto* item = new QListWidgetItem(Item);
    item->setData(Qt::UserRole, ItemData ? *ItemData : 0);
    m_list->insertItem(row, item);
    // A closed list needs no new size here, since showList places it at each opening.
    if (m_listShown)
        sizeDropDownList();
}

void CoolBox::Clear()
{
    if (!m_list)
        return;
    m_list->clear();
    m_list->setCurrentRow(-1);
}

void CoolBox::LoseFocus()
{
    if (m_listShown)
        DoCloseUp();
    if (m_hasPullDown)
        m_button->hide();
    // Cleared before layoutParts, which reads it to hide the button and give the edit the full
    // width. No signal is sent from here; editFocusOut emits LostFocus.
    m_focused = false;
    layoutParts();
    applyBackground(m_backColor);
}

void CoolBox::SelectItem(int Index)
{
    if (!m_list)
        return;
    if (m_listShown)
        DoCloseUp();
    moveHighlight(Index);
    takeEntry();
}

QString CoolBox::List(int index) const
{
    if (!m_list || index < 0 || index >= m_list->count())
        return QString();
    return m_list->item(index)->text();
}

// Raises an error for an index outside the list, where List returns an empty text.
qint32 CoolBox::ItemData(int index) const
{
    if (!m_list || index < 0 || index >= m_list->count())
        RaiseError(vbErrInvalidCall, "Invalid procedure call or argument", "CoolBox.ItemData");
    return m_list->item(index)->data(Qt::UserRole).toInt();
}

// --- extender ----------------------------------------------------------------------

void CoolBox::Move(int left, int top, int width, int height) { MoveTwips(*this, left, top, width, height); }
int CoolBox::Left() const { return LeftTwips(*this); }
int CoolBox::Top() const { return TopTwips(*this); }
int CoolBox::Width() const { return WidthTwips(*this); }
int CoolBox::Height() const { return HeightTwips(*this); }
void CoolBox::SetFocus() { m_edit->setFocus(Qt::OtherFocusReason); }
QLineEdit* CoolBox::textBox() const { return m_edit; }

// --- keys ------------------------------------------------------------------------

// The keys the box keeps for its list; true when the key was taken.
bool CoolBox::takeKey(short keyCode, short shift)
{
    // Without a list both are -1, as they are for a list without entries.
    const int highlight = m_list ? m_list->currentRow() : -1;
    const int last = m_list ? m_list->count() - 1 : -1;
    switch (keyCode) {
    case vbKeyReturn:
        // With nothing highlighted, Return is not taken and goes on to KeyDown and KeyPress like
        // an ordinary key.
        if (m_listShown && highlight >= 0) {
            takeEntry();
            DoCloseUp();
            return true;
        }
        return false;
    case vbKeyEscape:
        if (m_listShown) {
            DoCloseUp();
            return true;
        }
        return false;
    case vbKeyEnd:
        if (!m_listShown)
            return false;
        // The key is taken even when the highlight cannot move, so the text cursor stays still
        // while the list is open. The same holds for Home, Up and Down.
        if (highlight < last)
            moveHighlight(last);
        return true;
    case vbKeyHome:
        if (!m_listShown)
            return false;
        if (highlight > 0)
            moveHighlight(0);
        return true;
    case vbKeyUp:
        if (!m_listShown)
            return false;
        if (highlight > 0)
            moveHighlight(highlight - 1);
        return true;
    case vbKeyDown:
        // Tested before the open-list case, and for Alt alone: Alt with Shift does not open the
        // list.
        if (shift == vbAltMask && m_hasPullDown) {
            DoPullDown();
            return true;
        }
        if (!m_listShown)
            return false;
        // With no highlight the value is -1, so the first Down goes to row 0, whereas Up and Home
        // do nothing.
        if (highlight < last)
            moveHighlight(highlight + 1);
        return true;
    default:
        return false;
    }
}

// The order is list keys, then KeyDown, then KeyPress, each able to end the matter. A key taken
// for the list emits neither signal.
bool CoolBox::editKeyPress(QKeyEvent* e)
{
    short code = KeyCodeOf(*e);
    short shift = ShiftOf(*e);
    if (code && takeKey(code, shift)) {
        e->accept();
        return true;
    }
    if (code) {
        // The code is passed by reference; a handler that sets it to 0 cancels the key, and
        // KeyPress does not follow.
        Q_EMIT KeyDown(code, shift);
        if (code == 0) {
            e->accept();
            return true;
        }
    }
    const short original = KeyAsciiOf(*e);
    // A key without a character, such as an arrow, goes back to the edit for its normal handling.
    if (!original)
        return false;
    short ascii = original;
    Q_EMIT KeyPress(ascii);
    if (ascii == 0) {
        e->accept();
        return true;
    }
    // A handler that turns "a" (97) into "A" (65) gets here. The new event goes through typeKey,
    // which skips the box's handling, so KeyPress is not emitted a second time.
    if (ascii != original) {
        QKeyEvent replaced = KeyEventForKeyAscii(*e, ascii);
        m_edit->typeKey(&replaced);
        e->setAccepted(replaced.isAccepted());
        return true;
    }
    return false;
}

void CoolBox::editKeyRelease(QKeyEvent* e)
{
    short code = KeyCodeOf(*e);
    short shift = ShiftOf(*e);
    if (code)
        Q_EMIT KeyUp(code, shift);
}

// --- focus and mouse ------------------------------------------------------------------

void CoolBox::editFocusIn(Qt::FocusReason reason)
{
    if (m_focused)
        return;  // back from another window: the box never lost the focus
    // Set before layoutParts, which shows the button while this is true.
    m_focused = true;
    if (m_selectOnFocus)
        m_edit->selectAll();
    layoutParts();
    applyBackground(m_backColorFocus);
    m_listShown = false;
    Q_EMIT GotFocus();
}

void CoolBox::editFocusOut(Qt::FocusReason reason)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // Another window came to the front: the box keeps the focus, but an
        // open list must not float over that window.
        if (m_listShown)
            DoCloseUp();
        return;
    }
    // The program may already have called LoseFocus; the signal is then not emitted.
    if (!m_focused)
        return;
    LoseFocus();
    Q_EMIT LostFocus();
}

// Positions are in twips from the corner of the edit, not of the box, so the padding is not
// included.
void CoolBox::editMouse(QMouseEvent* e, bool press)
{
    short button = MouseButtonOf(e->button());
    short shift = ShiftMaskFromQt(e->modifiers());
    float x = float(PixelsToTwipsF(e->position().x()));
    float y = float(PixelsToTwipsF(e->position().y()));
    if (press) {
        m_edit->setProperty("cvPressed", kPressedInside);
        Q_EMIT MouseDown(button, shift, x, y);
        return;
    }
    Q_EMIT MouseUp(button, shift, x, y);
    // A click needs both a press and a release inside the edit; dragging out before the release
    // gives MouseUp alone.
    if (m_edit->property("cvPressed").toInt() == kPressedInside && m_edit->rect().contains(e->position().toPoint())) {
        m_listShown = false;
        Q_EMIT Click();
    }
    m_edit->setProperty("cvPressed", 0);
}

// Watches three things: the button, the list's viewport and, while the list is open, the whole
// application.
bool CoolBox::eventFilter(QObject* watched, QEvent* e)
{
    // Opens on the press rather than the release. With the button disabled, as LockList does, the
    // event passes on.
    if (watched == m_button && e->type() == QEvent::MouseButtonPress && m_button->isEnabled()) {
        DoPullDown();
        return true;
    }
    if (m_list && watched == m_list->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (QListWidgetItem* item = m_list->itemAt(me->position().toPoint())) {
                moveHighlight(m_list->row(item));
                takeEntry();
                DoCloseUp();
            }
            // The list's own mouse handling is kept out, as highlight and choice are made here. A
            // release beside the entries leaves the list open.
            return true;
        }
        if (e->type() == QEvent::MouseMove) {
            // The highlight follows the pointer, as in any drop-down list.
            auto* me = static_cast<QMouseEvent*>(e);
            if (QListWidgetItem* item = m_list->itemAt(me->position().toPoint()))
                moveHighlight(m_list->row(item));
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    // While the list is open, a press anywhere else closes it.
    if (m_listShown && e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The list is a window of its own, which isAncestorOf called on the box does not reach, so
        // it is tested separately.
        const bool inside = w && (w == this || isAncestorOf(w) || (m_list && (w == m_list || m_list->isAncestorOf(w))));
        if (!inside)
            DoCloseUp();
    }
    return QWidget::eventFilter(watched, e);
}

// --- the list ---------------------------------------------------------------------------

void CoolBox::takeEntry()
{
    // Cleared before any signal, so handlers of Change and ListSelect already find the list marked
    // closed. Hiding the list window is left to the caller.
    m_listShown = false;
    if (!m_list)
        return;
    const QListWidgetItem* item = m_list->currentItem();
    const QString text = item ? item->text() : QString();
    // An empty entry, no highlight or a locked list changes nothing and emits nothing.
    if (text.isEmpty() || m_lockList)
        return;
    SetText(text);
    m_edit->end(false);
    if (m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
    // Sent even when the chosen text equals the present one, in which case Change is not.
    Q_EMIT ListSelect();
}

void CoolBox::moveHighlight(int row)
{
    if (!m_list)
        return;
    if (row < 0 || row >= m_list->count()) {
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        return;
    }
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

void CoolBox::addDropDownList()
{
    m_list = new QListWidget(this);
    m_list->setObjectName("cboDropDown");
    // These flags turn the child into a separate window that can reach beyond the form, yet the
    // box still owns it. It refuses the focus so that typing stays in the edit.
    m_list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowStaysOnTopHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFont(boxFont());
    m_list->setFrameShape(QFrame::Box);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // Without tracking, moves arrive just while a button is held, and the highlight could not
    // follow the pointer.
    m_list->viewport()->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    m_list->hide();
}

void CoolBox::removeDropDownList()
{
    if (!m_list)
        return;
    // Takes the application filter off before the list is deleted.
    hideList();
    m_listShown = false;
    delete m_list;
    m_list = nullptr;
}

void CoolBox::sizeDropDownList()
{
    if (!m_list || !m_list->isVisible())
        return;
    placeDropDownList();
}

// Under the box, its left edge at the box's, reaching WidthDropdown beyond
// its right edge, tall enough for ItemsDropdown entries (fewer when the list
// has fewer); above the box when there is no room below.
void CoolBox::placeDropDownList()
{
    // An empty list has no first row to measure, so the height then comes from the font.
    const int rowHeight = std::max(1, m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0)
                                                                      : m_list->fontMetrics().height() + 2);
    // With ItemsDropdown at 8, 3 entries give 3 rows and 20 give 8; an empty list or a setting of
    // 0 still gives one row.
    const int rows = std::clamp(m_list->count(), 1, std::max(1, m_itemsDropdown));
    const int frame = 2 * m_list->frameWidth();
    const int h = rows * rowHeight + frame;
    const int w = std::max(1, width() + TwipsToPixels(m_widthDropdown));
    QPoint topLeft = mapToGlobal(QPoint(0, height() - TwipsToPixels(15)));
    if (const QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        // Goes above when the list would pass the bottom of the screen and fits over the box; when
        // neither side has room it stays below.
        if (topLeft.y() + h > avail.bottom() && mapToGlobal(QPoint(0, 0)).y() - h >= avail.top())
            topLeft.setY(mapToGlobal(QPoint(0, 0)).y() - h);
    }
    m_list->setVerticalScrollBarPolicy(m_list->count() > rows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_list->setGeometry(QRect(topLeft, QSize(w, h)));
}

void CoolBox::showList()
{
    if (!m_list)
        return;
    placeDropDownList();
    m_list->show();
    m_list->raise();
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem());
    // Filters the whole application, so that a press anywhere can close the list; hideList removes
    // it, and the cost lasts no longer than the list is open.
    qApp->installEventFilter(this);
}

void CoolBox::hideList()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_list)
        m_list->hide();
}

// --- layout -------------------------------------------------------------------------------

void CoolBox::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutParts();
}

// The button is a square as high as the box. For a box of 100 by 21 pixels with insets of 4 and 2,
// a shown button sits at 79 and the edit is 71 by 17; without it the edit is 92 wide. The border
// covers the part beside the button.
void CoolBox::layoutParts()
{
    const int w = width();
    const int h = height();
    const int padX = TwipsToPixels(m_padX);
    const int padY = TwipsToPixels(m_padY);
    int inner = w;
    if (m_hasPullDown && m_focused) {
        m_button->setGeometry(w - h, 0, h, h);
        m_button->show();
        m_button->raise();
        inner = w - h;
    } else {
        m_button->hide();
    }
    m_border->setGeometry(0, 0, inner, h);
    // A box smaller than its insets keeps an empty text part, never a negative one.
    m_edit->setGeometry(padX, padY, std::max(0, inner - 2 * padX), std::max(0, h - 2 * padY));
    // An open list is a separate window and does not follow a change of the box by itself.
    if (m_list && m_list->isVisible())
        placeDropDownList();
}
