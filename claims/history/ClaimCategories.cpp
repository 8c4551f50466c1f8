/*
 * Turns a claim's type text into a category number, and that number back into the texts shown on
 * rows and total lines. One table serves both directions: an entry's position is its number, so
 * reordering the entries changes what callers' numbers mean.
 */
#include "claims/history/ClaimCategories.h"

#include <array>

namespace {
struct Category {
    const char* type;
    const char* shortName;
};
constexpr std::array<Category, 6> kCategories{{{"HCP - P", "HCP-P"},
                                               {"HCP - S", "HCP-S"},
                                               {"RMB", "RMB"},
                                               {"WCB", "WCB"},
                                               {"Direct", "Direct"},
                                               {nullptr, "3rd.P."}}};
}  // namespace

long PayProgIndex(const QString& payProg)
{
    if (payProg.trimmed().isEmpty())
        return kNoPayProgIndex;
    // Stops before the last entry, which has no text to compare. Only the blank test trims, so
    // "RMB " with a trailing blank is not "RMB" and falls to 5.
    for (long i = 0; i < long(kCategories.size()) - 1; ++i)
        if (payProg == QLatin1String(kCategories[size_t(i)].type))
            return i;
    return long(kCategories.size()) - 1;
}

QString PayProgShortName(long index)
{
    if (index < 0 || index >= long(kCategories.size()))
        return QString();
    return QString::fromLatin1(kCategories[size_t(index)].shortName);
}

QString PayProgOfIndex(long index)
{
    if (index < 0 || index >= long(kCategories.size()) || !kCategories[size_t(index)].type)
        return QString();
    return QString::fromLatin1(kCategories[size_t(index)].type);
}

QString PayProgTotalName(long index)
{
    return index == kNoPayProgIndex ? QStringLiteral("no type") : PayProgShortName(index);
}
