#pragma once

#include "ui-kit/CanvasGestureInput.h"

#include <QGraphicsView>

namespace tovan {

// A graphics view whose empty background pans, zooms and deselects through `CanvasGestureInput`:
// a left press the scene does not take starts a drag, the wheel and pinch gestures go to the input.
// Subclasses set the input's callbacks.
class CanvasGestureView : public QGraphicsView {
    Q_OBJECT
public:
    explicit CanvasGestureView(QWidget* parent = nullptr) : QGraphicsView(parent) { }

protected:
    CanvasGestureInput& gestures() { return m_gestures; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void pressBackground(QMouseEvent* event);

    CanvasGestureInput m_gestures;
};

} // namespace tovan
