/*
 * Reads fee data from the main database for a service code or a provider. ScheduleFee splits a
 * stored code into its row key and last character, has FeeRowOf fetch the row and lets
 * ScheduleFeeOf choose the fee. ReadProviderForFees stands apart and turns a doctor's text columns
 * into numbers.
 */
#include "claims/entry/ScheduleFee.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "platform/AppError.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

std::optional<FeeRow> FeeRowOf(const QString& key)
{
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select FeeGeneral, FeeSpecialist, FeeAssistant, UnitsAssistant, FeeAna, UnitsAna, "
                       "FeeNonAna, UnitsNonAna From servicecodes Where ServiceCode=?"),
        QVariantList{key}, dao::dbOpenForwardOnly);
    if (rs->EOF_()) {
        rs->Close();
        return std::nullopt;
    }
    FeeRow row;
    // The field indexes follow the column order of the Select, so the two must be changed
    // together.
    row.feeGeneral = NullToCurrency(rs->Fields(0));
    row.feeSpecialist = NullToCurrency(rs->Fields(1));
    row.feeAssistant = NullToCurrency(rs->Fields(2));
    row.unitsAssistant = NullToLong(rs->Fields(3));
    row.feeAna = NullToCurrency(rs->Fields(4));
    row.unitsAna = NullToLong(rs->Fields(5));
    row.feeNonAna = NullToCurrency(rs->Fields(6));
    row.unitsNonAna = NullToLong(rs->Fields(7));
    rs->Close();
    return row;
}

std::optional<Currency> ScheduleFee(const QString& serviceCode, long specCode)
{
    // back() and left() below need at least one character.
    if (serviceCode.isEmpty())
        return std::nullopt;
    // For "A123B" the key is "A123" and the suffix 'B'; an absent row goes on as nullopt.
    return ScheduleFeeOf(serviceCode.back(), FeeRowOf(serviceCode.left(serviceCode.size() - 1)), specCode);
}

std::optional<ProviderForFees> ReadProviderForFees(const QString& doctorId)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select SpecCode, Modifier From doctors Where DoctorID=?"),
                                     QVariantList{doctorId}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    ProviderForFees p;
    const QString specialty = FieldText(rs->Fields(0)).trimmed();
    p.specCode = IsAllDigits(specialty) ? specialty.toLong() : 0;
    const QString modifier = FieldText(rs->Fields(1)).trimmed();
    rs->Close();
    if (!modifier.isEmpty()) {
        bool whole = false;
        // toLong takes a sign but no fraction: "-10" gives -10, while "1.5" clears whole and
        // raises.
        const long value = modifier.toLong(&whole);
        if (!whole)
            RaiseError(vbErrTypeMismatch,
                       QStringLiteral("The fee modifier \"") + modifier + QStringLiteral("\" of provider ") + doctorId +
                           QStringLiteral(" is not a whole number."),
                       QStringLiteral("Resubmit"));
        p.modifier = value;
    }
    return p;
}
