#pragma once
// One appointment's values as the appointments table holds them: a stored
// row, or a record about to be stored.
#include <QDate>
#include <QString>

struct AppointmentRecord {
    long AppID = 0;  // 0: not yet stored
    QString DoctorID{};
    double PatientID = 0;  // 0: the name was only typed
    QString PatientName{};
    QString PatientPhone{};
    QDate AppDate{};
    long AppTime = 0;  // minutes after midnight
    long AppLength = 0;
    long SlotType = 0;
    QString Notes{};
    long Status = 0;
    QString ServiceCode{};
    QString DiagCode{};
};
