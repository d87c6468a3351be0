#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <functional>

namespace tovan::kit {

// Paints a layer with a soft drop shadow of its own silhouette, the way the artworks' "shadow" modifier
// works: the layer is drawn into an offscreen image, its alpha tinted, blurred and offset, then the
// layer itself on top. `bounds` is where the layer paints (in the painter's current coordinates);
// `radius` is the shadow's blur radius in the same units. A shadow of zero opacity paints only the layer.
void paintWithShadow(QPainter& painter, const QRectF& bounds, const QColor& shadowColor, double radius,
                     const QPointF& offset, const std::function<void(QPainter&)>& paintLayer);

} // namespace tovan::kit
