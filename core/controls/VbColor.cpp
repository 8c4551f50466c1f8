#include "core/controls/VbColor.h"

#include "platform/printer/PrinterDC.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The system colours as the windows were drawn with them: the standard scheme
// of the desktop the layouts come from (Windows 2000 and XP's "Windows
// Standard"), by index. The desktop's own palette is not asked: its greys and
// highlight differ from desktop to desktop, and the layouts' colour pairs
// were chosen against these.
constexpr std::array<long, 29> kStandardSystemColors = {
    RGB(212, 208, 200),  //  0 scroll bar
    RGB(58, 110, 165),   //  1 desktop
    RGB(10, 36, 106),    //  2 active caption
    RGB(128, 128, 128),  //  3 inactive caption
    RGB(212, 208, 200),  //  4 menu
    RGB(255, 255, 255),  //  5 window background
    RGB(0, 0, 0),        //  6 window frame
    RGB(0, 0, 0),        //  7 menu text
    RGB(0, 0, 0),        //  8 window text
    RGB(255, 255, 255),  //  9 caption text
    RGB(212, 208, 200),  // 10 active border
    RGB(212, 208, 200),  // 11 inactive border
    RGB(128, 128, 128),  // 12 application workspace
    RGB(10, 36, 106),    // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(212, 208, 200),  // 15 button face
    RGB(128, 128, 128),  // 16 button shadow
    RGB(128, 128, 128),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(212, 208, 200),  // 19 inactive caption text
    RGB(255, 255, 255),  // 20 3D highlight
    RGB(64, 64, 64),     // 21 3D dark shadow
    RGB(212, 208, 200),  // 22 3D light
    RGB(0, 0, 0),        // 23 tooltip text
    RGB(255, 255, 225),  // 24 tooltip background
    RGB(212, 208, 200),  // 25 (no such colour)
    RGB(0, 0, 128),      // 26 hot-tracked item
    RGB(166, 202, 240),  // 27 gradient of the active caption
    RGB(192, 192, 192),  // 28 gradient of the inactive caption
};

}  // namespace

QColor VbColorToQColor(long color)
{
    const unsigned long v = static_cast<unsigned long>(color) & 0xFFFFFFFFUL;
    if (v & 0x80000000UL) {
        const size_t index = v & 0xFF;
        return ColorFromRgbNumber(index < kStandardSystemColors.size() ? kStandardSystemColors[index]
                                                                  : kStandardSystemColors[15]);
    }
    return ColorFromRgbNumber(long(v));
}

long QColorToVbColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

namespace {

// Relative luminance of a screen colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastOf(long a, long b)
{
    return ContrastOfColours(VbColorToQColor(a), VbColorToQColor(b));
}

}  // namespace

double ContrastOfColours(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

long ReadableTextColor(long back, long preferred)
{
    if (contrastOf(preferred, back) >= 4.5)
        return preferred;
    return contrastOf(vbBlack, back) >= contrastOf(vbWhite, back) ? vbBlack : vbWhite;
}

void SetWidgetBackColor(QWidget& widget, long color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, VbColorToQColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}
