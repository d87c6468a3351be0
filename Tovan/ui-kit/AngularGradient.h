#pragma once

#include <QConicalGradient>
#include <QGradientStops>
#include <QPointF>

namespace tovan::kit {

// An angular (sweep) gradient as the artwork code describes it: location 0 sits at `startDegrees`
// (0 points along +x), and locations grow clockwise on screen (y grows downward). Qt's conical
// gradient runs the other way, so the stops are mirrored here once.
QConicalGradient angularGradient(const QPointF& center, double startDegrees, const QGradientStops& stops);

// The on-screen clockwise angle in degrees (0 … 360) of `point` around `center`, 0 along +x.
double clockwiseAngle(const QPointF& center, const QPointF& point);

} // namespace tovan::kit
