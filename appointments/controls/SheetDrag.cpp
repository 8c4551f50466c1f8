/*
 * Runs a drag through an application-wide event filter, so moves and the release are seen
 * whichever widget receives them. Begin creates the one SheetDrag kept in g_current; MoveTo and
 * DropAt find the sheet under the pointer and turn its position into enter, over, leave and drop
 * calls. Every way of finishing passes through End, which undoes what Begin and the constructor
 * set up. The label and the sheets are held by QPointer, since they may be destroyed during the
 * drag.
 */
#include "appointments/controls/SheetDrag.h"

#include "appointments/controls/CoolSheet.h"
#include "core/controls/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

SheetDrag* g_current = nullptr;
constexpr char kDragIcon[] = "DragIcon";

}  // namespace

QCursor MoveDragIcon()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // The box the arrow carries, below and right of its tip.
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 192));
    p.drawRect(12, 17, 17, 11);
    p.drawLine(15, 21, 26, 21);
    p.drawLine(15, 24, 23, 24);
    // The arrow, white with a black outline, its tip at the hot spot.
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 16), QPoint(4, 12), QPoint(7, 19), QPoint(9, 18), QPoint(6, 11),
                          QPoint(11, 11)});
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    // The painter must be finished before the pixmap it draws on is handed to the cursor.
    p.end();
    return QCursor(icon, 0, 0);
}

void SetDragIcon(QWidget* label, const QCursor& icon)
{
    if (label)
        label->setProperty(kDragIcon, QVariant::fromValue(icon));
}

SheetDrag::SheetDrag(QWidget* source, const std::vector<CoolSheet*>& targets) : m_source(source)
{
    for (CoolSheet* sheet : targets)
        m_targets.emplace_back(sheet);
    if (!source)
        return;
    source->setProperty("Dragging", true);
    const QVariant icon = source->property(kDragIcon);
    // Override cursors form a stack, so m_iconShown records that one was pushed and End pops no
    // other.
    if (icon.canConvert<QCursor>() && qGuiApp) {
        QGuiApplication::setOverrideCursor(icon.value<QCursor>());
        m_iconShown = true;
    }
}

void SheetDrag::Begin(QWidget* source, const std::vector<CoolSheet*>& targets)
{
    // Abandon sends the old drag's leave and clears g_current before the new drag takes its place.
    if (g_current)
        g_current->Abandon();
    g_current = new SheetDrag(source, targets);
    if (qApp)
        qApp->installEventFilter(g_current);
}

SheetDrag* SheetDrag::Current()
{
    return g_current;
}

CoolSheet* SheetDrag::SheetAt(const QPoint& global) const
{
    for (const QPointer<CoolSheet>& sheet : m_targets) {
        if (!sheet || !sheet->isVisible())
            continue;
        // Only where the sheet is seen: its frame clips what lies outside.
        const QWidget* frame = sheet->parentWidget();
        if (frame && !frame->rect().contains(frame->mapFromGlobal(global)))
            continue;
        if (sheet->rect().contains(sheet->mapFromGlobal(global)))
            return sheet;
    }
    return nullptr;
}

void SheetDrag::MoveTo(const QPoint& global)
{
    CoolSheet* now = SheetAt(global);
    // The sheet being left hears of it before the next one gets its enter. The position is in the
    // old sheet's own twips and may lie outside it.
    if (m_over && now != m_over) {
        const QPoint at = m_over->mapFromGlobal(global);
        m_over->UserControl_DragOver(m_source, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())), 1);
    }
    if (!now) {
        m_over = nullptr;
        return;
    }
    const QPoint at = now->mapFromGlobal(global);
    // Worked out before m_over is updated; afterwards the two would always be equal and no enter
    // would be sent.
    const short state = now == m_over ? 2 : 0;
    m_over = now;
    now->UserControl_DragOver(m_source, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())), state);
}

void SheetDrag::DropAt(const QPoint& global)
{
    CoolSheet* target = SheetAt(global);
    // The release can land on another sheet than the last move did, so the old one still gets its
    // leave. The sheet that takes the drop gets none.
    if (m_over && m_over != target) {
        const QPoint at = m_over->mapFromGlobal(global);
        m_over->UserControl_DragOver(m_source, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())), 1);
    }
    // The drag is ended before the drop is delivered, so the drop handler runs with the normal
    // pointer and may begin a new drag. The source is copied first because End schedules this
    // object for deletion.
    QPointer<QWidget> source = m_source;
    End();
    if (target) {
        const QPoint at = target->mapFromGlobal(global);
        target->UserControl_DragDrop(source, float(PixelsToTwips(at.x())), float(PixelsToTwips(at.y())));
    }
}

void SheetDrag::Abandon()
{
    if (m_over)
        m_over->UserControl_DragOver(m_source, 0, 0, 1);
    End();
}

void SheetDrag::End()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_iconShown) {
        QGuiApplication::restoreOverrideCursor();
        m_iconShown = false;
    }
    if (m_source)
        m_source->setProperty("Dragging", false);
    if (g_current == this)
        g_current = nullptr;
    // End can run inside this object's own eventFilter, so deletion has to wait until control is
    // back in the event loop.
    deleteLater();
}

bool SheetDrag::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also sends mouse events to the native window object before the widget; skipping
    // non-widgets keeps one move from being handled twice.
    if (!watched->isWidgetType())
        return false;
    // The dragged label went with its window: so does the drag.
    if (!m_source) {
        End();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        MoveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // Returning true keeps the event from the widget under the pointer, which would otherwise
        // react to the mouse during the drag.
        return true;
    case QEvent::MouseButtonRelease:
        DropAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Abandon();
            return true;
        }
        return false;
    default:
        return false;
    }
}
