#pragma once
// The appointment module's clock texts: hours and minutes after midnight on
// the 12-hour clock, as the appointment book shows and prints them.
#include <QString>

// "12" for hours 0 and 12, else ((hour - 1) mod 12) + 1 without padding.
QString Hour12(long hour);
// "am" below hour 12, else "pm".
QString AmPm(long hour);
// The hour right-aligned in two characters, ":", two-digit minutes, a blank and
// am or pm ("12:00 am", " 9:05 am"); the am/pm word follows the whole hour, so
// 1440 gives "12:00 pm".
QString MinutesToTime(long minutes);
