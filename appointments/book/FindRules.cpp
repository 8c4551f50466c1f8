/*
 * Builds the find page's SQL and the small state changes around it. A query function returns a
 * condition with its bound values, and FindStatement wraps it in a full statement, joined with
 * patients when the query asks for it. The values must stand in the order of the question marks in
 * the condition. FindSortField and NextFindOrder supply the order text, which goes into the
 * statement unbound and so must be a field name, optionally with " Desc".
 */
#include "appointments/book/FindRules.h"

#include "claims/entry/PickListEntries.h"
#include "core/Validation.h"
#include "platform/db/JetFunctions.h"

#include <QStringList>
#include <cmath>

std::optional<FindQuery> PatientIdQuery(const QString& id)
{
    if (!IsAllDigits(id))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = id.toLongLong(&ok);
    // A number past any patient's finds nothing rather than failing.
    return FindQuery{QStringLiteral("PatientID=?"), {ok ? QVariant(number) : QVariant(-1)}, false};
}

// The record's last and first name must both match, or the last name alone must begin the name
// booked into the appointment. With anywhere set, the leading "*" goes to the record's names and
// not to the booked one.
FindQuery PatientNameQuery(const QString& lastName, const QString& firstName, bool anywhere)
{
    const QString lead = anywhere ? QStringLiteral("*") : QString();
    const QString last = LiteralLikeText(lastName);
    const QString first = lead + LiteralLikeText(firstName) + QLatin1Char('*');
    // The patients' names are matched through their index; a name typed at
    // its start also bounds both names' indexes by the JET range of the
    // text, so neither table is read whole.
    QString low, high;
    // low and high are used only when this holds; an empty name or one ending in a blank takes the
    // form without a range.
    const bool ranged = !lastName.isEmpty() && !lastName.endsWith(QLatin1Char(' ')) &&
                        JetPrefixRange(lastName, &low, &high);
    if (anywhere || !ranged)
        return FindQuery{QStringLiteral("(a.PatientID In (Select PatientID From patients Where LName Like ? And "
                                        "FName Like ?)) or (a.PatientName Like ?)"),
                         {lead + last + QLatin1Char('*'), first, last + QLatin1Char('*')},
                         true};
    // The range merely narrows the rows read, and the Like beside it still decides the match. Its
    // seven values repeat low, high and the last name for the second half.
    return FindQuery{QStringLiteral("(a.PatientID In (Select PatientID From patients Where LName>=? And LName<? And "
                                    "LName Like ? And FName Like ?)) or "
                                    "(a.PatientName>=? And a.PatientName<? And a.PatientName Like ?)"),
                     {low, high, last + QLatin1Char('*'), first, low, high, last + QLatin1Char('*')},
                     true};
}

FindQuery NotesQuery(const QString& notes)
{
    qsizetype from = 0;
    qsizetype to = notes.size();
    while (from < to && notes[from] == QLatin1Char('*'))
        ++from;
    while (to > from && notes[to - 1] == QLatin1Char('*'))
        --to;
    // "flu", "*flu" and "*flu*" all give the pattern "*flu*"; a star inside the text is escaped.
    // Text made of stars alone leaves "**".
    return FindQuery{QStringLiteral("Notes Like ?"),
                     {QLatin1Char('*') + LiteralLikeText(notes.mid(from, to - from)) + QLatin1Char('*')}, false};
}

QString FindStatement(const FindQuery& query, const QString& order)
{
    if (!query.join)
        return QStringLiteral("Select * From appointments Where ") + query.where + QStringLiteral(" Order By ") + order;
    // PatientID and Notes are in both tables: the list sorts by the appointment's.
    return QStringLiteral("Select * From appointments as a left join patients as p on p.patientid = a.patientid "
                          "Where ") +
           query.where + QStringLiteral(" Order By a.") + order;
}

QString FindSortField(long column)
{
    static const char* const kFields[] = {"AppID",     "PatientID", "PatientName", "AppDate",
                                          "AppTime",   "AppLength", "DoctorID",    "Notes"};
    if (column < 0 || column > 7)
        return QStringLiteral("AppDate");
    return QString::fromLatin1(kFields[column]);
}

QString NextFindOrder(const QString& order, const QString& field)
{
    // Sorting by AppDate repeatedly goes "AppDate", "AppDate Desc", "AppDate", since the
    // descending text no longer equals the field.
    return order == field ? field + QStringLiteral(" Desc") : field;
}

namespace {

std::optional<double> NumberOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

QString IdPlusOne(const QString& text)
{
    const std::optional<double> v = NumberOf(text);
    // The largest 32-bit signed number has no successor in that range, so counting starts again at
    // 1.
    if (!v || *v >= 2147483647.0)
        return QStringLiteral("1");
    // nearbyint rounds halves to the even number by default: "2.5" becomes 2 and gives "3", "3.5"
    // becomes 4 and gives "5".
    return QString::number(qlonglong(std::nearbyint(*v)) + 1);
}

std::optional<QString> IdMinusOne(const QString& text)
{
    const std::optional<double> v = NumberOf(text);
    if (!v || *v > 2147483647.0)
        return std::nullopt;
    const qlonglong n = qlonglong(std::nearbyint(*v));
    if (n <= 1)
        return std::nullopt;
    return QString::number(n - 1);
}

QString DoctorListWith(const QString& list, const QString& doctorID)
{
    const QStringList ids = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Compares whole IDs, so "12,4" does not count as holding "1".
    if (ids.contains(doctorID))
        return list;
    // A comma marks a list of several columns: "3,4" opened for 5 becomes "3,4,5", while "3" is
    // replaced by "5".
    if (list.contains(QLatin1Char(',')))
        return list + QLatin1Char(',') + doctorID;
    return doctorID;
}
