/*
 * Draws a widget through a callback, inside a bounding rectangle widened by the overflow on all
 * sides.
 */
#include "ui-kit/OverflowPaintEffect.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace tovan::kit {

OverflowPaintEffect::OverflowPaintEffect(QWidget* widget, double overflow, std::function<void(QPainter&)> paint)
    : QGraphicsEffect(widget)
    , m_overflow(overflow)
    , m_paint(std::move(paint))
{
}

void OverflowPaintEffect::setOverflow(double overflow)
{
    m_overflow = overflow;
    // Tells Qt that the rectangle changed, so the old extent is not kept.
    updateBoundingRect();
}

QRectF OverflowPaintEffect::boundingRectFor(const QRectF& rect) const
{
    // Rounded up to whole units: an overflow of 2.5 widens each side by 3.
    const double m = std::ceil(m_overflow);
    return rect.adjusted(-m, -m, m, m);
}

void OverflowPaintEffect::draw(QPainter* painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_paint(*painter);
    painter->restore();
}

} // namespace tovan::kit
