/*
 * Works out the curves from the notebook hub to its root cards, the viewports that frame the hub
 * or a single card, and the root browser's next target and label. The functions keep no state:
 * each result follows from the arrangement, sizes and ids passed in. Canvas coordinates have the
 * hub's centre as origin, so the sign of an anchor's x tells the side its card is on.
 */
#include "canvas/view/hub/NotebookCanvasHubGeometry.h"

#include <algorithm>

namespace tovan::canvashub {

RootCurve rootCurve(const QUuid& rootID, CanvasWorldPoint anchor, const CanvasNodeLayout& node)
{
    const QPointF start(anchor.x, anchor.y);
    const double halfWidth = node.size.width() / 2;
    // With the anchor at (200, 0) and a card 300 wide centred at (600, 120), the curve ends at
    // (450, 120) and both controls have x 325. An anchor at x 0 counts as left.
    const double endX = anchor.x > 0 ? node.center.x - halfWidth : node.center.x + halfWidth;
    const QPointF end(endX, node.center.y);
    const double middle = (start.x() + end.x()) / 2;
    return {rootID, start, QPointF(middle, start.y()), QPointF(middle, end.y()), end};
}

QList<RootCurve> rootCurves(const CanvasLayoutAlgorithm::Arrangement& arrangement)
{
    QList<RootCurve> curves;
    curves.reserve(arrangement.roots.size());
    for (const QUuid& root : arrangement.roots) {
        const auto node = arrangement.nodes.constFind(root);
        const auto anchor = arrangement.rootAnchors.constFind(root);
        // Skipped roots make the list shorter than `roots`, so match curves by rootID, not by
        // position.
        if (node == arrangement.nodes.cend() || anchor == arrangement.rootAnchors.cend())
            continue;
        curves.append(rootCurve(root, *anchor, *node));
    }
    return curves;
}

RootCurve mapped(const RootCurve& curve, const CanvasViewport& viewport)
{
    const auto map = [&viewport](QPointF p) { return viewport.viewPoint(CanvasWorldPoint{p.x(), p.y()}); };
    return {curve.rootID, map(curve.start), map(curve.control1), map(curve.control2), map(curve.end)};
}

double overviewZoom(QSizeF viewportSize, QSizeF notebookSize)
{
    // A 900 × 800 viewport and a 400 × 200 hub give 780 / 1310, about 0.6, across and 560 / 330
    // down, so the width decides. The floor of 1 keeps tiny viewports from giving a negative
    // ratio; the lower limit of 0.3 then applies, even if not everything fits.
    const double zx = std::max(viewportSize.width() - 120, 1.0) / (notebookSize.width() + 910);
    const double zy = std::max(viewportSize.height() - 240, 1.0) / (notebookSize.height() + 130);
    return std::max(0.3, std::min({0.7, zx, zy}));
}

CanvasViewport centeredOnNotebook(QSizeF viewportSize, double zoom)
{
    CanvasViewport viewport;
    viewport.offset = CanvasWorldPoint{viewportSize.width() / 2, viewportSize.height() / 2};
    viewport.zoom = std::clamp(zoom, CanvasViewport::minimumZoom, CanvasViewport::maximumZoom);
    return viewport;
}

CanvasViewport notebookOverview(QSizeF viewportSize, QSizeF notebookSize)
{
    return centeredOnNotebook(viewportSize, overviewZoom(viewportSize, notebookSize));
}

CanvasViewport centeredOnNode(const CanvasNodeLayout& node, QSizeF viewportSize)
{
    CanvasViewport viewport;
    // The node's centre is subtracted unscaled, which goes with the zoom of 1 set below.
    viewport.offset = CanvasWorldPoint{viewportSize.width() / 2 - node.center.x, viewportSize.height() / 2 - node.center.y};
    viewport.zoom = 1.0;
    return viewport;
}

std::optional<QUuid> nextBrowsedRoot(const CanvasLayoutAlgorithm::Arrangement& arrangement,
                                     const std::optional<QUuid>& browsedRootID)
{
    const std::optional<QUuid> next = CanvasLayoutAlgorithm::nextRoot(arrangement.roots, browsedRootID);
    // A next root without a layout ends the step with no target; the search does not go on to the
    // root after it.
    if (!next || !arrangement.nodes.contains(*next))
        return std::nullopt;
    return next;
}

QString rootBrowserTitle(const QList<QUuid>& roots, const std::optional<QUuid>& browsedRootID)
{
    // Nothing browsed and an id no longer among the roots both give -1, and so the general label.
    const qsizetype index = browsedRootID ? roots.indexOf(*browsedRootID) : -1;
    if (index < 0)
        return QStringLiteral("Browse roots");
    return QStringLiteral("Root %1 of %2").arg(index + 1).arg(roots.size());
}

QString hubTitle(const std::optional<QString>& notebookTitle)
{
    // Only a missing title falls back; an empty one is returned as it is.
    return notebookTitle ? *notebookTitle : QStringLiteral("Notebook");
}

} // namespace tovan::canvashub
