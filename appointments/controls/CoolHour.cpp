/*
 * Paints the cell of one hour: the hour text at the left with an optional AM/PM text below it, and
 * minute marks and slot lines at the right. Drawing turns the captions, the settings and the
 * shared sheet globals into a list of texts and lines in pixels, and paintEvent replays that list.
 * Slot height, slot count and line colour are read from the globals at each call, so a change to
 * them shows at the next paint. Mouse events go out as signals with positions in twips.
 */
#include "appointments/controls/CoolHour.h"

#include "appointments/controls/SheetMetrics.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/PropertyBag.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Whole pixels, halves to the even neighbour.
int nearest(double v) { return int(std::nearbyint(v)); }

// A light face whose character cell (ascent + descent) is cellPx pixels high:
// the pixel size nearest that cell, never one whose cell is taller.
QFont cellFont(int cellPx)
{
    QFont font = DesignFont(QStringLiteral("TAHOMA"), 8.25);
    font.setWeight(QFont::Light);
    // Measuring at 1000 pixels keeps rounding small. If the cell measures 1200 there, a cellPx of
    // 24 gives an estimate of 20.
    font.setPixelSize(1000);
    const QFontMetricsF probe(font);
    const double cell = probe.ascent() + probe.descent();
    const int estimate = std::max(1, nearest(cellPx * (cell > 0 ? 1000.0 / cell : 1.0)));
    int best = estimate, bestCell = 0;
    // Metrics at real sizes are rounded, so the sizes up to 3 either side are tried, 17 to 23 for
    // an estimate of 20. The tallest cell that fits wins, the smaller size on a tie; if none fits,
    // the estimate stands.
    for (int size = std::max(1, estimate - 3); size <= estimate + 3; ++size) {
        font.setPixelSize(size);
        const QFontMetrics fm(font);
        const int c = fm.ascent() + fm.descent();
        if (c <= cellPx && c > bestCell) {
            best = size;
            bestCell = c;
        }
    }
    font.setPixelSize(best);
    return font;
}

}  // namespace

