#pragma once

#include "ui-kit/TovanPalette.h"

#include <QPointF>
#include <QWidget>

#include <vector>

class QPainter;

namespace tovan {

// One dot of an orb frame.
struct ThinkingOrbDot {
    QPointF point;
    double depth = 0;   // −1 at the back of the sphere, +1 at the front
    double radius = 0;
    double white = 0;   // grey level in the light appearance
    double opacity = 0;
};

// A small sphere of grey dots: a still shell and twelve rippling rings, shaded by depth and
// inverted in the dark appearance. Painted at up to 30 frames a second while shown; still under
// reduced motion.
class TovanThinkingOrb : public QWidget {
    Q_OBJECT
public:
    static constexpr int shellDotCount = 130;
    static constexpr int ringCount = 12;
    static constexpr int dotsPerRing = 44;
    static constexpr int dotCount = shellDotCount + ringCount * dotsPerRing;

    // The frame's dots for a W × H canvas at phase φ, back to front.
    static std::vector<ThinkingOrbDot> dots(double width, double height, double phase);
    static double phaseAt(double speed, double t) { return speed * 2.34 * t; }
    // The phase an orb of `speed` paints now: the shared clock's, or one still frame under reduced
    // motion (painted orbs outside a widget use it too).
    static double phaseNow(double speed);
    static double grey(double white, ColorScheme scheme);
    static void paint(QPainter& painter, const QRectF& canvas, double phase, ColorScheme scheme);

    TovanThinkingOrb(double diameter, double speed, QWidget* parent = nullptr);
    ~TovanThinkingOrb() override;

    double diameter() const { return m_diameter; }
    double speed() const { return m_speed; }
    // The phase the next frame paints.
    double currentPhase() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();
    double m_diameter;
    double m_speed;
};

} // namespace tovan
