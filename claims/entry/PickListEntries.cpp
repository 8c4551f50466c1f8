/*
 * Builds the display rows of the pick lists by joining column values with fixed separators.
 * Columns pass through Text, so a Null leaves a gap but keeps its separators, and the parts after
 * it stay in their places. LiteralLikeText is separate: it prepares typed text for a LIKE search.
 */
#include "claims/entry/PickListEntries.h"

#include "core/Conversions.h"

namespace {

QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

QString DoctorEntry(const QVariant& doctorId, const QVariant& fname, const QVariant& lname)
{
    // Padding does not shorten, so an identifier over eight characters pushes the names to the
    // right; up to eight, they start in the eleventh position.
    return Text(doctorId).toUpper().leftJustified(8, QLatin1Char(' ')) + QStringLiteral("  ") + Text(fname) +
           QLatin1Char(' ') + Text(lname);
}

QString ThirdPartyEntry(const QVariant& thirdPartyId, const QVariant& name)
{
    // A number written with leading zeros; a value that is not one stays as it is.
    bool ok = false;
    const qlonglong id = thirdPartyId.toLongLong(&ok);
    // 7 becomes "007" and 1234 stays "1234". Negative numbers skip the padding, which would put
    // zeros before the minus sign.
    const QString number = ok && id >= 0 ? QString::number(id).rightJustified(3, QLatin1Char('0')) : Text(thirdPartyId);
    return number + QStringLiteral(" - ") + Text(name);
}

QString ProvinceEntry(const QVariant& code, const QVariant& name)
{
    return Text(code) + QStringLiteral(" - ") + Text(name);
}

QString RefDocEntry(const QVariant& providerNum, const QVariant& salutation, const QVariant& fname,
                    const QVariant& lname, bool lastNameFirst)
{
    const QString name = lastNameFirst
                             ? Text(lname) + QStringLiteral(", ") + Text(fname)
                             : Text(salutation) + QLatin1Char(' ') + Text(fname) + QLatin1Char(' ') + Text(lname);
    return Text(providerNum) + QStringLiteral(" - ") + name;
}

QString FacilityEntry(const QVariant& facilityNum, const QVariant& quickCode, const QVariant& description)
{
    return Text(facilityNum) + QStringLiteral(" - (") + Text(quickCode) + QStringLiteral(") ") + Text(description);
}

QString QuickCodeEntry(const QVariant& quickCode, const QVariant& codes, const QVariant& diagCode,
                       const QVariant& feePercent)
{
    const QString diag = Text(diagCode);
    const QString percent = Text(feePercent);
    return Text(quickCode) + QLatin1Char('\t') + Text(codes) + QLatin1Char('\t') +
           (diag.isEmpty() ? QStringLiteral("    ") : diag) + QLatin1Char('\t') +
           (percent.isEmpty() ? QStringLiteral("100") : percent) + QLatin1Char('%');
}

QString DirectCodeEntry(const QVariant& serviceCode, const QVariant& fee, const QVariant& description)
{
    // A Null fee is tested before NullToCurrency, so that it shows as blank and not as an amount.
    return Text(serviceCode) + QLatin1Char('\t') + (fee.isNull() ? QString() : FormatCurrency(NullToCurrency(fee))) + QLatin1Char('\t') +
           Text(description);
}

QString DiagCodeEntry(const QVariant& diagCode, const QVariant& description)
{
    return Text(diagCode) + QLatin1Char('\t') + Text(description);
}

QString LiteralLikeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // Brackets make a wildcard literal: "a*b" becomes "a[*]b". Doing all four in one pass
        // matters, since a later pass for "[" would escape the brackets just added. A lone "]" has
        // no special meaning and is copied.
        if (c == QLatin1Char('[') || c == QLatin1Char('#') || c == QLatin1Char('*') || c == QLatin1Char('?'))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}
