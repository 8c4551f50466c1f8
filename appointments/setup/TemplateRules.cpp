/*
 * Works out band starts in minutes after midnight and print line heights, answering nullopt where
 * a rule refuses the value.
 */
#include "appointments/setup/TemplateRules.h"

#include "claims/entry/LineCells.h"

#include <cmath>

namespace {
constexpr long kDayMinutes = 1440;
}

std::optional<long> TemplateInsertTime(bool emptyTemplate, long currentTime)
{
    if (emptyTemplate)
        return 0;
    // After 0 the next band starts at 540; after 1380 it would start at 1440, which is refused.
    const long start = currentTime == 0 ? 540 : currentTime + 60;
    if (start >= kDayMinutes)
        return std::nullopt;
    return start;
}

std::optional<long> TemplateMovedTime(const std::vector<long>& starts, int row, long step, bool later)
{
    if (row <= 0 || row >= int(starts.size()))
        return std::nullopt;
    const long time = starts[size_t(row)];
    if (later) {
        const long limit = row + 1 < int(starts.size()) ? starts[size_t(row) + 1] : kDayMinutes;
        // With starts 0, 540, 555 and step 15, row 1 cannot move later, as 555 is not below 555.
        if (time + step < limit)
            return time + step;
        return std::nullopt;
    }
    if (starts[size_t(row) - 1] < time - step)
        return time - step;
    return std::nullopt;
}

std::optional<double> LineHeightFromText(const QString& text)
{
    const double value = LeadingNumber(text);
    if (value >= 1.0 && value <= 3.0)
        return value;
    return std::nullopt;
}
