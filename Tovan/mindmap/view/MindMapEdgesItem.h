#pragma once

#include "mindmap/model/MindMapLayout.h"

#include <QGraphicsItem>

class QTimer;
#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <memory>

#include <array>

namespace tovan {

// Every parent-child curve of the map in one painted item, in world units. The curves do not
// depend on the zoom in world units, so pans and zooms only repaint them; the stroke width is taken
// from the current zoom at each paint. Curves are grouped by where they start, in squares of the
// world, and a paint strokes only the groups that reach the exposed area. The strokes are kept as a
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
    int curveCount() const { return m_curveCount; }

    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static constexpr double groupSide = 600;
    int groupCount() const { return int(m_groups.size()); }

private:
    struct Group {
        QRectF bounds;
        std::array<QPainterPath, 8> paths; // by branch colour
    };

    void strokeGroups(QPainter& painter, const QRectF& world, double zoom) const;
    bool pictureServes(const QRectF& world, double zoom, qreal ratio, bool dark) const;
    void drawPicture(const QRectF& world, double zoom, qreal ratio, bool dark);

    const double& m_zoom;
    QList<Group> m_groups;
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
    int m_curveCount = 0;
};

} // namespace tovan
