/*
 * Draws a grid of small dots that shifts with a pan offset. Painting first works out where the
 * grid starts and, when it has no start, at most fills the background. If one spacing covers a
 * whole number of device pixels, a single dot is rendered into a pixmap and repeated; otherwise
 * the dots are drawn one by one. The pixmap and the values it was made from stay in the object, so
 * a repaint with the same inputs skips the rendering.
 */
#include "ui-kit/CanvasDottedBackground.h"

#include "ui-kit/TovanPalette.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace tovan {

std::optional<QPointF> CanvasDottedBackground::firstDot(QPointF offset, double spacing, QSizeF area)
{
    if (!std::isfinite(spacing) || spacing <= 0 || !std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return std::nullopt;
    // With a spacing of 20, an offset of 50 starts the grid at 10 and one of -50 starts it at -10,
    // where the first dots lie before the edge.
    const QPointF first(std::fmod(offset.x(), spacing), std::fmod(offset.y(), spacing));
    if (first.x() >= area.width() || first.y() >= area.height())
        return std::nullopt;
    return first;
}

void CanvasDottedBackground::paint(QPainter* painter, QSizeF area, QPointF offset, double spacing,
                                   std::optional<QColor> background)
{
    const std::optional<QPointF> first = firstDot(offset, spacing, area);
    if (!first) {
        if (background)
            painter->fillRect(QRectF(QPointF(0, 0), area), *background);
        return;
    }
    const QColor color = TovanPalette::withAlpha(TovanPalette::secondaryLabel(), dotOpacity);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // At a pixel ratio of 1.25, a spacing of 20 makes 25 pixels and can tile, while 21 makes 26.25
    // and cannot.
    const double tilePixels = spacing * ratio;
    // A tile works only where a whole number of pixels makes one spacing; otherwise the dots drift.
    const bool tiles = std::abs(tilePixels - std::round(tilePixels)) < 1e-6 && tilePixels >= 2 && tilePixels <= 4096;
    const QColor tileBackground = background.value_or(Qt::transparent);
    painter->save();
    painter->setPen(Qt::NoPen);
    if (!tiles && background)
        painter->fillRect(QRectF(QPointF(0, 0), area), *background);
    if (tiles) {
        // The strips before the first row and column carry no dots.
        if (background && first->x() > 0)
            painter->fillRect(QRectF(0, 0, first->x(), area.height()), *background);
        if (background && first->y() > 0)
            painter->fillRect(QRectF(0, 0, area.width(), first->y()), *background);
        if (m_tile.isNull() || m_tileSpacing != spacing || m_tileColor != color || m_tileRatio != ratio ||
            m_tileBackground != tileBackground) {
            const int side = int(std::round(tilePixels));
            QPixmap tile(side, side);
            // Set before the painter opens, so the dot below is measured in points and the tile
            // covers one spacing.
            tile.setDevicePixelRatio(ratio);
            tile.fill(tileBackground);
            QPainter p(&tile);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(0, 0, dotSize, dotSize));
            p.end();
            m_tile = tile;
            m_tileSpacing = spacing;
            m_tileColor = color;
            m_tileRatio = ratio;
            m_tileBackground = tileBackground;
        }
        // Tiling begins at the first grid point because the dot sits in the tile's top-left
        // corner.
        painter->drawTiledPixmap(QRectF(first->x(), first->y(), area.width() - first->x(), area.height() - first->y()),
                                 m_tile);
    } else {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(color);
        for (double x = first->x(); x < area.width(); x += spacing)
            for (double y = first->y(); y < area.height(); y += spacing)
                painter->drawEllipse(QRectF(x, y, dotSize, dotSize));
    }
    painter->restore();
}

} // namespace tovan
