#pragma once
// The SQL console's rules without the window: what a typed statement is, the
// table it deletes from or updates, the statements that count it, what the
// counts say, the composing keys and the placing of "Patients" in the table
// list.
#include <QString>
#include <QStringList>

enum class ConsoleStatementKind { Delete, Update, Select, Other };

// By the first six characters, upper-cased. A Select is shown by the table
// viewer, since only a result set runs a statement that reads.
ConsoleStatementKind ClassifyConsoleStatement(const QString& trimmed);

// True when anything but blanks follows a ";" outside quoted text and
// bracketed names: the engine would run every statement, and only the first
// would have been counted.
bool HasSecondStatement(const QString& statement);

// The table a delete or update works on; for a delete without "FROM" *syntaxError
// is set and the result is empty. Empty for any other statement.
QString ConsoleTargetTable(ConsoleStatementKind kind, const QString& trimmed, bool* syntaxError = nullptr);

// The statement's own text from its first "WHERE" up to, not including, the
// first "ORDER" after it, trimmed; empty without "WHERE".
QString ConsoleWherePart(const QString& trimmed);

// "Select Count(*) From " + table, and the same narrowed by the WHERE part.
QString ConsoleTotalCountSql(const QString& table);
QString ConsoleAffectedCountSql(const QString& table, const QString& wherePart);

// What the counts decide: nothing runs (the message and its icon are given)
// or the user is asked.
struct ConsoleCountDecision {
    bool ask = false;
    QString prompt;   // the message or the question
    QString title;
};
ConsoleCountDecision DecideOnCounts(ConsoleStatementKind kind, long total, long affected);

// "*" + table + "* is not a table".
QString NotATableMessage(const QString& table);
// The table an engine message names ('...' after "input table or query"), or "".
QString TableNamedByEngine(const QString& description);

// A composing key of the statement box.
struct ConsoleKeyEffect {
    enum Kind { None, Head, Where } kind = None;
    QString text;     // the box's new text (Head, Where)
};
// key is the typed character; selStart and selLength the box's selection.
ConsoleKeyEffect ConsoleComposeKey(QChar key, const QString& text, int selStart, int selLength);

// The table list: names whose attribute flags are all clear, in the order
// given, with "Patients" two entries before the end of those listed before it
// (first when fewer than two precede it).
QStringList ConsoleTableList(const QStringList& names);
