/*
 * Turns stored times into box geometry: PlaceAppItem fits a box to the day and gives its top and
 * height, then LayOutOverlaps shares the width. That runs in two passes, first the overlap counts,
 * with ColumnsNeeded refining those above one, then widths and lefts. Boxes must be in start
 * order, since the scans stop at the first one starting too late and a left is taken from an
 * earlier box.
 */
#include "appointments/controls/SheetLayout.h"

#include "core/Conversions.h"
#include "core/controls/Twips.h"

#include <algorithm>

namespace {

long EndOf(const AppItem& app)
{
    return app.AppTime + app.AppLength;
}

long Rounded(double twips)
{
    return long(RoundHalfEven(twips));
}

}  // namespace

bool AppsOverlap(const AppItem& a, const AppItem& b)
{
    return a.AppTime < EndOf(b) && b.AppTime < EndOf(a);
}

void PlaceAppItem(AppItem& app, long storedTime, long storedLength, long minutesPerSlot, long slotHeight)
{
    // minutesPerSlot must be 1 to 1440: 0 would divide by zero below, and more would put the upper
    // limit under the lower.
    app.AppTime = std::clamp(storedTime, 0L, 1440 - minutesPerSlot);
    app.Top = Rounded(double(app.AppTime) / double(minutesPerSlot) * double(slotHeight));
    app.AppLength = storedLength < 0 ? minutesPerSlot : storedLength;
    if (app.AppTime + app.AppLength > 1440)
        app.AppLength = 1440 - app.AppTime;
    app.Height = std::max(Rounded(double(storedLength) / double(minutesPerSlot) * double(slotHeight)), 120L);
}

long ColumnsNeeded(std::span<const AppItem> apps, const std::vector<long>& list)
{
    if (list.empty())
        return 0;
    std::vector<long> counts(list.size(), 0);
    std::vector<std::vector<long>> lists(list.size());
    for (size_t a = 0; a < list.size(); ++a) {
        const AppItem& own = apps[size_t(list[a])];
        for (size_t b = 0; b < list.size(); ++b) {
            if (b == a)
                continue;
            const AppItem& other = apps[size_t(list[b])];
            if (other.AppTime > EndOf(own))
                break;
            if (AppsOverlap(own, other)) {
                lists[a].push_back(list[b]);
                ++counts[a];
            }
        }
    }
    const auto [smallest, largest] = std::minmax_element(counts.begin(), counts.end());
    // Time spans with equal counts form separate groups whose members all overlap, so the count is
    // the answer.
    if (*smallest == *largest)
        return *largest;
    long result = 0;
    for (size_t a = 0; a < list.size(); ++a) {
        long count = counts[a];
        // A box with no more overlaps than result can't be in a larger group. For 9:00-10:00,
        // 9:00-9:30 and 9:30-10:00 the counts are 2, 1, 1; the first box's neighbours don't
        // overlap each other, so it gives 0 + 1.
        if (count > result && count > 1)
            count = ColumnsNeeded(apps, lists[a]) + 1;
        result = std::max(result, count);
    }
    return result;
}

void LayOutOverlaps(std::span<AppItem> apps, long areaWidth, long scaleWidth)
{
    const size_t n = apps.size();
    // Items before the last one that overlapped nothing end before every
    // later start, so no scan needs to look back past it.
    size_t scanStart = 0;
    for (size_t i = 0; i < n; ++i) {
        AppItem& app = apps[i];
        app.Overlaps = 0;
        app.Left = 0;
        std::vector<long> list;
        for (size_t j = scanStart; j < n; ++j) {
            if (j == i)
                continue;
            if (apps[j].AppTime >= EndOf(app))
                break;
            if (AppsOverlap(app, apps[j])) {
                list.push_back(long(j));
                ++app.Overlaps;
            }
        }
        if (app.Overlaps == 0)
            scanStart = i + 1;
        else if (app.Overlaps > 1)
            app.Overlaps = ColumnsNeeded(apps, list) + 1;
    }
    for (size_t i = 0; i < n; ++i) {
        AppItem& app = apps[i];
        if (app.Overlaps == 0) {
            app.Width = app.NoPatient ? scaleWidth : areaWidth;
            continue;
        }
        app.Width = Rounded(double(areaWidth) / double(app.Overlaps + 1));
        // The nearest earlier overlapping box already has its place. Three columns in 3000 stand
        // at 0, 1000 and 2000; a box following the third would start at 3000 and goes back to 0.
        for (size_t j = i; j-- > 0;) {
            if (AppsOverlap(apps[j], app)) {
                app.Left = apps[j].Left + apps[j].Width;
                if (app.Left >= areaWidth - TwipsPerPixelX())
                    app.Left = 0;
                break;
            }
        }
        if (app.Left + app.Width > areaWidth)
            app.Width = areaWidth - app.Left;
    }
}
