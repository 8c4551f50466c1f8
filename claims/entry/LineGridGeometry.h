#pragma once
// The geometry of the claim form's service-line grid, in twips, for a given
// number of twips per pixel: how many rows fit the frame, where they and the
// header band stand, and the widths of the five columns. Pure, so that every
// screen density can be checked without a screen.

// The grid's frame and the scroll bar beside the rows, in twips.
constexpr int kGridFrameWidth = 7575;
constexpr int kGridFrameHeight = 1935;
constexpr int kGridScrollBarWidth = 285;
// A row is 16 pixels high; rows stand 1 pixel apart; at most 6 are shown.
constexpr int kGridRowPixels = 16;
constexpr int kGridMaxRows = 6;
// The caption text is 225 twips high.
constexpr int kGridCaptionHeight = 225;

struct LineGridRows {
    int visibleRows;   // rows shown
    int rowHeight;     // twips
    int rowPitch;      // twips from the top of one row to the next
    int firstRowTop;   // top of row 0 in the frame
    int captionTop;    // the column captions
    int captionHeight;
    int headerHeight;  // lblHeader, the band above the captions
};
// Rows counted down from 6 until they and a 20-pixel header fit the frame.
LineGridRows LineGridRowsFor(int frameHeight, int twipsPerPixelY);

struct LineGridColumns {
    int colWidth;      // columns 0 to 3
    int dateColWidth;  // column 4
    int left[5];
};
// The columns for a usable width (the frame, less the scroll bar while it shows).
LineGridColumns LineGridColumnsFor(int width, int twipsPerPixelX);
