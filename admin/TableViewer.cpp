/*
 * Edits the viewer's SQL as plain text and does the arithmetic for its columns, without keeping
 * state. The statement functions find a keyword in an upper-cased copy and splice the original, so
 * the names keep their case and one edit's result can be the input of the next. FilterCondition
 * builds the condition in the form AddWhere takes.
 */
#include "admin/TableViewer.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Doubling keeps an apostrophe in a cell from ending the literal early: it's becomes 'it''s'.
QString Quoted(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool IsNumericType(dao::DataTypeEnum type)
{
    switch (type) {
    case dao::dbByte: case dao::dbInteger: case dao::dbLong: case dao::dbCurrency: case dao::dbSingle:
    case dao::dbDouble:
        return true;
    default:
        return false;
    }
}

}  // namespace

QStringList ViewerReadyStatements(const QStringList& plainTables)
{
    QStringList list;
    for (const QString& name : plainTables)
        list.append(QStringLiteral("Select * From ") + name);
    list.append(QStringLiteral("Select * From claims C,Items I Where C.ClaimID=I.ClaimID"));
    return list;
}

QString AddOrder(const QString& statement, const QString& clause)
{
    // An earlier sort is cut off rather than extended; the clause brings its own "Order By".
    const qsizetype order = statement.toUpper().indexOf(QLatin1String("ORDER"));
    const QString head = order < 0 ? statement : statement.left(order).trimmed();
    return head + QLatin1Char(' ') + clause;
}

QString AddWhere(const QString& statement, const QString& condition)
{
    QString head = statement, tail;
    // The sort is set aside and put back last: adding C=2 to "Select * From T Where A=1 Order By
    // B" gives "Select * From T Where A=1 And C=2 Order By B".
    const qsizetype order = statement.toUpper().indexOf(QLatin1String("ORDER"));
    if (order >= 0) {
        head = statement.left(order).trimmed();
        tail = QLatin1Char(' ') + statement.mid(order);
    }
    const QString joiner = head.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" And ")
                                                                           : QStringLiteral(" Where ");
    return head + joiner + condition + tail;
}

QString FilterLiteral(dao::DataTypeEnum type, const QString& cellText)
{
    // The pattern covers the whole cell, so -12.50 stays bare while 1,200 is quoted.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (IsNumericType(type)) {
        if (cellText.isEmpty() || number.match(cellText).hasMatch())
            return cellText;
        return Quoted(cellText);
    }
    if (type == dao::dbBoolean) {
        if (cellText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            cellText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || cellText == QLatin1String("0") ||
            cellText == QLatin1String("-1"))
            return cellText;
        return Quoted(cellText);
    }
    if (type == dao::dbDate)
        return QStringLiteral("DateValue(") + Quoted(cellText) + QLatin1Char(')');
    return Quoted(cellText);
}

QString FilterCondition(const QString& field, dao::DataTypeEnum type, const QString& cellText, bool equal)
{
    return field + (equal ? QStringLiteral("=") : QStringLiteral("<>")) + FilterLiteral(type, cellText);
}

QString PopupShownValue(const QString& cellText)
{
    return cellText.isEmpty() ? QStringLiteral("<empty>") : QLatin1Char('"') + cellText + QLatin1Char('"');
}

QStringList PopupCaptions(const QString& header, const QString& cellText)
{
    const QString shown = PopupShownValue(cellText);
    return {QStringLiteral("Sort by ") + header + QStringLiteral(" &Forward"),
            QStringLiteral("Sort by ") + header + QStringLiteral(" &Backward"),
            QStringLiteral("&Only show records with ") + shown, QStringLiteral("Show &all records except ") + shown};
}

std::optional<QString> ChooserStatement(const QString& statement, const QStringList& checked)
{
    const qsizetype from = statement.toUpper().indexOf(QLatin1String("FROM"));
    if (from < 0)
        return std::nullopt;
    // FROM is checked first, so a statement without it gives nullopt even when no name is checked.
    if (checked.isEmpty())
        return statement;
    return QStringLiteral("SELECT ") + checked.join(QStringLiteral(", ")) + QLatin1Char(' ') + statement.mid(from);
}

std::vector<ViewerPrintColumn> ViewerPrintColumns(const std::vector<int>& widths, const std::vector<bool>& rightAligned)
{
    std::vector<ViewerPrintColumn> columns;
    long long total = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // A column dropped here adds nothing to total, so the kept ones fill the page. A missing
        // alignment flag means left.
        if (widths[i] > 30) {
            columns.push_back({int(i), 0, 0, i < rightAligned.size() && rightAligned[i] ? 1 : 0});
            total += widths[i];
        }
    }
    // Widths 100, 20, 100 keep two columns: 1000 - 30 = 970, so each is 485 wide and they start at
    // 0 and 500. With none kept the loop below is skipped, and nothing is divided by zero.
    const int available = 1000 - 15 * int(columns.size());
    int start = 0;
    for (ViewerPrintColumn& c : columns) {
        c.width = int(std::lround(double(available) * widths[size_t(c.gridColumn)] / double(total)));
        c.start = start;
        start += c.width + 15;
    }
    return columns;
}

NarrowedColumn NarrowColumn(int width, int column, int columnCount)
{
    // 100 becomes 40 and the column stays current. At 60 or less it drops to 0 and the next column
    // takes over, or the previous one when it was the last; a sole column stays at 0.
    if (width > 60)
        return {width - 60, column};
    const int next = column + 1 < columnCount ? column + 1 : std::max(column - 1, 0);
    return {0, next};
}
