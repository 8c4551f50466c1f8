#pragma once
// Colours as the program stores and compares them: red + 256 x green +
// 65536 x blue, or 0x80000000 plus the index of a system colour.
#include <QColor>

class QWidget;

constexpr long RGB(int red, int green, int blue)
{
    return long(red & 0xFF) | (long(green & 0xFF) << 8) | (long(blue & 0xFF) << 16);
}

// System colours by their VB numbers.
constexpr long kSystemColorBase = 0x80000000L;
constexpr long vbButtonFace = kSystemColorBase + 15;
constexpr long vbWindowBackground = kSystemColorBase + 5;
constexpr long vbWindowText = kSystemColorBase + 8;
constexpr long vbButtonShadow = kSystemColorBase + 16;
constexpr long vbHighlight = kSystemColorBase + 13;
constexpr long vbHighlightText = kSystemColorBase + 14;
constexpr long vbButtonText = kSystemColorBase + 18;
constexpr long vb3DHighlight = kSystemColorBase + 20;
constexpr long vbInfoBackground = kSystemColorBase + 24;
constexpr long vbBlack = 0;
constexpr long vbWhite = 0xFFFFFF;

// The colour of a number; a system colour is its standard value on the
// desktop the windows were drawn for, whatever this desktop's palette.
QColor VbColorToQColor(long color);
// The number of a colour (never a system colour).
long QColorToVbColor(const QColor& color);

// The contrast of two screen colours by their relative luminance, 1 (the
// same) to 21 (black on white); 4.5 is what ordinary text needs to be read.
double ContrastOfColours(const QColor& a, const QColor& b);

// The colour given when text of it reads on the back colour (a contrast of
// at least 4.5 to 1), else black or white, whichever reads better.
long ReadableTextColor(long back, long preferred);

// Fills a plain widget (a label used as a frame or a line) with the colour.
void SetWidgetBackColor(QWidget& widget, long color);
