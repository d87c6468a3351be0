/*
 * Draws a small shaded sphere with a light rim and a four-pointed star, sizing everything from the
 * orb's edge length. The widget's own paint event does nothing: the constructor installs an effect
 * that calls the static paint, with a margin so the shadow can reach past the widget's bounds.
 * That same paint also serves callers who have only a painter and a frame.
 */
#include "ui-kit/ReviewOrb.h"

#include "ui-kit/OverflowPaintEffect.h"
#include "ui-kit/TovanShadow.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace tovan {

QPainterPath ReviewSparkle::path(const QRectF& rect)
{
    const QPointF c = rect.center();
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    // In a 30 by 30 rect the tips lie 15 from the centre and the waist points 3.6 away on both
    // axes.
    const double ix = 0.12 * rect.width(), iy = 0.12 * rect.height();
    QPainterPath path;
    path.moveTo(c.x(), c.y() - ry);
    path.lineTo(c.x() + ix, c.y() - iy);
    path.lineTo(c.x() + rx, c.y());
    path.lineTo(c.x() + ix, c.y() + iy);
    path.lineTo(c.x(), c.y() + ry);
    path.lineTo(c.x() - ix, c.y() + iy);
    path.lineTo(c.x() - rx, c.y());
    path.lineTo(c.x() - ix, c.y() - iy);
    path.closeSubpath();
    return path;
}

double ReviewOrb::rimWidth(double size)
{
    // The floor takes over below a size of about 12.7, where the rim would be thinner than 1.
    return std::max(0.079 * size, 1.0);
}
double ReviewOrb::shadowRadius(double size)
{
    return std::max(0.21 * size, 1.0);
}
double ReviewOrb::shadowOffset(double size)
{
    return std::max(0.05 * size, 1.0);
}

ReviewOrb::ReviewOrb(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(sizeHint());
    // The margin covers three shadow radii plus the offset: 8.4 * 3 + 2 = 27.2 for an orb of 40.
    setGraphicsEffect(new kit::OverflowPaintEffect(this, shadowRadius(size) * 3 + shadowOffset(size), [this](QPainter& p) {
        // sizeHint rounds up, so a fractional orb is centred in the widget: 20.5 in 21 starts at
        // 0.25.
        paint(p, QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size));
    }));
}

QSize ReviewOrb::sizeHint() const
{
    const int edge = int(std::ceil(m_size));
    return {edge, edge};
}

void ReviewOrb::paint(QPainter& painter, const QRectF& frame)
{
    const double s = frame.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    TovanShadow::paintLayer(painter, frame, QColor::fromRgbF(0, 0, 0, 0.14f), shadowRadius(s), {0, shadowOffset(s)}, [&](QPainter& p) {
        QRadialGradient sphere(frame.topLeft() + QPointF(0.56 * s, 0.44 * frame.height()), 0.54 * s);
        sphere.setColorAt(0, QColor::fromRgbF(0.36f, 0.39f, 0.44f));
        sphere.setColorAt(0.5, QColor::fromRgbF(0.20f, 0.20f, 0.23f));
        sphere.setColorAt(1, QColor::fromRgbF(0.11f, 0.11f, 0.13f));
        p.setPen(Qt::NoPen);
        p.setBrush(sphere);
        p.drawEllipse(frame);
        p.setBrush(Qt::NoBrush);
        // The pen straddles the ellipse, so half the rim falls outside the frame.
        p.setPen(QPen(QColor::fromRgbF(0.84f, 0.85f, 0.87f), rimWidth(s), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawEllipse(frame);
        const QPointF c = frame.center();
        const QRectF star(c.x() - 0.15 * s, c.y() - 0.15 * s, 0.3 * s, 0.3 * s);
        p.fillPath(ReviewSparkle::path(star), QColor::fromRgbF(1.0f, 0.46f, 0.33f));
    });
    painter.restore();
}

} // namespace tovan
