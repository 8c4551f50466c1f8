#include "appointments/controls/SheetMetrics.h"

long gSlotsPerHour = 0;
long gSlotHeight = 0;

long gDragAppID = 0;
long gDragAppTime = 0;
long gDragAppLength = 0;
