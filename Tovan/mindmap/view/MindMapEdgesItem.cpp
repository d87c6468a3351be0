#include "mindmap/view/MindMapEdgesItem.h"

#include "mindmap/model/MindMapScreenContent.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>

namespace tovan {

MindMapEdgesItem::MindMapEdgesItem(const double& zoom) : m_zoom(zoom)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(1);
}

void MindMapEdgesItem::setCurves(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors)
{
    prepareGeometryChange();
    for (QPainterPath& p : m_paths)
        p = QPainterPath();
    m_curveCount = 0;
    const CanvasViewport identity;
    for (const QUuid& id : layout.orderedIDs) {
        const auto child = layout.points.constFind(id);
        if (child == layout.points.cend() || !child->parentID)
            continue;
        const auto parent = layout.points.constFind(*child->parentID);
        if (parent == layout.points.cend())
            continue;
        MindMapLayoutPoint from = *parent;
        MindMapLayoutPoint to = *child;
        from.anchor = anchors.value(from.id, from.anchor);
        to.anchor = anchors.value(to.id, to.anchor);
        const MindMapEdge e = MindMapEdge::between(from, to, identity);
        QPainterPath& path = m_paths[size_t(e.branchIndex & 7)];
        path.moveTo(e.start);
        path.cubicTo(e.control1, e.control2, e.end);
        ++m_curveCount;
    }
    QRectF bounds;
    for (const QPainterPath& p : m_paths) {
        if (!p.isEmpty())
            bounds = bounds.united(p.controlPointRect());
    }
    m_bounds = bounds.adjusted(-4, -4, 4, 4);
    update();
}

void MindMapEdgesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double zoom = m_zoom > 0 ? m_zoom : 1;
    // The width is in the map area's points; the painter works in world units.
    const double width = MindMapEdge::strokeWidth(zoom) / zoom;
    const bool dark = TovanPalette::isDark();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    for (size_t i = 0; i < m_paths.size(); ++i) {
        if (m_paths[i].isEmpty())
            continue;
        QPen pen(MindMapEdge::colour(qint64(i), dark), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->setPen(pen);
        painter->drawPath(m_paths[i]);
    }
}

} // namespace tovan
