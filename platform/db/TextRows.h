#pragma once
// A SELECT read straight into texts, one a cell, for lists that show every
// cell of a long result: the statement is stepped once, with no result set,
// no copy of the rows and no value object per cell.
//
//     dao::TextRows t = dao::ReadTexts(*gMainDb, sql, FieldText);
//     grid.LoadTexts(int(t.names.size()), std::move(t.rows));
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace dao {

class Database;

// A money column summed over the rows read, as Sum and Count over the same
// rows give it.
struct MoneyColumnTotal {
    QVariant sum;                    // Null when no row had a value, else Currency
    long long count = 0;             // rows with a value
};

struct TextRows {
    QStringList names;               // of the columns, as a result set names them
    std::vector<QStringList> rows;   // names.size() texts each
    // Of the summed columns; empty when one held a value that is not money
    // or a total is out of range, on which Sum raises.
    std::vector<MoneyColumnTotal> totals;
};

// The text of a value as a result set gives it. It must give "" for Null, a
// text as itself and a whole number in its plain digits: those cells are made
// directly; every other value goes through it, read exactly as the result set
// reads it.
using ValueText = QString (*)(const QVariant& value);

// The rows of a SELECT in the Jet dialect. The statement's last `summed`
// columns give no texts: they are summed as money instead. Failures raise as
// OpenRecordset's do.
TextRows ReadTexts(Database& db, const QString& sql, ValueText text, int summed = 0);

}  // namespace dao
