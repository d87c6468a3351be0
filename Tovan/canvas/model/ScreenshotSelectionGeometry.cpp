/*
 * Turns a screenshot drag into a rectangle within the overlay, tests whether it is large enough,
 * and converts an area in window points to image pixels.
 */
#include "canvas/model/ScreenshotSelectionGeometry.h"

#include <algorithm>
#include <cmath>

namespace tovan::screenshotSelection {

QRectF spannedRect(QPointF origin, QPointF point, const QRectF& bounds)
{
    const QRectF spanned(std::min(origin.x(), point.x()), std::min(origin.y(), point.y()), std::abs(point.x() - origin.x()),
                         std::abs(point.y() - origin.y()));
    const QRectF clipped = spanned.intersected(bounds);
    // A drag along a single axis has no width or height and comes back as a null rectangle, which
    // isCapturable rejects.
    return clipped.isValid() ? clipped : QRectF();
}

bool isCapturable(const QRectF& selection)
{
    return selection.width() >= minimumSide && selection.height() >= minimumSide;
}

QRect cropRect(const QRectF& area, QSize imagePixels, QSizeF windowPoints)
{
    if (windowPoints.width() <= 0 || windowPoints.height() <= 0 || imagePixels.isEmpty())
        return {};
    const double sx = imagePixels.width() / windowPoints.width();
    const double sy = imagePixels.height() / windowPoints.height();
    const QRectF scaled(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy);
    // The corners of a QRect are inclusive, hence the minus one: edges at 10.4 and 20.2 become
    // pixels 10 to 20, a width of 11 that covers both partly touched pixels.
    const QRect outward(QPoint(int(std::floor(scaled.left())), int(std::floor(scaled.top()))),
                        QPoint(int(std::ceil(scaled.right())) - 1, int(std::ceil(scaled.bottom())) - 1));
    return outward.intersected(QRect(QPoint(0, 0), imagePixels));
}

} // namespace tovan::screenshotSelection
