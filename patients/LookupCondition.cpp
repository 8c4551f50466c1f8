/*
 * Turns the filled boxes of the patient form into one piece of SQL. The boxes are taken in index
 * order, and the kind of each sends it to the number, date or text builder. The number and date
 * builders append to the shared condition and return false, leaving it untouched, for a value they
 * cannot use. The first refusal replaces everything gathered so far by a message, so a caller
 * never gets half a condition together with an error.
 */
#include "patients/LookupCondition.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modSql.h"

#include <limits>

namespace {

// Box positions in the caller's list; the rules below go by position, so the order of the list
// must not change.
enum : int { kLookupRefDoc = 15, kLookupFamDoc = 16, kLookupNotes = 19 };

bool MatchesFromStart(int box)
{
    switch (box) {
    case 4: case 5: case 8: case 9: case 11: case 12: case 13: case 14: case 19: return true;
    default: return false;
    }
}

bool MatchesAnywhere(int box)
{
    // Each of these boxes is in MatchesFromStart too, so its text gets a star at both ends: "main"
    // becomes "*main*".
    return box == 8 || box == 13 || box == 14 || box == 19;
}

QString TextCondition(int box, const LookupBox& b, bool wholeText)
{
    QString value = b.value;
    // Cut before the split, so that a comma further on in a doctor item cannot make a second
    // piece.
    if (box == kLookupRefDoc || box == kLookupFamDoc)
        value = value.left(6);
    QStringList pieces = value.split(QLatin1Char(','));
    // A comma typed at the end adds no empty alternative: "Smith," is searched as "Smith" alone.
    if (pieces.size() > 1 && pieces.back().isEmpty())
        pieces.removeLast();
    QStringList parts;
    for (QString piece : pieces) {
        // The stars must be in place before SearchOperator reads the piece, since it chooses the
        // operator from the finished text. With wholeText none is added, but a star the user typed
        // stays.
        if (!wholeText && MatchesFromStart(box) && !piece.endsWith(QLatin1Char('*')))
            piece += QLatin1Char('*');
        if (!wholeText && MatchesAnywhere(box) && !piece.startsWith(QLatin1Char('*')))
            piece.prepend(QLatin1Char('*'));
        const QString op = SearchOperator(piece);
        const QString quoted = QuoteSearchText(op == QLatin1String(" LIKE ") ? TypedLikePattern(piece) : piece);
        parts << b.column + op + QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    // The parentheses keep the alternatives of this box together: AND binds tighter than OR, so
    // without them one alternative could match on its own, past the other boxes. Pieces of the
    // notes box must all match, hence AND there.
    return QStringLiteral(" AND (") + parts.join(box == kLookupNotes ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
           QLatin1Char(')');
}

// Tries three readings in turn: a full date, a four-digit year, then a month.
bool DateCondition(const LookupBox& b, QString& where)
{
    const QString op = SearchOperator(b.value);
    const QString value = QuoteSearchText(b.value);
    const QString& column = b.column;
    if (op != QLatin1String(" LIKE ") && IsDate(value)) {
        where += QStringLiteral(" AND ") + column + op + QStringLiteral("DateValue('") + value + QStringLiteral("')");
        return true;
    }
    if (value.size() == 4 && IsAllDigits(value)) {
        // The year 2010 with "=" becomes the range from 2010/01/01 to 2010/12/31, both days
        // included. Another operator compares with 1 January of that year.
        if (op == QLatin1String("="))
            where += QStringLiteral(" AND ") + column + QStringLiteral(">=DateValue('") + value +
                     QStringLiteral("/01/01')  AND ") + column + QStringLiteral("<=DateValue('") + value +
                     QStringLiteral("/12/31') ");
        else
            where += QStringLiteral(" AND ") + column + op + QStringLiteral("DateValue('") + value +
                     QStringLiteral("/01/01')");
        return true;
    }
    if (op != QLatin1String(" LIKE ") && !value.isEmpty()) {
        // The value is tried as the month of a made-up date: "3" is read as 2000/3/1, and the
        // condition then asks for month 3 in whatever year.
        if (const auto month = ParseDate(QStringLiteral("2000/") + value + QStringLiteral("/1"))) {
            where += QStringLiteral(" AND Month(") + column + QLatin1Char(')') + op + QString::number(month->month());
            return true;
        }
    }
    return false;
}

bool NumberCondition(const LookupBox& b, QString& where)
{
    const QString op = SearchOperator(b.value);
    QString value = QuoteSearchText(b.value);
    const QString& column = b.column;
    // The endsWith test also proves that the value is not empty, which front() needs.
    if (value.endsWith(QLatin1Char('?')) && value.front().isDigit()) {
        qint64 factor = 1;
        while (value.endsWith(QLatin1Char('?'))) {
            value.chop(1);
            factor *= 10;
            if (factor > qint64(1) << 40)
                return false;
        }
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!IsAllDigits(value) || !ok || number > std::numeric_limits<qint32>::max())
            return false;
        where += QStringLiteral(" AND ") + column + QStringLiteral(">=") + QString::number(number * factor) +
                 QStringLiteral(" AND ") + column + QStringLiteral("<") + QString::number(factor + factor * number);
        return true;
    }
    // The number goes into the statement: only what a PatientID can hold.
    bool ok = false;
    // The converted number serves only the range test; the statement gets the typed digits
    // themselves.
    const qint64 number = value.toLongLong(&ok);
    if (!IsAllDigits(value) || !ok || number > std::numeric_limits<qint32>::max())
        return false;
    where += QStringLiteral(" AND ") + column + op + value;
    return true;
}

} // namespace

LookupCondition BuildLookupCondition(const QList<LookupBox>& boxes, bool wholeText)
{
    LookupCondition result;
    QString& where = result.where;
    for (int box = 0; box < boxes.size(); ++box) {
        // A health number names the patient: the boxes after it count for nothing.
        if (where.contains(QLatin1String("healthnum"), Qt::CaseInsensitive))
            break;
        const LookupBox& b = boxes[box];
        if (b.value.isEmpty())
            continue;
        if (b.kind == QLatin1Char('%')) {
            if (!NumberCondition(b, where)) {
                // The reference where stays valid, as it names a member of the same object; the
                // assignment empties it along with the earlier parts.
                result = {QString(), QStringLiteral("Invalid number.")};
                break;
            }
        } else if (b.kind == QLatin1Char('@')) {
            if (!DateCondition(b, where)) {
                result = {QString(), QStringLiteral("Invalid Date.")};
                break;
            }
        } else {
            where += TextCondition(box, b, wholeText);
        }
    }
    return result;
}
