/*
 * Wraps a QPushButton in two button controls that speak in VB terms: twips, colour numbers and
 * by-reference event arguments. Each control filters its inner button's events, updates its own
 * focus look first and then hands the event to relayEvent, which raises the matching signal and
 * decides whether the button still sees it. CoolButton puts masked pictures on the button through
 * showPicture; CoolBtn takes its size from its caption through layoutButton. In both, the inner
 * button is laid out larger than the control, so its outer edge is clipped away. Caption and
 * enabled state live in the inner button, not in copies.
 */
#include "core/controls/CoolButton.h"

#include "core/controls/KeyMapping.h"
#include "core/controls/PropertyBag.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Passes the button's key and mouse events on with VB's arguments; returns
// true when a handler cancelled the key.
template <class Host>
bool relayEvent(Host* host, QWidget* button, QEvent* e)
{
    // The result goes back to Qt as the event filter's answer: true ends the event here, false
    // lets the button act on it. Clicks depend on that, since the button makes them from the keys
    // and mouse events it receives.
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        short code = KeyCodeOf(*ke), shift = ShiftOf(*ke);
        // A key with no VB code raises no KeyDown but may still raise KeyPress below. After the
        // handler only zero matters; a change to another non-zero code is not read back.
        if (code) {
            Q_EMIT host->KeyDown(code, shift);
            if (code == 0)
                return true;
        }
        if (short ascii = KeyAsciiOf(*ke)) {
            const short original = ascii;
            Q_EMIT host->KeyPress(ascii);
            if (ascii == 0)
                return true;
            if (ascii != original) {
                // A button does nothing with a character except Space and Enter.
                QKeyEvent replaced = KeyEventForKeyAscii(*ke, ascii);
                QCoreApplication::sendEvent(button, &replaced);
                // The button has been sent the replacement, so the original must stop here or both
                // characters would reach it.
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        short code = KeyCodeOf(*ke), shift = ShiftOf(*ke);
        if (code)
            Q_EMIT host->KeyUp(code, shift);
        // A KeyUp handler cannot cancel: the button must see the release, because Space clicks
        // only when it is let go.
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // Qt reports no single button for a move, so a move passes the set of buttons held down,
        // while a press or release passes the one that changed.
        short b = e->type() == QEvent::MouseMove ? MouseButtonsOf(me->buttons()) : MouseButtonOf(me->button());
        short s = ShiftMaskFromQt(me->modifiers());
        float x = float(PixelsToTwipsF(me->position().x()));
        float y = float(PixelsToTwipsF(me->position().y()));
        if (e->type() == QEvent::MouseButtonPress)
            Q_EMIT host->MouseDown(b, s, x, y);
        else if (e->type() == QEvent::MouseButtonRelease)
            Q_EMIT host->MouseUp(b, s, x, y);
        else
            Q_EMIT host->MouseMove(b, s, x, y);
        return false;
    }
    default:
        return false;
    }
}

QFont containerFont(const QWidget* control)
{
    return control->parentWidget() ? control->parentWidget()->font() : QApplication::font();
}

QVariant pictureSetting(const QPixmap& picture)
{
    // An empty picture becomes an invalid QVariant so that it equals the QVariant() default given
    // to PutProperty.
    return picture.isNull() ? QVariant() : QVariant(picture);
}

QString faceSheet(long color)
{
    // The pressed face has its brightness divided by 1.12, so a brightness of 255 falls to about
    // 228.
    return QStringLiteral("QPushButton { background-color: %1; border: 1px solid #8c8ca8; border-radius: 2px; }"
                          "QPushButton:pressed { background-color: %2; }")
        .arg(VbColorToQColor(color).name(), VbColorToQColor(color).darker(112).name());
}

}  // namespace

// --- CoolButton ---------------------------------------------------------------------------

