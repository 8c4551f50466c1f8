/*
 * Defines the one copy of the grid, view, text position and drag values that the appointment
 * controls share, with what they hold until something sets them.
 */
#include "appointments/controls/SheetMetrics.h"

long gSlotsPerHour = 0;
long gSlotHeight = 0;
long gHourHeight = 0;
long gRulerHourWidth = 390;
long gRulerMinuteWidth = 390;

long gDragAppID = 0;
long gDragAppTime = 0;
long gDragAppLength = 0;

long gVisibleHours = 24;
long gFirstVisibleMinute = 0;
long gLastVisibleMinute = 1440;

long gBoxTextTop = 1;
long gBoxNameLeft = 60;
long gBoxPhoneLeft = 150;
long gBoxNotesLeft = 230;
long gBoxLineHeight = 13;
long gBoxDragWidth = 120;

QString gDragDoctorID;
QString gDragDate;
short gDragSourceIndex = 0;
