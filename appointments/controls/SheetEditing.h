#pragma once
// The day sheet's rules for typing appointments onto it, without a window:
// the unsaved box a key adds, where the four edit boxes stand over a box,
// what a finished edit changes, the typing aids of the name and notes boxes
// and the mouse's corner and drag rules. Twips unless pixels are said.
#include "appointments/controls/SheetDrawing.h"
#include "appointments/controls/SheetLayout.h"
#include "appointments/details/modApp.h"

#include <QString>
#include <optional>

struct EditRect {
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    bool operator==(const EditRect&) const = default;
};

struct EditBoxPlaces {
    bool patient = false;  // the ID and name boxes are used (not a block of time)
    bool phone = false;    // the phone box is used (the phone column is shown)
    EditRect id, name, phoneBox, notes;
};

// The edit boxes over box, from the places its own drawing gives its texts
// (layout), within a sheet sheetWidth wide and sheetHeight high. The name box
// stays within the sheet, the phone and notes boxes are at least 300 wide,
// and every box at least one text line high.
EditBoxPlaces PlaceEditBoxes(const AppItem& box, const BoxTextLayout& layout, long sheetWidth, bool phoneColumn);

// The unsaved box a key adds on row focusRow: slot type slotType's length
// (one row when it has none), cut at midnight, its colour and codes.
AppItem NewSheetBox(const SlotTypeRecord& type, long slotType, long focusRow, long minutesPerSlot, long slotHeight,
                    long sheetWidth);

// A typed patient number: digits only that a Long holds, else nullopt.
std::optional<long> TypedPatientID(const QString& text);

struct EditTexts {
    QString id, name, phone, notes;
    bool empty() const { return id.isEmpty() && name.isEmpty() && phone.isEmpty() && notes.isEmpty(); }
};
// Writes the finished edit into box; true when anything changed. A number
// that is no patient unlinks the box, which is a change when it was linked;
// with the phone column hidden the box keeps its phone.
bool ApplyEditTexts(AppItem& box, const EditTexts& texts, bool phoneColumn);

// A letter typed into the name box: upper case at the start and after "-",
// " " or "."; into the notes box (notes true): upper case at the start.
short NameKeyTyped(const QString& text, int caret, short keyAscii, bool notes);

// The notes box's height after a change of its text (textWidth pixels on one
// line): one line more while the lines are too narrow for the text, never
// past the sheet's bottom.
long GrownNotesHeight(long height, long width, long textWidth, long top, long sheetHeight);

// The row a Down from the focused box leaves: the last row the box covers.
long LastRowOf(const AppItem& box, long minutesPerSlot);
// The row a box typed on the focused box starts on: the row the focus was
// taken to when the box covers it, else the box's first row.
long RowOnBox(const AppItem& box, long row, long minutesPerSlot);
// A press in the box's bottom-right 300 x 300 corner.
bool InResizeCorner(const AppItem& box, double x, double y);
// More than 5 pixels away from the press point, either way.
bool PastDragThreshold(double x, double y, long dragX, long dragY);
