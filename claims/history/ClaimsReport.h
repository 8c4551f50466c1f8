#pragma once
// The rules of the claims report that need no window, printer or database:
// its statements, its columns and the cells of its rows. ListClaims puts them
// together.
#include "platform/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace claimsreport {

// Positions in the row query's select list.
enum RowColumn : int {
    colDoctorID = 0,
    colPatientID,
    colPatientName,
    colType,        // T.Name when grouped by third party, else C.PayProg
    colServiceCode,
    colDiagCode,
    colServiceDate,
    colFeeSubm,
    colFeePaid,
    colErrors,
    colAcctNum,
    kRowColumns
};

// The sort of the report: nothing or the caller's clause; grouped by third
// party, the third parties first unless the caller's list begins with a
// column called Name. Begins with " " when not empty.
QString OrderClause(const QString& orderBy, bool thirdPartyGrouping);

// One row per item line (columns as RowColumn) for the condition, with the
// extra select items after the last column (each beginning with ","). The
// patient's name reads "Last, First" with lastNameFirst; errors is the select
// item of colErrors.
QString RowQuery(const QString& where, const QString& orderBy, bool thirdPartyGrouping, bool lastNameFirst,
                 const QString& extraColumns = QString(), const QString& errors = QStringLiteral("I.Errors"));
// The providers of the rows RowQuery reads (one row per provider).
QString ProviderQuery(const QString& where, bool thirdPartyGrouping);
// The invoice's rows (columns as InvoiceColumn) for the condition.
enum InvoiceColumn : int {
    invPatientName = 0,
    invDOB,
    invPlacerID,
    invServiceDate,
    invDescription,
    invNumServ,
    invRefDoc,
    invFeeSubm,
    invFeePaid,
    invThirdPartyID,
    invClaimID,
    invPatientID,
    kInvoiceColumns
};
QString InvoiceRowQuery(const QString& where, const QString& orderBy, bool lastNameFirst);
// The number of rows RowQuery reads.
QString CountQuery(const QString& where, bool thirdPartyGrouping);

struct Column {
    QString header;
    long width = 0;
    long align = 0;                  // 0 left, 1 right
    std::optional<long> left;        // from the previous column's end when empty
};
// The printed columns: "Doc." only without a provider label, "Ch.To" only
// without showErrors and thirdPartyGrouping, "Errors" only with showErrors.
std::vector<Column> Columns(bool providerLabel, bool showErrors, bool thirdPartyGrouping);

// The ten columns of an invoice; they fill the width.
std::vector<Column> InvoiceColumns();

// What the cells of a row are made of.
struct Layout {
    bool doctorCell = false;         // DoctorID first
    bool chargeToCell = false;       // the category's short name after the name
    bool errorsCell = false;         // Errors last
};
Layout PrintLayout(bool providerLabel, bool showErrors, bool thirdPartyGrouping);
// The grid's rows always begin with the provider.
Layout GridLayout(bool showErrors, bool thirdPartyGrouping);

// The cells of one row from the texts of its RowQuery columns (date and
// amounts already as shown).
QStringList RowCells(const Layout& layout, const QStringList& values, const QString& shortName);
// The claim's subtotal row under the same columns.
QString SubtotalRow(const Layout& layout, Currency fee, Currency paid);

}  // namespace claimsreport
