/*
 * Composes SQL statements as text and runs them on gMainDb. The quoting functions prepare values
 * for the inside of a single-quoted literal; SearchOperator and QuoteSearchText split one typed
 * search text between them, and SqlWhere joins the halves again. An insert or update is gathered
 * in the gSql globals: a begin call resets them, SqlAddValue fills them, and an execute call
 * replaces gSqlText by the whole statement, so each statement needs its own begin. New patient
 * numbers follow the greater of the table's maximum and a kept mark. LogSyncSql stands apart and
 * appends finished statements to a file.
 */
#include "core/modSql.h"

#include "core/ErrorReporting.h"
#include "core/NumberMarks.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/OwnerFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QFile>

QString gSqlText;
QString gSqlColumns;
QString gSqlValues;
bool gSqlIsUpdate = false;

QString QuoteSql(const QString& text)
{
    // Apostrophes are doubled first, because the text put in for "|" brings apostrophes of its own
    // that must stay single to close and reopen the literal: O'N|x becomes O''N'+Chr(124)+'x.
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    s.replace(QLatin1Char('|'), QLatin1String("'+Chr(124)+'"));
    return s;
}

QString QuoteSqlText(const QString& text)
{
    return QuoteSql(text);
}

QString DoubleApostrophes(QString& text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return text;
}

QString SearchOperator(const QString& text)
{
    // Wildcards are looked for before the comparison signs, so ">=A*" gives LIKE; QuoteSearchText
    // still takes the ">=" off, and the search becomes LIKE 'A*'.
    if (text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('*')))
        return QStringLiteral(" LIKE ");
    if (text.startsWith(QLatin1String(">=")) || text.startsWith(QLatin1String("<=")))
        return text.left(2);
    if (text.startsWith(QLatin1Char('>')) || text.startsWith(QLatin1Char('<')))
        return text.left(1);
    return QStringLiteral("=");
}

QString QuoteLoggedText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    s.replace(QLatin1Char('|'), QLatin1String("'&chr(124)&'"));
    s.replace(QLatin1Char('['), QLatin1String("'&chr(91)&'"));
    s.replace(QLatin1Char(']'), QLatin1String("'&chr(93)&'"));
    return s;
}

QString QuoteSearchText(const QString& text)
{
    // Quoting leaves a leading comparison sign in place, so it can be removed afterwards. The
    // prefixes must match those of SearchOperator: ">=O'N" gives ">=" there and O''N here.
    QString s = QuoteLoggedText(text);
    if (s.startsWith(QLatin1String(">=")) || s.startsWith(QLatin1String("<=")))
        s.remove(0, 2);
    else if (s.startsWith(QLatin1Char('>')) || s.startsWith(QLatin1Char('<')))
        s.remove(0, 1);
    return s;
}

QString TypedLikePattern(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    // Works character by character so that the brackets it adds are not escaped in turn: A[1]#*
    // becomes A[[]1][#]*. Apostrophes pass unchanged; quoting for a literal is a separate step.
    for (const QChar c : text) {
        if (c == QLatin1Char('['))
            out += QLatin1String("[[]");
        else if (c == QLatin1Char('#'))
            out += QLatin1String("[#]");
        else
            out += c;
    }
    return out;
}

QString SqlWhere(const QString& field, const QString& text)
{
    return QStringLiteral(" Where ") + field + SearchOperator(text) + QLatin1Char('\'') + QuoteSearchText(text)
           + QLatin1Char('\'');
}

QString JoinedNameSql(const QString& firstNameColumn, const QString& lastNameColumn, bool lastNameFirst)
{
    // "+" gives Null with a Null part, "&" takes it as empty: only the joining
    // text goes with a missing first name. The empty text joined first lets
    // the engine join the rest itself, row after row.
    if (lastNameFirst)
        return lastNameColumn + QStringLiteral("&''&(', '+") + firstNameColumn + QLatin1Char(')');
    return QLatin1Char('(') + firstNameColumn + QStringLiteral("+' ')&''&") + lastNameColumn;
}

