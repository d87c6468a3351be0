#include "canvas/view/layer/CanvasEdgeItem.h"

#include "canvas/view/layer/NotebookCanvasLayerState.h"

#include <QGraphicsScene>
#include <QStyleOptionGraphicsItem>

namespace tovan {

CanvasEdgeItem::CanvasEdgeItem()
{
    setZValue(canvasLayerZ::edges);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemUsesExtendedStyleOption);
    // A picture drawn off the interface thread is shown at the next paint.
    m_cache.setPictureReady([this] { update(); });
}

QRectF CanvasEdgeItem::boundingRect() const
{
    return scene() ? scene()->sceneRect() | m_bounds : m_bounds;
}

void CanvasEdgeItem::setStrokes(QList<CanvasEdgeStroke> strokes, double zoom)
{
    if (strokes == m_strokes && zoom == m_zoom)
        return;
    QList<CanvasEdgePath> paths;
    paths.reserve(strokes.size());
    QRectF bounds;
    const double scale = zoom > 0 ? 1 / zoom : 1;
    // A drag step changes a few curves of thousands: the others keep their paths.
    const bool sameZoom = zoom == m_zoom;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        if (sameZoom && i < m_strokes.size() && strokes[i] == m_strokes[i])
            paths.append(m_paths[i]);
        else
            paths.append(canvasEdgeDrawing::path(strokes[i], scale));
        bounds |= paths.last().bounds;
    }
    m_zoom = zoom;
    const std::optional<QList<QRectF>> changed = m_cache.curvesChanged(m_strokes, m_paths, strokes, paths);
    m_strokes = std::move(strokes);
    m_paths = std::move(paths);
    showChanged(bounds, changed);
}

void CanvasEdgeItem::replaceStrokes(const QList<std::pair<qsizetype, CanvasEdgeStroke>>& changes)
{
    const double scale = m_zoom > 0 ? 1 / m_zoom : 1;
    QList<CanvasEdgeLayerCache::CurveChange> changed;
    QRectF bounds = m_bounds;
    // A curve that reached no edge of the whole leaves it as it was when it moves away.
    bool boundsHold = true;
    for (const auto& [i, stroke] : changes) {
        if (stroke == m_strokes[i])
            continue;
        CanvasEdgePath path = canvasEdgeDrawing::path(stroke, scale);
        const QRectF& was = m_paths[i].bounds;
        boundsHold = boundsHold && was.left() > m_bounds.left() && was.top() > m_bounds.top() &&
                     was.right() < m_bounds.right() && was.bottom() < m_bounds.bottom();
        changed.append({was, path.bounds});
        bounds |= path.bounds;
        m_strokes[i] = stroke;
        m_paths[i] = path;
    }
    if (changed.isEmpty())
        return;
    if (!boundsHold) {
        bounds = QRectF();
        for (const CanvasEdgePath& p : std::as_const(m_paths))
            bounds |= p.bounds;
    }
    showChanged(bounds, m_cache.someCurvesChanged(changed));
}

void CanvasEdgeItem::showChanged(const QRectF& bounds, const std::optional<QList<QRectF>>& changed)
{
    // Curves past the scene's rectangle change the item's: then the whole layer is shown again.
    const bool moved = bounds != m_bounds && (!scene() || !scene()->sceneRect().contains(bounds | m_bounds));
    if (moved)
        prepareGeometryChange();
    m_bounds = bounds;
    // Only the curves that changed are shown again, so a drag step repaints the cards around them.
    if (moved || !changed) {
        update();
        return;
    }
    for (const QRectF& r : *changed)
        update(r);
}

void CanvasEdgeItem::redrawAll()
{
    m_cache.invalidate();
    update();
}

void CanvasEdgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    m_cache.paint(painter, option->exposedRect, m_strokes, m_paths);
}

} // namespace tovan
