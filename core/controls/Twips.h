#pragma once
// Window geometry is designed in twips; the screen is taken at 96 dpi, so a
// pixel is 15 twips both ways.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cmath>

constexpr int kTwipsPerPixel = 15;

// Screen.TwipsPerPixelX / Y.
inline int TwipsPerPixelX() { return kTwipsPerPixel; }
inline int TwipsPerPixelY() { return kTwipsPerPixel; }

// Twips to whole pixels, rounded to the nearest (halves away from zero).
inline int TwipsToPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
inline double PixelsToTwipsF(double pixels) { return pixels * kTwipsPerPixel; }

inline QRect TwipsToPixels(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// A control's Move in twips: left, top, and optionally width and height
// (a negative width or height keeps the current one).
inline void MoveTwips(QWidget& widget, int left, int top, int width = -1, int height = -1)
{
    const int w = width < 0 ? widget.width() : TwipsToPixels(width);
    const int h = height < 0 ? widget.height() : TwipsToPixels(height);
    widget.setGeometry(TwipsToPixels(left), TwipsToPixels(top), std::max(0, w), std::max(0, h));
}
inline void MoveTwips(QWidget* widget, int left, int top, int width = -1, int height = -1)
{
    MoveTwips(*widget, left, top, width, height);
}

// Twips geometry of a child control (within its parent).
inline int LeftTwips(const QWidget& w) { return PixelsToTwips(w.x()); }
inline int TopTwips(const QWidget& w) { return PixelsToTwips(w.y()); }
inline int WidthTwips(const QWidget& w) { return PixelsToTwips(w.width()); }
inline int HeightTwips(const QWidget& w) { return PixelsToTwips(w.height()); }
