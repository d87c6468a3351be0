#include "canvas/view/layer/CanvasEdgeItem.h"

#include "canvas/view/layer/NotebookCanvasLayerState.h"

#include <QPainter>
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
    m_zoom = zoom;
    prepareGeometryChange();
    m_strokes = std::move(strokes);
    m_paths.clear();
    m_paths.reserve(m_strokes.size());
    m_bounds = QRectF();
    const double scale = zoom > 0 ? 1 / zoom : 1;
    // The widest pen, in scene units at this zoom, so a stroke's edge is never cut off.
    const double margin = 4 * scale;
    for (const CanvasEdgeStroke& s : m_strokes) {
        QPainterPath path(s.start * scale);
        path.cubicTo(s.firstControl() * scale, s.secondControl() * scale, s.end * scale);
        const QRectF bounds = path.controlPointRect().adjusted(-margin, -margin, margin, margin);
        m_bounds |= bounds;
        m_paths.append({path, bounds});
    }
    update();
}

void CanvasEdgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const QRectF exposed = option->exposedRect;
    for (qsizetype i = 0; i < m_strokes.size(); ++i) {
        if (!exposed.intersects(m_paths[i].bounds))
            continue;
        const CanvasEdgeStroke& s = m_strokes[i];
        QColor color = s.color();
        color.setAlphaF(float(s.strokeOpacity()));
        QPen pen(color, s.lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        pen.setCosmetic(true);
        if (s.tangent) {
            // Dash lengths are in units of the pen's width.
            const double unit = canvasEdgeGeometry::tangentDash / s.lineWidth();
            pen.setDashPattern({unit, unit});
            pen.setDashOffset(0);
        }
        painter->setPen(pen);
        painter->drawPath(m_paths[i].path);
    }
}

} // namespace tovan
