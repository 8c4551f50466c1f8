/*
 * Numbers new direct codes, clears and reads the default marks of the two quick tables, and
 * converts column values to list text and editor text back to column values. Database access goes
 * through gMainDb or OpenMainRecordset, and errors are raised to the caller, with no message shown
 * here. The two Make functions change the table and then the global, while the two Read functions
 * return the stored code and leave the globals alone.
 */
#include "reference/modCodes.h"

#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/Currency.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QDateTime>

QString gDefaultQuickCode;
QString gDefaultCityCode;

namespace {

// The whole number the leading digits of a text make (blanks before them
// skipped), 0 when it starts with none: a stored code read as a number.
qint64 CodeNumber(const QString& text)
{
    qint64 number = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    // The test against 128 is needed because isDigit also accepts digits of other scripts, whose
    // code minus '0' would be no digit value. "00042" gives 42 and "12A4" gives 12.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        number = number * 10 + (text[i].unicode() - '0');
    return number;
}

void ExecuteOnMain(const QString& sql)
{
    // Raises a reportable error when no database is open, where the call below would go through a
    // null pointer.
    if (!gMainDb)
        RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
    gMainDb->Execute(sql, gExecOptions);
}

QString FirstDefault(const QString& sql)
{
    auto rs = OpenMainRecordset(sql, dao::dbOpenForwardOnly);
    QString code;
    if (!rs->EOF_()) {
        // A marked row whose QuickCode is Null gives the same empty result as no marked row.
        const QVariant value = rs->Fields(QStringLiteral("QuickCode"));
        code = value.isNull() ? QString() : value.toString();
    }
    rs->Close();
    return code;
}

}  // namespace

QString NextDirectCode()
{
    auto rs = OpenMainRecordset(QStringLiteral("Select Max(ServiceCode) From servicecodesdirect"),
                                dao::dbOpenForwardOnly);
    // Max over an empty table still returns one row, holding Null, so the end-of-file test alone
    // would not catch that case.
    const QVariant highest = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    const qint64 last = highest.isNull() ? 0 : CodeNumber(highest.toString());
    // The number is padded with zeros to five digits: "00041" is read as 41 and gives "00042".
    return QStringLiteral("%1").arg(last + 1, 5, 10, QLatin1Char('0'));
}

void MakeDefaultQuickCode(const QString& code)
{
    // The statement runs first, so an error leaves before the global is touched. Afterwards no row
    // is marked until the caller inserts its own, although the global already names the new code.
    ExecuteOnMain(QStringLiteral("Update quickservcodes Set IsDefault='N' Where IsDefault='Y';"));
    gDefaultQuickCode = code;
}

void MakeDefaultCityCode(const QString& code)
{
    ExecuteOnMain(QStringLiteral("Update quickcitycodes Set IsDefault='N' Where IsDefault='Y';"));
    gDefaultCityCode = code;
}

QString ReadDefaultQuickCode()
{
    return FirstDefault(QStringLiteral("Select * From quickservcodes Where IsDefault='Y'"));
}

QString ReadDefaultCityCode()
{
    return FirstDefault(QStringLiteral("Select * From quickcitycodes Where isDefault='Y'"));
}

QString CodeCellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FormatShortDate(value);
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: a sum of 0.1 and 0.2 shows as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        break;
    }
    // Currency is a registered type whose id is only known at run time, so it cannot be a case of
    // the switch above.
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        const Currency amount = value.value<Currency>();
        // The raw value counts ten-thousandths, so a remainder of 0 by 100 means whole cents. Raw
        // 123400 shows as 12.34, while raw 123450 keeps its third decimal as 12.345.
        return amount.raw() % 100 == 0 ? amount.toFixed(2) : amount.toString();
    }
    return value.toString();
}

std::optional<bool> ParseYesNo(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers are tried after the words, so "-1" and "1" both mean yes and "0" means no.
    if (const std::optional<double> n = ParseNumber(t))
        return *n != 0;
    return std::nullopt;
}

QVariant CodeFieldValue(const QString& text, const dao::Field& field)
{
    // Raising leaves the function, which is why the cases below can read their optional right
    // after the check.
    const auto mismatch = [&field, &text]() {
        RaiseError(dao::errTypeMismatch,
                   QStringLiteral("Data type conversion error. ('%1' for field '%2')").arg(text, field.Name));
    };
    // Tested before the type, so clearing a box never counts as a mismatch, whatever the column.
    if (text.isEmpty())
        return field.Type == dao::dbBoolean ? QVariant(false) : QVariant();
    switch (field.Type) {
    case dao::dbBoolean: {
        const std::optional<bool> yes = ParseYesNo(text);
        if (!yes)
            mismatch();
        return QVariant(*yes);
    }
    case dao::dbDate: {
        const std::optional<QDate> date = ToDate(text);
        if (!date)
            mismatch();
        return QVariant(*date);
    }
    case dao::dbCurrency: {
        Currency amount;
        // The exact parse comes first to keep the amount out of binary floating point. Only text
        // it refuses but ParseNumber accepts takes the way through a double.
        if (Currency::tryParse(text, &amount))
            return amount.toVariant();
        const std::optional<double> n = ParseNumber(text);
        if (!n)
            mismatch();
        return Currency::fromDouble(*n).toVariant();
    }
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbSingle:
    // Whole-number and floating columns share this path, and both receive a double.
    case dao::dbDouble: {
        const std::optional<double> n = ParseNumber(text);
        if (!n)
            mismatch();
        return QVariant(*n);
    }
    default:
        return text;
    }
}
