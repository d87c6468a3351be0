#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace tovan {

// Soft drop shadows. Rounded shapes (cards, capsules) are blurred once and cached by shape, blur,
// colour and pixel ratio, so that one repainting during an animation only blits a pixmap; any other
// layer casts the shadow of its own silhouette, drawn afresh each time.
class TovanShadow {
public:
    // Paints the shadow of the rounded rectangle `shape` (corner radius in pixels; half the height
    // makes a capsule), blurred by `blurRadius` (a Gaussian of σ = blurRadius, as the kit's layer shadows read a shadow radius), moved by `offset`.
    // A shape longer than ninePieceSize on a side is drawn from the shadow of a short one, its
    // straight middle stretched (at whole pixel ratios), so its picture stays small.
    static void paintRoundedRect(QPainter& painter, const QRectF& shape, qreal cornerRadius, const QColor& color,
                                 qreal blurRadius, QPointF offset = {});
    static constexpr qreal ninePieceSize = 512;
    // How far the shadow reaches beyond the shape on each side (before the offset).
    static qreal reach(qreal blurRadius);
    // The cached picture: the blurred shape with reach() of margin on each side.
    static QPixmap pixmap(QSizeF shapeSize, qreal cornerRadius, const QColor& color, qreal blurRadius,
                          qreal devicePixelRatio);
    static int cacheMisses();

    // Paints a layer with a soft drop shadow of its own silhouette, the way the artworks' "shadow"
    // modifier works: the layer is drawn into an offscreen image, its alpha tinted, blurred and
    // offset, then the layer itself on top. `bounds` is where the layer paints (in the painter's
    // current coordinates); `radius` is the shadow's blur radius in the same units, the distance
    // over which the shadow fades out. A shadow of zero opacity paints only the layer.
    // `minimumScale` is the least scale the layer is drawn at offscreen: 2 keeps a small emblem crisp
    // through later rotations and scales; a layer drawn as it stands needs no more than the device's.
    static void paintLayer(QPainter& painter, const QRectF& bounds, const QColor& shadowColor, double radius,
                           const QPointF& offset, const std::function<void(QPainter&)>& drawLayer,
                           double minimumScale = 2.0);
};

} // namespace tovan