CoolHour::CoolHour(QWidget* parent, const QString& name) : QWidget(parent), m_backColor(vbButtonFace)
{
    setObjectName(name);
    setFont(DefaultDesignFont());
    // Lets MouseMove be raised with no button held.
    setMouseTracking(true);
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CoolHour::ReadProperties(const QVariantMap& settings)
{
    const PropertyBag s{settings};
    m_showAllMinutes = s.get("ShowAllMinutes", true).toBool();
    m_showAMPM = s.get("ShowAMPM", true).toBool();
    update();
}

QVariantMap CoolHour::WriteProperties() const
{
    QVariantMap m;
    PutProperty(m, "ShowAllMinutes", m_showAllMinutes, true);
    PutProperty(m, "ShowAMPM", m_showAMPM, true);
    return m;
}

// Stores the text without asking for a repaint, so several values can be set before one Refresh.
void CoolHour::SetCaptionHour(const QString& text)
{
    m_captionHour = text;
    Q_EMIT PropertyChanged(QStringLiteral("CaptionHour"));
}

void CoolHour::SetCaptionAMPM(const QString& text)
{
    m_captionAMPM = text;
    Q_EMIT PropertyChanged(QStringLiteral("CaptionAMPM"));
}

void CoolHour::SetHourWidth(long pixels)
{
    m_hourWidth = pixels;
    Q_EMIT PropertyChanged(QStringLiteral("HourWidth"));
}

void CoolHour::SetBackColor(long color)
{
    m_backColor = color;
    update();
    Q_EMIT PropertyChanged(QStringLiteral("BackColor"));
}

void CoolHour::SetShowAllMinutes(bool on)
{
    m_showAllMinutes = on;
    Q_EMIT PropertyChanged(QStringLiteral("ShowAllMinutes"));
}

void CoolHour::SetShowAMPM(bool on)
{
    m_showAMPM = on;
    Q_EMIT PropertyChanged(QStringLiteral("ShowAMPM"));
    // Runs after the signal, so what a directly connected slot changes is already in the picture.
    Refresh();
}

void CoolHour::Refresh() { repaint(); }

// The size search runs once, on the first call, which needs the application object to exist.
QFont CoolHour::HourFont()
{
    static const QFont font = cellFont(24);
    return font;
}

QFont CoolHour::MinuteFont()
{
    static const QFont font = cellFont(14);
    return font;
}

HourCellDrawing CoolHour::Drawing() const
{
    // Zero counts as not set, and the default is written back to the shared global. The minute
    // step below divides by this number.
    if (gSlotsPerHour == 0)
        gSlotsPerHour = 4;
    if (gSlotHeight == 0)
        gSlotHeight = 300;
    HourCellDrawing d;
    const int W = width(), H = height();

    const QFontMetrics hourMetrics(HourFont());
    const int hh = hourMetrics.height();
    const int y0 = nearest((H - hh) / 2.0);
    d.texts.push_back({m_captionHour, nearest((m_hourWidth - hourMetrics.horizontalAdvance(m_captionHour)) / 2.0), y0,
                       HourCellText::Hour});

    const QFontMetrics minuteMetrics(MinuteFont());
    // Kept as a fraction so that each mark is rounded once and errors do not add up down the rows.
    const double rowPx = double(gSlotHeight) / TwipsPerPixelY();
    const long marks = m_showAllMinutes ? gSlotsPerHour : 1;
    for (long i = 0; i < marks; ++i) {
        // Four slots give the marks 00, 15, 30 and 45.
        const QString mark = QString::number(60 / gSlotsPerHour * i).rightJustified(2, u'0');
        const int w = minuteMetrics.horizontalAdvance(mark);
        const int h = minuteMetrics.height();
        // Centred in the strip right of the hour column and in its row, less one pixel for the
        // slot line. With rowPx 20, h 14 and i 2, the top is 2.5 + 40 = 42.5, which rounds to the
        // even 42.
        d.texts.push_back({mark, nearest(m_hourWidth + (W - m_hourWidth - w) / 2.0),
                           nearest((rowPx - 1 - h) / 2.0 + double(i) * rowPx), HourCellText::Minute});
    }

    if (m_showAMPM) {
        const QFontMetrics own(font());
        d.texts.push_back({m_captionAMPM, nearest((m_hourWidth - own.horizontalAdvance(m_captionAMPM)) / 2.0),
                           y0 + hh, HourCellText::Own});
    }

    const long lineColor = gSheetColors[0];
    for (long k = 1; k < gSlotsPerHour; ++k) {
        // The line takes the last pixel of its slot: at 15 twips per pixel and a height of 300,
        // the first is at y 19.
        const int y = nearest(double(k * gSlotHeight - TwipsPerPixelY()) / TwipsPerPixelY());
        d.lines.push_back({int(m_hourWidth), y, W, y, lineColor});
    }
    d.lines.push_back({W - 1, 0, W - 1, H - 1, lineColor});
    // Runs leftwards to -1 because the end point is left out, so pixel 0 is still drawn.
    d.lines.push_back({W - 1, H - 1, -1, H - 1, lineColor});
    return d;
}

void CoolHour::paintEvent(QPaintEvent*)
{
    const HourCellDrawing d = Drawing();
    QPainter painter(this);
    painter.fillRect(rect(), VbColorToQColor(m_backColor));
    painter.setPen(Qt::black);
    for (const HourCellText& t : d.texts) {
        painter.setFont(t.font == HourCellText::Hour ? HourFont() : t.font == HourCellText::Minute ? MinuteFont() : font());
        painter.drawText(t.x, t.y + painter.fontMetrics().ascent(), t.text);
    }
    for (const HourCellLine& l : d.lines) {
        // Without its end point such a line has no pixels, yet drawLine would still set one.
        if (l.x1 == l.x2 && l.y1 == l.y2)
            continue;
        painter.setPen(VbColorToQColor(l.color));
        // The lines leave out their end point; they run along one axis.
        const int stepX = l.x2 > l.x1 ? 1 : l.x2 < l.x1 ? -1 : 0;
        const int stepY = l.y2 > l.y1 ? 1 : l.y2 < l.y1 ? -1 : 0;
        painter.drawLine(l.x1, l.y1, l.x2 - stepX, l.y2 - stepY);
    }
}

namespace {

struct MousePlace {
    short shift;
    float x, y;   // twips
};
MousePlace placeOf(const QMouseEvent& e)
{
    return {ShiftMaskFromQt(e.modifiers()), float(PixelsToTwipsF(e.position().x())),
            float(PixelsToTwipsF(e.position().y()))};
}

}  // namespace

void CoolHour::raiseMouse(MouseSignal signal, short button, const QMouseEvent& e)
{
    MousePlace m = placeOf(e);
    Q_EMIT(this->*signal)(button, m.shift, m.x, m.y);
}

void CoolHour::mousePressEvent(QMouseEvent* e) { raiseMouse(&CoolHour::MouseDown, MouseButtonOf(e->button()), *e); }
// No single button causes a move, so the buttons being held are passed instead.
void CoolHour::mouseMoveEvent(QMouseEvent* e) { raiseMouse(&CoolHour::MouseMove, MouseButtonsOf(e->buttons()), *e); }
void CoolHour::mouseReleaseEvent(QMouseEvent* e) { raiseMouse(&CoolHour::MouseUp, MouseButtonOf(e->button()), *e); }

void CoolHour::Move(long left, long top, long width, long height)
{
    MoveTwips(*this, int(left), int(top), int(width), int(height));
}
