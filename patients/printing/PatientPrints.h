#pragma once
// The patient window's record prints and the Find tab's lists.
//
// The record prints (general information sheet, profile, service history)
// print what the window shows, unsaved edits included: each takes the shown
// texts and grid rows, so it runs without the window. They go to the print
// setup's printer (PrinterSetupDC) with the progress window open while they
// run. A failure half-way throws the job away and closes the progress window
// before it reaches the caller, which reports it.
//
// The lists and the mailing labels read the patients of the Find tab's last
// search condition (every patient before any search) row by row, so a large
// practice prints without holding its patients in memory, and go to the
// program's current printer. They report their own failures.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The General page as shown: box i of the window, and the notes box.
struct ShownPatient {
    enum Field : int {
        PatientID = 0, HealthNum, VersionCode, ExpiryDate, FName, LName, DOB, Sex, Address, City, Province,
        PostalCode, Country, HPhone, WPhone, RefDoc, FamDoc, FacilityNum, AdmitDate,
    };
    static constexpr int kFieldCount = 19;
    std::array<QString, kFieldCount> fields;
    QString notes;

    const QString& operator[](Field f) const { return fields[size_t(f)]; }
    QString& operator[](Field f) { return fields[size_t(f)]; }
};

// One row of the profile grid: its section name and message.
struct ProfileRow {
    QString section;
    QString message;
};

// Opens the progress window ("Printing " + title) and the job, and prints the
// heading and the patient block; the job stays open for the caller.
void PrintPatientHeader(const ShownPatient& patient, const QString& title, long progressMax);
// The patient block, then each section with messages under its name.
void PrintPatientProfile(const ShownPatient& patient, const std::vector<ProfileRow>& rows);
// The history's lines (the grid's rows below its header, nine cells each);
// nothing at all when the grid is not shown.
void PrintServiceHistory(const ShownPatient& patient, bool gridShown, const std::vector<QStringList>& lines);
// The address block of the referring doctor with that number, as rows of the
// open job's second column; nothing for an unknown number. Reports its own
// failures ("PrintRefDoc") and returns.
void PrintRefDoc(const QString& providerNum);
void PrintGeneralInformation(const ShownPatient& patient);

// The name on the lists: "Last, First" with Option3, else "First  Last".
QString PatientListName(const QString& firstName, const QString& lastName);
// The statement of the lists and labels over the Find tab's condition.
QString PatientListSql(const QString& findWhere);

enum class PatientListKind { Brief, Detailed };
// The brief or detailed list of the patients of findWhere ("Where ..." or
// empty for every patient). True when it printed; a failure is reported.
bool PrintPatientList(const QString& findWhere, PatientListKind kind);
// Mailing labels for the same patients; a failure is reported.
bool PrintPatientMailingLabels(const QString& findWhere);
