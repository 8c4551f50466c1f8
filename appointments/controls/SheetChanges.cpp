/*
 * Decides what a key on a focused box or the end of a length drag should do, and returns that
 * decision without changing anything. The caller carries out the step, so the limits of the day
 * are checked here before a value is handed back.
 */
#include "appointments/controls/SheetChanges.h"

#include "core/controls/KeyMapping.h"

#include <cmath>

namespace {

constexpr long kDayEnd = 1440;

}  // namespace

AppKeyStep AppKeyRule(const AppItem& app, short keyCode, short shift, bool editing, long rightLimit,
                      long minutesPerSlot)
{
    const long slot = minutesPerSlot;
    switch (keyCode) {
    case vbKeyLeft:
        if (editing)
            return {};
        return {app.Left <= 0 ? AppKeyAction::RaiseKeyDown : AppKeyAction::FocusLeftBox};
    case vbKeyRight:
        if (editing)
            return {};
        // A box that ends exactly at rightLimit has nothing to its right, so the key goes to the
        // host.
        return {rightLimit > app.Left + app.Width ? AppKeyAction::FocusRightBox : AppKeyAction::RaiseKeyDown};
    case vbKeyUp:
        if (shift == 0)
            return {AppKeyAction::MoveRowUp};
        // With 15-minute slots a length of 30 becomes 15, but 15 would become 0 and falls through
        // to the empty step.
        if (shift == vbShiftMask && app.AppLength - slot > 0)
            return {AppKeyAction::SetLength, app.AppLength - slot};
        if (shift == vbAltMask && slot <= app.AppTime)
            return {AppKeyAction::SetStart, app.AppTime - slot};
        return {};
    case vbKeyDown:
        if (shift == 0)
            return {AppKeyAction::MoveRowDown};
        // Shift and Alt both move the end one slot later, so one check serves both. It follows the
        // plain key, which must still move the row at the day's end.
        if (app.AppTime + app.AppLength + slot > kDayEnd)
            return {};
        if (shift == vbShiftMask)
            return {AppKeyAction::SetLength, app.AppLength + slot};
        if (shift == vbAltMask)
            return {AppKeyAction::SetStart, app.AppTime + slot};
        return {};
    case vbKeyDelete:
        return {editing ? AppKeyAction::Nothing : AppKeyAction::Delete};
    default:
        return {AppKeyAction::RaiseKeyDownApp};
    }
}

bool EditBoxPassesKey(short keyCode, bool editing)
{
    return !(editing && (keyCode == vbKeyLeft || keyCode == vbKeyRight));
}

std::optional<long> ResizedLength(double y, long slotHeight, long minutesPerSlot, long dragTime, long dragLength)
{
    if (slotHeight <= 0)
        return std::nullopt;
    // Floor keeps a y above the sheet negative, where a plain cast would round it up to row 0.
    const long row = long(std::floor(y / double(slotHeight)));
    // With slotHeight 300, 15-minute slots and y 1000, the row is 3 and ends at minute 60; a start
    // of 30 gives a length of 30.
    const long length = row * minutesPerSlot + minutesPerSlot - dragTime;
    if (length < minutesPerSlot || length == dragLength || dragTime + length > kDayEnd)
        return std::nullopt;
    return length;
}
