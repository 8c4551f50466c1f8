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

struct TextRows {
    QStringList names;               // of the columns, as a result set names them
    std::vector<QStringList> rows;   // names.size() texts each
};

// The text of a value as a result set gives it. It must give "" for Null, a
// text as itself and a whole number in its plain digits: those cells are made
// directly; every other value goes through it, read exactly as the result set
// reads it.
using ValueText = QString (*)(const QVariant& value);

// The rows of a SELECT in the Jet dialect. Failures raise as OpenRecordset's do.
TextRows ReadTexts(Database& db, const QString& sql, ValueText text);

}  // namespace dao
