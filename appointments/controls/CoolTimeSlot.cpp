/*
 * One row of a selectable list: a check mark, a short cut, a colour swatch and a description laid
 * side by side on a widget that takes the focus. The texts are held by their labels alone, while
 * colour, id and selection are fields. A click or the Enter key leaves the selection as it is and
 * only raises Selection or Deselection; the state changes when DoSelect, DoDeselect or
 * SetIsSelected is called. The row's background follows the keyboard focus, not the selection.
 */
#include "appointments/controls/CoolTimeSlot.h"

#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/PropertyBag.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "platform/ProgramFolder.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The label lets mouse events through, so a press on it reaches the row itself. The parent owns
// the label and deletes it.
QLabel* transparentLabel(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(alignment);
    label->setFont(DefaultDesignFont());
    return label;
}

}  // namespace

CoolTimeSlot::CoolTimeSlot(QWidget* parent, const QString& name) : QWidget(parent), m_color(vbWindowBackground)
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setFont(DefaultDesignFont());
    resize(TwipsToPixels(3375), TwipsToPixels(345));

    m_lblCheckmark = transparentLabel(this, "lblCheckmark", Qt::AlignCenter);
    m_lblCheckmark->setText(QString(QChar(0x2714)));
    m_lblCheckmark->setFont(DesignFont(QStringLiteral("DejaVu Sans"), 14));
    QPalette green = m_lblCheckmark->palette();
    green.setColor(QPalette::WindowText, VbColorToQColor(RGB(0, 128, 0)));
    m_lblCheckmark->setPalette(green);
    MoveTwips(m_lblCheckmark, 0, -45, 375, 375);
    m_lblCheckmark->hide();

    m_lblShortCut = transparentLabel(this, "lblShortCut", Qt::AlignHCenter | Qt::AlignTop);
    // Positions are in twips within a row 3375 wide: the short cut spans 360 to 735, the swatch
    // 720 to 1095, the description 1200 to 3255. The swatch is created later and so covers the 15
    // twips it shares with the short cut.
    MoveTwips(m_lblShortCut, 360, 60, 375, 210);

    m_lblColor = new QFrame(this);
    m_lblColor->setObjectName("lblColor");
    m_lblColor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblColor->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblColor->setLineWidth(1);
    MoveTwips(m_lblColor, 720, 60, 375, 210);
    SetWidgetBackColor(*m_lblColor, m_color);

    m_lblDescription = transparentLabel(this, "lblDescription", Qt::AlignLeft | Qt::AlignTop);
    MoveTwips(m_lblDescription, 1200, 60, 2055, 210);

    setBack(gFieldColor);
}

// Fills the labels and the colour directly, so PropertyChanged is not raised as it is by the
// setters. The defaults match those in WriteProperties; change them together.
void CoolTimeSlot::ReadProperties(const QVariantMap& settings)
{
    const PropertyBag s{settings};
    m_color = long(s.get("Color", qlonglong(vbWindowBackground)).toLongLong());
    SetWidgetBackColor(*m_lblColor, m_color);
    m_lblDescription->setText(s.get("Description", QString()).toString());
    m_lblShortCut->setText(s.get("ShortCut", QString()).toString());
    setBack(gFieldColor);
}

// The id and the selection are not written.
QVariantMap CoolTimeSlot::WriteProperties() const
{
    QVariantMap m;
    PutProperty(m, "Color", qlonglong(m_color), qlonglong(vbWindowBackground));
    PutProperty(m, "Description", Description(), QString());
    PutProperty(m, "ShortCut", ShortCut(), QString());
    return m;
}

void CoolTimeSlot::SetColor(long color)
{
    m_color = color;
    SetWidgetBackColor(*m_lblColor, color);
    Q_EMIT PropertyChanged(QStringLiteral("Color"));
}

QString CoolTimeSlot::Description() const { return m_lblDescription->text(); }

void CoolTimeSlot::SetDescription(const QString& text)
{
    m_lblDescription->setText(text);
    Q_EMIT PropertyChanged(QStringLiteral("Description"));
}

QString CoolTimeSlot::ShortCut() const { return m_lblShortCut->text(); }

void CoolTimeSlot::SetShortCut(const QString& text)
{
    m_lblShortCut->setText(text);
    Q_EMIT PropertyChanged(QStringLiteral("ShortCut"));
}

void CoolTimeSlot::SetId(long id)
{
    m_id = id;
    Q_EMIT PropertyChanged(QStringLiteral("ID"));
}

// Sets the flag that click() goes by and leaves the check mark alone; DoSelect and DoDeselect
// change both.
void CoolTimeSlot::SetIsSelected(bool on)
{
    m_selected = on;
    Q_EMIT PropertyChanged(QStringLiteral("isSelected"));
}

void CoolTimeSlot::DoSelect()
{
    m_lblCheckmark->show();
    SetIsSelected(true);
}

void CoolTimeSlot::DoDeselect()
{
    m_lblCheckmark->hide();
    SetIsSelected(false);
}

// Asks for the label's own hidden flag, so the answer holds even while the row or its window is
// not on screen.
bool CoolTimeSlot::CheckMarkShown() const { return !m_lblCheckmark->isHidden(); }

void CoolTimeSlot::Move(long left, long top, long width, long height)
{
    MoveTwips(*this, int(left), int(top), int(width), int(height));
}

// The row's background only; the swatch keeps m_color.
void CoolTimeSlot::setBack(long color)
{
    m_backColor = color;
    SetWidgetBackColor(*this, color);
}

void CoolTimeSlot::click()
{
    if (m_selected)
        Q_EMIT Deselection();
    else
        Q_EMIT Selection();
}

void CoolTimeSlot::mousePressEvent(QMouseEvent* e) { m_clicks.press(*e); }

void CoolTimeSlot::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_clicks.release(*e, *this))
        click();
}

// Qt sends the first press and release before the double click, so a Selection or Deselection can
// precede DblClick.
void CoolTimeSlot::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_clicks.doubleClick(*e))
        Q_EMIT DblClick();
}

// KeyDown comes before KeyPress, and a key without a character ends after KeyDown. The base class
// is not called, so the event stays accepted and does not go on to the parent.
void CoolTimeSlot::keyPressEvent(QKeyEvent* e)
{
    short keyCode = KeyCodeOf(*e), shift = ShiftOf(*e);
    if (keyCode != 0)
        Q_EMIT KeyDown(keyCode, shift);
    short ascii = KeyAsciiOf(*e);
    if (ascii == 0)
        return;
    // Enter chooses the row before the host hears the key, so the host can
    // take it as the confirmation of that choice.
    if (ascii == vbKeyReturn) {
        click();
        // Reactions queued by the selection run here, ahead of KeyPress.
        DoEvents();
    }
    Q_EMIT KeyPress(ascii);
}

void CoolTimeSlot::focusInEvent(QFocusEvent* e)
{
    setBack(gFocusColor);
    QWidget::focusInEvent(e);
}

void CoolTimeSlot::focusOutEvent(QFocusEvent* e)
{
    setBack(gFieldColor);
    QWidget::focusOutEvent(e);
}
