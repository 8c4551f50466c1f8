#pragma once
// The repair of split claims whose pair of lines is incomplete: a "C" line
// without its "B" line gets one in its own claim, a "B" line of a companion
// claim without its "C" line gets one in the ordinary claim. Companions and
// open claims are those of the split (claims/history/modSplit.h).
#include <QString>
#include <functional>
#include <optional>

namespace splitrepair {

// The ordinary claim of an eight-digit identifier: "1" and its last seven
// digits; nullopt for any other length.
std::optional<QString> OrdinaryClaimId(const QString& claimId);

enum class Repair {
    AddB,  // the "C" button: a "B" line for a "C" line
    AddC,  // the "B" button: a "C" line for a "B" line
};
// Walks every items row and adds the missing lines; returns how many were
// added. A line that cannot be examined or added is skipped uncounted. The
// table is read in windows between which betweenWindows runs (the window's
// events), so no read lasts the whole walk.
long RepairSplitLines(Repair repair, const std::function<void()>& betweenWindows = {});

}  // namespace splitrepair
