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
    QFont f = DesignFont(face, m_font.pointSizeF(), m_font.bold());
    f.setItalic(m_font.italic());
    f.setUnderline(m_font.underline());
    SetFont(f);
}

void SharedFont::SetSize(double points)
{
    QFont f = m_font;
    f.setPointSizeF(points);
    SetFont(f);
}

void SharedFont::SetBold(bool on)
{
    QFont f = m_font;
    f.setBold(on);
    SetFont(f);
}

void SharedFont::SetItalic(bool on)
{
    QFont f = m_font;
    f.setItalic(on);
    SetFont(f);
}

void SharedFont::SetUnderline(bool on)
{
    QFont f = m_font;
    f.setUnderline(on);
    SetFont(f);
}
