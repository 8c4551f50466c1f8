#pragma once
// The day sheet's records and the rules that place its boxes, without a
// window: where a box stands and how tall it is, and how overlapping boxes
// share the width. Geometry is twips; times are minutes after midnight.
#include <QString>
#include <span>
#include <vector>

// One band of the day template: from its start to the next band's start, the
// last one to midnight.
struct TemplateRow {
    long TemplateTime = 0;
    long TimeSlot = 0;  // slot type
};

// One appointment box.
struct AppItem {
    long AppID = 0;  // 0: added on the sheet, not yet saved
    long AppTime = 0;
    long AppLength = 0;
    long SlotType = 0;     // of a box added on the sheet; a load leaves it 0
    double PatientID = 0;  // 0: the name was only typed
    QString PatientName{};
    QString PatientPhone{};
    QString Notes{};   // as stored: what editing changes and a save writes back
    QString NoteLine{};  // as shown: birth date, notes, card mark; never saved
    long Status = 0;
    QString ServiceCode{};
    QString DiagCode{};
    bool NoPatient = false;  // a block of time (slot type not a booking): notes only
    long Overlaps = 0;       // columns sharing its time, less one
    long Color = 0;          // 0 is drawn in the field colour
    long Left = 0;
    long Top = 0;
    long Width = 0;
    long Height = 0;
};

// Each starts before the other ends; boxes that only touch do not overlap.
bool AppsOverlap(const AppItem& a, const AppItem& b);

// The stored start and length made to fit the day: the start within 0 to
// 1440 less one slot, a negative length one slot, the end at midnight at the
// latest. Top and Height follow the stored values (rounded half to even,
// Height at least 120), so a box cut at midnight keeps its stored height.
void PlaceAppItem(AppItem& app, long storedTime, long storedLength, long minutesPerSlot, long slotHeight);

// For boxes in start order (start, then longer first): the number of columns
// each shares less one, then widths and lefts within areaWidth. A box
// overlapping nothing takes the area width, a block without overlaps the
// whole scale width.
void LayOutOverlaps(std::span<AppItem> apps, long areaWidth, long scaleWidth);

// The size of the largest group of mutually overlapping boxes among those
// listed (indices into apps, in start order), less one.
long ColumnsNeeded(std::span<const AppItem> apps, const std::vector<long>& list);
