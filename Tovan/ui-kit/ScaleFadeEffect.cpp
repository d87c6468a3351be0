/*
 * Paints the source widget as a pixmap, scaled about its centre and faded, using the values last
 * given to set.
 */
#include "ui-kit/ScaleFadeEffect.h"

#include <QPainter>

namespace tovan {

void ScaleFadeEffect::set(double scale, double opacity)
{
    m_scale = scale;
    m_opacity = opacity;
    update();
}

void ScaleFadeEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplying keeps any opacity the painter already carries.
    painter->setOpacity(painter->opacity() * m_opacity);
    // Without this shift the scaling would pull the picture toward the origin.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace tovan
