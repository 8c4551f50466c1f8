#include "appointments/controls/SheetMetrics.h"

long gSlotsPerHour = 4;
long gSlotHeight = 17 * 15;

long gDragAppID = 0;
long gDragAppTime = 0;
long gDragAppLength = 0;
