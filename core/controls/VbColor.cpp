#include "core/controls/VbColor.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

QColor VbColorToQColor(long color)
{
    const unsigned long v = static_cast<unsigned long>(color) & 0xFFFFFFFFUL;
    if (v & 0x80000000UL) {
        const QPalette pal = qApp ? QApplication::palette() : QPalette();
        switch (v & 0xFF) {
        case 5: return QColor(Qt::white);  // window background
        case 8: return QColor(Qt::black);  // window text
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return QColor(240, 240, 240);  // button face
        case 16: return QColor(160, 160, 160);  // button shadow
        case 18: return QColor(Qt::black);  // button text
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

long QColorToVbColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

void SetWidgetBackColor(QWidget& widget, long color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, VbColorToQColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}
