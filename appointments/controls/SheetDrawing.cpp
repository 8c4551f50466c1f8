#include "appointments/controls/SheetDrawing.h"

#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/controls/VbColor.h"

#include <QPainter>
#include <QPen>
#include <QStringList>
#include <cmath>

namespace {

int Nearest(double v) { return int(std::nearbyint(v)); }

constexpr long kTwipsPerPx = 15;

int WidthOf(const TextMeasure& measure, QStringView text) { return measure.Extent(text).width(); }

// The longest start of text, at most n characters, no wider than xs. The same
// as dropping characters one at a time, since a longer start is never narrower.
qsizetype FittingStart(const TextMeasure& measure, QStringView text, qsizetype n, long xs)
{
    qsizetype fits = 0, tooWide = n + 1;
    while (tooWide - fits > 1) {
        const qsizetype mid = fits + (tooWide - fits) / 2;
        if (WidthOf(measure, text.left(mid)) <= xs)
            fits = mid;
        else
            tooWide = mid;
    }
    return fits;
}

bool Visible(long entry)
{
    return entry >= long(gAppColumns.size()) || gAppColumns[size_t(entry)].Visible;
}

}  // namespace

QFont SheetTextFont(const QFont& font)
{
    QFont unkerned(font);
    unkerned.setKerning(false);
    // Box texts are short Latin lines: drawn without the cost of shaping.
    unkerned.setStyleStrategy(QFont::PreferNoShaping);
    return unkerned;
}

FontTextMeasure::FontTextMeasure(const QFont& font) : m_metrics(SheetTextFont(font))
{
    for (int c = 0; c < 256; ++c)
        m_latin1[size_t(c)] = m_metrics.horizontalAdvance(QChar(c));
}

QSize FontTextMeasure::Extent(QStringView text) const
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 256 ? m_latin1[c.unicode()] : m_metrics.horizontalAdvance(c);
    return QSize(width, m_metrics.height());
}

PainterCanvas::PainterCanvas(QPainter& painter, const QFont& font)
    : m_painter(painter), m_ascent(QFontMetrics(font).ascent())
{
    m_painter.setFont(SheetTextFont(font));
}

void PainterCanvas::FillRect(int x1, int y1, int x2, int y2, long color)
{
    if (x2 > x1 && y2 > y1)
        m_painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), VbColorToQColor(color));
}

void PainterCanvas::UsePen(long color, int width)
{
    // A paint draws hundreds of lines and texts in a few colours.
    if (m_penSet && color == m_penColor && width == m_penWidth)
        return;
    QPen pen(VbColorToQColor(color));
    if (width > 1) {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
    }
    m_painter.setPen(pen);
    m_penSet = true;
    m_penColor = color;
    m_penWidth = width;
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2, long color, int width)
{
    if (x1 == x2 && y1 == y2)
        return;
    UsePen(color, width);
    if (width > 1) {
        m_painter.drawLine(x1, y1, x2, y2);
        return;
    }
    // A thin line stops one pixel short of its end; the sheet's thin lines run
    // along an axis or at 45 degrees.
    const int stepX = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
    const int stepY = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
    m_painter.drawLine(x1, y1, x2 - stepX, y2 - stepY);
}

void PainterCanvas::Text(int x, int y, const QString& text)
{
    UsePen(0, 1);
    m_painter.drawText(x, y + m_ascent, text);
}

BoxMetrics CurrentBoxMetrics()
{
    return {gBoxTextTop, gBoxNameLeft, gBoxPhoneLeft, gBoxNotesLeft, gBoxLineHeight, gBoxDragWidth};
}

BoxColumns CurrentBoxColumns()
{
    return {Visible(4), Visible(6), Visible(7)};
}

