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
        m_paths.append({path, bounds, s.start * scale, s.end * scale});
    }
    update();
}

void CanvasEdgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const double zoom = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    const double margin = zoom > 0 ? 6 / zoom : 6;
    const QRectF exposed = option->exposedRect.adjusted(-margin, -margin, margin, margin);
    for (qsizetype i = 0; i < m_strokes.size(); ++i) {
        const Path& p = m_paths[i];
        if (!exposed.intersects(p.bounds))
            continue;
        // A long curve is stroked only where it crosses the exposed area: the stroker's cost grows
        // with the whole length, and notebooks have curves many screens long.
        std::optional<canvasEdgeGeometry::CurveSpan> span;
        if (!exposed.contains(p.bounds)) {
            span = canvasEdgeGeometry::visibleSpan(p.start, p.end, exposed);
            if (!span)
                continue;
        }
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
            // A piece keeps the dashes where the whole curve has them.
            pen.setDashOffset(span ? canvasEdgeGeometry::curveLength(p.start, p.end, span->from) * zoom / s.lineWidth() : 0);
        }
        painter->setPen(pen);
        if (!span) {
            painter->drawPath(p.path);
            continue;
        }
        const auto piece = canvasEdgeGeometry::curvePiece(p.start, p.end, span->from, span->to);
        QPainterPath visible(piece[0]);
        visible.cubicTo(piece[1], piece[2], piece[3]);
        painter->drawPath(visible);
    }
}

} // namespace tovan
