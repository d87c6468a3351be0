#pragma once

#include "canvas/model/CanvasModeRailPlacement.h"
#include "canvas/model/CanvasWorkspaceMode.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <array>

namespace tovan::canvasMagneticSwitcher {

// The floating switcher is a square of this side; its track bends around a quarter circle of
// `trackRadius` about the square's centre.
inline constexpr double side = 136;
inline constexpr QSizeF size{side, side};
inline constexpr double trackRadius = 50;
// The distance between two stops 45° apart on the arc (2 · 50 · sin 22.5°).
extern const double stopChord;
// A drag begins after the pointer moved this far; a release farther than `flingDistance` from
// where the drag began flings the switcher to another corner.
inline constexpr double dragMinimumDistance = 7;
inline constexpr double flingDistance = 90;
// How long a chosen stop shows before the mode is applied.
inline constexpr double selectionDelaySeconds = 0.22;

// The five stops, one chord apart along the track, for a track bent at `corner`, in the view's
// space (origin top left, y down): the four ring modes at 0…3, "Next Corner" at 4.
std::array<QPointF, 5> stopPoints(CanvasModeRailPlacement corner, QSizeF size);
// The stop of a ring mode; a mode without a stop takes the first.
QPointF stopPoint(CanvasWorkspaceMode mode, CanvasModeRailPlacement corner, QSizeF size);
// The ring mode whose stop lies nearest to `point` (the earlier on a tie).
CanvasWorkspaceMode nearestMode(QPointF point, CanvasModeRailPlacement corner, QSizeF size);
// The track's centre line: the first stop, the arc in 16 segments, the last stop.
QPainterPath trackPath(CanvasModeRailPlacement corner, QSizeF size);
// How far a stop's hover label is pushed from the stop, toward the middle of the view.
QSizeF tooltipOffset(QPointF stop, QSizeF size);

} // namespace tovan::canvasMagneticSwitcher
