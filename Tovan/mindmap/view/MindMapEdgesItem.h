#pragma once

#include "mindmap/model/MindMapEdgeIndex.h"
#include "mindmap/model/MindMapLayout.h"

#include <QGraphicsItem>
#include <QHash>
#include <QImage>

#include <memory>

class QTimer;

namespace tovan {

// Every parent-child curve of the map in one painted item, in world units. The curves do not
// depend on the zoom in world units, so pans and zooms only repaint them; the stroke width is taken
// from the current zoom at each paint. The curves are indexed once per layout by the parent they
// leave and the row they reach, and a paint strokes only those that meet the exposed area, a curve
// reaching far past it only in its part there (a parent of thousands of children is crossed by
// most of their curves, bunched closer than a stroke is wide: such a bunch is filled as one shape,
// the union of its strokes). The strokes are kept as a
// picture of the view and a margin at the zoom in view: a pan copies it, a zoom scales it until the
// zoom rests for a moment, and a change of the curves or the colours draws it again. It takes no
// hits.
class MindMapEdgesItem final : public QGraphicsItem {
public:
    static constexpr int settleMilliseconds = 120;

    explicit MindMapEdgesItem(const double& zoom);
    ~MindMapEdgesItem() override;

    // Curves for the placed points, with the anchors given (the laid-out ones, or where an
    // animation has the cards at the moment).
    void setCurves(const MindMapLayout& layout, const QHash<QUuid, CanvasWorldPoint>& anchors);
    int curveCount() const { return m_index.size(); }
    const MindMapEdgeIndex& index() const { return m_index; }
    // How many curves the last drawing stroked or filled.
    int lastDrawnCurveCount() const { return m_lastDrawn; }
    // What a paint of `world` at `zoom` strokes and fills.
    static MindMapEdgeIndex::Drawing drawingFor(const MindMapEdgeIndex& index, const QRectF& world, double zoom);

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void strokeCurves(QPainter& painter, const QRectF& world, double zoom, bool dark) const;
    bool pictureServes(const QRectF& world, double zoom, qreal ratio, bool dark) const;
    void drawPicture(const QRectF& world, double zoom, qreal ratio, bool dark, const QTransform& toDevice);

    const double& m_zoom;
    MindMapEdgeIndex m_index;
    mutable int m_lastDrawn = 0;
    quint64 m_generation = 0;
    QImage m_picture;
    QRectF m_pictureWorld;
    double m_pictureZoom = 0;
    qreal m_pictureRatio = 0;
    bool m_pictureDark = false;
    quint64 m_pictureGeneration = 0;
    bool m_settled = false;
    std::unique_ptr<QTimer> m_settle;
    QRectF m_bounds;
};

} // namespace tovan
