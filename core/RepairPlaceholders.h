#pragma once
// What a repair gives the numbers of records it could not read. Rows of other
// tables that still carry a patient or claim number whose record it lost
// (claims, service lines, appointments, profile lines, and any table with a
// PatientID or ClaimID column), and the numbers the damaged file's indexes
// still name though nothing carries them (the newest patients, claims
// without a line), get a placeholder record under that number,
// named "(lost in repair)": the next patient or claim, numbered one above the
// highest, never takes the number and with it those rows, and the office
// finds in the lists what was lost. Invoices, numbered the same way and named
// in the claims' invoice lists, get one too where the repair could not read
// all of them, so that a new invoice closed as
// paid never closes a lost one's claims. Where rows were lost past the
// highest number a table kept and nothing names them, one placeholder above
// every number they may have borne keeps those numbers too.
#include "platform/db/Dao.h"

#include <QString>
#include <map>
#include <optional>

// The patients, claims and invoices a database holds; -1 where they cannot be
// counted.
struct OfficeCounts {
    long patients = -1;
    long claims = -1;
    long invoices = -1;
};

// The last name every placeholder bears.
QString LostInRepairName();
// Whether a claim's or patient's last name marks it as a placeholder: it is
// never sent to the ministry nor offered to a peer as a record.
bool IsLostInRepair(const QVariant& lastName);
// The batch a placeholder claim was sent in before the repair, as the
// damaged file's indexes told it; "" for a claim that is no placeholder, or
// was not sent as far as they told.
QString SentBeforeRepair(const QVariant& lastName, const QVariant& batchId);

struct Placeholders {
    long patients = 0;
    long claims = 0;
    long invoices = 0;
    // The rows that refer to them, by the table that holds them.
    std::map<QString, long> patientRows, claimRows;
    long invoiceClaims = 0;  // the claims whose invoice lists name a lost invoice
    // Of patients and claims, those only the traces named: no row carries them.
    long patientsTracedOnly = 0, claimsTracedOnly = 0;
    // A placeholder above the numbers that lost records nothing names may
    // have borne: new ones are numbered above it.
    struct Floor {
        qint64 number = 0;     // 0: none made
        qint64 firstLost = 0;  // the lowest number they may have borne
        long lost = -1;        // how many, -1 where the damaged file could not count them
        QString account;       // a claim's: the accounts are kept the same way
        qint64 next = 0;       // where new ones are numbered from
    };
    Floor patientFloor, claimFloor, invoiceFloor;
    bool any() const
    {
        return patients > 0 || claims > 0 || invoices > 0 || patientFloor.number > 0 || claimFloor.number > 0 ||
               invoiceFloor.number > 0;
    }
};

// Makes the placeholders in the repaired database, in one transaction; a
// failure is raised with nothing written. A placeholder patient keeps the
// traced name (as "Last, First" in FName) and health number. A placeholder claim takes from
// traces (what the damaged file's indexes still told of the lost rows) its
// account number, patient and provider where they are known; without them
// its account number is its claim number, as a new claim takes both, so a
// late remittance for the lost account finds it. It is never submitted.
// Where the repair could not read rows above the highest number a table
// still holds (unread) and not every row the damaged file counted (before)
// has a record or placeholder, or it could not count them, one more
// placeholder is made above the numbers the lost ones may have borne.
// Only records the repair could not read get one: a number that rows still
// carry where the salvage read the owner's table (unread names none of its
// rowids there) had no record in the damaged file, and is left as it is;
// without unread every missing number is taken for a lost record's.
Placeholders MakePlaceholders(dao::Database& db, const dao::LostRowTraces& traces,
                              const std::optional<dao::UnreadTables>& unread = std::nullopt,
                              const OfficeCounts& before = {});

// The lines the repair's message gives them; "" when none were made.
QString PlaceholdersInWords(const Placeholders& made);
