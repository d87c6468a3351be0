/*
 * Translates wheel, pinch and drag events into calls of the pan, zoom and deselect callbacks, any
 * of which may be unset. A drag runs through press, move and release, which share the last point
 * and a flag that tells a click from a drag. Wheel and pinch events are handled on their own and
 * leave that state alone.
 */
#include "ui-kit/CanvasGestureInput.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace tovan {

QPointF CanvasGestureInput::wheelDelta(QPoint pixelDelta, QPoint angleDelta, bool forZoom)
{
    if (!pixelDelta.isNull())
        return QPointF(pixelDelta);
    // Eighths of a degree, 120 a notch.
    if (forZoom)
        return QPointF(angleDelta) / 8.0;
    const double perNotch = QApplication::wheelScrollLines() * scrollLinePoints;
    // With three scroll lines, a notch of 120 becomes 3 × 20 = 60 points.
    return QPointF(angleDelta) / 120.0 * perNotch;
}

bool CanvasGestureInput::wheelZooms(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}

double CanvasGestureInput::wheelZoomFactor(double verticalDelta)
{
    // The exponential makes steps compose: deltas of 5 and 10 zoom as much as one of 15, and the
    // opposite delta undoes them.
    return std::exp(-wheelZoomRate * verticalDelta);
}

bool CanvasGestureInput::wheel(QWheelEvent* event)
{
    event->accept();
    if (wheelZooms(event->modifiers())) {
        const QPointF delta = wheelDelta(event->pixelDelta(), event->angleDelta(), true);
        if (zoom)
            zoom(wheelZoomFactor(delta.y()), event->position());
        return true;
    }
    const QPointF delta = wheelDelta(event->pixelDelta(), event->angleDelta(), false);
    if (pan)
        pan(QSizeF(-delta.x(), -delta.y()));
    return true;
}

bool CanvasGestureInput::nativeGesture(QNativeGestureEvent* event)
{
    if (event->gestureType() != Qt::ZoomNativeGesture)
        return false;
    event->accept();
    if (zoom)
        zoom(1 + event->value(), event->position());
    return true;
}

void CanvasGestureInput::press(QPointF point, QWidget* focusTarget, QWidget* cursorHost)
{
    if (focusTarget)
        focusTarget->setFocus(Qt::MouseFocusReason);
    m_lastDragPoint = point;
    m_dragged = false;
    if (cursorHost)
        cursorHost->setCursor(Qt::ClosedHandCursor);
}

void CanvasGestureInput::move(QPointF point)
{
    if (m_lastDragPoint) {
        const QPointF last = *m_lastDragPoint;
        if (pan)
            pan(QSizeF(point.x() - last.x(), point.y() - last.y()));
        // Set even when no pan callback exists, so a drag does not end as a deselect.
        m_dragged = true;
    }
    m_lastDragPoint = point;
}

void CanvasGestureInput::release(QWidget* cursorHost)
{
    const bool wasPressed = m_lastDragPoint.has_value();
    m_lastDragPoint.reset();
    if (cursorHost)
        cursorHost->setCursor(Qt::OpenHandCursor);
    // The press state is read before the reset above; a release without a press deselects nothing.
    if (wasPressed && !m_dragged && deselect)
        deselect();
}

} // namespace tovan