CoolButton::CoolButton(QWidget* parent, const QString& name)
    : QWidget(parent), m_backColor(vbButtonFace), m_maskColor(RGB(192, 192, 192))
{
    setObjectName(name);
    m_button = new QPushButton(this);
    m_button->setObjectName("cmdButton");
    m_button->installEventFilter(this);
    // Focus given to the control goes on to the inner button, whose focus and key events are the
    // ones the filter watches.
    setFocusProxy(m_button);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT Click(); });
    // The down picture is set straight on the button without touching m_shown, so the release can
    // put back whatever was there, normal or focus picture. It is drawn within the icon size set
    // for that earlier picture.
    connect(m_button, &QPushButton::pressed, this, [this] {
        if (!m_downPicture.isNull())
            m_button->setIcon(QIcon(masked(m_downPicture)));
    });
    connect(m_button, &QPushButton::released, this, [this] { showPicture(m_shown); });
    // At 15 twips to the pixel this is 81 by 33 pixels.
    resize(TwipsToPixels(1215), TwipsToPixels(495));
}

void CoolButton::InitNewInstance()
{
    m_hotTracking = false;
    m_focusPicture = QPixmap();
}

void CoolButton::ReadProperties(const QVariantMap& map)
{
    // Every setting is assigned, so one left out of the map resets the control to the default
    // instead of keeping its present value.
    const PropertyBag s{map};
    SetBackColor(long(s.get("BackColor", qlonglong(vbButtonFace)).toLongLong()));
    SetEnabled(s.get("Enabled", true).toBool());
    // Not given, the font stays the container's and follows it.
    SetFont(s.has("Font") ? s.get("Font", QFont()).value<QFont>() : QFont());
    SetCancel(s.get("Cancel", false).toBool());
    SetCaption(s.get("Caption", QString()).toString());
    SetDefault(s.get("Default", false).toBool());
    SetDisabledPicture(s.get("DisabledPicture", QPixmap()).value<QPixmap>());
    SetDownPicture(s.get("DownPicture", QPixmap()).value<QPixmap>());
    SetPicture(s.get("Picture", QPixmap()).value<QPixmap>());
    SetUseMaskColor(s.get("UseMaskColor", false).toBool());
    SetMaskColor(long(s.get("MaskColor", qlonglong(RGB(192, 192, 192))).toLongLong()));
    SetWhatsThisHelpID(s.get("WhatsThisHelpID", 0).toInt());
    SetHotTracking(s.get("HotTracking", false).toBool());
    SetFocusPicture(s.get("FocusPicture", QPixmap()).value<QPixmap>());
}

QVariantMap CoolButton::WriteProperties() const
{
    QVariantMap m;
    PutProperty(m, "BackColor", qlonglong(m_backColor), qlonglong(vbButtonFace));
    PutProperty(m, "Enabled", Enabled(), true);
    PutProperty(m, "Font", Font(), containerFont(this));
    PutProperty(m, "Cancel", m_cancel, false);
    PutProperty(m, "Caption", Caption(), QString());
    PutProperty(m, "Default", Default(), false);
    PutProperty(m, "DisabledPicture", pictureSetting(m_disabledPicture), QVariant());
    PutProperty(m, "DownPicture", pictureSetting(m_downPicture), QVariant());
    // The normal picture is written, not m_shown, which may hold the focus picture at this moment.
    PutProperty(m, "Picture", pictureSetting(m_normal), QVariant());
    PutProperty(m, "UseMaskColor", m_useMaskColor, false);
    PutProperty(m, "MaskColor", qlonglong(m_maskColor), qlonglong(RGB(192, 192, 192)));
    PutProperty(m, "WhatsThisHelpID", m_helpId, 0);
    PutProperty(m, "HotTracking", m_hotTracking, false);
    PutProperty(m, "FocusPicture", pictureSetting(m_focusPicture), QVariant());
    return m;
}

void CoolButton::SetBackColor(long color)
{
    // The number is kept because the palette holds only the converted colour, and WriteProperties
    // needs the number back.
    m_backColor = color;
    QPalette pal = m_button->palette();
    pal.setColor(QPalette::Button, VbColorToQColor(color));
    m_button->setPalette(pal);
}

