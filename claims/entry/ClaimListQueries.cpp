/*
 * Builds the SQL text behind the pending, outstanding and rejected claim lists and their totals.
 * Condition makes the where text, which the query functions append to a shared join of items and
 * claims, followed by the caller's order. WithAmountColumns later finds that join again in a
 * finished list query to add the raw amounts. The functions only assemble strings; running them is
 * left to the caller.
 */
#include "claims/entry/ClaimListQueries.h"

#include "claims/entry/PickListEntries.h"
#include "core/modSql.h"

namespace claimlists {

namespace {

// The result ends in a comma, so another column must follow it in the select list.
QString PatientColumn(bool lastNameFirst, bool bracketed)
{
    const QString name = bracketed ? QStringLiteral("[Patient]") : QStringLiteral("Patient");
    return JoinedNameSql(QStringLiteral("FName"), QStringLiteral("LName"), lastNameFirst) + QStringLiteral(" As ") + name +
           QLatin1Char(',');
}

// Ends in "And ", so the where text put after it must not be empty; Condition fills one for each
// of the three lists.
const QString kItemsAndClaims = QStringLiteral(" From items I,Claims C Where I.ClaimID=C.ClaimID And ");

}  // namespace

QString Condition(List list, const QString& doctorText, const QString& claimTypeTag)
{
    QString where;
    switch (list) {
    case List::Pending:
        where = QStringLiteral("C.BatchID='000000000000'");
        break;
    // A claim without a batch (a placeholder of the repair) is no pending
    // claim, and a Null fails the comparison.
    case List::Outstanding:
        where = QStringLiteral("I.Status=0 And (C.BatchID<>'000000000000' Or C.BatchID Is Null)");
        break;
    case List::Rejected:
        where = QStringLiteral("I.Status=1 And (C.BatchID<>'000000000000' Or C.BatchID Is Null)");
        break;
    }
    // The Or in the cases above is bracketed, so the conditions added from here on narrow both of
    // its sides.
    if (doctorText != kAllDoctorsEntry)
        where += QStringLiteral(" And C.DoctorID='") + QuoteSql(doctorText.left(8).trimmed()) + QLatin1Char('\'');
    // The tag goes in unchanged and must therefore be a complete SQL condition.
    if (!claimTypeTag.isEmpty())
        where += QStringLiteral(" And ") + claimTypeTag;
    return where;
}

bool IsSingleType(const QString& claimTypeText, QChar letter)
{
    // "T" followed by other text without a comma passes for the letter T; a list such as "T,D"
    // does not. The letter's case counts.
    return !claimTypeText.contains(QLatin1Char(',')) && claimTypeText.startsWith(letter);
}

QString OrderWithoutThirdPartyName(const QString& order)
{
    // Name is a column of the thirdparty table, so a sort kept from the third party list cannot
    // run on a query that does not join it.
    if (order.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 ||
        order.compare(QLatin1String("Name Desc"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ServiceDate Desc");
    return order;
}

QString PendingQuery(const QString& where, const QString& order, bool lastNameFirst)
{
    // The column order here is what FindColumn counts on. The fee is formatted to text, so it
    // cannot be summed from the list.
    return QStringLiteral("Select DoctorID As Doc,AcctNum As Account,PatientID As ID,") +
           PatientColumn(lastNameFirst, false) +
           QStringLiteral("PayProg As ChargeTo,ServiceCode As Service,DiagCode As Diag,NumServ As NS,"
                          "Format(FeeSubm,'Currency') As Fee,ServiceDate As ServDate, I.ClaimID") +
           kItemsAndClaims + where + QStringLiteral(" Order By ") + order;
}

QString OutstandingQuery(const QString& where, const QString& order, bool lastNameFirst, bool thirdParty)
{
    // Either choice fills the same sixth position, which keeps the columns after it in place. The
    // third party join also drops claims whose ThirdPartyID has no match.
    const QString sixth = thirdParty ? QStringLiteral("T.Name As [Third Party],") : QStringLiteral("PayProg As [ChargeTo],");
    const QString tables =
        thirdParty
            ? QStringLiteral(" From items I,Claims C, thirdparty T Where I.ClaimID=C.ClaimID And "
                             "C.ThirdPartyID=T.ThirdPartyID And ")
            : kItemsAndClaims;
    return QStringLiteral("Select DoctorID As [Doc],BatchID,AcctNum As [Account],PatientID As [ID],") +
           PatientColumn(lastNameFirst, true) + sixth +
           QStringLiteral("ServiceCode As [Service],DiagCode As [Diag],NumServ As [NS],"
                          "Format(FeeSubm,'Currency') As [Fee],Format(FeePaid,'Currency') As [Paid],"
                          "ServiceDate As [ServDate], I.ClaimID") +
           tables + where + QStringLiteral(" Order By ") + order;
}

QString RejectedQuery(const QString& where, const QString& order, bool lastNameFirst, const QString& errors)
{
    // The errors argument is a select expression placed after ServDate, so the positions up to
    // there equal those of the outstanding list.
    return QStringLiteral("Select DoctorID As [Doc],BatchID,AcctNum As [Account],PatientID As [ID],") +
           PatientColumn(lastNameFirst, true) +
           QStringLiteral("PayProg As [ChargeTo],ServiceCode As [Service],DiagCode As [Diag],NumServ As [NS],"
                          "Format(FeeSubm,'Currency') As [Fee],Format(FeePaid,'Currency') As [Paid],"
                          "ServiceDate As [ServDate],") + errors + QStringLiteral(", I.ClaimID") +
           kItemsAndClaims + where + QStringLiteral(" Order By ") + order;
}

QString TotalsQuery(const QString& where)
{
    // Takes the same where text as a list, so the totals cover the same items. Count skips items
    // whose FeeSubm is Null, and with no items the sums are Null.
    return QStringLiteral("Select Sum(I.FeeSubm),Sum(I.FeePaid),Count(I.FeeSubm)") + kItemsAndClaims + where;
}

QString WithAmountColumns(const QString& listQuery)
{
    const qsizetype from = listQuery.indexOf(kItemsAndClaims);
    // The join text must occur exactly once to mark the insertion point. The third party query has
    // a different From, so it yields an empty string.
    if (from < 0 || listQuery.indexOf(kItemsAndClaims, from + 1) >= 0)
        return QString();
    // The two amounts land after I.ClaimID, leaving the earlier column numbers unchanged.
    return listQuery.left(from) + QStringLiteral(",I.FeeSubm,I.FeePaid") + listQuery.mid(from);
}

bool IsDirectOrThirdPartyBatch(const QString& batchId)
{
    const QString word = batchId.trimmed();
    // The comparison is case-sensitive, so "direct" does not match; only surrounding spaces are
    // forgiven.
    return word == QLatin1String("Direct") || word == QLatin1String("thirdparty");
}

}  // namespace claimlists
