#pragma once
// The schedule of benefits as stored in servicecodes: the fee row of a code
// and the schedule fee of a stored service code by its suffix.
#include "claims/entry/FeeCalc.h"

#include <optional>

// The fee columns of the servicecodes row keyed by the code without its
// suffix; nullopt when there is none.
std::optional<FeeRow> FeeRowOf(const QString& key);
// The schedule fee of a service code (its last character the suffix) for a
// provider's specialty; nullopt when the code is not in the schedule or its
// suffix has no fee column. Each caller decides what no fee means for it.
std::optional<Currency> ScheduleFee(const QString& serviceCode, long specCode);

// What the repricing of a provider's stored claims needs of the provider.
struct ProviderForFees {
    long specCode = 0;              // 0 when there is none
    std::optional<long> modifier;   // none when Modifier is empty or Null
};
// The provider's row; nullopt when there is none. A Modifier that is not a
// whole number raises 13 naming the provider.
std::optional<ProviderForFees> ReadProviderForFees(const QString& doctorId);
