#pragma once
// The fee rule of a service line, free of the window: the table fee of a
// code by its suffix and the provider's specialty, the unit fee, the line fee
// with its count and percentage, and percentage premiums over the lines above.
// Money stays Currency throughout; every division rounds half to even.
#include "platform/Currency.h"

#include <QString>
#include <optional>
#include <vector>

// The fee columns of one servicecodes row (Null read as 0).
struct FeeRow {
    Currency feeGeneral, feeSpecialist, feeAssistant, feeAna, feeNonAna;
    long unitsAssistant = 0, unitsAna = 0, unitsNonAna = 0;
};

struct TableFee {
    bool found = false;
    Currency fee;
    long units = 0;
};

// Specialties 0 and 12 bill the general fee first.
bool IsGeneralPractice(long specCode);
// The table fee a code's last letter picks (A by the provider's kind of
// practice, B, C); no value when the code has no servicecodes row or the
// letter has no fee column, which is not the same as a fee of 0.
std::optional<Currency> ScheduleFeeOf(QChar suffix, const std::optional<FeeRow>& row, long specCode);
// The fee column the code's last character picks; row is the code's
// servicecodes row, nullopt when it has none. Not five characters: not found.
TableFee TableFeeOf(const QString& code, const std::optional<FeeRow>& row, long specCode);

// amount × numerator / denominator, rounded to the nearest 0.0001, halves to even.
Currency ScaleRounded(Currency amount, qint64 numerator, qint64 denominator);
// The fee of one unit: fee / units when there are units, else the fee.
Currency UnitFee(Currency fee, long units);
// unit × services, then the percentage unless it is 100.
Currency LineFee(Currency unitFee, long services, long percent);

// A line above a premium, nearest first. tableFee is nullopt when the line
// has no code or its code is not in the table (passed over).
struct LineAbove {
    QString code;
    std::optional<Currency> tableFee;
    QString feeText;  // the fee cell as shown
};
// Premiums of E082/E083 count only the nearest priced line when Option26 is on.
bool PremiumOfOneLine(const QString& code, bool option26);
// percent % of the fees shown on the counted lines above. A fee text that is
// not a number raises VB error 13.
Currency PremiumAmount(long percent, bool oneLineOnly, const std::vector<LineAbove>& above);

// "#,##0.00" in the user's locale, rounded half away from zero.
QString FormatLineFee(Currency amount);
// A fee cell's text in the user's format (grouping and currency symbol
// accepted); raises VB error 13 when it is not a number.
Currency ParseLineFee(const QString& text);
// The same test without raising: nullopt when the text is not a number.
std::optional<Currency> TryParseLineFee(const QString& text);
// A fee text that is a number but not a whole number of cents ("20.009",
// "37.9525"): a typing slip, which no rounding may turn into a fee.
bool HasFractionOfCent(const QString& text);
// Why such a fee is refused at Save, naming the line (counted from 1) and its code.
QString FractionOfCentRefusal(int lineNumber, const QString& code, const QString& fee);
