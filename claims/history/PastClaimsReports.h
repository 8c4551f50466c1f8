#pragma once
// The past-claims window's reports without the window: the report title of
// its prints and invoices, the by-patient rows made from the lines grid, and
// the rejected-lines summary (its statement and its counting).
#include "claims/history/PastClaimsFilters.h"
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace pastclaims {

// The title of a print: the status and "(batch) " when chosen, then "Claims
// for " + the long date of one day (an empty end date is that day too), or
// "Claims from a to b" in the short-date form.
QString ReportTitle(const QString& status, const QString& batch, const QString& startDate, const QString& endDate);

// Columns of the lines grid the by-patient rows are made of.
enum LineColumn : int {
    lineColPatientID = 2,
    lineColPatientName = 3,
    lineColServiceCode = 5,
    lineColServiceDate = 7,
    lineColFee = 8,
    lineColPaid = 9,
    kLineColumns = 10
};

// One row per patient, in the order of each patient's first line: identifier,
// name of the first line, the service code and date of the latest line (the
// first of several on that date), and the sums of fee and paid in the
// currency format. A line's cells as the lines grid shows them.
std::vector<QStringList> PatientRows(const std::vector<QStringList>& lines);

// The sums of the "Period Fees" and "Paid" columns of by-patient rows.
struct PatientTotals {
    Currency fee, paid;
};
PatientTotals SumPatientRows(const std::vector<QStringList>& rows);

// The summary's statement over C and I with its bound values: the lines with
// Status 1 that the boxes select, by their own rules (service code equal, the
// current batch only, date parts, no invoice, RA file or location).
// errorsColumn is what is read as a line's codes: the whole list where the
// database keeps one beside the cut Errors.
struct BoundStatement {
    QString sql;
    QVariantList values;
};
BoundStatement RejectSummaryStatement(const FilterBoxes& boxes, const QString& errorsColumn = QStringLiteral("I.Errors"));

// A summary row: an Errors value as stored, its line count and fee total.
struct RejectRow {
    QString errors;
    long items = 0;
    Currency fee;
};
// Counts one line: an empty Errors value is skipped; values are compared exactly.
void CountRejectLine(std::vector<RejectRow>& rows, const QString& errors, Currency fee);
// The explanatory code of a stored Errors value: the part before the first ",".
QString ExplanatoryCode(const QString& errors);

}  // namespace pastclaims
