#pragma once

#include "canvas/model/CanvasModeRailPlacement.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tovan::canvasSwitcherPanel {

// The floating switcher's panel is centred this far inside a corner of the notebook window's frame,
// so that the switcher's track wraps around the corner outside the window.
inline constexpr double cornerInset = 22;
inline constexpr QSizeF panelSize{136, 136};
// A panel counts as fitting on a screen when at least this share of it lies in the screen's
// available area.
inline constexpr double minimumVisibleShare = 0.98;

// The panel's frame at `corner` of `windowFrame` (global, y down, the frame with its title bar).
QRectF panelFrame(CanvasModeRailPlacement corner, const QRectF& windowFrame, QSizeF size = panelSize);
// Whether `frame` lies in `available` by at least the minimum share.
bool fits(const QRectF& frame, const QRectF& available);
// `preferred` when its panel fits the screen's available area, else the first other corner that
// fits, trying first the mirror across the side(s) it overflows; none when no corner fits.
std::optional<CanvasModeRailPlacement> fittedPlacement(CanvasModeRailPlacement preferred, const QRectF& windowFrame,
                                                       const QRectF& available);

} // namespace tovan::canvasSwitcherPanel
