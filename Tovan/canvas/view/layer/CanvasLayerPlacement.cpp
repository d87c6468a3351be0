/*
 * Works out where cards stand on screen and which viewport the canvas starts from or focuses with.
 * Everything rests on one rule: screen = offset + zoom * world. The functions keep no state;
 * initialPlacement centres a card first and then, for a root, shifts the result toward the hub.
 */
#include "canvas/view/layer/CanvasLayerPlacement.h"

#include <algorithm>

namespace tovan::canvasLayerPlacement {

// The layout holds centres, the result a top-left corner: offset 100, zoom 2, centre 50 and width
// 40 give 100 + 100 - 40 = 160, with a width of 80.
QRectF screenFrame(const CanvasNodeLayout& node, const CanvasViewport& viewport)
{
    const double zoom = viewport.zoom;
    return {viewport.offset.x + zoom * node.center.x - zoom * node.size.width() / 2,
            viewport.offset.y + zoom * node.center.y - zoom * node.size.height() / 2, zoom * node.size.width(),
            zoom * node.size.height()};
}

NodeMap visibleNodes(const NodeMap& nodes, const QList<CanvasQuestion>& questions, const QSet<QUuid>& collapsed)
{
    if (collapsed.isEmpty())
        return nodes;
    const QSet<QUuid> hidden = CanvasLayoutAlgorithm::subtreeIDs(questions, collapsed);
    if (hidden.isEmpty())
        return nodes;
    NodeMap visible;
    visible.reserve(nodes.size());
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        if (!hidden.contains(it.key()))
            visible.insert(it.key(), it.value());
    }
    return visible;
}

// Solves the screen rule for the offset: width 1000, scale 2 and a centre at x 100 give 500 - 200
// = 300.
CanvasViewport focusedViewport(const CanvasNodeLayout& node, QSizeF viewportSize)
{
    const CanvasFocusLayout focus = CanvasFocusLayout::forViewportSize(viewportSize);
    CanvasViewport viewport;
    viewport.zoom = focus.scale;
    viewport.offset = {viewportSize.width() / 2 - node.center.x * focus.scale, focus.centerY - node.center.y * focus.scale};
    return viewport;
}

CanvasViewport centeredViewport(CanvasWorldPoint center, QSizeF viewportSize)
{
    CanvasViewport viewport;
    viewport.zoom = 1;
    viewport.offset = {viewportSize.width() / 2 - center.x, viewportSize.height() / 2 - center.y};
    return viewport;
}

namespace {
// Moves `viewport` sideways toward the hub where it is cut, keeping `root` whole; no farther than
// the hub needs.
CanvasViewport keepingTheHub(CanvasViewport viewport, const CanvasNodeLayout& root, QSizeF notebookSize,
                             QSizeF viewportSize)
{
    if (notebookSize.isEmpty())
        return viewport;
    const double w = viewportSize.width();
    // The hub is centred on the world origin, which lies on screen at the offset itself. Its size
    // is not scaled, which fits the zoom of 1 that centeredViewport sets.
    const QRectF hub(viewport.offset.x - notebookSize.width() / 2, viewport.offset.y - notebookSize.height() / 2,
                     notebookSize.width(), notebookSize.height());
    const QRectF card = screenFrame(root, viewport);
    double shift = 0;
    // The shift is the smaller of what the hub lacks and the room the card has. With a margin of
    // 20, a width of 1000 and the hub's left at -50, the hub lacks 70; a card ending at 950 leaves
    // 30, so the shift is 30. The max keeps a card already past the margin from turning the shift
    // around.
    if (hub.left() < hubRootMargin && card.left() > hub.left()) // the root hangs right of the hub
        shift = std::min(hubRootMargin - hub.left(), std::max(0.0, w - hubRootMargin - card.right()));
    else if (hub.right() > w - hubRootMargin && card.right() < hub.right()) // left of it
        shift = -std::min(hub.right() - (w - hubRootMargin), std::max(0.0, card.left() - hubRootMargin));
    viewport.offset.x += shift;
    return viewport;
}
} // namespace

InitialPlacement initialPlacement(const NodeMap& nodes, const std::optional<QUuid>& selectedID,
                                  const QList<QUuid>& overviewRoots, const std::optional<QUuid>& browsedRootID,
                                  QSizeF viewportSize, QSizeF notebookSize)
{
    InitialPlacement placement;
    // A selected card with a layout wins and leaves the browsed root unwritten; one without a
    // layout falls through to the roots.
    if (selectedID) {
        if (const auto it = nodes.constFind(*selectedID); it != nodes.cend()) {
            placement.viewport = centeredViewport(it->center, viewportSize);
            return placement;
        }
    }
    std::optional<QUuid> candidate;
    if (browsedRootID && overviewRoots.contains(*browsedRootID))
        candidate = browsedRootID;
    else if (!overviewRoots.isEmpty())
        candidate = overviewRoots.first();
    // Set even without a candidate, so an empty browsed root is passed on too.
    placement.writesBrowsedRoot = true;
    placement.browsedRootID = candidate;
    CanvasWorldPoint center;
    const CanvasNodeLayout* root = nullptr;
    if (candidate) {
        if (const auto it = nodes.constFind(*candidate); it != nodes.cend()) {
            center = it->center;
            root = &*it;
        }
    }
    placement.viewport = centeredViewport(center, viewportSize);
    if (root)
        placement.viewport = keepingTheHub(placement.viewport, *root, notebookSize, viewportSize);
    return placement;
}

// A missing id counts as side 1.0, just as an empty map does.
double sideOf(const CanvasIdMap<double>& directions, const QUuid& id)
{
    if (directions.isEmpty())
        return 1.0;
    const auto it = directions.constFind(id);
    if (it == directions.cend())
        return 1.0;
    return *it;
}

} // namespace tovan::canvasLayerPlacement
