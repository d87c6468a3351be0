/*
 * Computes and paints a looping mark made of seven rows of paired dots. rows is a pure function of
 * size, motion setting and time, and paint draws its result around a given centre, so other
 * widgets can draw the mark without creating one. The widget adds the time source: it subscribes
 * to the shared animation clock unless a fixed phase was given, and reads the time again at each
 * paint.
 */
#include "ui-kit/TovanHelix.h"

#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tovan {

std::array<TovanHelix::Row, TovanHelix::rowCount> TovanHelix::rows(double size, bool reduceMotion, double t)
{
    // All lengths are given for a mark of size 24 and scaled by u.
    const double u = size / 24.0;
    const double period = reduceMotion ? 1.2 : 1.0;
    const double dot = 3.36 * u;
    const double swing = 7.68 * u;
    std::array<Row, rowCount> result{};
    for (int i = 0; i < rowCount; ++i) {
        // Each row lags the one above by a seventh of a cycle, which makes the twist. Subtracting
        // the floor keeps f in [0, 1), for negative times too.
        const double x = t / period - double(i) / rowCount;
        const double f = x - std::floor(x);
        // Eases from 0 at the start of the cycle to 1 at its middle and back, with no jump where
        // the cycle repeats.
        const double w = (1.0 - std::cos(2.0 * std::numbers::pi * f)) / 2.0;
        // Row 3 sits on the centre line. At size 24 the outer rows lie at -10.32 and 10.32, and a
        // full dot's radius of 1.68 brings them exactly to the edge at 12.
        const double y = (i - 3) * 3.44 * u;
        double xa, sa, oa, xb, sb, ob;
        // With reduced motion the dots stay in place at full size and only pulse between 0.4 and 1
        // in opacity.
        if (reduceMotion) {
            xa = swing, sa = 1, oa = 0.4 + 0.6 * w;
            xb = -swing, sb = 1, ob = 0.4 + 0.6 * w;
        } else {
            // At w = 0 dot a is at the right, full and opaque, while b is at the left at half
            // size; at w = 1 they have swapped. They cross at w = 0.5.
            xa = (1 - 2 * w) * swing, sa = 1 - 0.5 * w, oa = 1 - 0.55 * w;
            xb = (2 * w - 1) * swing, sb = 0.5 + 0.5 * w, ob = 0.45 + 0.55 * w;
        }
        // The scale is about the dot's own frame, so it shrinks the sideways move as well.
        result[size_t(i)].a = Dot{QPointF(xa * sa, y), dot * sa, oa};
        result[size_t(i)].b = Dot{QPointF(xb * sb, y), dot * sb, ob};
    }
    return result;
}

void TovanHelix::paint(QPainter& painter, QPointF center, double size, const QColor& color, bool reduceMotion, double t)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Each dot's opacity multiplies the painter's own, so a fade set by the caller still applies.
    const qreal baseOpacity = painter.opacity();
    for (const Row& row : rows(size, reduceMotion, t)) {
        for (const Dot& dot : {row.a, row.b}) {
            painter.setOpacity(baseOpacity * dot.opacity);
            painter.setBrush(color);
            const double r = dot.diameter / 2;
            painter.drawEllipse(QRectF(center.x() + dot.center.x() - r, center.y() + dot.center.y() - r, dot.diameter,
                                       dot.diameter));
        }
    }
    painter.restore();
}

TovanHelix::TovanHelix(double size, const QColor& color, std::optional<bool> forcedReduceMotion,
                       std::optional<double> phaseOverride, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color), m_forcedReduceMotion(forcedReduceMotion), m_phaseOverride(phaseOverride)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    // A mark, not content: assistive technology skips it.
    setAccessibleName(QString());
    connect(&TovanMotionPreference::shared(), &TovanMotionPreference::reduceMotionChanged, this, [this] { update(); });
    follow();
}

TovanHelix::~TovanHelix()
{
    TovanAnimationClock::shared().unsubscribe(this);
}

void TovanHelix::follow()
{
    // A still frame needs no clock; otherwise the timeline runs (the clock itself skips hidden helices).
    if (m_phaseOverride)
        TovanAnimationClock::shared().unsubscribe(this);
    else
        TovanAnimationClock::shared().subscribe(this, 1.0 / 60.0);
}

void TovanHelix::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// A value forced at construction wins over the shared preference.
bool TovanHelix::effectiveReduceMotion() const
{
    return m_forcedReduceMotion.value_or(TovanMotionPreference::shared().reduceMotion());
}

QSize TovanHelix::sizeHint() const
{
    // Rounded up so that a fractional size is not clipped: 22.5 gives a side of 23.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void TovanHelix::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void TovanHelix::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double t = m_phaseOverride.value_or(TovanAnimationClock::shared().now());
    // The floating-point centre matters: for a side of 24 it is 12, where QRect's integer centre
    // would be 11 and shift the mark.
    paint(painter, QRectF(rect()).center(), m_size, m_color, effectiveReduceMotion(), t);
}

} // namespace tovan
