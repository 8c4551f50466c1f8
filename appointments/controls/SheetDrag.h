#pragma once
// The one drag of an appointment or of its length over the day sheets of a
// page. The dragged label is the host's move label or a sheet's lblDragSize
// (Tag "!"); while the left button is held, the sheet under the pointer gets
// DragOver with enter (0), over (2) and leave (1), and the release its
// DragDrop, in that sheet's twips. A release beside every sheet, or Esc,
// abandons the drag after a leave. While it runs, the pointer is the
// dragged label's drag icon, when it has one.
#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <vector>

class CoolSheet;
class QWidget;

// The pointer while an appointment is moved: an arrow carrying an appointment box.
QCursor MoveDragIcon();
// The pointer a drag of label shows, as a design's DragIcon; none: the pointer stays.
void SetDragIcon(QWidget* label, const QCursor& icon);

class SheetDrag : public QObject {
    Q_OBJECT
public:
    // Begins dragging source over targets; a drag still running is abandoned first.
    static void Begin(QWidget* source, const std::vector<CoolSheet*>& targets);
    // The drag running, or nullptr.
    static SheetDrag* Current();

    // The pointer at a screen position (pixels), as the mouse reports it.
    void MoveTo(const QPoint& global);
    void DropAt(const QPoint& global);
    void Abandon();
    CoolSheet* Over() const { return m_over; }
    QWidget* Source() const { return m_source; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SheetDrag(QWidget* source, const std::vector<CoolSheet*>& targets);
    CoolSheet* SheetAt(const QPoint& global) const;
    void End();

    QPointer<QWidget> m_source;
    std::vector<QPointer<CoolSheet>> m_targets;
    QPointer<CoolSheet> m_over;
    bool m_iconShown = false;
};
