#pragma once

#include "canvas/view/layer/CanvasEdgeGeometry.h"
#include "canvas/view/layer/CanvasEdgeLayerCache.h"

#include <QGraphicsItem>

namespace tovan {

// Every parent-child curve of the canvas in one painted item, in scene units, stroked with cosmetic
// pens so widths and dashes stay in screen points at every zoom. It takes no hits. The strokes are
// kept drawn for the zoom in view (CanvasEdgeLayerCache): a pan copies them, a change redraws the
// curves that changed.
//
// The item covers its whole scene, not only its curves: the kept drawing learns where the view is
// from being painted, and a view that no curve meets must reach it too, or it would go on taking
// the scaled picture of the last view it was painted in for the one shown, and never settle.
class CanvasEdgeItem final : public QGraphicsItem {
public:
    CanvasEdgeItem();

    // Strokes in screen points under a viewport of zero offset and the given zoom: divided by the
    // zoom they are scene units, valid for every pan.
    void setStrokes(QList<CanvasEdgeStroke> strokes, double zoom);
    // Replaces the strokes at the given places, at the zoom last set, keeping the others and the
    // order: a drag step works out only the curves of the cards it moved.
    void replaceStrokes(const QList<std::pair<qsizetype, CanvasEdgeStroke>>& changes);
    const QList<CanvasEdgeStroke>& strokes() const { return m_strokes; }
    const QList<CanvasEdgePath>& paths() const { return m_paths; }
    // Every curve is stroked again at the next paint.
    void redrawAll();
    const CanvasEdgeLayerCache& cache() const { return m_cache; }
    CanvasEdgeLayerCache& cache() { return m_cache; }

    QRectF boundingRect() const override;
    // Where the curves lie.
    QRectF curveBounds() const { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // Shows again what changed once the curves lie within `bounds`.
    void showChanged(const QRectF& bounds, const std::optional<QList<QRectF>>& changed);
    QList<CanvasEdgeStroke> m_strokes;
    QList<CanvasEdgePath> m_paths;
    QRectF m_bounds;
    double m_zoom = 0;
    CanvasEdgeLayerCache m_cache;
};

} // namespace tovan
