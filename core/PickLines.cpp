/*
 * Paints the highlighted line of a pick list and turns mouse events on a line's parts into toggles
 * and highlights. The highlighted index belongs to the caller, the pending click to PickLineMouse.
 */
#include "core/PickLines.h"

#include "core/WindowLook.h"
#include "core/controls/VbColor.h"

#include <QMouseEvent>

void HighlightPickLine(const ControlArray<QLabel>& boxes, int& highlighted, int line)
{
    HighlightPickLine(boxes, highlighted, line, [](int) { return gFieldColor; });
}

void HighlightPickLine(const ControlArray<QLabel>& boxes, int& highlighted, int line,
                       const std::function<long(int line)>& ownColor)
{
    if (line == highlighted)
        return;
    // The index may be -1 or name a line since removed, so the box is looked up before it is
    // repainted.
    if (boxes.Contains(highlighted))
        SetWidgetBackColor(boxes[highlighted], ownColor(highlighted));
    highlighted = line;
    if (line >= 0 && boxes.Contains(line))
        SetWidgetBackColor(boxes[line], gFocusColor);
}

bool PickLineMouse::handle(QEvent* e, bool isBox, bool movesHighlight, const std::function<void()>& toggle,
                           const std::function<void()>& highlight)
{
    switch (e->type()) {
    case QEvent::MouseMove:
        if (movesHighlight)
            highlight();
        return false;
    case QEvent::MouseButtonPress:
        // A press only arms the click; the toggle waits for the left button's release.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            m_clickPending = true;
        return true;
    case QEvent::MouseButtonRelease:
        // The release after a double-click's second press is no click.
        if (m_clickPending && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            toggle();
        m_clickPending = false;
        return true;
    case QEvent::MouseButtonDblClick:
        // Qt sends press, release, double-click, release: clearing the flag keeps the last release
        // from toggling once more.
        m_clickPending = false;
        if (isBox)
            highlight();
        else
            toggle();
        return true;
    default:
        return false;
    }
}
