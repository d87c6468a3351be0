/*
 * Turns a corner and a view size into the stops and centre line of a bent track, and maps a
 * pointer position back to a mode. The corner only picks two signs, so one formula mirrored about
 * the view's centre serves every placement. trackPath and nearestMode both build on stopPoints,
 * which keeps the line and the hit test in agreement.
 */
#include "canvas/model/CanvasMagneticSwitcherGeometry.h"

#include <cmath>
#include <numbers>

namespace tovan::canvasMagneticSwitcher {

const double stopChord = 2 * trackRadius * std::sin(22.5 * std::numbers::pi / 180);

namespace canvasMagneticSwitcherGeometryDetail {

// The signs point from the corner toward the middle of the view, so the arc bulges away from the
// corner.
struct TrackFrame {
    QPointF centre;
    double sx;
    double sy;
};

TrackFrame trackFrame(CanvasModeRailPlacement corner, QSizeF size)
{
    return {QPointF(size.width() / 2, size.height() / 2), canvasModeRailPlacement::isLeft(corner) ? 1.0 : -1.0,
            canvasModeRailPlacement::isTop(corner) ? 1.0 : -1.0};
}

// The angle starts at the vertical axis: for a top corner, 0 lies straight below the centre and
// π/2 straight beside it.
QPointF arcPoint(const TrackFrame& f, double angle)
{
    return {f.centre.x() + f.sx * trackRadius * std::sin(angle), f.centre.y() + f.sy * trackRadius * std::cos(angle)};
}

} // namespace canvasMagneticSwitcherGeometryDetail

using canvasMagneticSwitcherGeometryDetail::arcPoint;
using canvasMagneticSwitcherGeometryDetail::trackFrame;
using canvasMagneticSwitcherGeometryDetail::TrackFrame;

std::array<QPointF, 5> stopPoints(CanvasModeRailPlacement corner, QSizeF size)
{
    const TrackFrame f = trackFrame(corner, size);
    const double cx = f.centre.x(), cy = f.centre.y();
    // For a top left corner and a 136 square: about (29.7, 118), (68, 118), (103.4, 103.4), (118,
    // 68), (118, 29.7).
    return {QPointF(cx - f.sx * stopChord, cy + f.sy * trackRadius), arcPoint(f, 0), arcPoint(f, std::numbers::pi / 4),
            arcPoint(f, std::numbers::pi / 2), QPointF(cx + f.sx * trackRadius, cy - f.sy * stopChord)};
}

QPointF stopPoint(CanvasWorkspaceMode mode, CanvasModeRailPlacement corner, QSizeF size)
{
    const auto& ring = canvasWorkspaceMode::ringModes;
    size_t index = 0;
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == mode)
            index = i;
    return stopPoints(corner, size)[index];
}

CanvasWorkspaceMode nearestMode(QPointF point, CanvasModeRailPlacement corner, QSizeF size)
{
    const auto stops = stopPoints(corner, size);
    const auto& ring = canvasWorkspaceMode::ringModes;
    size_t best = 0;
    double bestDistance = 0;
    // Runs over the modes, not the stops, so the extra last stop is never chosen.
    for (size_t i = 0; i < ring.size(); ++i) {
        const QPointF d = stops[i] - point;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return ring[best];
}

QPainterPath trackPath(CanvasModeRailPlacement corner, QSizeF size)
{
    const TrackFrame f = trackFrame(corner, size);
    const auto stops = stopPoints(corner, size);
    QPainterPath path(stops[0]);
    path.lineTo(stops[1]);
    // Starts at 1 because stops[1] is already angle 0; j = 16 lands on stops[3].
    for (int j = 1; j <= 16; ++j) {
        const double t = std::min(j / 16.0, 1.0);
        path.lineTo(arcPoint(f, t * std::numbers::pi / 2));
    }
    path.lineTo(stops[4]);
    return path;
}

QSizeF tooltipOffset(QPointF stop, QSizeF size)
{
    // Within 4 units of a centre line that axis gets no push: (68, 118) in a 136 square gives (0,
    // -28).
    const double cx = size.width() / 2, cy = size.height() / 2;
    const double dx = stop.x() < cx - 4 ? 40 : stop.x() > cx + 4 ? -40 : 0;
    const double dy = stop.y() < cy - 4 ? 28 : stop.y() > cy + 4 ? -28 : 0;
    return {dx, dy};
}

} // namespace tovan::canvasMagneticSwitcher
