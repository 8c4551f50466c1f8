/*
 * Turns the text of a Find box into a search of a claim list grid, and settles that grid's column
 * hits, sort keys and rejected-row tips. ClassifyFind picks a kind and normalises the value,
 * FindColumn maps the kind to a column, and FindNextRow walks the rows with FindMatches until one
 * fits. The column numbers follow the select lists in ClaimListQueries.cpp, so the two must change
 * together.
 */
#include "claims/entry/ClaimListFind.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/controls/FlexGrid.h"
#include "platform/db/JetFunctions.h"

#include <algorithm>

namespace claimlists {

// The order of the tests decides: a date wins over digits, digits over a service code, and a name
// takes the rest unless the text looks like a fee.
FindTarget ClassifyFind(const QString& text, const QString& decimalSeparator)
{
    const QString v = text.trimmed().toUpper();
    if (const std::optional<QDate> date = ParseDate(v))
        return {FindKind::Date, FormatShortDate(QVariant(*date))};
    if (IsAllDigits(v)) {
        // "4512" is a patient ID, while "04512" becomes account "00004512"; eight digits are an
        // account whatever they start with.
        if (!v.startsWith(QLatin1Char('0')) && v.size() != 8)
            return {FindKind::PatientId, v};
        return {FindKind::Account, v.rightJustified(8, QLatin1Char('0'))};
    }
    if (IsValidServiceCode(v))
        return {FindKind::ServiceCode, v};
    // A code that is valid only with a final A is searched with that A added.
    if (IsValidServiceCode(v + QLatin1Char('A')))
        return {FindKind::ServiceCode, v + QLatin1Char('A')};
    if (!v.startsWith(QLatin1Char('$')) && (decimalSeparator.isEmpty() || !v.contains(decimalSeparator))) {
        // A typed "[" is a letter of the name, not the start of a class.
        QString core = v;
        while (core.startsWith(QLatin1Char('*')))
            core.remove(0, 1);
        while (core.endsWith(QLatin1Char('*')))
            core.chop(1);
        // Outer stars are already gone, so "SMITH*" counts as plain and is found anywhere in the
        // cell; an inner wildcard, as in "SM?TH", leaves the matching to the pattern.
        const bool plain = !core.isEmpty() && !core.contains(QLatin1Char('*')) && !core.contains(QLatin1Char('?')) &&
                           !core.contains(QLatin1Char('#'));
        QString pattern = v;
        pattern.replace(QLatin1String("["), QLatin1String("[[]"));
        if (!pattern.startsWith(QLatin1Char('*')))
            pattern.prepend(QLatin1Char('*'));
        if (!pattern.endsWith(QLatin1Char('*')))
            pattern.append(QLatin1Char('*'));
        return {FindKind::Name, pattern, plain ? core : QString()};
    }
    // The value takes the currency format so that it can equal the Fee text in the grid; text that
    // does not parse is searched as typed.
    Currency fee;
    return {FindKind::Fee, Currency::tryParse(v, &fee) ? FormatCurrency(fee) : v};
}

int FindColumn(FindKind kind, bool pendingList)
{
    // The pending list has no BatchID column, so its columns sit one place further left; the date
    // differs by two because Paid also precedes it in the other lists.
    const int shift = pendingList ? 0 : 1;
    switch (kind) {
    case FindKind::Date:
        return pendingList ? 9 : 11;
    case FindKind::PatientId:
        return 2 + shift;
    case FindKind::Account:
        return 1 + shift;
    case FindKind::ServiceCode:
        return 5 + shift;
    case FindKind::Name:
        return 3 + shift;
    case FindKind::Fee:
        return 8 + shift;
    }
    return 0;
}

bool FindMatches(const FindTarget& target, const QString& cell)
{
    if (target.kind == FindKind::Name)
        return target.contained.isEmpty() ? JetLikeMatch(target.value, cell) > 0
                                          : cell.contains(target.contained, Qt::CaseInsensitive);
    return cell.size() == target.value.size() && cell.compare(target.value, Qt::CaseInsensitive) == 0;
}

int FindNextRow(const FlexGrid& grid, const FindTarget& target, bool pendingList, int from)
{
    const int col = FindColumn(target.kind, pendingList);
    if (col >= grid.Cols())
        return -1;
    // Row 0 is skipped even when from is 0 or negative.
    for (int r = std::max(from, 1); r < grid.Rows(); ++r)
        if (FindMatches(target, grid.TextMatrix(r, col)))
            return r;
    return -1;
}

int ColumnAt(const std::vector<int>& lefts, const std::vector<int>& widths, double x)
{
    const int cols = int(std::min(lefts.size(), widths.size()));
    if (cols == 0)
        return 0;
    int c = 0;
    // Relies on left edges in ascending order; an x exactly on a border stays with the left
    // column.
    while (c + 1 < cols && x > lefts[size_t(c) + 1])
        ++c;
    // A hidden column shares its left edge with its neighbour: the press
    // belongs to a shown one, the left one on a border.
    int shown = c;
    while (shown > 0 && widths[size_t(shown)] == 0)
        --shown;
    // Nothing is shown at or left of the press, so the search turns right: lefts 0, 0, 100 with
    // widths 0, 100, 100 and x = 0 give column 1.
    if (widths[size_t(shown)] == 0) {
        shown = c;
        while (shown + 1 < cols && widths[size_t(shown)] == 0)
            ++shown;
    }
    return shown;
}

int ColumnAt(const FlexGrid& grid, double x)
{
    std::vector<int> lefts, widths;
    for (int c = 0; c < grid.Cols(); ++c) {
        lefts.push_back(grid.ColPos(c));
        widths.push_back(grid.ColWidth(c));
    }
    return ColumnAt(lefts, widths, x);
}

QString SortKeyOfHeader(const QString& header)
{
    static const std::pair<const char*, const char*> keys[] = {
        {"Doc", "DoctorID"},       {"BatchID", "BatchID"},   {"Account", "AcctNum"},
        {"ID", "PatientID"},       {"ChargeTo", "PayProg"},  {"Third Party", "Name"},
        {"Service", "ServiceCode"}, {"Diag", "DiagCode"},    {"NS", "NumServ"},
        {"ServDate", "ServiceDate"}, {"Errors", "Errors"},   {"ClaimID", "ClaimID"},
    };
    for (const auto& [name, key] : keys)
        if (header == QLatin1String(name))
            return QString::fromLatin1(key);
    return QStringLiteral("LName");
}

QString NextSortOrder(const QString& currentOrder, const QString& key)
{
    // "AcctNum" becomes "AcctNum Desc", which no longer equals the key, so the next call returns
    // to ascending. ClaimID is in both joined tables and needs its prefix.
    if (currentOrder != key)
        return key == QLatin1String("ClaimID") ? QStringLiteral("I.ClaimID") : key;
    return key + QStringLiteral(" Desc");
}

QStringList ExplanatoryCodes(const QString& errorsCell)
{
    // Spaces and empty parts are kept, and an empty cell still gives one empty code.
    return errorsCell.split(QLatin1Char(','));
}

QString RejectedTip(const QStringList& descriptions, bool claimFound, const QString& mohClaim)
{
    QString tip = descriptions.join(QStringLiteral(" / "));
    if (!claimFound)
        return tip;
    // Goes by the list, not the joined text: one empty description counts as found but gets no
    // separator.
    const bool codeFound = !descriptions.isEmpty();
    if (!codeFound)
        return mohClaim.isEmpty() ? QString() : QStringLiteral("MOH Claim: ") + mohClaim;
    if (!tip.isEmpty())
        tip += QStringLiteral("  //  ");
    return tip + QStringLiteral("MOH Claim: ") + mohClaim;
}

}  // namespace claimlists
