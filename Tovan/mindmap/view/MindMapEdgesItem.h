#pragma once

#include "mindmap/model/MindMapLayout.h"

#include <QGraphicsItem>
#include <QHash>
#include <QPainterPath>

#include <array>

namespace tovan {

// Every parent-child curve of the map in one painted item, in world units. The curves do not
// depend on the zoom in world units, so pans and zooms only repaint them; the stroke width is taken
// from the current zoom at each paint. It takes no hits.
class MindMapEdgesItem final : public QGraphicsItem {
public:
    explicit MindMapEdgesItem(const double& zoom);

    // Curves for the placed points, with the anchors given (the laid-out ones, or where an
    // animation has the cards at the moment).
    void setCurves(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors);
    int curveCount() const { return m_curveCount; }

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const double& m_zoom;
    std::array<QPainterPath, 8> m_paths; // by branch colour
    QRectF m_bounds;
    int m_curveCount = 0;
};

} // namespace tovan