void SqlBeginInsert(const QString& table)
{
    gSqlText = QStringLiteral("Insert Into ") + table;
    gSqlColumns.clear();
    gSqlValues.clear();
    gSqlIsUpdate = false;
}

void SqlBeginUpdate(const QString& table)
{
    gSqlText = QStringLiteral("Update ") + table + QStringLiteral(" Set ");
    gSqlColumns.clear();
    gSqlValues.clear();
    gSqlIsUpdate = true;
}

namespace {

// The value joined to an empty text, as VB's "" & value gives it.
QString SqlValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3, not
    // 0.30000000000000004.
    if (value.metaType() == QMetaType::fromType<double>() || value.metaType() == QMetaType::fromType<float>())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

void AppendListItem(QString& list, const QString& item)
{
    if (!list.isEmpty())
        list += QLatin1Char(',');
    list += item;
}

bool ExecuteBuiltStatement()
{
    try {
        if (!gMainDb)
            RaiseError(3420, QStringLiteral("Object invalid or no longer set."), QStringLiteral("modSql"));
        gMainDb->Execute(gSqlText, gExecOptions);
        return true;
    } catch (const std::exception& e) {
        ReportError(e, gSqlText);
    }
    return false;
}

// Reads the first column of the first row. With no row the result is an invalid QVariant, which
// also counts as null, so callers need one test for both an empty result and a Null aggregate.
QVariant FirstValue(const QString& sql)
{
    if (!gMainDb)
        RaiseError(3420, QStringLiteral("Object invalid or no longer set."), QStringLiteral("modSql"));
    auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
    QVariant v;
    if (!rs->EOF_())
        v = rs->Fields(0);
    rs->Close();
    return v;
}

}  // namespace

void SqlAddValue(const QString& field, const QVariant& value, bool raw)
{
    const QString text = SqlValueText(value);
    if (!gSqlIsUpdate) {
        // The return comes before either list is touched, so columns and values stay in step.
        if (text.isEmpty() && !raw)
            return;
        AppendListItem(gSqlColumns, field);
        AppendListItem(gSqlValues, raw ? text : QLatin1Char('\'') + text + QLatin1Char('\''));
    } else {
        // An update writes NULL for an empty text where an insert skips it, since a skipped column
        // would keep its old value. LName with O''N gives LName='O''N'.
        QString assignment = field + QLatin1Char('=');
        if (raw)
            assignment += text;
        else if (text.isEmpty())
            assignment += QStringLiteral("NULL");
        else
            assignment += QLatin1Char('\'') + text + QLatin1Char('\'');
        AppendListItem(gSqlColumns, assignment);
    }
}

bool SqlExecuteInsert()
{
    gSqlText = gSqlText + QStringLiteral(" (") + gSqlColumns + QStringLiteral(") Values(") + gSqlValues
               + QLatin1Char(')');
    return ExecuteBuiltStatement();
}

bool SqlExecuteUpdate(const QString& where)
{
    gSqlText = gSqlText + gSqlColumns + QStringLiteral(" Where ") + where;
    return ExecuteBuiltStatement();
}

long NextFreeID(const QString& field, const QString& table)
{
    const QVariant max = FirstValue(QStringLiteral("Select Max(") + field + QStringLiteral(") From ") + table);
    if (max.isNull())
        return 1;
    return static_cast<long>(max.toLongLong()) + 1;
}

namespace {

// The marks of the patient numbers given: above every one, and below the
// limit of NextIDUnder (a mark of its own for each limit).
const QString kPatientMark = QStringLiteral("PatientID");
QString PatientMarkUnder(long limit)
{
    return QStringLiteral("PatientID<") + QString::number(limit);
}

}  // namespace

qint64 PatientNumberMark(long under)
{
    return NumberMark(*gMainDb, under > 0 ? PatientMarkUnder(under) : kPatientMark);
}

