#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace tovan {

// The grid of faint dots behind a zoomable canvas. It follows the pan offset only, so it does not
// grow or shrink with the zoom. Each dot is a 1.5-point disc whose box has its corner on the grid
// point; the first column sits at the offset's remainder by the spacing (sign kept), so a positive
// offset leaves a dot-free strip at the leading edge and panning by one spacing repaints the same.
class CanvasDottedBackground {
public:
    static constexpr double dotSize = 1.5;
    static constexpr double dotOpacity = 0.18;

    // The first grid point, or nothing when nothing is drawn: a spacing that is not a positive finite
    // number, a non-finite offset, or a first point outside the area.
    static std::optional<QPointF> firstDot(QPointF offset, double spacing, QSizeF area);

    // Paints the grid into `area` (device-independent points from the painter's origin) with the
    // secondary label colour of the current scheme, from a tile cached per spacing, colours and pixel
    // ratio. With a background colour the area is filled with it first; the tile then carries it, so
    // the grid is copied rather than blended.
    void paint(QPainter* painter, QSizeF area, QPointF offset, double spacing,
               std::optional<QColor> background = std::nullopt);

private:
    QPixmap m_tile;
    double m_tileSpacing = 0;
    QColor m_tileColor;
    QColor m_tileBackground;
    qreal m_tileRatio = 0;
};

} // namespace tovan