WrappedText WrapText(const TextMeasure& measure, long xs, long ys, long lh, const QString& sText)
{
    WrappedText out;
    if (xs <= 0)
        return out;
    const QStringList paragraphs = sText.split(QStringLiteral("\r\n"));
    long y = 0;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        // What is left of the paragraph, as a view: nothing is copied but
        // the lines written.
        QStringView rest(paragraphs[p]);
        while (!rest.isEmpty()) {
            qsizetype n = rest.size();
            bool cutToNothing = false;
            if (WidthOf(measure, rest) > xs) {
                if (ys - lh <= lh) {
                    // No room for a further line: this one is cut at a character.
                    n = FittingStart(measure, rest, n, xs);
                    cutToNothing = n == 0;
                } else {
                    // Back from blank to blank; a word wider than the whole
                    // width is cut at a character.
                    for (;;) {
                        const qsizetype blank = rest.left(n).lastIndexOf(QLatin1Char(' '));
                        if (blank < 0) {
                            n = FittingStart(measure, rest, n, xs);
                            cutToNothing = n == 0;
                            break;
                        }
                        // A blank first gives an empty line; the blank goes below.
                        n = blank;
                        if (n == 0 || WidthOf(measure, rest.left(n)) <= xs)
                            break;
                    }
                }
            }
            if (cutToNothing)
                break;  // not even a character fits: the paragraph's rest is dropped
            if (ys > lh && n > 0)
                out.lines.push_back({y, rest.left(n).toString()});
            rest = rest.mid(n);
            if (rest.startsWith(QLatin1Char(' ')))
                rest = rest.mid(1);
            if (!rest.isEmpty()) {
                out.lTextHeight += lh;
                y += lh;
                ys -= lh;
            }
        }
        if (p + 1 < paragraphs.size()) {
            out.lTextHeight += lh;
            y += lh;
            ys -= lh;
        }
    }
    return out;
}

long TextOutCR(SheetCanvas& canvas, const TextMeasure& measure, long X, long xs, long Y, long ys,
               const QString& sText, long lh)
{
    const WrappedText wrapped = WrapText(measure, xs, ys, lh, sText);
    for (const TextLine& line : wrapped.lines)
        canvas.Text(int(X), int(Y + line.dy), line.text);
    return wrapped.lTextHeight;
}

BoxTextLayout LayOutBox(const AppItem& box, const BoxMetrics& m, const BoxColumns& columns,
                        const TextMeasure& measure)
{
    BoxTextLayout r;
    const double left = double(box.Left) / kTwipsPerPx, top = double(box.Top) / kTwipsPerPx;
    const double W = double(box.Width) / kTwipsPerPx, H = double(box.Height) / kTwipsPerPx;
    const long lh = m.LineHeight;
    r.lNameLeft = m.NameLeft;
    r.lNameWidth = m.PhoneLeft - m.NameLeft - 2;
    r.lNameHeight = r.lNotesHeight = lh;
    r.lPhoneLeft = m.PhoneLeft;
    r.lPhoneTop = r.lNotesTop = m.TextTop;
    r.lNotesLeft = m.NotesLeft;
    r.lNotesRight = Nearest(W);
    if (box.Height <= 240 || box.Width <= 1200)
        return r;
    r.bTexts = true;
    auto put = [&](double dx, double dy, const QString& text) {
        if (!text.isEmpty())
            r.texts.push_back({Nearest(left + dx), Nearest(top + dy), text});
    };
    // Wraps text into the pixel rectangle at (dx, dy) from the corner, to the
    // box's bottom; gives the height it took.
    auto wrap = [&](long dx, long xs, long dy, const QString& text) {
        const WrappedText wrapped = WrapText(measure, xs, Nearest(H - dy), lh, text);
        const int x = Nearest(left + dx), y = Nearest(top + dy);
        for (const TextLine& line : wrapped.lines)
            r.texts.push_back({x, int(y + line.dy), line.text});
        return wrapped.lTextHeight;
    };

    if (box.NoPatient) {
        // One line, centred; an empty text still centres a line's height.
        const QSize extent = measure.Extent(box.NoteLine.isEmpty() ? QStringLiteral("yY") : box.NoteLine);
        r.lNotesLeft = Nearest((W - extent.width()) / 2);
        r.lNotesTop = Nearest((H - extent.height()) / 2);
        put(r.lNotesLeft, r.lNotesTop, box.NoteLine);
        return r;
    }
    r.bCornerMark = true;

    long nameX = m.NameLeft;
    if (box.PatientID != 0) {
        const QString digits = QString::number(qlonglong(std::llround(box.PatientID)));
        const int width = WidthOf(measure, digits);
        if (W >= 200) {
            put(50 - width, m.TextTop, digits);
        } else {
            put(10, m.TextTop, digits);
            nameX = width + 20;
        }
    }
    if (W < nameX)
        nameX = 2;
    if (W < nameX + r.lNameWidth)
        r.lNameWidth = Nearest(W - nameX - 2);
    r.lNameLeft = nameX;
    if (!box.PatientName.isEmpty())
        r.lNameHeight = wrap(r.lNameLeft, r.lNameWidth, m.TextTop, box.PatientName) + lh;

    r.lPhoneWidth = 0;
    if (!box.PatientPhone.isEmpty() && columns.Phone) {
        const int phoneWidth = WidthOf(measure, box.PatientPhone);
        if (W < r.lPhoneLeft + phoneWidth) {
            // No room beside the name: below it.
            r.lPhoneTop += r.lNameHeight;
            r.lNotesTop += r.lNameHeight;
            r.lPhoneLeft = W > nameX + phoneWidth ? nameX : Nearest(double(m.DragWidth) / kTwipsPerPx) + 2;
        }
        if (H > lh + r.lPhoneTop) {
            r.lPhoneWidth = m.NotesLeft - r.lPhoneLeft;
            wrap(r.lPhoneLeft, r.lPhoneWidth, r.lPhoneTop, box.PatientPhone);
        }
    }

    const bool status = columns.Status && box.Status != 0;
    r.lNotesLeft = m.NotesLeft;
    r.lNotesRight = Nearest(W) - (status ? 60 : 0);
    if (!box.NoteLine.isEmpty() && columns.Notes) {
        if (WidthOf(measure, box.NoteLine) / 2.0 > r.lNotesRight - r.lNotesLeft && H > 2 * lh + 5) {
            r.lNotesLeft = nameX;
            r.lNotesTop += r.lNameHeight;
        }
        r.lNotesHeight = wrap(r.lNotesLeft, r.lNotesRight - r.lNotesLeft, r.lNotesTop, box.NoteLine) + lh;
    }

    if (status) {
        const double x = W - 58;
        put(x, x < r.lPhoneWidth + m.PhoneLeft ? H - lh : m.TextTop, AppStatusName(box.Status));
    }
    return r;
}

