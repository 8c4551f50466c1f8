#pragma once
// The common look of the program's windows: title band, colour scheme, staying
// on screen, the heading strip, the shared grid look, and the few window
// helpers every subsystem uses (list tab stops, card swipe, mouse wheel).
#include "core/controls/VbColor.h"

#include <QList>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;
class QWidget;
class QListWidget;
class Form;
class FlexGrid;

// --- the colour scheme --------------------------------------------------------
// Set to their defaults at program start; start-up reads the overrides.
extern long gHeaderColor;          // fixed rows of grids, dialog headers
extern long gTitleColor;           // heading strip of an active window
extern long gFocusColor;           // focused edit box and drop-down lists
extern long gSelectColor;          // selected grid cells
extern long gFieldColor;           // input fields and grids
extern long gTitleInactiveColor;   // heading strip of an inactive window
extern std::array<long, 2> gSheetColors;  // appointment controls: lines, focus/selection
// The arrow of the pull-down buttons; empty until LoadDropDownPicture. An
// image, since no pixmap may exist before the application object.
extern QImage gDropDownPicture;

// The fixed colour of the title band.
constexpr long kTitleBandColor = RGB(202, 0, 45);

// Puts every colour global back to its default.
void ResetColorScheme();
// Makes gDropDownPicture (a 7 x 6 pixel arrow); needs the application object.
void LoadDropDownPicture();
// The 23 by 23 pixel box of the pick lists' lines: empty, or with a green tick.
QPixmap CheckMarkPicture(bool ticked);

// --- title band ---------------------------------------------------------------
// Sets the window's title band and repaints it; the band is painted on every
// paint of the window from then on.
void DrawTitleBand(Form* window, const QString& title);
// Paints a band on a window `outerWidthPx` wide; used by the window's paint.
void PaintTitleBand(QPainter& painter, int outerWidthPx, const QString& title);

// --- colour scheme and placement ------------------------------------------------
// Edit boxes get the field, focus and drop-down colours (and the arrow on
// their pull-down buttons), plain text boxes the field colour.
void ApplyColorScheme(QWidget* window);
// Moves a normal (not minimised or maximised) window back inside the primary
// screen: top and left first, then bottom and right, so a window larger than
// the screen ends above or left of its edge.
void KeepFormOnScreen(QWidget* window);

// Paints a window just shown before a wait in which no event may run: the
// window system must first have put it on the screen, which takes events
// (other than the user's), for at most waitMs. withoutSockets keeps a peer's
// bytes waiting too, for a window shown before the program may answer them.
void PaintBeforeWaiting(QWidget* window, int waitMs = 1000, bool withoutSockets = false);

// The hourglass pointer for the life of the object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
// The same rule on plain numbers (twips), for the caller that has them.
struct TwipsRect { int left, top, width, height; };
TwipsRect KeepRectOnScreen(TwipsRect window, int screenWidth, int screenHeight);

// --- heading strip ----------------------------------------------------------------
// Adds the " Reminder" strip (lblSidebar, and imgSidebar when tag is not 0)
// at the top of the window, growing it by the strip's height.
void AddSidebar(QWidget* window, int tag);
void ActivateSidebar(QWidget* window);
void DeactivateSidebar(QWidget* window);

// --- grids --------------------------------------------------------------------------
// The shared list look: field background, header colour, row selection,
// vertical scroll bar, user-resizable columns, a header row and one empty row.
void SetupGrid(FlexGrid* grid, int columnCount);
// Centres (and unless plain, bolds) the header row.
void FormatGridHeader(FlexGrid* grid, bool plain);
// Header caption, width in twips (kept when 0 or less) and alignment (0 to 9).
void SetGridColumn(FlexGrid* grid, int col, const QString& caption, int width, int alignment);
// "Left", "Center", "Right" for grid alignments 0-2, 3-5, 6-8; "..." otherwise.
QString AlignmentName(int alignment);
// Position of the upper-cased first character in "L..C..R" (1-based, 0 when
// absent); 1 for an empty text.
int AlignmentFromName(const QString& name);

// One tab stop, in dialog units, for the TAB-separated entries of a list.
void SetListTabStops(QListWidget* list, int tabStop);
// Several tab stops, in dialog units from the left edge, in ascending order.
void SetListTabStops(QListWidget* list, const QList<int>& tabStops);
// The tab stop in pixels that SetListTabStops gives a list's font.
int ListTabStopPixels(const QWidget* list, int tabStop);

// --- card swipe ------------------------------------------------------------------------
// Started when "%" (the first character a card reader types) is typed: the
// swipe window shows with "%" in its swipe box, the rest of the card to follow.
void StartCardSwipe();
// What StartCardSwipe opens; the program's shell sets it, and while it is
// empty a typed "%" opens nothing.
extern std::function<void()> onStartCardSwipe;

// --- mouse wheel --------------------------------------------------------------------
// Grids ignore the wheel unless hooked; a hooked grid scrolls one row for a
// notch (delta +-120) and a page for any other delta, while the pointer is
// over it. Hooking twice keeps one hook; the hook goes with the grid.
bool HookMouseWheel(FlexGrid* grid);
void UnhookMouseWheel(FlexGrid* grid);
bool IsMouseWheelHooked(const FlexGrid* grid);
// The scroll code a wheel delta gives: 0 line up, 1 line down, 2 page up, 3 page down.
int WheelScrollCode(int delta);

// --- words ----------------------------------------------------------------------------
int16_t LoWord(int32_t value);
int16_t HiWord(int32_t value);
int32_t MakeLong(int16_t low, int16_t high);
