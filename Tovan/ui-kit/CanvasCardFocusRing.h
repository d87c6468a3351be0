#pragma once

#include <QColor>
#include <QGraphicsObject>

namespace tovan {

// The keyboard focus ring of a painted card (or of a card's small button): a child item of the card,
// so it moves, fades and hides with it, drawn two points wide one point outside the card's frame at
// every zoom, in the
// accent lifted to 3:1 against what it is drawn over (the canvas, the card's own outline), read
// from the view's picture under it.
class CanvasCardFocusRing final : public QGraphicsObject {
    Q_OBJECT
public:
    // The smallest view scale at which the ring still fits in its bounding rectangle.
    static constexpr double smallestScale = 0.25;

    explicit CanvasCardFocusRing(QGraphicsItem* card);

    // The card's frame and corner radius in the card's coordinates.
    void setFrame(const QRectF& frame, double cornerRadius);
    QRectF frame() const { return m_frame; }
    // How wide the ring is drawn: a point wider round a round frame (a small round button), where
    // antialiasing along all its length would leave too little of a two-point ring at full strength.
    int lineWidth() const;
    static constexpr int roundWidth = 3;
    // The colour the ring is drawn in now.
    QColor color() const { return m_color; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void scheduleSample();
    void sampleBackdrop();

    QRectF m_frame;
    double m_radius = 0;
    QColor m_color;
    bool m_sampleQueued = false;
    bool m_sampling = false;
};

} // namespace tovan
