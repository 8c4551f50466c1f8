#pragma once
// The appointment book's prints on the report engine: the day sheet and the
// billing and information lists (one job per provider and date that has
// appointments in the time range), and the list of the day's patients whose
// health card failed its last validation.
#include <QString>

// sDocs: provider IDs separated by commas (a "," is appended when missing);
// the dates are typed dates, both included; the times are minutes after
// midnight, both included. Each job goes to the print setup's printer.
void PrintAppointments(QString& sDocs, const QString& sStartDate, const QString& sEndDate, long iStartTime,
                       long iEndTime);
void PrintAppointmentsBilling(QString& sDocs, const QString& sStartDate, const QString& sEndDate, long iStartTime,
                              long iEndTime);
void PrintAppointmentsInformation(QString& sDocs, const QString& sStartDate, const QString& sEndDate,
                                  long iStartTime, long iEndTime);

// The patients booked on the date with the providers of the list (IDs
// separated by commas) whose last card validation failed, with the legend of
// the ministry's response codes; on the program's current printer.
void PrintRejectedPatients(const QString& sDoctorList, const QString& dateText);
