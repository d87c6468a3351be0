/*
 * Feeds a graphics view's mouse, wheel and pinch events to the gesture input. Presses go to the
 * scene first, and a drag starts only if they come back unaccepted; from then on, moves and the
 * left release bypass the scene.
 */
#include "ui-kit/CanvasGestureView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace tovan {

void CanvasGestureView::pressBackground(QMouseEvent* event)
{
    if (event->isAccepted() || event->button() != Qt::LeftButton)
        return;
    m_gestures.press(event->position(), this, viewport());
    event->accept();
}

void CanvasGestureView::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    pressBackground(event);
}

void CanvasGestureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    // The second press of a double click arrives here instead of as a press, so it must start a
    // drag too.
    pressBackground(event);
}

void CanvasGestureView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gestures.isPressed()) {
        // Moves without the left button are swallowed but do not pan.
        if (event->buttons() & Qt::LeftButton)
            m_gestures.move(event->position());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void CanvasGestureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_gestures.isPressed() && event->button() == Qt::LeftButton) {
        m_gestures.release(viewport());
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void CanvasGestureView::wheelEvent(QWheelEvent* event)
{
    m_gestures.wheel(event);
}

bool CanvasGestureView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && m_gestures.nativeGesture(static_cast<QNativeGestureEvent*>(event)))
        return true;
    return QGraphicsView::viewportEvent(event);
}

} // namespace tovan
