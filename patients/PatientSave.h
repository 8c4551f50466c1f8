#pragma once
// What a saved patient hands on besides its row: the HL7 patient fields, the
// name the appointments show, and the literals of the synchronisation log.
#include <QDateTime>
#include <QString>
#include <QStringList>

// The sixteen patient fields of the "BAR" message, each followed by "!", from
// the twenty boxes of the General page (box i is column i of patients): health
// number as typed, first name, the first name again, last name, birth date,
// sex, address, city, province, postal code, home phone, work phone, country,
// expiry date, version code, referring doctor.
QString PatientHL7Fields(const QStringList& boxes);
// The order fields of the same message: an empty field and the referring doctor.
QString PatientHL7OrderFields(const QStringList& boxes);
// A box's date as "yyyymmdd000000.0000-hhmm" (midnight), "" when it is no date.
QString HL7PatientDate(const QString& text);
// An appointment's start as "yyyymmdd000000.0000-hhmm": the date at minutes
// after midnight on the 24-hour clock (1440 is midnight of the next day).
QString HL7StartTime(const QDate& date, long minutes);
// The message's time stamp, "yyyymmdd000000.0000-hh:mm:ss".
QString HL7TimeStamp(const QDateTime& when);

// The PatientName of the patient's appointments: "Last, First" when the
// names are shown last name first, else "First Last".
QString AppointmentPatientName(const QString& fname, const QString& lname, bool lastFirst);
