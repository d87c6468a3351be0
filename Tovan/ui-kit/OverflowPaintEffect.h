#pragma once

#include <QGraphicsEffect>
#include <functional>

namespace tovan::kit {

// Lets a small decorative widget paint past its own rectangle (shadows, lift): a widget effect is drawn
// by the parent, and its bounding rectangle may be larger than the widget. `paint` draws in the
// widget's coordinates; the widget's own paintEvent is not used.
class OverflowPaintEffect : public QGraphicsEffect {
public:
    OverflowPaintEffect(QWidget* widget, double overflow, std::function<void(QPainter&)> paint);
    void setOverflow(double overflow);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_overflow;
    std::function<void(QPainter&)> m_paint;
};

} // namespace tovan::kit
