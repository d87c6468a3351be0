#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"

#include <QPointF>

namespace tovan {

// Maps canvas world coordinates onto a view: a world point p is shown at p * zoom + offset.
struct CanvasViewport {
    static constexpr double minimumZoom = 0.3;
    static constexpr double maximumZoom = 2.2;

    CanvasWorldPoint offset;
    double zoom = 1;

    // Zooms by `factor` (clamped to 0.3…2.2; a product that is not a number gives 0.3) keeping
    // the world point under `anchor` (view coordinates) where it is.
    void zoomBy(double factor, QPointF anchor);

    QPointF viewPoint(CanvasWorldPoint world) const { return {world.x * zoom + offset.x, world.y * zoom + offset.y}; }

    bool operator==(const CanvasViewport&) const = default;
};

} // namespace tovan
