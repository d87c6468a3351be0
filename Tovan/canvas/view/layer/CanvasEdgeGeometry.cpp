#include "canvas/view/layer/CanvasEdgeGeometry.h"

#include "canvas/view/layer/CanvasLayerPlacement.h"

#include <algorithm>

namespace tovan {

QColor CanvasEdgeStroke::color() const
{
    return tangent ? QColor::fromRgbF(0.67f, 0.27f, 0.2f) : QColor::fromRgbF(0.12f, 0.46f, 0.92f);
}

namespace canvasEdgeGeometry {

QList<CanvasEdgeStroke> strokes(const Inputs& in)
{
    QList<CanvasEdgeStroke> result;
    if (!in.questions || !in.parentMap || !in.nodes || !in.directions)
        return result;
    for (const CanvasQuestion& q : *in.questions) {
        const auto parentIt = in.parentMap->constFind(q.id);
        if (parentIt == in.parentMap->cend())
            continue;
        const QUuid parentID = *parentIt;
        const auto parentNode = in.nodes->constFind(parentID);
        const auto childNode = in.nodes->constFind(q.id);
        if (parentNode == in.nodes->cend() || childNode == in.nodes->cend())
            continue;
        if (in.expandedID && *in.expandedID != parentID && *in.expandedID != q.id)
            continue;
        bool right = true;
        if (!in.directions->isEmpty()) {
            const auto d = in.directions->constFind(parentID);
            right = d == in.directions->cend() || *d > 0;
        }
        QRectF p = canvasLayerPlacement::screenFrame(*parentNode, in.viewport);
        QRectF c = canvasLayerPlacement::screenFrame(*childNode, in.viewport);
        if (in.expandedID && *in.expandedID == parentID) {
            const double x = right ? std::max(c.left(), p.right() + focusClearance)
                                   : std::min(c.left(), p.left() - focusClearance - c.width());
            c.moveLeft(x);
        } else if (in.expandedID && *in.expandedID == q.id) {
            const double x = right ? std::min(p.left(), c.left() - focusClearance - p.width())
                                   : std::max(p.left(), c.right() + focusClearance);
            p.moveLeft(x);
        }
        CanvasEdgeStroke stroke;
        stroke.parentID = parentID;
        stroke.childID = q.id;
        stroke.start = right ? QPointF(p.right(), p.center().y()) : QPointF(p.left(), p.center().y());
        stroke.end = right ? QPointF(c.left(), c.center().y()) : QPointF(c.right(), c.center().y());
        stroke.tangent = q.edgeType == CanvasEdgeType::tangent;
        stroke.highlighted = in.selectedID && (*in.selectedID == q.id || *in.selectedID == parentID);
        result.append(stroke);
    }
    return result;
}

} // namespace canvasEdgeGeometry

} // namespace tovan
