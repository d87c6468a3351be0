#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace tovan::screenshotSelection {

// Smaller selections (in points, either side) are taken as a click and cancel the capture.
inline constexpr double minimumSide = 8;

// The rectangle a drag from `origin` to `point` spans, clipped to the overlay's `bounds`.
QRectF spannedRect(QPointF origin, QPointF point, const QRectF& bounds);
bool isCapturable(const QRectF& selection);

// The pixels of a window image of `imagePixels` that show `area` (window points, origin top-left) of
// a window `windowPoints` large: scaled per axis, made integral outward, clipped to the image.
QRect cropRect(const QRectF& area, QSize imagePixels, QSizeF windowPoints);

} // namespace tovan::screenshotSelection
