#pragma once
// The day sheet's rules for the keys on a focused box, the keys of its edit
// boxes and the end of a length drag, without a window. Times are minutes
// after midnight; positions are twips.
#include "appointments/controls/SheetLayout.h"

#include <optional>

// What a key on a focused box does.
enum class AppKeyAction {
    Nothing,
    RaiseKeyDown,     // the host may move to a neighbouring sheet
    RaiseKeyDownApp,  // with the box's AppID and PatientID
    MoveRowUp,
    MoveRowDown,
    FocusLeftBox,
    FocusRightBox,
    SetLength,  // store value as AppLength
    SetStart,   // store value as AppTime; the focus row follows by one
    Delete,
};

struct AppKeyStep {
    AppKeyAction action = AppKeyAction::Nothing;
    long value = 0;  // the new length or start
};

// The key table of a focused box. keyCode is the virtual key, shift the sum
// of Shift 1, Ctrl 2 and Alt 4 compared whole; rightLimit is where boxes end
// at the right (the scale width less the right gap). Up and Down act with no
// shift, Shift (one slot shorter or longer) or Alt (one slot earlier or
// later), never past 0 or 1440 nor to a length of 0; any other shift state
// does nothing. During an edit Left, Right and Delete do nothing.
AppKeyStep AppKeyRule(const AppItem& app, short keyCode, short shift, bool editing, long rightLimit,
                      long minutesPerSlot);

// Whether a key-down in the notes or phone edit box goes on to the host as
// KeyDown: every key but Left and Right during an edit, which move the caret.
bool EditBoxPassesKey(short keyCode, bool editing);

// The length of a dragged appointment (start dragTime, length dragLength)
// that ends at the bottom of the row under y; nullopt when nothing is to be
// stored: a length below one slot, the length it has, or an end past 1440.
std::optional<long> ResizedLength(double y, long slotHeight, long minutesPerSlot, long dragTime, long dragLength);
