/*
 * Checks the texts of the search boxes and turns them into one SQL condition. CheckFilterTexts
 * goes first: it collects the problems and settles the end date, which the caller has to carry
 * into the boxes, since BuildFilterWhere takes the texts as they are. The condition is put
 * together from pieces that share one form, so a box left empty simply adds nothing. The other
 * functions serve the pick lists, sorting and layout, and no search state is kept between calls.
 */
#include "claims/history/PastClaimsFilters.h"

#include "claims/entry/ClaimWriter.h"
#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modSql.h"
#include "submission/modBatch.h"

#include <QSet>

namespace pastclaims {

namespace {

const QString kPastClaimsFiltersCrLf = QStringLiteral("\r\n");

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QuoteSql(text) + QLatin1Char('\'');
}

// A typed text inside a LIKE pattern, standing for itself.
QString LikeText(const QString& text)
{
    return LiteralLikeText(QuoteSql(text));
}

// Pending is told by the batch identifier alone, so the submitted status has to exclude that batch
// besides asking for I.Status 0. An unlisted text gives an empty piece and leaves the status
// unrestricted.
QString StatusPiece(const QString& status)
{
    if (status == QLatin1String("Pending"))
        return QStringLiteral(" and C.BatchID = '") + kPendingBatchID + QLatin1Char('\'');
    if (status == QLatin1String("Out./Submitted"))
        return QStringLiteral(" and I.Status = 0 and C.BatchID <> '") + kPendingBatchID + QLatin1Char('\'');
    if (status == QLatin1String("Rejected"))
        return QStringLiteral(" and I.Status = 1");
    if (status == QLatin1String("Rejected Closed"))
        return QStringLiteral(" and I.Status = 3");
    if (status == QLatin1String("Paid"))
        return QStringLiteral(" and I.status = 2");
    return QString();
}

}  // namespace

// StatusPiece compares these texts exactly; an entry changed only here would be selectable but add
// no status condition.
const QStringList& StatusEntries()
{
    static const QStringList entries{kAllStatus,          QStringLiteral("Pending"),         QStringLiteral("Out./Submitted"),
                                     QStringLiteral("Rejected"), QStringLiteral("Rejected Closed"), QStringLiteral("Paid")};
    return entries;
}

QString DoctorIdOfBox(const QString& box)
{
    return box.left(8).trimmed();
}

QString BuildFilterWhere(const FilterBoxes& b, const FilterSwitches& s, const InvoiceLookup& invoiceId)
{
    const QString basis = b.billedDate ? QStringLiteral("C.DateCreated") : QStringLiteral("I.ServiceDate");
    QString where;
    if (!b.startDate.isEmpty())
        where += QStringLiteral(" And ") + basis + QStringLiteral(">=DateValue(") + Quoted(b.startDate) + QLatin1Char(')');
    if (!b.endDate.isEmpty())
        where += QStringLiteral(" And ") + basis + QStringLiteral("<=DateValue(") + Quoted(b.endDate) + QLatin1Char(')');
    if (!b.diagCode.isEmpty())
        where += QStringLiteral(" And I.DiagCode=") + Quoted(b.diagCode);
    if (!b.servCode.isEmpty())
        where += QStringLiteral(" And I.ServiceCode Like '") + LikeText(b.servCode) + QStringLiteral("*'");
    if (!b.claimTypeTag.isEmpty())
        where += QStringLiteral(" And ") + b.claimTypeTag;
    const QString invoice = b.invoice.trimmed();
    if (!invoice.isEmpty() && invoiceId) {
        if (const std::optional<long> id = invoiceId(invoice)) {
            // InvoiceNum is matched as a list of identifiers, each closed by "!". Identifier 12
            // gives '12!*' for the head of the list and '*!12!*' for a later place; the separators
            // keep 112 and 121 out.
            const QString n = QString::number(*id);
            where += QStringLiteral(" And (C.InvoiceNum like '") + n + QStringLiteral("!*' or C.InvoiceNum like '*!") + n +
                     QStringLiteral("!*')");
        }
    }
    const QString payee = b.thirdParty.trimmed();
    if (!payee.isEmpty()) {
        // The number goes into the statement unquoted: anything else matches nothing.
        if (const std::optional<qint64> id = WholeNumber(ThirdPartyIdText(payee)))
            where += QStringLiteral(" And C.ThirdPartyID=") + QString::number(*id);
        else
            where += QStringLiteral(" And 1=0");
    }
    if (s.enablePCStatus) {
        if (!b.status.isEmpty() && b.status != kAllStatus)
            where += StatusPiece(b.status);
        if (!b.batch.isEmpty() && b.batch != kAllBatchFiles)
            where += QStringLiteral(" and (C.BatchID = ") + Quoted(b.batch) + QStringLiteral(" or C.AllBatches like '*") +
                     LikeText(b.batch) + QStringLiteral("*')");
    }
    if (!b.ra.isEmpty() && b.ra != kAllRAFiles)
        where += QStringLiteral(" and (C.RA = ") + Quoted(b.ra) + QStringLiteral(" or C.RA like '*") + LikeText(b.ra) +
                 QStringLiteral("*')");
    if (!b.facility.trimmed().isEmpty())
        where += QStringLiteral(" and I.facility = ") + Quoted(b.facility);
    // Each branch adds a piece, so the condition is not empty even when the other boxes are blank.
    // The 1=1 excludes nothing and is there for that reason.
    if (b.doctor != kAllDoctorsEntry)
        where += QStringLiteral(" And C.DoctorID=") + Quoted(DoctorIdOfBox(b.doctor));
    else if (s.optPCNoDoc)
        // Claims with a provider, an empty one and none alike.
        where += QStringLiteral(" And 1=1");
    else
        where += QStringLiteral(" And C.DoctorID<>''");
    // Cuts the four characters " And" off the first piece and keeps the blank after them: " And
    // I.DiagCode='250' And 1=1" becomes " I.DiagCode='250' And 1=1". A new piece must therefore
    // begin the same way.
    return where.mid(4);
}

