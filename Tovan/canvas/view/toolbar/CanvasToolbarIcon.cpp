/*
 * Chooses the colours of a toolbar icon and paints it plain, highlighted or in between. paint()
 * reduces the flag and the progress to one value, which sets the opacity of the black square and
 * moves the symbol's ink towards white. Nothing is kept between calls, so the caller drives the
 * animation.
 */
#include "canvas/view/toolbar/CanvasToolbarIcon.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>

#include <algorithm>

namespace tovan {

namespace canvasToolbarIconDetail {

// Blends all four channels, alpha included. It does not limit t, so the caller must keep it within
// 0 to 1. Halfway from black at 0.58 to opaque white gives mid grey at 0.79.
QColor mixed(const QColor& from, const QColor& to, double t)
{
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
                            float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

} // namespace canvasToolbarIconDetail

QColor CanvasToolbarIcon::foreground(const QString& symbol, bool highlighted, ColorScheme scheme)
{
    // Tested before the moon's special case, so a highlighted moon is white as well.
    if (highlighted)
        return Qt::white;
    if (symbol == QLatin1String("moon") && scheme == ColorScheme::light)
        return Qt::black;
    if (scheme == ColorScheme::dark)
        return TovanPalette::withAlpha(Qt::white, 0.72);
    return TovanPalette::withAlpha(Qt::black, 0.58);
}

QPainterPath CanvasToolbarIcon::shape(const QRectF& square)
{
    return kit::continuousRoundedRect(square, cornerRadius);
}

void CanvasToolbarIcon::paint(QPainter& painter, const QRectF& square, double highlight) const
{
    const double t = std::clamp(highlighted ? 1.0 : highlight, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (t > 0)
        painter.fillPath(shape(square), TovanPalette::withAlpha(Qt::black, t));
    // Asks for the plain colour even when highlighted, because the blend needs its starting point.
    const QColor plain = foreground(symbol, false, colorScheme);
    const QColor ink = t >= 1 ? QColor(Qt::white) : canvasToolbarIconDetail::mixed(plain, Qt::white, t);
    const QPointF center = square.center();
    const QRectF glyph(center.x() - symbolEdge / 2, center.y() - symbolEdge / 2, symbolEdge, symbolEdge);
    TovanSymbols::paint(&painter, glyph, symbol, ink);
    painter.restore();
}

} // namespace tovan
