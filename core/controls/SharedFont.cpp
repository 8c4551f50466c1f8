/*
 * Changes a shared font, with each edit going through SetFont, which emits Changed only when the
 * new font differs from the old.
 */
#include "core/controls/SharedFont.h"

#include "core/controls/DesignFont.h"

void SharedFont::SetFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    Q_EMIT Changed();
}

void SharedFont::SetName(const QString& face)
{
    // DesignFont is given only face, size and weight, so italic and underline are carried over
    // separately.
    QFont f = DesignFont(face, m_font.pointSizeF(), m_font.bold());
    f.setItalic(m_font.italic());
    f.setUnderline(m_font.underline());
    SetFont(f);
}

void SharedFont::SetSize(double points)
{
    change([&](QFont& f) { f.setPointSizeF(points); });
}

void SharedFont::SetBold(bool on)
{
    change([&](QFont& f) { f.setBold(on); });
}

void SharedFont::SetItalic(bool on)
{
    change([&](QFont& f) { f.setItalic(on); });
}

void SharedFont::SetUnderline(bool on)
{
    change([&](QFont& f) { f.setUnderline(on); });
}
