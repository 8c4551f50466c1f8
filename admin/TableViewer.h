#pragma once
// The table viewer's rules without the window: the ready statements, the
// sort and filter edits of a statement, filter values as literals, the
// column chooser's statement, the popup captions, the print columns and the
// column-narrowing key.
#include "platform/db/Dao.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// "Select * From " + each name, then the claims joined with their items.
QStringList ViewerReadyStatements(const QStringList& plainTables);

// The statement with its ORDER BY part replaced by the clause.
QString AddOrder(const QString& statement, const QString& clause);
// The statement with the condition added to its WHERE part, before any sort.
QString AddWhere(const QString& statement, const QString& condition);

// The value of a filter as one literal of the field's type: a number bare
// only when the field is numeric and the cell holds a number (an empty
// number cell stays empty, which the engine refuses), a date in
// DateValue('…'), everything else quoted with "'" doubled.
QString FilterLiteral(dao::DataTypeEnum type, const QString& cellText);
// field + "=" or "<>" + the literal.
QString FilterCondition(const QString& field, dao::DataTypeEnum type, const QString& cellText, bool equal);

// The shown value of a popup caption: the text in double quotes, or "<empty>".
QString PopupShownValue(const QString& cellText);
// Captions of items 3, 4, 6 and 7 for a column header and a cell.
QStringList PopupCaptions(const QString& header, const QString& cellText);

// The chooser's statement: the checked names in place of the column list;
// with none checked the statement unchanged; nullopt without "FROM".
std::optional<QString> ChooserStatement(const QString& statement, const QStringList& checked);

// A printed column: the grid column, its width and start in thousandths of
// the printable width, and its alignment (0 left, 1 right).
struct ViewerPrintColumn {
    int gridColumn = 0;
    int width = 0;
    int start = 0;
    int alignment = 0;
};
// The grid columns wider than 30 twips share 1000 - 15 per column.
std::vector<ViewerPrintColumn> ViewerPrintColumns(const std::vector<int>& widths, const std::vector<bool>& rightAligned);

// Alt+Left on the current column: its new width and the column that is then
// current.
struct NarrowedColumn {
    int width = 0;
    int current = 0;
};
NarrowedColumn NarrowColumn(int width, int column, int columnCount);
