#pragma once

#include "canvas/view/layer/CanvasEdgeGeometry.h"

#include <QGraphicsItem>
#include <QPainterPath>

namespace tovan {

// Every parent-child curve of the canvas in one painted item, in scene units, stroked with cosmetic
// pens so widths and dashes stay in screen points at every zoom. It takes no hits.
class CanvasEdgeItem final : public QGraphicsItem {
public:
    CanvasEdgeItem();

    // Strokes in screen points under a viewport of zero offset and the given zoom: divided by the
    // zoom they are scene units, valid for every pan.
    void setStrokes(QList<CanvasEdgeStroke> strokes, double zoom);
    const QList<CanvasEdgeStroke>& strokes() const { return m_strokes; }

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    struct Path {
        QPainterPath path;
        QRectF bounds;
        QPointF start; // scene units
        QPointF end;
    };
    QList<CanvasEdgeStroke> m_strokes;
    QList<Path> m_paths;
    QRectF m_bounds;
    double m_zoom = 0;
};

} // namespace tovan
