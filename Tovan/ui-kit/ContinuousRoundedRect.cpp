#include "ui-kit/ContinuousRoundedRect.h"

#include <algorithm>

namespace tovan::kit {

namespace {
// How far along each edge the corner curve starts, and where its control points sit, both as multiples
// of the nominal radius. The control points lie on the edges, so the tangent is continuous; the long
// run-in keeps the curvature small where the curve leaves the edge, and the corner's midpoint lands
// close to where a circular corner of the same radius would put it.
constexpr double kRunIn = 1.528;
constexpr double kControl = 0.29;
} // namespace

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    if (radius >= half)
        return capsule(rect);
    double e = kRunIn * radius;
    double a = kControl * radius;
    if (e > half) {
        // Not enough edge for the full run-in: shrink the corner's shape proportionally.
        const double k = half / e;
        e *= k;
        a *= k;
    }
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + e, t);
    path.lineTo(r - e, t);
    path.cubicTo(r - a, t, r, t + a, r, t + e);
    path.lineTo(r, b - e);
    path.cubicTo(r, b - a, r - a, b, r - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + a, b, l, b - a, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + a, l + a, t, l + e, t);
    path.closeSubpath();
    return path;
}

} // namespace tovan::kit