long HatchColor(long fill)
{
    if (fill < 0 || fill > 0xFFFFFF)
        fill = QColorToVbColor(VbColorToQColor(fill));
    auto lowered = [](long c) { return c > 8 ? c - 8 : c; };
    return RGB(int(lowered(fill & 0xFF)), int(lowered((fill >> 8) & 0xFF)), int(lowered((fill >> 16) & 0xFF)));
}

long CornerMarkColor(long color)
{
    return color > 0x404040 && color < 0x1000000 ? color - 0x404040 : 0;
}

int TwipsPx(double twips)
{
    return Nearest(twips / kTwipsPerPx);
}

QRect BoxPixels(const AppItem& box)
{
    const int left = TwipsPx(box.Left), top = TwipsPx(box.Top);
    return QRect(QPoint(left, top),
                 QPoint(std::max(left, TwipsPx(box.Left + box.Width - kTwipsPerPx)),
                        std::max(top, TwipsPx(box.Top + box.Height) - 1)));
}

void DrawBox(SheetCanvas& canvas, const TextMeasure& measure, const AppItem& box, long lColor,
             const BoxMetrics& metrics, const BoxColumns& columns, long lineColor)
{
    const long L = box.Left, T = box.Top, W = box.Width, H = box.Height;
    // A strip of two pixels stays at the right and the bottom, for the border.
    canvas.FillRect(TwipsPx(L), TwipsPx(T), TwipsPx(L + W - 30), TwipsPx(T + H - 30), lColor);

    if (box.Status == 5) {
        // No Show: diagonals 300 twips apart, the start walking along the top
        // and down the right edge, the end down the left and along the bottom.
        const long hatch = HatchColor(lColor);
        long s = 30, t = 30, o = 30, m = 30;
        for (long k = 150; k <= W + H - 150; k += 300) {
            canvas.Line(TwipsPx(L + s), TwipsPx(T + t), TwipsPx(L + o), TwipsPx(T + m), hatch, 5);
            s += 300;
            if (s > W - 60) {
                t += s - (W - 60);
                s = W - 60;
            }
            m += 300;
            if (m > H - 60) {
                o += m - (H - 60);
                m = H - 60;
            }
        }
    }

    const BoxTextLayout layout = LayOutBox(box, metrics, columns, measure);
    for (const BoxText& text : layout.texts)
        canvas.Text(text.x, text.y, text.text);
    if (layout.bCornerMark) {
        // The slot's own colour, so a focused box still shows it.
        const long mark = CornerMarkColor(box.Color);
        for (long j = 0; j <= 5; ++j)
            canvas.Line(TwipsPx(L + W - 30 - 45 * j), TwipsPx(T + H - 45), TwipsPx(L + W - 30),
                        TwipsPx(T + H - 45 - 45 * j), mark);
    }

    canvas.Line(TwipsPx(L), TwipsPx(T + H - kTwipsPerPx), TwipsPx(L + W - kTwipsPerPx), TwipsPx(T + H - kTwipsPerPx),
                lineColor);
    canvas.Line(TwipsPx(L + W - kTwipsPerPx), TwipsPx(T), TwipsPx(L + W - kTwipsPerPx), TwipsPx(T + H), lineColor);
}