// Qt also reports the button as disabled while a parent is disabled, so this can be false after
// SetEnabled(true).
bool CoolButton::Enabled() const { return m_button->isEnabled(); }
void CoolButton::SetEnabled(bool enabled) { m_button->setEnabled(enabled); }
QFont CoolButton::Font() const { return m_button->font(); }
void CoolButton::SetFont(const QFont& font) { m_button->setFont(font); }
void CoolButton::Refresh() { m_button->update(); }
QString CoolButton::Caption() const { return m_button->text(); }
void CoolButton::SetCaption(const QString& caption) { m_button->setText(caption); }
bool CoolButton::Default() const { return m_button->isDefault(); }
void CoolButton::SetDefault(bool on) { m_button->setDefault(on); }
// Asking for winId() makes Qt create a native window for the button if it has none yet.
qint64 CoolButton::hwnd() const { return qint64(m_button->winId()); }

void CoolButton::SetDisabledPicture(const QPixmap& picture)
{
    m_disabledPicture = picture;
    // The disabled picture is part of the icon, so the icon has to be rebuilt around the picture
    // now shown.
    showPicture(m_shown);
}

// Nothing is redrawn: the picture is read at the next press.
void CoolButton::SetDownPicture(const QPixmap& picture) { m_downPicture = picture; }

void CoolButton::SetPicture(const QPixmap& picture)
{
    m_normal = picture;
    // This replaces a focus picture too; with hot tracking on, the focus picture returns at the
    // next FocusIn.
    showPicture(picture);
}

void CoolButton::SetUseMaskColor(bool on)
{
    m_useMaskColor = on;
    showPicture(m_shown);
}

void CoolButton::SetMaskColor(long color)
{
    m_maskColor = color;
    showPicture(m_shown);
}

QPixmap CoolButton::masked(const QPixmap& picture) const
{
    if (!m_useMaskColor || picture.isNull())
        return picture;
    QPixmap p = picture;
    // Pixels of exactly the mask colour become transparent. The mask goes on a copy, so the stored
    // picture stays whole and can be masked again with another colour.
    p.setMask(picture.createMaskFromColor(VbColorToQColor(m_maskColor), Qt::MaskInColor));
    return p;
}

void CoolButton::showPicture(const QPixmap& picture)
{
    // The unmasked picture is remembered, so a change of mask setting can run it through masked()
    // afresh.
    m_shown = picture;
    QIcon icon(masked(picture));
    if (!m_disabledPicture.isNull())
        icon.addPixmap(masked(m_disabledPicture), QIcon::Disabled);
    m_button->setIcon(icon);
    // An invalid size makes the button fall back to the style's own icon size.
    m_button->setIconSize(picture.isNull() ? QSize() : picture.size());
}

void CoolButton::Move(int left, int top, int width, int height) { MoveTwips(*this, left, top, width, height); }

void CoolButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // At 15 twips to the pixel this is 8 pixels a side: an 81 by 33 control holds a 97 by 49
    // button at (-8, -8), and the control clips the overhang with the button's frame.
    const int over = TwipsToPixels(120);
    m_button->setGeometry(-over, -over, width() + 2 * over, height() + 2 * over);
}

bool CoolButton::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_button)
        return QWidget::eventFilter(watched, e);
    // With hot tracking on and no focus picture set, gaining focus leaves the button without a
    // picture.
    if (e->type() == QEvent::FocusIn && m_hotTracking)
        showPicture(m_focusPicture);
    else if (e->type() == QEvent::FocusOut && m_hotTracking)
        showPicture(m_normal);
    else if (e->type() == QEvent::MouseButtonDblClick)
        Q_EMIT DblClick();
    return relayEvent(this, m_button, e);
}

// --- CoolBtn ----------------------------------------------------------------------------------

namespace {
constexpr long kBtnFace = RGB(240, 240, 255);
constexpr long kBtnFocusFace = RGB(255, 255, 192);
}  // namespace

CoolBtn::CoolBtn(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    m_button = new QPushButton(this);
    m_button->setObjectName("cmdButton");
    m_button->installEventFilter(this);
    setFocusProxy(m_button);
    setFocusPolicy(Qt::StrongFocus);
    setFace(kBtnFace);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT Click(); });
    resize(TwipsToPixels(1215), TwipsToPixels(495));
}

