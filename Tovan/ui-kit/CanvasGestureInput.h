#pragma once

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

class QWheelEvent;
class QNativeGestureEvent;
class QWidget;

namespace tovan {

// Raw pointer input on the empty part of a zoomable canvas, turned into pan, zoom and deselect. The
// host owns offset and zoom and decides what each callback does; this keeps no canvas state. All
// points are the host widget's own (origin top-left, y downward).
//
// Wheel: without Ctrl or Meta (the desktop's Command or Control) it pans by the negated deltas; with
// one of them held it zooms by e^(−0.012 × vertical delta) about the pointer. Pixel deltas (touchpads)
// are used as reported. A wheel that reports only angles (a notched mouse) pans by Qt's scroll
// distance, wheelScrollLines() lines of 20 points a notch, and zooms by its angle in degrees (15 a
// notch), so one notch zooms by about 1.2.
// Pinch: zoom by 1 + the step's magnification about the pointer.
// Primary button: a press takes the keyboard focus (a text field being edited loses it); every move
// during the press pans by its movement; a release after a press that never moved deselects.
class CanvasGestureInput {
public:
    static constexpr double wheelZoomRate = 0.012;
    static constexpr double scrollLinePoints = 20;

    std::function<void()> deselect;
    std::function<void(QSizeF)> pan;
    std::function<void(double, QPointF)> zoom;

    // The deltas a wheel event means, in points: pixel deltas when it has them, else the angle
    // converted as above. `forZoom` picks the zoom conversion for angle-only wheels.
    static QPointF wheelDelta(QPoint pixelDelta, QPoint angleDelta, bool forZoom);
    static bool wheelZooms(Qt::KeyboardModifiers modifiers);
    static double wheelZoomFactor(double verticalDelta);

    // Each returns whether it took the event; a taken event goes no further.
    bool wheel(QWheelEvent* event);
    bool nativeGesture(QNativeGestureEvent* event);
    // `focusTarget` receives the keyboard focus; the cursor changes on `cursorHost`.
    void press(QPointF point, QWidget* focusTarget, QWidget* cursorHost = nullptr);
    void move(QPointF point);
    void release(QWidget* cursorHost = nullptr);

    bool isPressed() const { return m_lastDragPoint.has_value(); }
    bool dragged() const { return m_dragged; }

private:
    std::optional<QPointF> m_lastDragPoint;
    bool m_dragged = false;
};

} // namespace tovan
