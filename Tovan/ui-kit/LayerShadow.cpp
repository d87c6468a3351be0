/*
 * Renders the caller's drawing into an offscreen image, makes the shadow from a copy of it, and
 * draws both back through the painter's own transform. The callback runs once on every path but
 * may get an offscreen painter, so a pen or brush set beforehand on `painter` may not reach it.
 */
#include "ui-kit/LayerShadow.h"

#include <QImage>
#include <cmath>

// Exported by QtWidgets (the blur behind QGraphicsBlurEffect); declared here to avoid private headers.
Q_DECL_IMPORT void qt_blurImage(QImage& blurImage, qreal radius, bool quality, int transposed = 0);

namespace tovan::kit {

void paintWithShadow(QPainter& painter, const QRectF& bounds, const QColor& shadowColor, double radius,
                     const QPointF& offset, const std::function<void(QPainter&)>& paintLayer)
{
    if (shadowColor.alpha() == 0) {
        paintLayer(painter);
        return;
    }
    // Render at the device's scale (at least 2×) so small emblems keep crisp edges when the image is
    // drawn back through rotations and scales.
    const QTransform world = painter.worldTransform();
    // The determinant's root is the mean scale, unchanged by rotation: 3× on a 2× screen gives √9
    // × 2 = 6.
    const double deviceScale = std::max(2.0, std::sqrt(std::abs(world.determinant())) *
                                                 (painter.device() ? painter.device()->devicePixelRatioF() : 1.0));
    // Room for the blur to fade out: radius 4 adds 12 units on each side.
    const double spread = std::max(radius, 0.0) * 2.5 + 2.0;
    const QRectF area = bounds.adjusted(-spread, -spread, spread, spread);
    const QSize pixels(int(std::ceil(area.width() * deviceScale)), int(std::ceil(area.height() * deviceScale)));
    if (pixels.isEmpty()) {
        paintLayer(painter);
        return;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.scale(deviceScale, deviceScale);
        lp.translate(-area.topLeft());
        paintLayer(lp);
    }
    QImage shadow = layer;
    {
        QPainter sp(&shadow);
        // SourceIn multiplies by the alpha already there: a half-covered pixel under a half-opaque
        // colour ends at a quarter.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shadow.rect(), shadowColor);
    }
    // The blur counts in image pixels, hence the device scale.
    if (radius > 0)
        qt_blurImage(shadow, radius * 2.0 * deviceScale, true);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(area.topLeft() + offset, area.size()), shadow);
    painter.drawImage(area, layer);
    painter.restore();
}

} // namespace tovan::kit
