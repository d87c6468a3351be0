#include "canvas/model/CanvasViewport.h"

#include <algorithm>
#include <cmath>

namespace tovan {

void CanvasViewport::zoomBy(double factor, QPointF anchor)
{
    const double product = zoom * factor;
    const double next = std::isnan(product) ? minimumZoom : std::min(std::max(product, minimumZoom), maximumZoom);
    if (next == zoom)
        return;
    const double old = zoom;
    zoom = next;
    // A zoom that was never a usable scale cannot anchor anything; dividing by it would turn the
    // offset into infinity or NaN and lose the canvas.
    if (!std::isfinite(old) || old <= 0)
        return;
    offset.x = anchor.x() - (anchor.x() - offset.x) / old * next;
    offset.y = anchor.y() - (anchor.y() - offset.y) / old * next;
}

} // namespace tovan
