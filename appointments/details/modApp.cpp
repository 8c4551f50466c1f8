/*
 * Keeps the slot types and the column layout of the appointment list in global tables and formats
 * times and status numbers as text. LoadSlotTypes must run before SlotTypeEntry can find anything.
 * LoadColumns passes what it read through RepairColumnOrder, so that each column has its own
 * position, and SaveColumns writes the same table back. Database errors in the loads and the save
 * are reported here and don't reach the caller.
 */
#include "appointments/details/modApp.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Indexed by slot type ID, not by row: IDs 1, 2 and 7 make eight entries, and the unused numbers
// hold default records.
std::vector<SlotTypeRecord> gSlotTypes;
long gSlotTypeMax = 0;
std::vector<AppColumnRecord> gAppColumns;
long gAppColumnCount = 0;

QString Hour12(long hour)
{
    // Midnight needs its own case, since (0 - 1) % 12 + 1 is 0 in C++. The formula gives 12 for 12
    // and 1 for 13.
    if (hour == 0)
        return QStringLiteral("12");
    return QString::number((hour - 1) % 12 + 1);
}

QString AmPm(long hour)
{
    return hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
}

// 815 minutes become hour 13 and minute 35, shown as " 1:35 pm". The hour is padded with a space
// and the minute with a zero, so times of the day line up at eight characters.
QString MinutesToTime(long minutes)
{
    const long hour = long(std::floor(double(minutes) / 60.0));
    return Hour12(hour).rightJustified(2, QLatin1Char(' ')) + QLatin1Char(':') +
           QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ') + AmPm(hour);
}

QString AppStatusName(long status)
{
    // The position in the array is the status number, so 3 is "Waiting"; reordering the names
    // would relabel stored appointments. Numbers outside the array give an empty string.
    static const char* const names[] = {"(None)", "Booked",    "Confirmed",    "Waiting",    "Seen",
                                        "No Show", "Billed",   "Cancelled",    "Reschedulled", "Requisition"};
    if (status < 0 || status >= long(std::size(names)))
        return QString();
    return QString::fromLatin1(names[status]);
}