void CoolBtn::InitNewInstance()
{
    // Only the family is taken from the container; size and weight stay as the button has them.
    QFont f = m_button->font();
    f.setFamily(containerFont(this).family());
    m_button->setFont(f);
    SetCaption(objectName());
}

void CoolBtn::ReadProperties(const QVariantMap& map)
{
    const PropertyBag s{map};
    SetEnabled(s.get("Enabled", true).toBool());
    // The button takes the font, and the caption is measured in it.
    m_button->setFont(s.has("Font") ? s.get("Font", QFont()).value<QFont>() : containerFont(this));
    setFont(m_button->font());
    // The text is set directly, not through SetCaption, so the layout runs once, after both font
    // and caption are in place.
    m_button->setText(s.get("Caption", QString()).toString());
    layoutButton();
}

QVariantMap CoolBtn::WriteProperties() const
{
    QVariantMap m;
    PutProperty(m, "Enabled", Enabled(), true);
    PutProperty(m, "Font", m_button->font(), containerFont(this));
    PutProperty(m, "Caption", Caption(), QString());
    return m;
}

bool CoolBtn::Enabled() const { return m_button->isEnabled(); }
void CoolBtn::SetEnabled(bool enabled) { m_button->setEnabled(enabled); }

void CoolBtn::SetFont(const QFont& f)
{
    m_button->setFont(f);
    setFont(m_button->font());  // the caption is measured in the control's own font
    layoutButton();
}

QString CoolBtn::Caption() const { return m_button->text(); }

void CoolBtn::SetCaption(const QString& caption)
{
    m_button->setText(caption);
    layoutButton();
}

void CoolBtn::SetShowFocus(bool on)
{
    // The margin is how far the button reaches past the control on each side; at 15 twips to the
    // pixel, 5 pixels when on and 4 when off.
    m_margin = on ? 75 : 60;
    layoutButton();
}

// No width or height is taken, since a caption decides the size.
void CoolBtn::Move(int left, int top) { move(TwipsToPixels(left), TwipsToPixels(top)); }

void CoolBtn::setFace(long color) { m_button->setStyleSheet(faceSheet(color)); }

void CoolBtn::layoutButton()
{
    // Without a caption there is nothing to measure; resizeEvent places the button in that case.
    if (m_layingOut || m_button->text().isEmpty())
        return;
    // resize() can call resizeEvent at once, which comes back here; the flag makes that inner call
    // return, so the button is placed once, from the final size.
    m_layingOut = true;
    // The mnemonic mark is not drawn as a character, so "&Save" is measured as "Save".
    const QString t = QString(m_button->text()).remove('&');
    const QFontMetrics fm(font());
    // For text 30 pixels wide and 14 high, at 15 twips to the pixel and a margin of 60, the
    // control becomes 34 by 14 and the button 42 by 22 at (-4, -4).
    resize(fm.horizontalAdvance(t) + TwipsToPixels(60), fm.height());
    const int m = TwipsToPixels(m_margin);
    m_button->setGeometry(-m, -m, width() + 2 * m, height() + 2 * m);
    m_layingOut = false;
}

void CoolBtn::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_button->text().isEmpty()) {
        // Without a caption the button simply fills what the host gave.
        const int m = TwipsToPixels(m_margin);
        m_button->setGeometry(-m, -m, width() + 2 * m, height() + 2 * m);
        return;
    }
    // With a caption, a size given from outside does not last: the control returns to the size of
    // its text.
    layoutButton();
}

bool CoolBtn::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_button)
        return QWidget::eventFilter(watched, e);
    // The face changes before the event is relayed, and relayEvent returns false for focus events,
    // so the button still handles them itself.
    if (e->type() == QEvent::FocusIn)
        setFace(kBtnFocusFace);
    else if (e->type() == QEvent::FocusOut)
        setFace(kBtnFace);
    return relayEvent(this, m_button, e);
}
