#pragma once
// The appointment module: the clock texts of the appointment book (hours and
// minutes after midnight on the 12-hour clock, as the book shows and prints
// them), the status names, and the slot types and column layout every
// appointment window reads from memory.
#include <QString>
#include <vector>

// "12" for hours 0 and 12, else ((hour - 1) mod 12) + 1 without padding.
QString Hour12(long hour);
// "am" below hour 12, else "pm".
QString AmPm(long hour);
// The hour right-aligned in two characters, ":", two-digit minutes, a blank and
// am or pm ("12:00 am", " 9:05 am"); the am/pm word follows the whole hour, so
// 1440 gives "12:00 pm".
QString MinutesToTime(long minutes);

// The text of an appointment status, as the sheet draws it and the lists
// print it ("Reschedulled" is the stored spelling); "" for any other code.
QString AppStatusName(long status);

// --- slot types ------------------------------------------------------------------
// One row of apptimeslots. An index without a slot type holds ID -1, empty
// texts and zeros.
struct SlotTypeRecord {
    long ID = -1;
    QString Name{};
    long Color = 0;
    long Type = 0;  // 0 a booking for a patient; 1 empty, 2 non-bookable time
    QString QuickCode{};
    long DefaultLength = 0;
    QString DefaultServiceCode{};
    QString DefaultDiagCode{};
};

// Indexed by slot-type ID, 0 to gSlotTypeMax (the highest ID, 0 for an empty
// table). Empty until the first LoadSlotTypes.
extern std::vector<SlotTypeRecord> gSlotTypes;
extern long gSlotTypeMax;

// Rebuilds gSlotTypes and gSlotTypeMax from apptimeslots. A failure is
// reported ("Load Slot Types"); the entries filled before it stay.
void LoadSlotTypes();
// The slot type of an appointment's number; a number outside 0 to
// gSlotTypeMax reads as slot type 0, and before any load as an empty entry.
const SlotTypeRecord& SlotTypeEntry(long slotType);

// --- column layout ---------------------------------------------------------------
// One row of appcolumns; entry i of the layout is the field at position i
// (0 start time, 1 length, 3 patient, 4 phone, 5 slot type, 6 status, 7 notes,
// 8 service code, 9 diagnostic code).
struct AppColumnRecord {
    long ID = 0;
    QString Name{};
    bool Visible = false;
    bool Print = false;
    long Width = 0;
    long Align = 1;
    long ColumnOrder = 0;  // the field's place in the setup tab's list
};

extern std::vector<AppColumnRecord> gAppColumns;
extern long gAppColumnCount;

// Rebuilds gAppColumns and gAppColumnCount from appcolumns in ID order and
// repairs the list places. Rows fewer than counted get the defaults (visible,
// printed, 1200 wide, left, their own place). A failure is reported
// ("LoadColumns"); the layout stays as far as it got.
void LoadColumns();
// Replaces every row of appcolumns with the first gAppColumnCount entries,
// all or nothing: a failure rolls back, is reported once with the statement
// and answers false. An empty layout writes nothing.
bool SaveColumns();
// Makes the places 0 to n - 1, each once: a place already taken by an
// earlier entry, or outside 0 to n - 1, is cleared, then the cleared entries
// take the smallest free places in entry order (0, 3, 3, 9 gives 0, 3, 1, 2).
void RepairColumnOrder(std::vector<AppColumnRecord>& columns);
