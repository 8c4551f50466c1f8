#pragma once
// Hospital billing from a comma-separated export: each line one billed
// service of one patient. New patients are added, unknown providers get a
// placeholder row, and the lines become pending claims, one claim per billing
// code identifier of the file, one item per line; a service already pending
// for the same health number is a duplicate.
//
// The whole file is checked first; when any line does not fit, nothing is
// imported and the lines are listed. What each line writes is worked out
// first, without the lock (the new numbers too); the writing then holds the
// lock in one transaction, and works the lines out again under it only when
// another workstation wrote meanwhile.
#include "exchange/imports/PatientImport.h"
#include "platform/Currency.h"

#include <QDate>
#include <optional>

struct BillingLine {
    int line = 0;
    QString fName, lName, healthNum, versionCode;
    int numServ = 0;
    QDate serviceDate;
    QString serviceCode, diagCode;
    QDate dob;
    QString refDoc;
    std::optional<QDate> admitDate;
    QString sex, province, facility, doctorId, billingCodeId, sli;
};

struct ParsedBilling {
    std::vector<BillingLine> lines;
    std::vector<ListedLine> listed;  // each line that does not fit, with its field and why
    std::optional<QString> fatal;
    bool empty = false;  // no line holds anything (fatal says so too)
    // The file is no billing export (most lines lack its fields): why, for
    // the message that names the file; nothing read.
    std::optional<QString> refused;
};

ParsedBilling ReadHospitalBilling(const QStringList& lines);
// A line read in two encodings is listed too.
ParsedBilling ReadHospitalBilling(const ImportText& text);

// The referring doctor of field 9: five characters get a leading "0", any
// other value its first six characters.
QString BillingRefDoc(const QString& field);

struct BillingImportResult {
    long patientsAdded = 0, claimsAdded = 0, duplicatePatients = 0, duplicateClaims = 0;
    std::optional<AppError> error;  // nothing written
    int failedLine = 0;
};

struct BillingImportHooks {
    // Runs once the lines are planned, before the lock is taken (a test's
    // other workstation).
    std::function<void()> planned;
    // Runs before each line is applied, under the lock (a test's failure).
    std::function<void(int line)> beforeLine;
};

// Applies a checked file to the main database in one transaction; never throws.
BillingImportResult ApplyHospitalBilling(const ParsedBilling& parsed, const BillingImportHooks& hooks = {});

// The "Finished" message's text.
QString BillingFinishedText(const BillingImportResult& r);
