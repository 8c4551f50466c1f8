#pragma once
// What a user sees of a window's layout, checked by the font's metrics: every
// visible label, button, check box, option button, tab, grid header and short
// box shows its whole caption, no control reaches past the edge of what holds
// it, and no control covers a sibling or the title band, unless the window
// places them so on purpose.
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// Two controls of a window that are meant to lie over one another, by their
// names, with the reason: the second may also be the name of the container
// that the first reaches out of, or "" for the title band.
struct IntendedOverlap {
    const char* window;
    const char* first;
    const char* second;
    const char* reason;
};

// The faults of the window as it is shown now, one line each. Every tab of
// every tab strip is looked at in turn (its change handlers run); the shown
// tabs are restored afterwards.
QStringList LayoutFaults(QWidget& window, const std::vector<IntendedOverlap>& intended = {});
