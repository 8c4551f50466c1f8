#pragma once
// What a repair gives the numbers of records it could not read. Rows of other
// tables that still carry a patient or claim number whose record is gone
// (claims, service lines, appointments, profile lines, and any table with a
// PatientID or ClaimID column), and the numbers the damaged file's indexes
// still name though nothing carries them (the newest patients, claims
// without a line), get a placeholder record under that number,
// named "(lost in repair)": the next patient or claim, numbered one above the
// highest, never takes the number and with it those rows, and the office
// finds in the lists what was lost. Invoices, numbered the same way and named
// in the claims' invoice lists, get one too, so that a new invoice closed as
// paid never closes a lost one's claims.
#include "platform/db/Dao.h"

#include <QString>
#include <map>

// The last name every placeholder bears.
QString LostInRepairName();
// Whether a claim's or patient's last name marks it as a placeholder: it is
// never sent to the ministry nor offered to a peer as a record.
bool IsLostInRepair(const QVariant& lastName);

struct Placeholders {
    long patients = 0;
    long claims = 0;
    long invoices = 0;
    // The rows that refer to them, by the table that holds them.
    std::map<QString, long> patientRows, claimRows;
    long invoiceClaims = 0;  // the claims whose invoice lists name a lost invoice
    // Of patients and claims, those only the traces named: no row carries them.
    long patientsTracedOnly = 0, claimsTracedOnly = 0;
    bool any() const { return patients > 0 || claims > 0 || invoices > 0; }
};

// Makes the placeholders in the repaired database, in one transaction; a
// failure is raised with nothing written. A placeholder patient keeps the
// traced name (as "Last, First" in FName) and health number. A placeholder claim takes from
// traces (what the damaged file's indexes still told of the lost rows) its
// account number, patient and provider where they are known; without them
// its account number is its claim number, as a new claim takes both, so a
// late remittance for the lost account finds it. It is never submitted.
Placeholders MakePlaceholders(dao::Database& db, const dao::LostRowTraces& traces);

// The lines the repair's message gives them; "" when none were made.
QString PlaceholdersInWords(const Placeholders& made);
