/*
 * Builds the statements, printed columns and row cells of the claims report and the invoice as
 * plain values. The statements share one source for their tables and condition, so the row, count
 * and provider queries read the same rows when given the same arguments. Columns and the layouts
 * test the same flags, because a row's cells are matched to the printed columns by order alone.
 */
#include "claims/history/ClaimsReport.h"

#include "core/Conversions.h"
#include "core/modSql.h"

namespace claimsreport {

namespace {

const QString kFrom = QStringLiteral(" From items I,Claims C");
const QString kThirdPartyJoin = QStringLiteral(",ThirdParty T");
const QString kLink = QStringLiteral(" Where I.ClaimID=C.ClaimID And ");
// An inner join: claims whose ThirdPartyID matches no ThirdParty row drop out, so grouping can
// change the counts as well as the order.
const QString kThirdPartyLink = QStringLiteral("C.ThirdPartyID=T.ThirdPartyID And ");

QString FromWhere(const QString& where, bool thirdPartyGrouping)
{
    if (thirdPartyGrouping)
        return kFrom + kThirdPartyJoin + kLink + kThirdPartyLink + where;
    return kFrom + kLink + where;
}

QString NameColumn(bool lastNameFirst)
{
    return JoinedNameSql(QStringLiteral("C.FName"), QStringLiteral("C.LName"), lastNameFirst) + QLatin1Char(',');
}

}  // namespace

QString OrderClause(const QString& orderBy, bool thirdPartyGrouping)
{
    if (orderBy.isEmpty())
        return thirdPartyGrouping ? QStringLiteral(" Order By T.Name") : QString();
    if (!thirdPartyGrouping)
        return QLatin1Char(' ') + orderBy;
    // Drops the eight characters of "Order By", with which the clause must begin. "Order By
    // I.ServiceDate" gives " Order By T.Name,I.ServiceDate", which keeps each third party's rows
    // together for its heading.
    QString list = orderBy.trimmed().mid(8).trimmed();
    if (list.left(4).toUpper() != QLatin1String("NAME"))
        list = QStringLiteral("T.Name,") + list;
    return QStringLiteral(" Order By ") + list;
}

QString RowQuery(const QString& where, const QString& orderBy, bool thirdPartyGrouping, bool lastNameFirst,
                 const QString& extraColumns, const QString& errors)
{
    const QString name = NameColumn(lastNameFirst);
    const QString type = thirdPartyGrouping ? QStringLiteral("T.Name,") : QStringLiteral("C.PayProg,");
    // Fields are read by position, so this order must follow RowColumn; extra columns come last
    // and shift none of the others.
    return QStringLiteral("Select C.DoctorID,C.PatientID,") + name + type +
           QStringLiteral("I.ServiceCode,I.DiagCode,I.ServiceDate,I.FeeSubm,I.FeePaid,") + errors + QStringLiteral(",C.AcctNum") +
           extraColumns + FromWhere(where, thirdPartyGrouping) + OrderClause(orderBy, thirdPartyGrouping);
}

QString ProviderQuery(const QString& where, bool thirdPartyGrouping)
{
    return QStringLiteral("Select Distinct C.DoctorID") + FromWhere(where, thirdPartyGrouping);
}

QString InvoiceRowQuery(const QString& where, const QString& orderBy, bool lastNameFirst)
{
    // Joins no ThirdParty table, so claims without a third party stay in; the payee is looked up
    // from ThirdPartyID later.
    return QStringLiteral("Select ") + NameColumn(lastNameFirst) +
           QStringLiteral("C.DOB,I.PlacerID,I.ServiceDate,I.Description2,I.NumServ,C.RefDoc,I.FeeSubm,I.FeePaid,"
                          "C.ThirdPartyID,C.ClaimID,C.PatientID") +
           FromWhere(where, false) + (orderBy.isEmpty() ? QString() : QLatin1Char(' ') + orderBy);
}

std::vector<Column> InvoiceColumns()
{
    // The widths add up to 1000. Fee, Paid and Due end at 860, 930 and 1000, where the invoice's
    // total lines put their amounts. Due has no field in the query; it is fee less paid.
    const struct {
        const char* header;
        long width, align;
    } cols[] = {{"Patient", 180, 0}, {"DOB", 100, 0}, {"Placer ID", 100, 0}, {"Date", 100, 0}, {"Description", 200, 0},
                {"#", 40, 0},        {"Doc", 70, 0},  {"Fee", 70, 1},       {"Paid", 70, 1}, {"Due", 70, 1}};
    std::vector<Column> columns;
    for (const auto& c : cols)
        columns.push_back({QLatin1String(c.header), c.width, c.align, std::nullopt});
    return columns;
}

QString CountQuery(const QString& where, bool thirdPartyGrouping)
{
    return QStringLiteral("Select Count(*)") + FromWhere(where, thirdPartyGrouping);
}

std::vector<Column> Columns(bool providerLabel, bool showErrors, bool thirdPartyGrouping)
{
    std::vector<Column> columns;
    if (!providerLabel)
        columns.push_back({QStringLiteral("Doc."), 70, 0, std::nullopt});
    columns.push_back({QStringLiteral("Account"), 100, 0, std::nullopt});
    columns.push_back({QStringLiteral("Pat. ID"), 80, 1, std::nullopt});
    // The name always ends at 430, a little apart from the number.
    if (providerLabel)
        columns.push_back({QStringLiteral("Patient"), 240, 0, 190});
    else
        columns.push_back({QStringLiteral("Patient"), 170, 0, 260});
    if (!showErrors && !thirdPartyGrouping)
        columns.push_back({QStringLiteral("Ch.To"), 100, 0, std::nullopt});
    columns.push_back({QStringLiteral("Service"), 80, 0, std::nullopt});
    columns.push_back({QStringLiteral("Diag"), 70, 0, std::nullopt});
    columns.push_back({QStringLiteral("Date"), 120, 1, std::nullopt});
    // Grouped and without errors, the date column ends at 700 instead of 800 because "Ch.To" is
    // absent, so two amounts of 150 still end at 1000.
    const long amount = thirdPartyGrouping ? 150 : 100;
    columns.push_back({QStringLiteral("Fee"), amount, 1, std::nullopt});
    columns.push_back({QStringLiteral("Paid"), amount, 1, std::nullopt});
    if (showErrors)
        columns.push_back({QStringLiteral("Errors"), 100, 1, std::nullopt});
    return columns;
}

Layout PrintLayout(bool providerLabel, bool showErrors, bool thirdPartyGrouping)
{
    // These tests repeat those in Columns; changed in one place only, the cells would slide under
    // the wrong headers.
    return {!providerLabel, !showErrors && !thirdPartyGrouping, showErrors};
}

Layout GridLayout(bool showErrors, bool thirdPartyGrouping)
{
    return {true, !showErrors && !thirdPartyGrouping, showErrors};
}

QStringList RowCells(const Layout& layout, const QStringList& values, const QString& shortName)
{
    QStringList cells;
    cells.reserve(11);
    if (layout.doctorCell)
        cells << values[colDoctorID];
    cells << values[colAcctNum] << values[colPatientID] << values[colPatientName];
    if (layout.chargeToCell)
        cells << shortName;
    cells << values[colServiceCode] << values[colDiagCode] << values[colServiceDate] << values[colFeeSubm]
          << values[colFeePaid];
    if (layout.errorsCell)
        cells << values[colErrors];
    return cells;
}

QString SubtotalRow(const Layout& layout, Currency fee, Currency paid)
{
    // Empty cells hold the places before the label and the amounts, so the label falls under
    // Patient and the sums under Fee and Paid. The errors cell would be last, so the row can end
    // without it.
    QStringList cells;
    if (layout.doctorCell)
        cells << QString();
    cells << QString() << QString() << QStringLiteral("Claim subtotal:");
    if (layout.chargeToCell)
        cells << QString();
    cells << QString() << QString() << QString() << FormatCurrency(fee) << FormatCurrency(paid);
    return cells.join(QLatin1Char('\t'));
}

}  // namespace claimsreport
