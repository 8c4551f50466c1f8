#pragma once
// The appointment book's rules without a window: the day grid's metrics, the
// hour range of the daily page as its four boxes hold it, the month steps of
// the side calendar and the keys of the hour boxes. Sizes are twips.
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// --- the day grid -------------------------------------------------------------------
// Rows an hour for a slot length index (0 = 5 … 5 = 60 minutes); an index
// outside 0 to 5 is the default 15 minutes (2), so no row is 0 or 60 hours long.
long SlotsPerHourOf(long timeSlot);
long ValidTimeSlot(long timeSlot);

// Sets gSlotsPerHour and gSlotHeight and keeps gHourHeight their product,
// so the ruler and the sheets' rows never disagree. Negative values are 0.
void SetDayGrid(long slotsPerHour, long slotHeight);

struct VisibleHours {
    long hours = 0;       // whole hours in view, at most 24
    long slotHeight = 0;  // the row height, stretched in whole pixels when the day fits
};
// The hours an inner height shows (300 twips kept for the header); a window
// tall enough for more than 24 hours shows 24 in rows grown to fill it less
// 20 pixels. Nothing changes while the row height is 0 or less.
VisibleHours VisibleHoursFor(long innerHeight, long slotsPerHour, long slotHeight);

// --- the hour range ------------------------------------------------------------------
// An hour box's number: empty, non-digits or more than two digits read as empty.
std::optional<long> HourBoxNumber(const QString& text);
// The start hour of the box pair: 0 for empty or "12" am, 12 for "12" pm,
// h or h + 12; the end hour the same but 24 for empty or "12" am.
long StartHourOf(const QString& hour, const QString& ampm);
long EndHourOf(const QString& hour, const QString& ampm);
// The 0 to 23 a box pair is stored as (HourS, HourE).
long StoredHourOf(const QString& hour, const QString& ampm);

struct HourBoxes {
    QString hour;
    QString ampm;
    bool operator==(const HourBoxes&) const = default;
};
// What a stored HourS or HourE shows: empty for 0, absent or anything not a
// whole 0 to 23; else 12-hour form.
HourBoxes HourBoxesOfStored(const QString& stored);
// An hour 1 to 24 in the end boxes: 24 and above the end of the day ("12" "am").
HourBoxes EndBoxesOf(long hour);

// The end boxes the start hour pushes them to, or nullopt while the end
// already lies at least the visible hours after the start.
std::optional<HourBoxes> AdjustedEndBoxes(long startHour, long endHour, long visibleHours);

struct ScrollRange {
    long min = 0;
    long max = 0;
    bool operator==(const ScrollRange&) const = default;
};
// The daily scroll bar's range: the hour range less the visible hours, one
// more at the end of the day; never below its minimum nor negative.
ScrollRange DailyScrollRange(long startHour, long endHour, long visibleHours);

// The hour-number box after a key: a digit is typed unless the box holds two
// already; a number above 12 becomes "12". nullopt: the key is dropped.
std::optional<QString> HourDigitTyped(const QString& text, short keyAscii);
// The am/pm box after a key: "a" am, "p" pm, "+" and "-" switch; nullopt
// for every other key.
std::optional<QString> AmPmTyped(const QString& text, short keyAscii);

// --- dates ------------------------------------------------------------------------------
// The day of date in the month delta months away, cut to that month's length.
QDate MonthStep(const QDate& date, int delta);

// The Monday of the week a day is shown in: a Sunday shows the week that
// begins the day after it.
QDate WeekMonday(const QDate& day);
// A weekly sheet's heading: the weekday's full name in the locale's
// language, a blank, month and day without leading zeros joined by the date
// separator ("Monday 3/4"); the system's by default.
QString WeekDayHeading(const QDate& day);
QString WeekDayHeading(const QDate& day, const QLocale& locale, QChar separator);
