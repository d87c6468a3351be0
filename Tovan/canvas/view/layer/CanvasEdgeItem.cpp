#include "canvas/view/layer/CanvasEdgeItem.h"

#include "canvas/view/layer/NotebookCanvasLayerState.h"

#include <QStyleOptionGraphicsItem>

namespace tovan {

CanvasEdgeItem::CanvasEdgeItem()
{
    setZValue(canvasLayerZ::edges);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemUsesExtendedStyleOption);
}

void CanvasEdgeItem::setStrokes(QList<CanvasEdgeStroke> strokes, double zoom)
{
    if (strokes == m_strokes && zoom == m_zoom)
        return;
    prepareGeometryChange();
    QList<CanvasEdgePath> paths;
    paths.reserve(strokes.size());
    m_bounds = QRectF();
    const double scale = zoom > 0 ? 1 / zoom : 1;
    // A drag step changes a few curves of thousands: the others keep their paths.
    const bool sameZoom = zoom == m_zoom;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        if (sameZoom && i < m_strokes.size() && strokes[i] == m_strokes[i])
            paths.append(m_paths[i]);
        else
            paths.append(canvasEdgeDrawing::path(strokes[i], scale));
        m_bounds |= paths.last().bounds;
    }
    m_zoom = zoom;
    m_cache.curvesChanged(m_strokes, m_paths, strokes, paths);
    m_strokes = std::move(strokes);
    m_paths = std::move(paths);
    update();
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
