/*
 * Collects the reminders that are due, shows them as one text and then writes their next dates.
 * CheckAlarms reads the whole record set first, building the text and a list of next dates side by
 * side, and goes through the same set again to store them. The window comes from a function
 * installed with SetAlarmWindow; without one the rows stay unchanged.
 */
#include "core/modAlarms.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <exception>
#include <vector>

namespace {
AlarmWindowShower g_alarmWindow;
}

void SetAlarmWindow(AlarmWindowShower shower)
{
    g_alarmWindow = std::move(shower);
}

bool HasAlarmWindow()
{
    return bool(g_alarmWindow);
}

void CheckAlarms()
{
    const QString crlf = QStringLiteral("\r\n");
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("The database is not open."), QStringLiteral("CheckAlarms"));
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select * From alarms Where AlarmDate<=DateValue('") + DateText(Today()) +
                QStringLiteral("')"),
            dao::dbOpenDynaset);

        // Everything is read and computed before anything is shown or written.
        QString text;
        // Holds one entry for each row, in reading order; a null entry stands for a reminder
        // without a next date. The second pass relies on this order.
        std::vector<QVariant> nextDates;
        while (!rs->EOF_()) {
            text += rs->Fields(QStringLiteral("Message")).toString() + crlf;
            const QVariant kind = rs->Fields(QStringLiteral("IncType"));
            const QVariant dueValue = rs->Fields(QStringLiteral("AlarmDate"));
            const std::optional<QDate> due = ToDate(dueValue);
            QString next;
            // A null IncType counts as a one-time reminder. Kinds outside the range from
            // intervalDays to intervalYears leave next empty and end the same way.
            const long kindNumber = kind.isNull() ? long(intervalOnce) : kind.toInt();
            if (kindNumber >= intervalDays && kindNumber <= intervalYears)
                next = AddInterval(due ? DateText(*due) : dueValue.toString(), kindNumber,
                                   rs->Fields(QStringLiteral("IncSize")).toInt());
            const std::optional<QDate> nextDate = next.isEmpty() ? std::nullopt : ParseDate(next);
            if (nextDate) {
                text += crlf + QStringLiteral("(Next reminder date is ") + next + QLatin1Char(')') + crlf + crlf;
                nextDates.emplace_back(*nextDate);
            } else {
                text += crlf + QStringLiteral("(This is a one time reminder.)") + crlf + crlf;
                nextDates.emplace_back();
            }
            rs->MoveNext();
        }
        if (text.isEmpty() || !g_alarmWindow) {
            rs->Close();
            return;
        }

        // An exception from the window goes to the handler below before any row is changed, so the
        // reminders are still due at the next check.
        g_alarmWindow(text);

        rs->MoveFirst();
        // Pairs the first entry with the first row, the second with the second, and so on. A null
        // date no longer satisfies AlarmDate<=..., so a one-time reminder drops out of later
        // checks.
        for (const QVariant& next : nextDates) {
            if (rs->EOF_())
                break;
            rs->Edit();
            rs->SetField(QStringLiteral("AlarmDate"), next);
            rs->Update();
            rs->MoveNext();
        }
        rs->Close();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}
