#pragma once
// Turns a statement in the Jet dialect into SQLite text. A tokenizer splits
// the text, a small expression parser rebuilds each expression so operators
// can be rewritten with their operands' types (string "+" and "&" become
// "||", date literals become ISO texts, values written into typed columns are
// converted), and statement forms SQLite lacks are rewritten. Anything it
// cannot translate raises a syntax error carrying the statement; it never
// runs a different statement.
#include "platform/db/Dao.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace jet {

// Column look-up used while translating; nullptr when the table is unknown.
using SchemaLookup = std::function<const dao::TableDef*(const QString& table)>;

struct Translation {
    enum Kind { Select, Action, Ddl, SelectInto, Transaction };
    Kind kind = Select;
    QString sql;             // SQLite text
    QString intoTable;       // SELECT ... INTO: the new table; sql is then the SELECT
    QString verb;            // first word, upper case (SELECT, INSERT, ...)
    // Tables and aliases of the statement: lower-case alias or name -> table name.
    QHash<QString, QString> aliases;
    // A SELECT over one table without grouping or aggregates.
    QString singleTable;
    // The updatable form of such a SELECT: after the visible columns come
    // hidden ones, the table's rowid and then its identity columns, which
    // are the primary key or, for a table without one, every column. A row
    // written back is found by them as it was read.
    bool rowidColumn = false;
    QStringList identity;
    bool keyed = false;      // identity is the primary key
    int hiddenColumns() const { return rowidColumn ? 1 + int(identity.size()) : 0; }
    // The visible columns of the outermost SELECT as the statement makes
    // them; empty when they cannot be told from it (a FROM item that is a
    // subquery or an unknown table).
    struct Column {
        QString qualifier;   // table or alias of a column read from a table, as its FROM item spells it
        bool named = false;  // named by AS
    };
    std::vector<Column> columns;
    int parameterCount = 0;  // "?" placeholders, written ?1, ?2, ... in sql
    // Jet types (dao::DataTypeEnum, 0 when not known) of the outer SELECT's
    // columns, for those SQLite gives no declared type: from the first
    // column on, and after a "*" counted back from the last.
    struct ColumnTypes {
        std::vector<int> head, tail;
        bool star = false;
        int at(int column, int columnCount) const
        {
            if (column < int(head.size())) return head[size_t(column)];
            const int fromEnd = columnCount - column;
            if (star && fromEnd > 0 && fromEnd <= int(tail.size())) return tail[tail.size() - size_t(fromEnd)];
            return 0;
        }
    } columnTypes;
    // Without fail-on-error, an UPDATE, DELETE or INSERT ... SELECT that
    // fails on a row is done again row by row: rowsSql lists the rows (the
    // rowids, or the values to insert), rowSql changes one of them, its
    // parameters after the statement's own taking the row (the INSERT's
    // VALUES list is added for the number of columns).
    QString rowsSql, rowSql;
};

struct Options {
    bool lenient = false;    // executed without fail-on-error
    bool wantRowid = false;  // for an updatable result set
};

Translation Translate(const QString& jetSql, const SchemaLookup& schema, const Options& options);
// Find criteria: a Jet expression over the columns of a result set, given
// as the fields of the one-row table `row`; sql is the expression for a
// WHERE clause in which that table is named row.Name.
Translation TranslateCriteria(const QString& criteria, const dao::TableDef& row, const SchemaLookup& schema);

// Date texts the program writes: "2024/3/5", "2024-03-05", "2024.03.05",
// "3/5/2024" (month/day/year), two-digit years (up to 30 -> 20xx), an
// optional time "13:45[:10]" with AM/PM. Returns an invalid QDateTime when
// the text is not a date; *hasTime tells whether a time was given.
QDateTime ParseJetDate(const QString& text, bool* hasTime = nullptr);
// Storage form: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" when the time is not midnight.
QString StorageDate(const QDateTime& value);
// The storage form read from UTF-8 text without the general parser: false
// for anything that is not exactly "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"
// with a valid date and time.
bool ParseStorageDate(const char* text, qsizetype size, QDate* date, QTime* time, bool* hasTime);
// Writes the storage form of a date (and time when given) into out (at
// least 19 characters); returns its length, -1 for years the form cannot
// write with four digits.
qsizetype FormatStorageDate(const QDate& date, const QTime* time, char* out);

// Syntax error carrying the statement.
[[noreturn]] void RaiseSyntax(const QString& sql, long number = dao::errSyntax, const QString& detail = QString());

}  // namespace jet
