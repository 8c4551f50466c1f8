/*
 * Shows how far a long loop has come, as a bar with a percentage drawn over it. StepTo and StepOne
 * change Value and call UpdateProgressBar, which sets the bar's width from Value / Max, tells the
 * label where the bar ends and brings the window up to date before the loop goes on. Form_Load has
 * to run before the first step, because it measures the full bar that each width is a share of.
 */
#include "core/frmWorking.h"

#include "core/Conversions.h"
#include "core/controls/VbColor.h"
#include "platform/ProgramFolder.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

void PercentLabel::setBarEnd(int x)
{
    if (x == m_barEnd)
        return;
    m_barEnd = x;
    update();
}

void PercentLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    // The bar may end left or right of the label. For a label 65 pixels wide, an end of -80 gives
    // a split of 0 and an end of 150 gives 65, so one of the two parts is empty.
    const int split = std::clamp(m_barEnd, 0, width());
    auto draw = [&](const QRect& clip, QPalette::ColorRole role) {
        if (clip.isEmpty())
            return;
        painter.setClipRect(clip);
        painter.setPen(palette().color(role));
        // The whole text is drawn for both parts at the same place and the clip keeps one side of
        // it, so a digit that the bar's end crosses changes colour in the middle.
        painter.drawText(contentsRect(), int(alignment()), text());
    };
    draw(QRect(0, 0, split, height()), QPalette::WindowText);
    draw(QRect(split, 0, width() - split, height()), QPalette::Text);
}

namespace {
constexpr int kWidth = 3855, kHeight = 855;
}

frmWorking::frmWorking(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmWorking"));
    // A bordered window without a title bar.
    SetBorderStyle(vbBSNone);
    SetDragByBody(false);
    Move(0, 0, kWidth, kHeight);

    MoveTwips(lblCaption, 120, 120, 3615, 255);
    lblCaption.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblCaption.setTextFormat(Qt::PlainText);

    MoveTwips(lblProgBar, 120, 360, 15, 375);
    lblProgBar.setAutoFillBackground(true);
    QPalette bar = lblProgBar.palette();
    bar.setColor(QPalette::Window, QColor(0, 102, 204));
    lblProgBar.setPalette(bar);

    MoveTwips(lblPercent, 1440, 360, 975, 375);
    lblPercent.setAlignment(Qt::AlignCenter);
    lblPercent.setAttribute(Qt::WA_TranslucentBackground);
    QPalette percent = lblPercent.palette();
    percent.setColor(QPalette::WindowText, QColor(255, 255, 102));
    lblPercent.setPalette(percent);
    QFont big = font();
    big.setPointSizeF(14.25);
    lblPercent.setFont(big);
    lblPercent.raise();  // drawn over the bar
}

void frmWorking::Form_Load()
{
    int left = 0, top = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        left = (PixelsToTwips(screen->geometry().width()) - kWidth) / 2;
        top = (PixelsToTwips(screen->geometry().height()) - kHeight) / 2;
    }
    Move(left, top, kWidth, kHeight);
    // Pale yellow reads on the blue bar only: beside it the window shows.
    QPalette percent = lblPercent.palette();
    percent.setColor(QPalette::Text, VbColorToQColor(ReadableTextColor(QColorToVbColor(palette().color(QPalette::Window)),
                                                                       QColorToVbColor(palette().color(QPalette::WindowText)))));
    lblPercent.setPalette(percent);
    // The bar keeps the same margin on both sides: a scale width of 3855 and a left edge of 120
    // give 3855 - 240 = 3615 twips.
    m_fullBarWidth = long(std::lround(double(ScaleWidth()) - 2.0 * LeftTwips(lblProgBar)));
    // No real width is -1, so the first step after loading draws the bar even at width 0.
    m_drawnBarWidth = -1;
}

void frmWorking::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void frmWorking::StepTo(double value)
{
    Value = value;
    UpdateProgressBar();
}

void frmWorking::StepOne()
{
    Value = Value + 1;
    UpdateProgressBar();
}

void frmWorking::UpdateProgressBar()
{
    // A Max of 0 or less counts as no progress and avoids a division by zero. The limits below
    // keep the bar inside its margins when Value overshoots.
    double fraction = Max > 0 ? Value / Max : 0;
    if (fraction > 1)
        fraction = 1;
    if (fraction < 0)
        fraction = 0;
    // Halves go to the even number: half of 3615 is 1807.5 and becomes 1808.
    const long width = long(RoundHalfEven(double(m_fullBarWidth) * fraction));
    if (width != m_drawnBarWidth) {
        MoveTwips(lblProgBar, LeftTwips(lblProgBar), TopTwips(lblProgBar), int(width), 375);
        m_drawnBarWidth = width;
    }
    // QRect::right() is the last pixel inside the bar, so 1 is added for the first one beyond it.
    // Subtracting the label's x turns window pixels into label pixels.
    lblPercent.setBarEnd(lblProgBar.geometry().right() + 1 - lblPercent.x());
    // Value x 100 / Max rather than the fraction x 100, so that 29 of 100 is
    // not shown as 28 for want of a bit.
    const double percent = Max > 0 ? std::min(100.0, std::floor(Value * 100.0 / Max)) : 0.0;
    lblPercent.setText(QString::number(long(std::max(0.0, percent))) + QLatin1Char('%'));
    // The loop does not return to the event loop by itself, so a queued update would stay undrawn.
    // Both branches get the window painted before the next step.
    if (LetEventsRun)
        DoEvents();
    else
        repaint();
}
