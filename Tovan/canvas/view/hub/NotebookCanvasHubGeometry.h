#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/model/CanvasViewport.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan::canvashub {

// One curve from the hub's outline to a root card, in canvas units: it leaves the hub and enters
// the card horizontally (the controls share the midpoint's x).
struct RootCurve {
    QUuid rootID;
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;

    bool operator==(const RootCurve&) const = default;
};

// The curve of one root: from its anchor on the hub to the card's near edge (the left edge of a
// card right of the hub, else the right edge), at the card's vertical centre.
RootCurve rootCurve(const QUuid& rootID, CanvasWorldPoint anchor, const CanvasNodeLayout& node);
// The curves of every root, in `roots` order; a root without a layout or an anchor has none.
QList<RootCurve> rootCurves(const CanvasLayoutAlgorithm::Arrangement& arrangement);
// The same curve in view points under `viewport` (the mapping is affine, so mapping the four
// points maps the curve).
RootCurve mapped(const RootCurve& curve, const CanvasViewport& viewport);

// The overview's zoom for a canvas of `viewportSize` and a hub of `notebookSize`: as much as fits
// beside the roots, never beyond 0.7 nor below 0.3.
double overviewZoom(QSizeF viewportSize, QSizeF notebookSize);
// The hub centred in the canvas at `zoom`, clamped to the canvas's zoom range.
CanvasViewport centeredOnNotebook(QSizeF viewportSize, double zoom);
// The overview: the hub centred at the overview zoom.
CanvasViewport notebookOverview(QSizeF viewportSize, QSizeF notebookSize);
// `node` centred in the canvas at zoom 1.
CanvasViewport centeredOnNode(const CanvasNodeLayout& node, QSizeF viewportSize);

// Where the root browser goes next from `browsedRootID`: the following root (wrapping), the first
// root when none is browsed or the browsed one is no longer a root; none without roots or when the
// target has no layout.
std::optional<QUuid> nextBrowsedRoot(const CanvasLayoutAlgorithm::Arrangement& arrangement,
                                     const std::optional<QUuid>& browsedRootID);

// The root browser's label: "Root 2 of 5" while a root is browsed, else "Browse roots".
QString rootBrowserTitle(const QList<QUuid>& roots, const std::optional<QUuid>& browsedRootID);
inline QString rootBrowserHelp() { return QStringLiteral("Next root question"); }

// The hub's text: the notebook's title, "Notebook" before it has loaded.
QString hubTitle(const std::optional<QString>& notebookTitle);

} // namespace tovan::canvashub