// Takes the greater of the table's maximum and the mark, plus 1. With gNextIDUnder 5000, patients
// 4998 and 9000 and a limited mark of 4999, the first result is 5000; that is not below the limit,
// so the second part uses the overall maximum and mark and gives at least 9001.
long NextPatientID()
{
    QString sql = QStringLiteral("Select Max(PatientID) From patients");
    if (gNextIDUnder > 0)
        sql += QStringLiteral(" Where PatientID<") + QString::number(gNextIDUnder);
    // A patient purged or deleted keeps the number taken.
    const qint64 marked = PatientNumberMark(gNextIDUnder);
    QVariant max = FirstValue(sql);
    long result = static_cast<long>(std::max<qint64>(max.isNull() ? 0 : max.toLongLong(), marked)) + 1;
    if (gNextIDUnder > 0 && result >= gNextIDUnder) {
        // Every number below the limit is taken: go above all existing ones.
        max = FirstValue(QStringLiteral("Select Max(PatientID) From patients"));
        result = static_cast<long>(std::max<qint64>(max.toLongLong(), PatientNumberMark())) + 1;
    }
    return result;
}

long InsertUnderNextPatientID(const std::function<void(long id)>& insert)
{
    // The transaction opens before the number is read, and the mark is raised before the commit,
    // so the number, the row and the mark stand or fall together.
    WriteTransaction trans(*gMainDb);
    const long id = NextPatientID();
    insert(id);
    MarkPatientNumberTaken(id);
    trans.Commit();
    return id;
}

void MarkPatientNumberTaken(qint64 id)
{
    RaiseNumberMark(*gMainDb, kPatientMark, id);
    // The limited mark follows only numbers below the limit. With a limit of 5000, 9001 raises the
    // overall mark alone; otherwise the range below 5000 would look used up to NextPatientID.
    if (gNextIDUnder > 0 && id < gNextIDUnder)
        RaiseNumberMark(*gMainDb, PatientMarkUnder(gNextIDUnder), id);
}

namespace {
// Selects, for example, Min(F) where F>'v': the smallest of the larger values is the next one. The
// value itself need not be in the column, and an aggregate without matching rows gives Null,
// returned as an empty text.
QString StepValue(const char* aggregate, const char* comparison, const QString& value, const QString& field,
                  const QString& table)
{
    const QString sql = QStringLiteral("Select ") + QLatin1String(aggregate) + QLatin1Char('(') + field
                        + QStringLiteral(") From ") + table + QStringLiteral(" Where ") + field
                        + QLatin1String(comparison) + QLatin1Char('\'') + QuoteSql(value) + QLatin1Char('\'');
    const QVariant v = FirstValue(sql);
    if (v.isNull())
        return {};
    return SqlValueText(v);
}
}  // namespace

QString NextValue(const QString& value, const QString& field, const QString& table)
{
    return StepValue("Min", ">", value, field, table);
}

QString PreviousValue(const QString& value, const QString& field, const QString& table)
{
    return StepValue("Max", "<", value, field, table);
}

void LogSyncSql(const QString& sql)
{
    if (gTrackChanges.isEmpty())
        return;
    // Declared outside the try so that the report can name the file; it stays empty when the
    // failure comes before the path is built.
    QString logPath;
    try {
        DoEvents();
        const QString folder = GetAppPath() + QStringLiteral("Sync-Send");
        if (!FolderExists(folder))
            MakeFolder(folder);
        if (!FolderExists(folder))
            RaiseError(76, QStringLiteral("Path not found"), QStringLiteral("LogSyncSql"));
        logPath = folder + QStringLiteral("/LOG.TXT");
        QFile file(logPath);
        if (!ownerfiles::OpenOwnerFile(file, QIODevice::WriteOnly | QIODevice::Append))
            RaiseError(75, QStringLiteral("Path/File access error"), QStringLiteral("LogSyncSql"));
        DoEvents();
        // The peer reads the log with the program's line reader, in Latin-1.
        const QByteArray line = sql.toLatin1() + "\r\n";
        if (file.write(line) != line.size())
            RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("LogSyncSql"));
        DoEvents();
        file.close();
        // QFile buffers writes, so a full disk may show only when close flushes; the error is
        // therefore checked after it.
        if (file.error() != QFileDevice::NoError)
            RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("LogSyncSql"));
        DoEvents();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Track SQL\r\n") + logPath + QStringLiteral("\r\n") + sql);
    }
}
