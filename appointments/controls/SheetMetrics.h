#pragma once
// The grid every appointment control draws on, set by the appointment book
// before its sheets load: rows per hour and the height of one row in twips.
// The dragged appointment is held here because a drag may end on another sheet.
#include <QString>

// 12, 6, 4, 3, 2 or 1 rows an hour (slots of 5 to 60 minutes).
extern long gSlotsPerHour;
// Twips per slot row (17 pixels at first). Both stay 0 until the book sets them.
extern long gSlotHeight;
// One hour of the book's ruler and of every sheet: gSlotsPerHour x
// gSlotHeight, kept so by the book's SetDayGrid.
extern long gHourHeight;
// The two parts of an hour cell of the book's rulers (26 pixels each).
extern long gRulerHourWidth;
extern long gRulerMinuteWidth;

extern long gDragAppID;
extern long gDragAppTime;
extern long gDragAppLength;

// --- what the book's daily view shows, set as it scrolls and lays out ----------
// Whole hours in view (at most 24) and the minutes after midnight at the top
// and the bottom of the view. The whole day until the book says otherwise.
extern long gVisibleHours;
extern long gFirstVisibleMinute;
extern long gLastVisibleMinute;

// --- where a box's texts go, in pixels from its top-left corner ------------------
// Set by the book from the column layout; these are the values for a visible
// phone column.
extern long gBoxTextTop;
extern long gBoxNameLeft;
extern long gBoxPhoneLeft;
extern long gBoxNotesLeft;
extern long gBoxLineHeight;
// The strip at a box's left edge where a move drag starts, in twips.
extern long gBoxDragWidth;

// --- the sheet a drag started on -------------------------------------------------
extern QString gDragDoctorID;
extern QString gDragDate;
// The index of that sheet in the book's array of sheets.
extern short gDragSourceIndex;
