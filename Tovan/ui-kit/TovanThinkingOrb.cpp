/*
 * Computes a sphere of dots for a given phase and paints it, in the widget or into a caller's
 * painter. The phase is proportional to speed and to the shared clock's time, so orbs of equal
 * speed stay in step; reduced motion swaps in a fixed time. Every paint builds its dots afresh,
 * sorted by depth, while follow keeps the clock subscription in line with the motion preference.
 */
#include "ui-kit/TovanThinkingOrb.h"

#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovan {

namespace {
constexpr double kTilt = 0.3;
constexpr double kRingTurn = 0.55;
constexpr double kGoldenAngle = 2.399963229728653;
constexpr double kStillTime = 0.6;
} // namespace

std::vector<ThinkingOrbDot> TovanThinkingOrb::dots(double width, double height, double phase)
{
    std::vector<ThinkingOrbDot> result;
    result.reserve(660);
    const double m = std::min(width, height);
    const double cx = width / 2, cy = height / 2;
    const double R = 0.39 * m;
    // Dot size grows more slowly than the canvas: a side of 64 gives 1, and 128 gives about 1.5
    // rather than 2.
    const double s = std::pow(m / 64.0, 0.58);
    const double cosTilt = std::cos(kTilt), sinTilt = std::sin(kTilt);

    // Takes a point on the unit sphere, tilts it about the horizontal axis and flips y because the
    // painter's y runs downwards. Returns the depth remapped from −1…1 to 0…1 for shading.
    auto place = [&](double x, double y, double z, ThinkingOrbDot& dot) {
        const double yt = y * cosTilt - z * sinTilt;
        const double zt = y * sinTilt + z * cosTilt;
        dot.point = QPointF(cx + R * x, cy - R * yt);
        dot.depth = zt;
        return (zt + 1) / 2;
    };

    for (int i = 0; i < shellDotCount; ++i) {
        // Heights are the middles of 130 equal bands, from about 0.992 down to −0.992, so no dot
        // lands on a pole; the golden angle keeps neighbours from lining up.
        const double y = 1 - (2.0 * i + 1) / shellDotCount;
        const double r = std::sqrt(std::max(0.0, 1 - y * y));
        const double theta = i * kGoldenAngle;
        ThinkingOrbDot dot;
        const double d = place(r * std::cos(theta), y, r * std::sin(theta), dot);
        dot.radius = 0.32 * s;
        dot.white = 0.78;
        dot.opacity = 0.1 + 0.22 * d;
        result.push_back(dot);
    }

    const double cosTurn = std::cos(kRingTurn), sinTurn = std::sin(kRingTurn);
    for (int j = 0; j < ringCount; ++j) {
        // The rings' offsets from the middle run from −0.4125 to 0.4125. b is 1 for the outermost
        // pair and about 0.09 for the middle pair, which gives outer rings smaller dots with a
        // higher white value.
        const double a = (j - 5.5) * 0.075;
        const double b = std::abs(j - 5.5) / 5.5;
        const double q = 1 - 0.25 * b;
        for (int k = 0; k < dotsPerRing; ++k) {
            const double A = 2 * std::numbers::pi * k / dotsPerRing;
            // Whole multiples of A let both waves meet where the ring closes. Their phase terms
            // have opposite signs, so the ripples travel in opposite directions.
            const double w1 = std::sin(3 * A - 1.7 * phase + 0.22 * j);
            const double w2 = std::sin(5 * A + 1.1 * phase);
            const double h = a + 0.16 * w1 + 0.07 * w2;
            const double x1 = std::cos(A);
            const double y1 = std::sin(A) * cosTurn - h * sinTurn;
            const double z1 = std::sin(A) * sinTurn + h * cosTurn;
            // The squared length is 1 + h², so the division below is never by zero; it brings the
            // displaced dot back onto the sphere.
            const double length = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
            ThinkingOrbDot dot;
            const double d = place(x1 / length, y1 / length, z1 / length, dot);
            dot.radius = s * q * (0.37 + 0.58 * d);
            dot.white = 0.52 - 0.44 * d + 0.18 * b;
            dot.opacity = 0.4 + 0.6 * d;
            result.push_back(dot);
        }
    }
    // Nearer dots have to be painted last to cover those behind them.
    std::stable_sort(result.begin(), result.end(),
                     [](const ThinkingOrbDot& l, const ThinkingOrbDot& r) { return l.depth < r.depth; });
    return result;
}

double TovanThinkingOrb::grey(double white, ColorScheme scheme)
{
    return std::clamp(scheme == ColorScheme::dark ? 1 - white : white, 0.0, 1.0);
}

void TovanThinkingOrb::paint(QPainter& painter, const QRectF& canvas, double phase, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(canvas.topLeft());
    for (const ThinkingOrbDot& dot : dots(canvas.width(), canvas.height(), phase)) {
        const float g = float(grey(dot.white, scheme));
        painter.setBrush(QColor::fromRgbF(g, g, g, float(std::clamp(dot.opacity, 0.0, 1.0))));
        painter.drawEllipse(dot.point, dot.radius, dot.radius);
    }
    painter.restore();
}

TovanThinkingOrb::TovanThinkingOrb(double diameter, double speed, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_speed(speed)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setAccessibleName(tr("Thinking"));
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this, [this] {
        follow();
        update();
    });
    follow();
}

TovanThinkingOrb::~TovanThinkingOrb()
{
    // The clock was handed this pointer, so the subscription has to end before the orb is gone.
    TovanAnimationClock::shared().unsubscribe(this);
}

void TovanThinkingOrb::follow()
{
    // Under reduced motion the timeline is paused: one still frame, no clock.
    if (TovanMotionPreference::shared().reduceMotion())
        TovanAnimationClock::shared().unsubscribe(this);
    else
        TovanAnimationClock::shared().subscribe(this, 1.0 / 30.0);
}

double TovanThinkingOrb::phaseNow(double speed)
{
    // With the still time, a speed of 1.5 gives the phase 1.5 × 2.34 × 0.6 = 2.106 on every call.
    const double t = TovanMotionPreference::shared().reduceMotion() ? kStillTime : TovanAnimationClock::shared().now();
    return phaseAt(speed, t);
}

double TovanThinkingOrb::currentPhase() const
{
    return phaseNow(m_speed);
}

QSize TovanThinkingOrb::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void TovanThinkingOrb::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void TovanThinkingOrb::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TovanThinkingOrb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Centred square of the diameter, however the widget is stretched.
    const QRectF canvas(QRectF(rect()).center() - QPointF(m_diameter / 2, m_diameter / 2), QSizeF(m_diameter, m_diameter));
    paint(painter, canvas, currentPhase(), colorSchemeOf(this));
}

} // namespace tovan
