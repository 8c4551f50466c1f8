/*
 * Holds what the device contexts share, font selection and the pen position, and packs colours
 * into numbers with red in the lowest byte.
 */
#include "platform/printer/PrinterDC.h"

QColor ColorFromRgbNumber(long rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

long RgbNumberFromColor(const QColor& color)
{
    return long(color.red()) + 256L * color.green() + 65536L * color.blue();
}

PrinterFont PrinterDC::stockFont()
{
    PrinterFont font;
    font.face = QStringLiteral("Arial");
    font.height = 0;
    font.weight = 400;
    return font;
}

PrinterFont PrinterDC::selectFont(const PrinterFont& font)
{
    PrinterFont previous = m_font;
    // Asking for an equal font changes nothing, so fontChanged runs only when the font really
    // differs.
    if (!(font == m_font)) {
        m_font = font;
        fontChanged();
    }
    return previous;
}

void PrinterDC::lineTo(int x, int y)
{
    drawLine(m_penX, m_penY, x, y);
    m_penX = x;
    m_penY = y;
}
