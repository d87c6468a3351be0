#pragma once

#include <QColor>
#include <QGraphicsObject>

namespace tovan {

// The keyboard focus ring of a painted card: a child item of the card, so it moves, fades and
// hides with it, drawn two points wide one point outside the card's frame at every zoom, in the
// accent lifted to 3:1 against the canvas background.
class CanvasCardFocusRing final : public QGraphicsObject {
    Q_OBJECT
public:
    // The smallest view scale at which the ring still fits in its bounding rectangle.
    static constexpr double smallestScale = 0.25;

    explicit CanvasCardFocusRing(QGraphicsItem* card);

    // The card's frame and corner radius in the card's coordinates.
    void setFrame(const QRectF& frame, double cornerRadius);
    QRectF frame() const { return m_frame; }
    static QColor color();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF m_frame;
    double m_radius = 0;
};

} // namespace tovan
