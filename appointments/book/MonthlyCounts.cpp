/*
 * Supplies the monthly page with its view settings, day captions and booking counts. The IDs from
 * AppointmentSlotTypes are passed to MonthDayCounts, which fills one entry per day through
 * ReadCounts, first the totals and then the bookings of those types. The two numbers of a day are
 * what MonthDayCaption takes as n and t, together with the view from MonthlyViewOf.
 */
#include "appointments/book/MonthlyCounts.h"

#include "core/Conversions.h"
#include "platform/db/Dao.h"

#include <QStringList>

MonthlyView MonthlyViewOf(long mode)
{
    // The last calendar of each mode, two digits apiece.
    static const QString kLast = QStringLiteral("00030511");
    // Must come before the lookups below, which use mode as an index.
    if (mode < 0 || mode > 3)
        mode = 0;
    MonthlyView v;
    v.lastCalendar = kLast.mid(int(mode) * 2, 2).toLong();
    v.dayNumbers = mode <= 1;
    v.padXPixels = mode == 0 ? 3 : 1;
    v.padYPixels = mode == 0 ? 1 : -1;
    v.word = mode == 1 ? QStringLiteral("apps") : QStringLiteral("appt's");
    v.showOthers = mode <= 1;
    // Columns times rows less one has to equal lastCalendar: 3 x 2 - 1 = 5 for mode 2.
    static const int kColumns[] = {1, 2, 3, 4};
    static const int kRows[] = {1, 2, 2, 3};
    v.columns = kColumns[mode];
    v.rows = kRows[mode];
    return v;
}

QDate CalendarMonth(long year, long month, long j)
{
    return QDate(int(year), int(month), 1).addMonths(int(j));
}

// In the one-month view n = 3 and t = 5 give "3 appt's" with "(+2)" on a second line, or "3 Today"
// on the current day. With n = 0 there is no line break, and a day without bookings that is not
// today stays empty.
QString MonthDayCaption(long n, long t, bool today, const MonthlyView& view)
{
    QString caption;
    if (n > 0)
        caption = QString::number(n) + QLatin1Char(' ');
    if (today)
        caption += QStringLiteral("Today");
    else if (n > 0)
        caption += view.word;
    if (view.showOthers && t - n > 0) {
        if (n > 0)
            caption += QStringLiteral("\r\n");
        caption += QStringLiteral("(+") + QString::number(t - n) + QLatin1Char(')');
    }
    return caption;
}

QVariantList AppointmentSlotTypes(dao::Database& db)
{
    QVariantList ids;
    auto rs = db.OpenRecordset(QStringLiteral("Select ID From apptimeslots Where Type=0 Order By ID"),
                               dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        ids << rs->Fields(0);
    return ids;
}

namespace {

// Walks one date-ordered grouped list into the days' field.
void ReadCounts(dao::Database& db, const QString& sql, const QVariantList& values,
                std::vector<DayCount>& days, long DayCount::*field)
{
    auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QVariant day = rs->Fields(1);
        if (day.isNull())
            continue;
        const long d = NullToLong(day);
        // Index 0 is skipped and the vector's end respected. Days without a row keep their 0.
        if (d >= 1 && d < long(days.size()))
            days[size_t(d)].*field = NullToLong(rs->Fields(0));
    }
}

}  // namespace

std::vector<DayCount> MonthDayCounts(dao::Database& db, const QString& doctorID, const QDate& firstOfMonth,
                                     const QVariantList& slotTypes, QString* statement)
{
    std::vector<DayCount> days(size_t(firstOfMonth.daysInMonth()) + 1);
    // Grouped by the day of the month, so a stored time of day cannot split
    // a date; the end bound is the next month's first day for the same reason.
    const QString base = QStringLiteral(
        "Select Count(*), Day(AppDate) From appointments Where AppDate>=? And AppDate<? And DoctorID=? ");
    const QString group = QStringLiteral(" Group By Day(AppDate) Order By Day(AppDate)");
    QVariantList values{firstOfMonth, firstOfMonth.addMonths(1), doctorID};
    QString sql = base + group;
    // Set before the run, so the caller holds the failing statement if the database raises an
    // error.
    if (statement)
        *statement = sql;
    ReadCounts(db, sql, values, days, &DayCount::total);
    // An empty list would leave "And ()" in the statement, which is not valid SQL.
    if (slotTypes.isEmpty())
        return days;
    QStringList terms;
    for (const QVariant& id : slotTypes) {
        terms << QStringLiteral("SlotType=?");
        // Appended in step with the terms, after the two dates and the provider, so two types make
        // five values.
        values << id;
    }
    // The brackets are needed because And binds tighter than Or; without them a second slot type
    // would match in any month and for any provider.
    sql = base + QStringLiteral("And (") + terms.join(QStringLiteral(" Or ")) + QLatin1Char(')') + group;
    if (statement)
        *statement = sql;
    ReadCounts(db, sql, values, days, &DayCount::counted);
    return days;
}
