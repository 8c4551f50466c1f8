#pragma once
// The monthly page's rules without a window: what each of the four views
// shows, where a calendar's month lies, a day's caption, and the per-day
// counts of one provider's month read from the database.
#include <QDate>
#include <QString>
#include <QVariantList>
#include <vector>

namespace dao {
class Database;
}

// One of the views "One Month", "4 Months", "6 Months", "One Year".
struct MonthlyView {
    long lastCalendar = 0;  // index of the last calendar in use
    bool dayNumbers = true;
    long padXPixels = 3;
    long padYPixels = 1;
    QString word;           // after the count of appointments
    bool showOthers = true; // the "(+n)" of the other bookings
    int columns = 1;        // the calendars' grid
    int rows = 1;
};
// Mode 0 to 3; anything else reads as the one-month view.
MonthlyView MonthlyViewOf(long mode);

// The first day of the month j months after year/month.
QDate CalendarMonth(long year, long month, long j);

// A day's caption: n appointments counted of t bookings in all.
QString MonthDayCaption(long n, long t, bool today, const MonthlyView& view);

struct DayCount {
    long counted = 0;  // appointments of an "Appointment" slot type
    long total = 0;    // every booking
    bool operator==(const DayCount&) const = default;
};

// The IDs of the slot types of type 0 ("Appointment"), in ID order.
QVariantList AppointmentSlotTypes(dao::Database& db);

// The counts of the month's days 1 to its length (index 0 unused) for one
// provider: two grouped statements, walked in step with the days. Without
// slot types of type 0 nothing counts and only the totals are read. Raises
// the database's error; `statement` holds the statement run last.
std::vector<DayCount> MonthDayCounts(dao::Database& db, const QString& doctorID, const QDate& firstOfMonth,
                                     const QVariantList& slotTypes, QString* statement = nullptr);
