#pragma once
// How a day sheet's boxes are drawn, without a window: the texts measured
// through a TextMeasure, the shapes and texts written on a SheetCanvas (a
// painter on screen, a recording in tests, a printer's page). Texts inside a
// box are laid out in pixels from its corner; box geometry is twips, 15 to a
// pixel.
//
//     FontTextMeasure measure(sheet.font());
//     BoxTextLayout layout = LayOutBox(app, CurrentBoxMetrics(), CurrentBoxColumns(), measure);
//     // layout.lNameLeft ... where the editor puts its boxes
#include "appointments/controls/SheetLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

class QPainter;

// --- the two seams ----------------------------------------------------------------
// The width and the height of a text on one line, in pixels.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual QSize Extent(QStringView text) const = 0;
};

// A font's own metrics: the sum of the characters' advances, without
// kerning, and the height of the font's cell. The Latin-1 advances are taken
// once, so wrapping a long text measures it cheaply again and again.
class FontTextMeasure : public TextMeasure {
public:
    explicit FontTextMeasure(const QFont& font);
    QSize Extent(QStringView text) const override;

private:
    QFontMetrics m_metrics;
    std::array<int, 256> m_latin1{};
};

// The font a sheet measures and draws its texts with: its own, unkerned.
QFont SheetTextFont(const QFont& font);

// What the sheet draws with, in pixels. Colours are the program's numbers.
class SheetCanvas {
public:
    virtual ~SheetCanvas() = default;
    // From (x1, y1) up to, not including, (x2, y2).
    virtual void FillRect(int x1, int y1, int x2, int y2, long color) = 0;
    // The end point is not drawn; width in pixels.
    virtual void Line(int x1, int y1, int x2, int y2, long color, int width = 1) = 0;
    // Black on a transparent background, the top-left corner at (x, y).
    virtual void Text(int x, int y, const QString& text) = 0;
};

class PainterCanvas : public SheetCanvas {
public:
    PainterCanvas(QPainter& painter, const QFont& font);
    void FillRect(int x1, int y1, int x2, int y2, long color) override;
    void Line(int x1, int y1, int x2, int y2, long color, int width = 1) override;
    void Text(int x, int y, const QString& text) override;

private:
    void UsePen(long color, int width);

    QPainter& m_painter;
    int m_ascent;
    bool m_penSet = false;
    long m_penColor = 0;
    int m_penWidth = 1;
};

// --- what a box is drawn from ----------------------------------------------------
// Pixels from a box's corner (the drag strip in twips), as the book sets them.
struct BoxMetrics {
    long TextTop = 1;
    long NameLeft = 60;
    long PhoneLeft = 150;
    long NotesLeft = 230;
    long LineHeight = 13;
    long DragWidth = 120;
};
BoxMetrics CurrentBoxMetrics();

// The column switches a box follows: entries 4, 6 and 7 of the column layout.
struct BoxColumns {
    bool Phone = true;
    bool Status = true;
    bool Notes = true;
};
// An entry the layout lacks counts as visible.
BoxColumns CurrentBoxColumns();

// --- text in a rectangle -------------------------------------------------------
struct TextLine {
    long dy = 0;  // pixels below the first line
    QString text;
};
struct WrappedText {
    std::vector<TextLine> lines;  // the lines written
    long lTextHeight = 0;         // (lines used - 1) x the line height
};

// sText broken into lines of at most xs pixels, lh apart, within ys pixels:
// at the last blank that fits, else at a character; the last line that fits
// is cut at a character, and lines below it are counted but not written.
// CR LF starts a new paragraph. Nothing at all for a width of 0 or less.
WrappedText WrapText(const TextMeasure& measure, long xs, long ys, long lh, const QString& sText);
// Writes WrapText's lines at (X, Y) and gives lTextHeight.
long TextOutCR(SheetCanvas& canvas, const TextMeasure& measure, long X, long xs, long Y, long ys,
               const QString& sText, long lh);

// --- a box's texts ---------------------------------------------------------------
struct BoxText {
    int x = 0, y = 0;  // pixels on the canvas
    QString text;
};
// Where a box's texts go. The l* values are pixels from the box's corner,
// also where the in-place editor puts its edit boxes.
struct BoxTextLayout {
    bool bTexts = false;       // tall and wide enough for any text
    bool bCornerMark = false;  // a patient box with room for texts
    long lNameLeft = 0, lNameHeight = 0, lNameWidth = 0;
    long lPhoneLeft = 0, lPhoneTop = 0, lPhoneWidth = 0;  // width 0: no phone drawn
    long lNotesHeight = 0, lNotesRight = 0, lNotesLeft = 0, lNotesTop = 0;
    std::vector<BoxText> texts;  // ID, name, phone, notes, status, in drawing order
};
// A box shows its NoteLine, never the stored Notes.
BoxTextLayout LayOutBox(const AppItem& box, const BoxMetrics& metrics, const BoxColumns& columns,
                        const TextMeasure& measure);

// --- colours and shapes ------------------------------------------------------------
// The No Show hatching: each component above 8 lowered by 8.
long HatchColor(long fill);
// The corner mark's colour: the slot colour less &H404040, black for a colour
// of &H404040 or less (or not a plain colour).
long CornerMarkColor(long color);

// Whole pixels of a twips position, halves to even.
int TwipsPx(double twips);
// The pixels a box covers, its borders included.
QRect BoxPixels(const AppItem& box);

// One box filled with lColor: fill, No Show hatching, texts and corner mark
// where there is room, then the borders in the line colour.
void DrawBox(SheetCanvas& canvas, const TextMeasure& measure, const AppItem& box, long lColor,
             const BoxMetrics& metrics, const BoxColumns& columns, long lineColor);
