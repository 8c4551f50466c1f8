#pragma once
// What the pick-list pop-ups (the provider and claim-type pickers) share: a
// line is a bordered box behind a check picture and labels, one of the lines
// is highlighted, and the mouse acts on a line by its parts.
#include "core/controls/ControlArray.h"

#include <QLabel>
#include <functional>

class QEvent;

// Gives the box of `line` the focus colour and the one of `highlighted` the
// field colour again; `highlighted` becomes line (-1 for none).
void HighlightPickLine(const ControlArray<QLabel>& boxes, int& highlighted, int line);
// The same where a line has a colour of its own, which it gets back.
void HighlightPickLine(const ControlArray<QLabel>& boxes, int& highlighted, int line,
                       const std::function<long(int line)>& ownColor);

// The mouse over one part of a line: a click toggles the line; a
// double-click toggles it again, except on the box, where it highlights;
// moving over the part highlights, except where movesHighlight is false. A
// double-click's first press is a click of its own.
class PickLineMouse {
public:
    // True when the event is taken.
    bool handle(QEvent* e, bool isBox, bool movesHighlight, const std::function<void()>& toggle,
                const std::function<void()>& highlight);

private:
    bool m_clickPending = false;
};