namespace {

QString AppText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

void LoadSlotTypes()
{
    try {
        {
            // Max over an empty table still returns one row, holding Null. The inner block lets go
            // of this recordset before the next one opens.
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Max(ID) From apptimeslots"), dao::dbOpenForwardOnly);
            gSlotTypeMax = rs->EOF_() ? 0 : NullToLong(rs->Fields(0));
        }
        // A table of only negative numbers has no entry to index.
        gSlotTypeMax = std::max(gSlotTypeMax, 0L);
        // Starting from blank records drops slot types deleted since the last load.
        gSlotTypes.assign(size_t(gSlotTypeMax) + 1, SlotTypeRecord{});
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From apptimeslots"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long id = NullToLong(rs->Fields(QStringLiteral("ID")));
            // Another workstation may add a slot type between the two reads;
            // it is taken at the next load.
            if (id < 0 || id > gSlotTypeMax)
                continue;
            SlotTypeRecord& entry = gSlotTypes[size_t(id)];
            entry.ID = id;
            entry.Name = AppText(rs->Fields(QStringLiteral("Name")));
            entry.Color = NullToLong(rs->Fields(QStringLiteral("Color")));
            entry.Type = NullToLong(rs->Fields(QStringLiteral("Type")));
            entry.QuickCode = AppText(rs->Fields(QStringLiteral("QuickCode")));
            entry.DefaultLength = NullToLong(rs->Fields(QStringLiteral("DefaultLength")));
            entry.DefaultServiceCode = AppText(rs->Fields(QStringLiteral("DefaultServiceCode")));
            entry.DefaultDiagCode = AppText(rs->Fields(QStringLiteral("DefaultDiagCode")));
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Load Slot Types"));
    }
}

// A number out of range gets entry 0, but an unused number within the range gets its own blank
// record. The reference points into gSlotTypes, so it must not be kept across another
// LoadSlotTypes.
const SlotTypeRecord& SlotTypeEntry(long slotType)
{
    static const SlotTypeRecord none;
    if (gSlotTypes.empty())
        return none;
    if (slotType < 0 || slotType > gSlotTypeMax || size_t(slotType) >= gSlotTypes.size())
        slotType = 0;
    return gSlotTypes[size_t(slotType)];
}

// Makes the orders a permutation of 0 to n - 1 while keeping the first valid holder of each
// number. With four columns, 0, 0, 5, 1 first becomes 0, -1, -1, 1 and then 0, 2, 3, 1.
void RepairColumnOrder(std::vector<AppColumnRecord>& columns)
{
    const long n = long(columns.size());
    for (long j = 0; j < n; ++j) {
        long& order = columns[size_t(j)].ColumnOrder;
        bool taken = false;
        for (long before = 0; before < j && !taken; ++before)
            taken = columns[size_t(before)].ColumnOrder == order;
        if (taken || order < 0 || order >= n)
            order = -1;
    }
    // Gaps are filled only after every column has been checked, so a filler can't take a number
    // that a later column rightly holds.
    for (auto& column : columns) {
        if (column.ColumnOrder != -1)
            continue;
        long free = 0;
        // The search ends below n, because a column still at -1 means that at least one number of
        // the range is free.
        while (std::any_of(columns.begin(), columns.end(),
                           [free](const AppColumnRecord& c) { return c.ColumnOrder == free; }))
            ++free;
        column.ColumnOrder = free;
    }
}

void LoadColumns()
{
    try {
        long n = 0;
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From appcolumns"), dao::dbOpenForwardOnly);
            n = rs->EOF_() ? 0 : NullToLong(rs->Fields(0));
        }
        gAppColumnCount = n;
        gAppColumns.assign(size_t(n), AppColumnRecord{});
        long i = 0;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From appcolumns Order By ID"), dao::dbOpenForwardOnly);
        // Rows another workstation added since the count wait for the next load.
        for (; !rs->EOF_() && i < n; rs->MoveNext(), ++i) {
            AppColumnRecord& c = gAppColumns[size_t(i)];
            c.ID = NullToLong(rs->Fields(QStringLiteral("ID")));
            c.Name = AppText(rs->Fields(QStringLiteral("Name")));
            const QVariant visible = rs->Fields(QStringLiteral("Visible"));
            const QVariant print = rs->Fields(QStringLiteral("Print"));
            c.Visible = !visible.isNull() && visible.toBool();
            c.Print = !print.isNull() && print.toBool();
            c.Width = NullToLong(rs->Fields(QStringLiteral("Width")));
            const QVariant align = rs->Fields(QStringLiteral("Align"));
            // A missing alignment becomes 1, the same value the filler records below use.
            c.Align = align.isNull() ? 1 : NullToLong(align);
            c.ColumnOrder = NullToLong(rs->Fields(QStringLiteral("ColumnOrder")));
        }
        // Rows that vanished between the count and the read are replaced by visible, printed
        // columns. Their order i may clash with one already read, which the repair then settles.
        for (; i < n; ++i)
            gAppColumns[size_t(i)] = AppColumnRecord{i, QString(), true, true, 1200, 1, i};
        RepairColumnOrder(gAppColumns);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadColumns"));
    }
}

bool SaveColumns()
{
    const size_t n = std::min(size_t(std::max(gAppColumnCount, 0L)), gAppColumns.size());
    // Returning before the delete keeps the stored layout when no columns are loaded.
    if (n == 0)
        return true;
    const QString insert = QStringLiteral(
        "Insert Into appcolumns (ID, Name, Visible, Print, Width, Align, ColumnOrder) Values (?, ?, ?, ?, ?, ?, ?)");
    QString statement = QStringLiteral("Delete From appcolumns");
    try {
        // The delete and all inserts share one transaction, committed only after the last insert,
        // as the table is rewritten whole.
        WriteTransaction trans(*gMainDb);
        gMainDb->Execute(statement, dao::dbFailOnError);
        for (size_t i = 0; i < n; ++i) {
            // An empty name is stored as Null and reads back as empty through AppText. True is
            // stored as -1, which toBool reads as true.
            const AppColumnRecord& c = gAppColumns[i];
            const QVariantList values{qlonglong(c.ID), c.Name.isEmpty() ? QVariant() : QVariant(c.Name),
                                      c.Visible ? -1 : 0, c.Print ? -1 : 0, qlonglong(c.Width), qlonglong(c.Align),
                                      qlonglong(c.ColumnOrder)};
            // This text is only for the error report, to show which row failed; the insert itself
            // runs with bound values.
            statement = insert + QStringLiteral("\r\n") + QString::number(c.ID) + QStringLiteral(", '") + c.Name +
                        QStringLiteral("'");
            gMainDb->Execute(insert, values, dao::dbFailOnError);
        }
        trans.Commit();
        return true;
    } catch (const AppError& e) {
        ReportError(e, statement);
        return false;
    }
}
