/*
 * Prepares the texts and figures of the past-claims reports: a title from the filter, one row per
 * patient with totals, and a summary of rejected items. PatientRows condenses claim lines into
 * finished text rows, which SumPatientRows reads back by column position. For the summary,
 * RejectSummaryStatement selects an error text and a fee per item, the pair that CountRejectLine
 * gathers into rows held by the caller.
 */
#include "claims/history/PastClaimsReports.h"

#include "claims/entry/ClaimWriter.h"
#include "claims/entry/PickListEntries.h"
#include "core/Conversions.h"

#include <QHash>
#include <QLocale>

namespace pastclaims {

namespace {

// A date box as "yyyymmdd"; a text that is no date stays itself.
QString DayKey(const QString& text)
{
    if (const std::optional<QDate> d = ParseDate(text))
        return d->toString(QStringLiteral("yyyyMMdd"));
    return text;
}

QString LongDate(const QString& text)
{
    if (const std::optional<QDate> d = ParseDate(text))
        return QLocale().toString(*d, QLocale::LongFormat);
    return text;
}

// The result of tryParse is not looked at, so an unreadable amount does not stop a sum.
Currency Amount(const QString& text)
{
    Currency c;
    Currency::tryParse(text, &c);
    return c;
}

}  // namespace

QString ReportTitle(const QString& status, const QString& batch, const QString& startDate, const QString& endDate)
{
    QString title;
    if (!status.isEmpty() && status != kAllStatus)
        title += status + QLatin1Char(' ');
    if (!batch.isEmpty() && batch != kAllBatchFiles)
        title += QLatin1Char('(') + batch + QStringLiteral(") ");
    const QString end = endDate.isEmpty() ? startDate : endDate;
    // Days are compared, not texts, so one day typed in two readable ways still gets the
    // single-day title.
    if (DayKey(startDate) == DayKey(end))
        return title + QStringLiteral("Claims for ") + LongDate(startDate);
    return title + QStringLiteral("Claims from ") + FormatShortDate(QVariant(startDate)) + QStringLiteral(" to ") +
           FormatShortDate(QVariant(end));
}

std::vector<QStringList> PatientRows(const std::vector<QStringList>& lines)
{
    struct Patient {
        QString name, code;
        QDate latest;
        Currency fee, paid;
    };
    // One pass: a practice's million lines make the scan per patient too slow.
    std::vector<QString> order;
    // The hash has no dependable order; the vector beside it keeps the patients in the order of
    // their first line.
    QHash<QString, Patient> patients;
    for (const QStringList& line : lines) {
        // Shorter lines are skipped because the columns below are indexed without a further check.
        if (line.size() < kLineColumns)
            continue;
        const QString& id = line[lineColPatientID];
        auto it = patients.find(id);
        if (it == patients.end()) {
            order.push_back(id);
            it = patients.insert(id, Patient{line[lineColPatientName], QString(), QDate(), {}, {}});
        }
        it->fee += Amount(line[lineColFee]);
        it->paid += Amount(line[lineColPaid]);
        // Only a later date replaces: among lines of one day the first gives the code.
        const std::optional<QDate> date = ParseDate(line[lineColServiceDate]);
        // Lines of 1 March with code A, 5 March with B and 5 March with C give 5 March and B. A
        // line without a readable date still counts in the sums.
        if (date && (!it->latest.isValid() || *date > it->latest)) {
            it->latest = *date;
            it->code = line[lineColServiceCode];
        }
    }
    std::vector<QStringList> rows;
    rows.reserve(order.size());
    for (const QString& id : order) {
        const Patient& p = patients[id];
        rows.push_back({id, p.name, p.code, p.latest.isValid() ? FormatShortDate(QVariant(p.latest)) : QString(),
                        FormatCurrency(p.fee), FormatCurrency(p.paid)});
    }
    return rows;
}

PatientTotals SumPatientRows(const std::vector<QStringList>& rows)
{
    PatientTotals t;
    for (const QStringList& row : rows) {
        // Columns 4 and 5 are the fee and paid texts PatientRows writes, so a change of its column
        // order has to be made here too. A missing column reads as an empty text.
        t.fee += Amount(row.value(4));
        t.paid += Amount(row.value(5));
    }
    return t;
}

BoundStatement RejectSummaryStatement(const FilterBoxes& b, const QString& errorsColumn)
{
    BoundStatement s;
    s.sql = QStringLiteral("Select ") + errorsColumn + QStringLiteral(", I.FeeSubm From Claims C, Items I Where C.ClaimID = I.ClaimID");
    // Appends the placeholder and its value together, since the values are bound by position and
    // must stay in the order of the question marks.
    const auto add = [&s](const QString& condition, const QVariant& value) {
        s.sql += QStringLiteral(" And ") + condition;
        s.values << value;
    };
    if (!b.servCode.isEmpty())
        add(QStringLiteral("I.ServiceCode = ?"), b.servCode);
    if (!b.diagCode.isEmpty())
        add(QStringLiteral("I.DiagCode = ?"), b.diagCode);
    // The collation ignores the blanks that pad the identifier in the entry.
    if (!b.doctor.isEmpty() && b.doctor != kAllDoctorsEntry)
        add(QStringLiteral("C.DoctorID = ?"), b.doctor.left(8));
    // The picker's condition, built from its fixed list only.
    if (!b.claimTypeTag.isEmpty())
        s.sql += QStringLiteral(" And (") + b.claimTypeTag + QLatin1Char(')');
    if (!b.thirdParty.trimmed().isEmpty()) {
        if (const std::optional<qint64> id = WholeNumber(ThirdPartyIdText(b.thirdParty)))
            add(QStringLiteral("C.ThirdPartyID = ?"), *id);
        else
            s.sql += QStringLiteral(" And 1=0");
    }
    // DateValue drops the time of day, so a claim created at 15:00 on the end date is still within
    // the range.
    const QString basis = b.billedDate ? QStringLiteral("DateValue(C.DateCreated)") : QStringLiteral("DateValue(I.ServiceDate)");
    if (const std::optional<QDate> d = ParseDate(b.startDate))
        add(basis + QStringLiteral(" >= ?"), *d);
    if (const std::optional<QDate> d = ParseDate(b.endDate))
        add(basis + QStringLiteral(" <= ?"), *d);
    if (!b.batch.isEmpty() && b.batch != kAllBatchFiles)
        add(QStringLiteral("C.BatchID = ?"), b.batch);
    s.sql += QStringLiteral(" And I.Status = 1");
    return s;
}

// Rows are keyed by the whole error text: "A1,B2" with fees 10 and 5 gives one row of 2 items and
// 15, while "B2,A1" starts another. An item without errors adds neither count nor fee.
void CountRejectLine(std::vector<RejectRow>& rows, const QString& errors, Currency fee)
{
    if (errors.isEmpty())
        return;
    for (RejectRow& row : rows)
        if (row.errors == errors) {
            ++row.items;
            row.fee += fee;
            return;
        }
    rows.push_back({errors, 1, fee});
}

QString ExplanatoryCode(const QString& errors)
{
    // "A1,B2" gives "A1"; a text without a comma is returned whole.
    return errors.section(QLatin1Char(','), 0, 0);
}

}  // namespace pastclaims
