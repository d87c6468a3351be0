#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tovan::kit {

// A rounded rectangle whose corners ease into the straight edges (no curvature jump where a circular
// arc would meet the edge), the "squircle" look of the system's continuous corners. A radius of at
// least half the shorter side gives a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// The capsule (fully rounded ends) filling `rect`.
QPainterPath capsule(const QRectF& rect);

} // namespace tovan::kit
