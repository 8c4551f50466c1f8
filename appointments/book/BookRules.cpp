/*
 * Holds the arithmetic behind the book's day grid, hour boxes and dates. SetDayGrid writes the
 * shared grid globals, while VisibleHoursFor only returns its result and leaves storing it to the
 * caller. The hour functions turn box texts into hours through HourOf and back into texts; the
 * hours then feed AdjustedEndBoxes and DailyScrollRange. The remaining functions work on their
 * arguments and the system's locale settings.
 */
#include "appointments/book/BookRules.h"

#include "appointments/controls/SheetMetrics.h"
#include "core/Conversions.h"
#include "core/controls/Twips.h"

#include <QLocale>

#include <algorithm>

long ValidTimeSlot(long timeSlot)
{
    return timeSlot >= 0 && timeSlot <= 5 ? timeSlot : 2;
}

long SlotsPerHourOf(long timeSlot)
{
    // Two digits for each index: index 2 reads "04", four rows of 15 minutes, and index 5 reads
    // "01".
    static const QString kRows = QStringLiteral("120604030201");
    return kRows.mid(int(ValidTimeSlot(timeSlot)) * 2, 2).toLong();
}

void SetDayGrid(long slotsPerHour, long slotHeight)
{
    gSlotsPerHour = std::max(0L, slotsPerHour);
    gSlotHeight = std::max(0L, slotHeight);
    gHourHeight = gSlotsPerHour * gSlotHeight;
}

VisibleHours VisibleHoursFor(long innerHeight, long slotsPerHour, long slotHeight)
{
    // The hours currently in view are the answer when no row size is usable, which also avoids
    // dividing by zero below.
    VisibleHours out{gVisibleHours, slotHeight};
    if (slotHeight <= 0 || slotsPerHour <= 0)
        return out;
    // An inner height of 7500 with 4 rows of 300 gives 7200 / 1200 = 6 hours; a part of an hour is
    // dropped.
    const long fit = std::max(0L, innerHeight - 300) / (slotsPerHour * slotHeight);
    if (fit > 24) {
        out.hours = 24;
        // Cut down to whole pixels so that 24 hours do not outgrow the height; the next line keeps
        // at least one pixel a row.
        const long pixels = long((innerHeight - PixelsToTwips(20)) / 24.0 / double(slotsPerHour) / TwipsPerPixelY());
        out.slotHeight = std::max(1L, pixels) * TwipsPerPixelY();
    } else {
        out.hours = fit;
    }
    return out;
}

std::optional<long> HourBoxNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2)
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    return t.toLong();
}

namespace {

bool IsPm(const QString& ampm)
{
    return ampm.trimmed().compare(QStringLiteral("pm"), Qt::CaseInsensitive) == 0;
}

// The box pair in 24-hour terms, with "12" (or empty) am as hour 0.
long HourOf(const QString& hour, const QString& ampm)
{
    long h = HourBoxNumber(hour).value_or(0);
    // "12" is the hour before 1; a pasted number past 12 reads as empty.
    if (h >= 12)
        h = 0;
    return h + (IsPm(ampm) ? 12 : 0);
}

}  // namespace

long StartHourOf(const QString& hour, const QString& ampm)
{
    return HourOf(hour, ampm);
}

long EndHourOf(const QString& hour, const QString& ampm)
{
    const long h = HourOf(hour, ampm);
    // Hour 0 as an end means midnight at the close of the day, so "12" am gives 24 while "12" pm
    // stays 12.
    return h == 0 ? 24 : h;
}

long StoredHourOf(const QString& hour, const QString& ampm)
{
    // The end of the day is stored as 0, not 24. HourBoxesOfStored shows that 0 as empty boxes,
    // which EndHourOf reads as 24 again.
    return HourOf(hour, ampm);
}

HourBoxes HourBoxesOfStored(const QString& stored)
{
    const std::optional<long> h = HourBoxNumber(stored);
    if (!h || *h <= 0 || *h > 23)
        return {};
    if (*h < 12)
        return {QString::number(*h), QStringLiteral("am")};
    if (*h == 12)
        return {QStringLiteral("12"), QStringLiteral("pm")};
    return {QString::number(*h - 12), QStringLiteral("pm")};
}

HourBoxes EndBoxesOf(long hour)
{
    if (hour >= 24 || hour <= 0)
        return {QStringLiteral("12"), QStringLiteral("am")};
    if (hour < 12)
        return {QString::number(hour), QStringLiteral("am")};
    if (hour == 12)
        return {QStringLiteral("12"), QStringLiteral("pm")};
    return {QString::number(hour - 12), QStringLiteral("pm")};
}

std::optional<HourBoxes> AdjustedEndBoxes(long startHour, long endHour, long visibleHours)
{
    if (endHour >= startHour + visibleHours)
        return std::nullopt;
    // Start 9 with 6 visible hours and end 12 gives 15, shown as "3" "pm"; start 20 gives 26,
    // shown as "12" "am".
    return EndBoxesOf(startHour + visibleHours);
}

ScrollRange DailyScrollRange(long startHour, long endHour, long visibleHours)
{
    ScrollRange r;
    if (startHour >= 1 && startHour <= 24)
        r.min = startHour;
    r.max = 24 - visibleHours;
    if (endHour >= 1 && endHour <= 24)
        r.max = endHour - visibleHours;
    // Lifting comes before the extra step: start 20, end 24 and 6 visible hours give 18, lifted to
    // 20, then 21. Start 9 and end 17 give 9 to 11.
    r.max = std::max(r.max, r.min);
    if (endHour == 24)
        ++r.max;
    return r;
}

std::optional<QString> HourDigitTyped(const QString& text, short keyAscii)
{
    if (keyAscii < '0' || keyAscii > '9')
        return std::nullopt;
    const QString typed = text + QChar(keyAscii);
    // Tested before the length, so a third digit can still change a full box: "11" and "5" make
    // 115 and give "12", while "01" and "1" make 11 and leave "01".
    if (typed.toLong() > 12)
        return QStringLiteral("12");
    if (text.size() >= 2)
        return text;
    return typed;
}

std::optional<QString> AmPmTyped(const QString& text, short keyAscii)
{
    switch (keyAscii) {
    case 'a':
    case 'A':
        return QStringLiteral("am");
    case 'p':
    case 'P':
        return QStringLiteral("pm");
    case '+':
    case '-':
        // An empty box becomes "am" here.
        return text == QLatin1String("am") ? QStringLiteral("pm") : QStringLiteral("am");
    default:
        return std::nullopt;
    }
}

QDate MonthStep(const QDate& date, int delta)
{
    // Steps from the first of the month, so 31 January plus one lands in February and is then cut
    // to its last day.
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(delta);
    return QDate(first.year(), first.month(), std::min(date.day(), first.daysInMonth()));
}

QDate WeekMonday(const QDate& day)
{
    // Qt counts Monday as 1 and Sunday as 7: a Wednesday goes back 1 - 3 = -2 days.
    return day.dayOfWeek() == Qt::Sunday ? day.addDays(1) : day.addDays(1 - day.dayOfWeek());
}

QString WeekDayHeading(const QDate& day)
{
    return WeekDayHeading(day, QLocale::system(), SystemDateSeparator());
}

QString WeekDayHeading(const QDate& day, const QLocale& locale, QChar separator)
{
    return locale.dayName(day.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') + QString::number(day.month()) +
           separator + QString::number(day.day());
}