bool IsValidDiagCode(const QString& text)
{
    if (text.size() == 3 && text[0] == QLatin1Char('C') && IsAllDigits(text.mid(1)))
        return true;
    return IsAllDigits(text);
}

FilterCheck CheckFilterTexts(const FilterBoxes& b, const std::function<bool(const QString& id)>& doctorExists)
{
    FilterCheck check;
    if (b.doctor.isEmpty())
        check.problems += QStringLiteral("Please select a doctor.") + kPastClaimsFiltersCrLf;
    else if (b.doctor != kAllDoctorsEntry && !doctorExists(DoctorIdOfBox(b.doctor)))
        check.problems += QLatin1Char('\'') + b.doctor + QStringLiteral("' is not a valid doctor.") + kPastClaimsFiltersCrLf;
    if (!b.diagCode.isEmpty() && !IsValidDiagCode(b.diagCode))
        check.problems += QStringLiteral("Invalid diagnostic code.") + kPastClaimsFiltersCrLf;
    if (!b.startDate.isEmpty() && !IsDate(b.startDate))
        check.problems += QStringLiteral("Invalid Start Date.") + kPastClaimsFiltersCrLf;
    check.endDate = b.endDate.isEmpty() ? b.startDate : b.endDate;
    if (!check.endDate.isEmpty() && !IsDate(check.endDate))
        check.problems += QStringLiteral("Invalid End Date.") + kPastClaimsFiltersCrLf;
    if (!check.ok())
        return check;
    const std::optional<QDate> start = ParseDate(b.startDate), end = ParseDate(check.endDate);
    // A range from 10 March to 1 March becomes the single day 10 March and is not reported as a
    // problem. Without a start date there is nothing to compare.
    if (start && end && *start > *end)
        check.endDate = b.startDate;
    return check;
}

// The padding lets DoctorIdOfBox read the identifier back: "ab" becomes "AB" and six blanks, and
// the first 8 characters trimmed give "AB". This holds for identifiers of up to 8 characters.
QString DoctorFilterEntry(const QString& doctorId, const QString& fname, const QString& lname)
{
    return doctorId.toUpper().leftJustified(8, QLatin1Char(' ')) + QStringLiteral(" - ") + fname.trimmed() +
           QLatin1Char(' ') + lname.trimmed();
}

QStringList RAFileEntries(const QStringList& raValues)
{
    QStringList entries{kAllRAFiles};
    // Seeded with the fixed entry, so a file of that name cannot repeat it. "a!b!" and "b!c!"
    // together add a, b and c.
    QSet<QString> seen{kAllRAFiles};
    for (const QString& value : raValues)
        for (const QString& name : value.split(QLatin1Char('!'), Qt::SkipEmptyParts))
            if (!seen.contains(name)) {
                seen.insert(name);
                entries << name;
            }
    return entries;
}

QString ClaimsSortField(int col)
{
    static const char* const fields[] = {"DoctorID",    "AcctNum",  "PatientID",   "LName",   "PayProg",
                                         "ServiceCode", "DiagCode", "ServiceDate", "FeeSubm", "FeePaid"};
    // The index is the grid column, so the array must follow the column order, and the bound 10
    // must change with its length.
    return col >= 0 && col < 10 ? QString::fromLatin1(fields[col]) : QString();
}

QString PatientSortField(int col)
{
    static const char* const fields[] = {"PatientID", "LName", "ServiceCode", "ServiceDate"};
    return col >= 0 && col < 4 ? QString::fromLatin1(fields[col]) : QString();
}

bool ClaimDetailsAllowedFor(const QString& chargeToCell)
{
    const QString type = chargeToCell.trimmed();
    return type != QLatin1String("3rd.P.") && type != QLatin1String("Direct");
}

// For a window height of 9000 and a grid top of 2000 the buttons go to 8560, the frame is 5920
// high and the waiting text stands at 2000 + 2960 = 4960.
Geometry GeometryFor(int windowHeight, int gridTop)
{
    Geometry g;
    g.buttonTop = windowHeight - 440;
    g.borderHeight = windowHeight - 3080;
    g.waitTop = gridTop + qRound(g.borderHeight / 2.0);
    return g;
}

}  // namespace pastclaims
