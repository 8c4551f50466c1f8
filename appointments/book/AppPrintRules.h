#pragma once
// The rules of the appointment prints that need neither a database nor a
// printer: the day sheet's columns, the cells of the billing, information and
// rejected-card lists, and the print-range dialog's time rows.
#include "appointments/details/modApp.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// --- providers and dates ----------------------------------------------------------
// The providers of a print's list: a "," is appended to the text when it does
// not end with one (the caller's text changes), then every element between
// commas, trimmed, in list order; the empty one after the final comma is kept.
QStringList SplitProviderList(QString& sDocs);
// The dates from start to end, both included; none when start is after end.
std::vector<QDate> PrintDates(const QDate& start, const QDate& end);
// The rows' order: by patient name for sort order 1, by time for any other.
QString AppPrintOrderBy(long sortOrder);

// Cells joined by TAB for PrintRow; a TAB inside a text (a pasted note)
// becomes a blank, so the cells after it stay in their own columns.
QString JoinCells(const QStringList& cells);

// --- the day sheet ----------------------------------------------------------------
struct DaySheetColumn {
    long position = 0;   // place in the column layout (0 to 9, never 2)
    QString header;
    long width = 0;      // thousandths of the printable width
};
// The printed positions of the layout with their widths: the base widths of
// the ten positions, what the unprinted ones leave shared among the printed
// stretching ones (patient, phone, notes). A layout of fewer positions
// prints those it has; positions past 9 are ignored.
std::vector<DaySheetColumn> DaySheetColumns(const std::vector<AppColumnRecord>& layout);

// A patient row as the prints read it; found is false when no row has the ID.
struct PrintPatient {
    bool found = false;
    QString lastName, firstName;
    QString healthNum, versionCode;
    QString dob;         // already in the short date form, "" when none
    QString sex, refDoc;
    QString homePhone, workPhone;
    QString address, city, province;
};

// The day sheet's patient cell: "[" + ID + "] " + the patient's name (the
// on-screen name order), or the booked name when the row is gone or the
// appointment has no patient.
QString DaySheetPatientCell(long patientID, const QString& bookedName, const PrintPatient& patient, bool lastNameFirst);

// --- the billing and information lists -------------------------------------------
enum class AppListKind { Billing, Information };
struct AppListColumn {
    QString header;
    long width = 0;
};
// The six columns of a list, in order.
std::vector<AppListColumn> AppListColumns(AppListKind kind);
// The information list's tag of an appointment status ("[Booked] " ...), ""
// for 0 and 7 to 9.
QString InformationStatusTag(long status);

struct ListAppointment {
    QString time;         // the start as printed
    long patientID = 0;
    QString bookedName;
    long status = 0;
    QString notes;
};
// One row's text: the time alone when the patient column is not printed,
// else the six cells joined by TAB.
QString AppListRowText(AppListKind kind, const ListAppointment& app, const PrintPatient& patient, bool patientColumn);

// --- the rejected-card list -------------------------------------------------------
// "Name" of a listed patient: last, first with Option3, else first, two blanks, last.
QString RejectedName(const PrintPatient& patient, bool lastNameFirst);
// The health number and version code, trimmed at both ends.
QString RejectedHealthCard(const PrintPatient& patient);
// The nineteen lines of the response-code legend, each beginning with a blank.
const QStringList& RejectedLegendLines();

// --- the print-range dialog's time rows --------------------------------------------
// The minutes of a row as the Print button checks it: an hour of 0 to 23
// and minutes of 0 to 59, all digits; 12 without "PM" is midnight's hour,
// hours below 12 with "PM" (upper-cased) are the afternoon's.
struct CheckedTime {
    bool hourOk = false;
    bool minutesOk = false;
    long minutes = 0;
};
CheckedTime CheckTimeRow(const QString& hour, const QString& minutes, const QString& amPm);
// The working time of the +/- keys: each part the number its text begins
// with (0 for none), clamped to the day.
long ReadTimeRow(const QString& hour, const QString& minutes, const QString& amPm);
