/*
 * Builds and runs the insert or update for the boxes marked as changed. Both writers turn each
 * text into a typed value with AppColumnBinding, keep a readable copy of the statement and report
 * an engine error in the result. The insert needs a transaction because it reads the highest key
 * before it writes; the update is one statement and runs without its own.
 */
#include "appointments/details/AppointmentSave.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QStringList>

namespace {

// The statement with its values as the error report shows it.
QString StatementText(const QString& sql, const QVariantList& values)
{
    // For reading in a report only; Execute gets the SQL and the values separately. Texts appear
    // as 'abc', dates as #2024-03-05#, empty values as Null.
    QStringList shown;
    for (const QVariant& v : values) {
        if (v.isNull())
            shown << QStringLiteral("Null");
        else if (v.typeId() == QMetaType::QString)
            shown << QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        else if (v.typeId() == QMetaType::QDate)
            shown << QLatin1Char('#') + v.toDate().toString(Qt::ISODate) + QLatin1Char('#');
        else
            shown << v.toString();
    }
    return sql + QStringLiteral("\r\n") + shown.join(QStringLiteral(", "));
}

void RollbackQuietly(dao::Database& db)
{
    try {
        db.Rollback();
    } catch (const AppError&) {
        // A closed database has nothing left to roll back.
    }
}

// An AppError keeps its own number and text; other exceptions are wrapped. This works because the
// callers catch by reference, which preserves the real type for the cast.
AppError AsAppError(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const AppError*>(&e))
        return *app;
    return AppError(vbErrInvalidCall, QString::fromLocal8Bit(e.what()), QStringLiteral("cmdSave_Click"));
}

}  // namespace

QVariant AppColumnBinding(const AppColumnValue& value)
{
    const QString& text = value.text;
    if (text.isEmpty())
        return QVariant();
    if (value.numeric) {
        // The minus is taken off for the digit check only; the conversion reads the full text, so
        // "-5" binds as -5.
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (IsAllDigits(negative ? text.mid(1) : text)) {
            bool ok = false;
            const qlonglong n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        // Reached by decimals and by whole numbers too large for 64 bits, which then go as
        // doubles.
        if (const std::optional<double> n = ParseNumber(text))
            return *n;
        return text;
    }
    if (value.column.compare(QLatin1String("AppDate"), Qt::CaseInsensitive) == 0) {
        if (const std::optional<QDate> d = ParseDate(text))
            return *d;
    }
    return text;
}

AppointmentWriteResult InsertAppointment(dao::Database& db, const std::vector<AppColumnValue>& values)
{
    AppointmentWriteResult r;
    QStringList columns{QStringLiteral("AppID")}, marks{QStringLiteral("?")};
    // The first value holds the place of AppID, whose number is known only inside the transaction.
    // Columns, marks and values must grow together, as they bind by position.
    QVariantList bound{QVariant()};
    for (const AppColumnValue& v : values) {
        if (!v.numeric && v.text.isEmpty())
            continue;
        columns << v.column;
        marks << QStringLiteral("?");
        bound << AppColumnBinding(v);
    }
    const QString sql = QStringLiteral("Insert Into appointments (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") Values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    bool began = false;
    try {
        dao::BeginTransImmediate(db);
        began = true;
        auto max = db.OpenRecordset(QStringLiteral("Select Max(AppID) From appointments"), dao::dbOpenForwardOnly);
        // An empty table yields Null and the first key 1; otherwise a highest key of 41 gives 42.
        r.appID = (max->EOF_() || max->Fields(0).isNull()) ? 1 : NullToLong(max->Fields(0)) + 1;
        max->Close();
        bound[0] = qlonglong(r.appID);
        r.statement = StatementText(sql, bound);
        db.Execute(sql, bound, dao::dbFailOnError);
        db.CommitTrans();
        // Cleared only after the commit returned, so a commit that throws is still rolled back
        // below.
        began = false;
        r.stored = true;
    } catch (const std::exception& e) {
        r.error = AsAppError(e);
        // Still empty when the begin or the key query failed; the report then shows Null for
        // AppID.
        if (r.statement.isEmpty())
            r.statement = StatementText(sql, bound);
    }
    if (began)
        RollbackQuietly(db);
    return r;
}

AppointmentWriteResult UpdateAppointment(dao::Database& db, long appID, const std::vector<AppColumnValue>& values)
{
    AppointmentWriteResult r;
    r.appID = appID;
    // Without columns the SQL would read "Set Where", which no engine accepts.
    if (values.empty()) {
        r.stored = true;
        return r;
    }
    QStringList sets;
    QVariantList bound;
    for (const AppColumnValue& v : values) {
        sets << v.column + QStringLiteral("=?");
        bound << AppColumnBinding(v);
    }
    // AppID goes last because its mark stands in the Where clause, after those of the Set list.
    bound << qlonglong(appID);
    const QString sql =
        QStringLiteral("Update appointments Set ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" Where AppID=?");
    r.statement = StatementText(sql, bound);
    try {
        db.Execute(sql, bound, dao::dbFailOnError);
        r.stored = true;
    } catch (const std::exception& e) {
        r.error = AsAppError(e);
    }
    return r;
}
