#pragma once

#include <QGraphicsEffect>

namespace tovan {

// Draws a widget about its centre at a scale and an opacity, for a card's entrance and exit.
// Install it only while the card moves, so at rest the card paints directly.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double scale, double opacity);
    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }

protected:
    void draw(QPainter* painter) override;

private:
    double m_scale = 1;
    double m_opacity = 1;
};

} // namespace tovan
