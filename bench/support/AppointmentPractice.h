#pragma once
// What the appointment benchmarks' large practices share: the patients, and
// the walk over the appointments of several providers on consecutive days.
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

// Patients 1 to count: "First<n>", "Last<n mod 5000>", born 17 May 1960, card status n mod 3.
inline void AddBenchPatients(int count)
{
    for (int i = 1; i <= count; ++i)
        gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, FName, LName, DOB, HPhone, Status) "
                                        "Values (?, ?, ?, #1960/05/17#, '613-555-0101', ?)"),
                         {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 5000), i % 3},
                         dao::dbFailOnError);
}

// Calls add(id, doctor, date, slot) for appointments 1 to total, perDay of
// each provider a day from firstDay on; returns the middle day of the book.
inline QDate ForEachBenchAppointment(int total, int perDay, const std::vector<QString>& doctors, const QDate& firstDay,
                                     const std::function<void(int, const QString&, const QDate&, int)>& add)
{
    const int days = total / perDay / int(doctors.size()) + 1;
    int id = 0;
    for (int d = 0; d < days && id < total; ++d)
        for (const QString& doctor : doctors)
            for (int slot = 0; slot < perDay && id < total; ++slot)
                add(++id, doctor, firstDay.addDays(d), slot);
    return firstDay.addDays(days / 2);
}
