#pragma once
// The grid every appointment control draws on, set by the appointment book
// before its sheets load: rows per hour and the height of one row in twips.
// The dragged appointment is held here because a drag may end on another sheet.

// 12, 6, 4, 3, 2 or 1 rows an hour (slots of 5 to 60 minutes).
extern long gSlotsPerHour;
// Twips per slot row (17 pixels at first). Both stay 0 until the book sets them.
extern long gSlotHeight;

extern long gDragAppID;
extern long gDragAppTime;
extern long gDragAppLength;
