#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tovan {

// Soft drop shadows of rounded shapes, blurred once and cached by shape, blur, colour and pixel
// ratio, so that a card or capsule repainting during an animation only blits a pixmap.
class TovanShadow {
public:
    // Paints the shadow of the rounded rectangle `shape` (corner radius in pixels; half the height
    // makes a capsule), blurred by `blurRadius` (a Gaussian of σ = blurRadius, as the kit's layer shadows read a shadow radius), moved by `offset`.
    static void paintRoundedRect(QPainter& painter, const QRectF& shape, qreal cornerRadius, const QColor& color,
                                 qreal blurRadius, QPointF offset = {});
    // How far the shadow reaches beyond the shape on each side (before the offset).
    static qreal reach(qreal blurRadius);
    // The cached picture: the blurred shape with reach() of margin on each side.
    static QPixmap pixmap(QSizeF shapeSize, qreal cornerRadius, const QColor& color, qreal blurRadius,
                          qreal devicePixelRatio);
    static int cacheMisses();
};

} // namespace tovan
