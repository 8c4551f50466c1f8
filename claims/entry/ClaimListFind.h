#pragma once
// The rules of the claim lists' Find boxes and grids that need no window:
// what a typed Find value searches for, the column under the pointer, the
// sort keys of the columns and the rejected list's tool tip.
#include <QString>
#include <QStringList>
#include <vector>

class FlexGrid;

namespace claimlists {

enum class FindKind { Date, PatientId, Account, ServiceCode, Name, Fee };

struct FindTarget {
    FindKind kind = FindKind::Name;
    // Upper case; for a name a Jet LIKE pattern in which "[" stands for itself.
    QString value;
    // A name typed without wildcards: the text every matching cell holds.
    QString contained = {};
};

// The kind and value of a Find box's text (trimmed and upper-cased here);
// decimalSeparator marks a fee.
FindTarget ClassifyFind(const QString& text, const QString& decimalSeparator);
// The list column a kind searches.
int FindColumn(FindKind kind, bool pendingList);
bool FindMatches(const FindTarget& target, const QString& cell);
// The first row from `from` to the last whose cell in the kind's column
// matches, or -1.
int FindNextRow(const FlexGrid& grid, const FindTarget& target, bool pendingList, int from);

// The column of a press at x (twips from the grid's left): the last column
// whose left edge lies left of x, never a hidden one (width 0).
int ColumnAt(const std::vector<int>& lefts, const std::vector<int>& widths, double x);
// The same for the grid's columns as it shows them now.
int ColumnAt(const FlexGrid& grid, double x);

// The database column behind a list header; "LName" for the computed ones.
QString SortKeyOfHeader(const QString& header);
// A header double-click's new order: the key ascending, or descending when
// the list is sorted by it already; the claim identifier is qualified and so
// always ascending.
QString NextSortOrder(const QString& currentOrder, const QString& key);

// The Errors cell's codes, one per ",", for a bound "ExplCode = ? or ..." look-up.
QStringList ExplanatoryCodes(const QString& errorsCell);
// The tool tip of a rejected row: the codes' descriptions, then the
// ministry's claim number when the claim was found.
QString RejectedTip(const QStringList& descriptions, bool claimFound, const QString& mohClaim);

}  // namespace claimlists
