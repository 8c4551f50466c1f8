/*
 * Lays out the grid from the frame size and the twips per pixel, which must be positive: rows are
 * fitted from the bottom up and the header takes what is left above them.
 */
#include "claims/entry/LineGridGeometry.h"

#include <cmath>

LineGridRows LineGridRowsFor(int frameHeight, int twipsPerPixelY)
{
    const int px = twipsPerPixelY;
    LineGridRows r{};
    r.rowHeight = kGridRowPixels * px;
    r.rowPitch = r.rowHeight + px;
    r.visibleRows = kGridMaxRows;
    // At 15 twips per pixel six rows need 1530 + 300 twips and fit 1935; at 20 only four do, with
    // 1360 + 400. One row stays even if it does not fit.
    while (r.visibleRows > 1 && r.visibleRows * r.rowPitch + 20 * px > frameHeight)
        --r.visibleRows;
    r.firstRowTop = frameHeight - r.visibleRows * r.rowPitch;
    // To the nearest twip, halves to even.
    r.headerHeight = int(std::lrint((r.firstRowTop - px - kGridCaptionHeight) / 2.0));
    r.captionTop = px + r.headerHeight;
    r.captionHeight = r.headerHeight + kGridCaptionHeight;
    return r;
}

LineGridColumns LineGridColumnsFor(int width, int twipsPerPixelX)
{
    const int px = twipsPerPixelX;
    LineGridColumns c{};
    const double pixels = double(width) / px;
    c.colWidth = (int((pixels - 1) / 5) - 3) * px;
    // The last column absorbs what whole-pixel rounding leaves: width 7575 at 15 gives four
    // columns of 1455 and one of 1665.
    c.dateColWidth = width - 4 * (c.colWidth + px) - 2 * px;
    c.left[0] = px;
    for (int k = 1; k < 5; ++k)
        c.left[k] = c.left[k - 1] + c.colWidth + px;
    return c;
}
