#pragma once
// Clicks as the program's controls report them: a press and a release of the
// left button inside the control make a click, a double click follows that
// click, and the release that ends a double click is no second click.
#include <QMouseEvent>
#include <QWidget>

class ClickTracker {
public:
    void press(const QMouseEvent& e)
    {
        if (e.button() == Qt::LeftButton)
            m_pressed = true;
    }
    // True when the release completes a click on the widget.
    bool release(const QMouseEvent& e, const QWidget& widget)
    {
        const bool click = m_pressed && !m_afterDouble && e.button() == Qt::LeftButton &&
                           widget.rect().contains(e.position().toPoint());
        m_pressed = false;
        m_afterDouble = false;
        return click;
    }
    // True for a double click of the left button.
    bool doubleClick(const QMouseEvent& e)
    {
        if (e.button() != Qt::LeftButton)
            return false;
        m_afterDouble = true;
        m_pressed = false;
        return true;
    }

private:
    bool m_pressed = false;
    bool m_afterDouble = false;
};
