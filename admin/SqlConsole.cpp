/*
 * Judges typed SQL by keyword searches on its text, without a parser and without touching the
 * database. For a delete or update the kind leads to the target table, the table and the WHERE
 * part build the two counting statements, and DecideOnCounts turns their results into a refusal or
 * a question. The key and table list functions stand apart from that path. No state is kept
 * between calls.
 */
#include "admin/SqlConsole.h"

#include <QRegularExpression>

namespace {

// Trimming comes first, since a leading blank would otherwise make the word empty.
QString FirstWord(const QString& text)
{
    const QString rest = text.trimmed();
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    return blank < 0 ? rest : rest.left(blank);
}

// A selection over the whole text counts as empty, because the typed key would replace it.
bool EmptyOrAllSelected(const QString& text, int selStart, int selLength)
{
    return text.isEmpty() || (selStart == 0 && selLength >= text.size());
}

}  // namespace

ConsoleStatementKind ClassifyConsoleStatement(const QString& trimmed)
{
    const QString head = trimmed.left(6).toUpper();
    if (head == QLatin1String("DELETE"))
        return ConsoleStatementKind::Delete;
    if (head == QLatin1String("UPDATE"))
        return ConsoleStatementKind::Update;
    if (head == QLatin1String("SELECT"))
        return ConsoleStatementKind::Select;
    return ConsoleStatementKind::Other;
}

// The first semicolon outside quotes and brackets decides: "Delete From A; " gives false, "Delete
// From A; Select 1" gives true, and the one in 'a;b' is passed over.
bool HasSecondStatement(const QString& statement)
{
    QChar closing;  // the end of the quoted text or bracketed name we are in
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();  // a doubled quote reopens at once, which is the same
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            closing = c;
        else if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        else if (c == QLatin1Char(';'))
            return !statement.mid(i + 1).trimmed().isEmpty();
    }
    return false;
}

QString ConsoleTargetTable(ConsoleStatementKind kind, const QString& trimmed, bool* syntaxError)
{
    if (syntaxError)
        *syntaxError = false;
    switch (kind) {
    case ConsoleStatementKind::Delete: {
        const qsizetype from = trimmed.toUpper().indexOf(QLatin1String("FROM"));
        if (from < 0) {
            if (syntaxError)
                *syntaxError = true;
            return QString();
        }
        // Skips the four letters and one separator: in "Delete From Items Where X=1" FROM is at 7,
        // so the text from 12 starts with "Items".
        return FirstWord(trimmed.mid(from + 5));
    }
    case ConsoleStatementKind::Update:
        return FirstWord(trimmed.mid(6));
    case ConsoleStatementKind::Select:
    case ConsoleStatementKind::Other:
        break;
    }
    return QString();
}

QString ConsoleWherePart(const QString& trimmed)
{
    const QString upper = trimmed.toUpper();
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return QString();
    // Searched only from WHERE on; a length of -1 takes the rest. "Delete From A Where B=1 Order
    // By C" gives "Where B=1".
    const qsizetype order = upper.indexOf(QLatin1String("ORDER"), where);
    return trimmed.mid(where, order < 0 ? -1 : order - where).trimmed();
}

QString ConsoleTotalCountSql(const QString& table)
{
    return QStringLiteral("Select Count(*) From ") + table;
}

QString ConsoleAffectedCountSql(const QString& table, const QString& wherePart)
{
    // Without a WHERE part the statement touches every row, so both counts are the same.
    if (wherePart.isEmpty())
        return ConsoleTotalCountSql(table);
    return ConsoleTotalCountSql(table) + QLatin1Char(' ') + wherePart;
}

ConsoleCountDecision DecideOnCounts(ConsoleStatementKind kind, long total, long affected)
{
    const bool update = kind == ConsoleStatementKind::Update;
    const QString noEffect = update ? QStringLiteral("This update statement has no effect,")
                                    : QStringLiteral("This delete statement has no effect,");
    ConsoleCountDecision d;
    // Tested before affected, which is also 0 for an empty table, so that the more exact reason is
    // shown.
    if (total == 0) {
        d.prompt = noEffect + QStringLiteral("\r\nbecause the table is empty.");
        d.title = QStringLiteral("Error");
    } else if (affected == 0) {
        d.prompt = noEffect + QStringLiteral("\r\nbecause it doesn't affect any records.");
        d.title = QStringLiteral("Error");
    } else {
        d.ask = true;
        d.prompt = QStringLiteral("Records: ") + QString::number(total) + QStringLiteral("\r\nAffected: ") +
                   QString::number(affected) + QStringLiteral("\r\n\r\n") +
                   (update ? QStringLiteral("Perform Update?") : QStringLiteral("Perform Delete?"));
        d.title = update ? QStringLiteral("Confirm Update") : QStringLiteral("Confirm Delete");
    }
    return d;
}

QString NotATableMessage(const QString& table)
{
    return QLatin1Char('*') + table + QStringLiteral("* is not a table");
}

QString TableNamedByEngine(const QString& description)
{
    static const QRegularExpression named(QStringLiteral("input table or query '([^']*)'"));
    const QRegularExpressionMatch m = named.match(description);
    return m.hasMatch() ? m.captured(1) : QString();
}

ConsoleKeyEffect ConsoleComposeKey(QChar key, const QString& text, int selStart, int selLength)
{
    ConsoleKeyEffect e;
    // A character outside Latin-1 becomes 0 and matches no composing key.
    const char c = key.toLatin1();
    const bool fresh = EmptyOrAllSelected(text, selStart, selLength);
    if (fresh) {
        switch (c) {
        case '1': case 'U': case 'u':
            return {ConsoleKeyEffect::Head, QStringLiteral("Update ")};
        case '2': case 'D': case 'd':
            return {ConsoleKeyEffect::Head, QStringLiteral("Delete From ")};
        case 'I': case 'i':
            return {ConsoleKeyEffect::Head, QStringLiteral("Insert Into ")};
        default:
            break;
        }
    }
    // The trailing blank shows that a new word begins, so a "w" inside a name is typed as usual.
    // "Delete From Items " becomes "Delete From Items Where ".
    if ((c == 'W' || c == 'w') && text.size() > 1 && !text.contains(QLatin1String("where"), Qt::CaseInsensitive) &&
        text.endsWith(QLatin1Char(' ')))
        return {ConsoleKeyEffect::Where, text + QStringLiteral("Where ")};
    return e;
}

QStringList ConsoleTableList(const QStringList& names)
{
    QStringList list;
    list.reserve(names.size());
    for (const QString& name : names) {
        // With A, B, C already listed, "Patients" goes in at index 1, giving A, Patients, B, C;
        // later names follow at the end.
        if (name == QLatin1String("Patients"))
            list.insert(list.size() >= 2 ? list.size() - 2 : 0, name);
        else
            list.append(name);
    }
    return list;
}
