#pragma once

#include <QPainterPath>
#include <QWidget>

namespace tovan {

// Four-pointed star touching the middle of each edge of `rect`, waist pinched to 12 % on the diagonals.
struct ReviewSparkle {
    static QPainterPath path(const QRectF& rect);
};

// A static charcoal sphere with a light rim and a coral star; decorative only.
class ReviewOrb : public QWidget {
    Q_OBJECT
public:
    explicit ReviewOrb(double size, QWidget* parent = nullptr);
    double orbSize() const { return m_size; }
    QSize sizeHint() const override;
    // Paints the orb (with its shadow) with its s × s square at `frame`.
    static void paint(QPainter& painter, const QRectF& frame);

    static double rimWidth(double size);
    static double shadowRadius(double size);
    static double shadowOffset(double size);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    double m_size;
};

} // namespace tovan
