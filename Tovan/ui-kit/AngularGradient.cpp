#include "ui-kit/AngularGradient.h"

#include <algorithm>
#include <cmath>

namespace tovan::kit {

QConicalGradient angularGradient(const QPointF& center, double startDegrees, const QGradientStops& stops)
{
    // Qt's angle is counter-clockwise on screen; location L at clockwise angle start + 360 L is Qt
    // position 1 − L measured from Qt angle −start.
    double qtAngle = std::fmod(-startDegrees, 360.0);
    if (qtAngle < 0)
        qtAngle += 360.0;
    QConicalGradient gradient(center, qtAngle);
    QGradientStops mirrored;
    mirrored.reserve(stops.size());
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        mirrored.append({std::clamp(1.0 - it->first, 0.0, 1.0), it->second});
    gradient.setStops(mirrored);
    return gradient;
}

double clockwiseAngle(const QPointF& center, const QPointF& point)
{
    double degrees = std::atan2(point.y() - center.y(), point.x() - center.x()) * 180.0 / M_PI;
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

} // namespace tovan::kit
