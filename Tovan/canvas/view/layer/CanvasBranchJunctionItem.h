#pragma once

#include <QGraphicsObject>
#include <QUuid>

#include <functional>

namespace tovan {

// The round collapse button on a card's outer edge. It keeps its 20-point size at every zoom
// (it ignores the view's transform); only its position, a canvas point, follows the viewport.
class CanvasBranchJunctionItem final : public QGraphicsObject {
public:
    CanvasBranchJunctionItem(QUuid questionID, std::function<void(QUuid, bool)> toggle);

    QUuid questionID() const { return m_questionID; }
    bool isCollapsed() const { return m_collapsed; }
    // Its glyph and help text; what a screen reader calls it comes from the canvas's cards (the
    // junction is their card's button there), made or not.
    void setCollapsed(bool collapsed);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QUuid m_questionID;
    std::function<void(QUuid, bool)> m_toggle;
    bool m_collapsed = false;
};

} // namespace tovan
