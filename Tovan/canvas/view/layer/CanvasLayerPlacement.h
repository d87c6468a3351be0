#pragma once

#include "canvas/model/CanvasFocusLayout.h"
#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/CanvasViewport.h"

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace tovan {

// Where the canvas layer puts the viewport and what it shows: pure functions of the arrangement,
// the view state and the canvas size, so tests need no window.
namespace canvasLayerPlacement {

using NodeMap = CanvasIdMap<CanvasNodeLayout>;

// The node's rectangle in screen points under the viewport.
QRectF screenFrame(const CanvasNodeLayout& node, const CanvasViewport& viewport);

// The arrangement's nodes without the descendants of collapsed branches (a collapsed question itself
// stays unless it lies below another collapsed one). Nothing is laid out again.
NodeMap visibleNodes(const NodeMap& nodes, const QList<CanvasQuestion>& questions, const QSet<QUuid>& collapsed);

// The expanded card centred horizontally, its centre at the focus layout's height, at its scale.
CanvasViewport focusedViewport(const CanvasNodeLayout& node, QSizeF viewportSize);

// Zoom 1 with the canvas point in the middle of the canvas.
CanvasViewport centeredViewport(CanvasWorldPoint center, QSizeF viewportSize);

struct InitialPlacement {
    CanvasViewport viewport;
    // Whether the browsed root is to be written, and its new value (absent clears it).
    bool writesBrowsedRoot = false;
    std::optional<QUuid> browsedRootID;
    bool operator==(const InitialPlacement&) const = default;
};

// The first placement for loaded questions: the selected question when it has a node; else the
// browsed root when it still is a root, else the first root (stored as the browsed root), else the
// hub at the origin. A root is centred at zoom 1; where that leaves the hub (`notebookSize`,
// centred on the origin) cut at the canvas's edge, the view moves toward the hub as far as the root
// stays whole, so that in a small window the notebook's title shows beside its root.
InitialPlacement initialPlacement(const NodeMap& nodes, const std::optional<QUuid>& selectedID,
                                  const QList<QUuid>& overviewRoots, const std::optional<QUuid>& browsedRootID,
                                  QSizeF viewportSize, QSizeF notebookSize = {});

// How far the placement keeps the hub and its root from the canvas's sides.
inline constexpr double hubRootMargin = 22;

// The side a tree hangs from: +1 when the map is empty or has no entry, else the entry's sign.
double sideOf(const CanvasIdMap<double>& directions, const QUuid& id);

} // namespace canvasLayerPlacement

} // namespace tovan
