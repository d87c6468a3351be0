/*
 * Fits an expanded card into the canvas by reserving bands for the composer and margins, scaling
 * the card to what is left, then placing it upward from the bottom edge. For 1440 by 900 the width
 * decides: 979.2 / 1200 gives scale 0.816, a gap of about 35.6 and a centre y of about 415.8.
 */
#include "canvas/model/CanvasFocusLayout.h"

#include "canvas/model/CanvasLayoutAlgorithm.h"

#include <algorithm>

namespace tovan {

CanvasFocusLayout CanvasFocusLayout::forViewportSize(QSizeF viewportSize)
{
    // The composer's band at the foot of the canvas, above the bottom margin.
    constexpr double composerBand = 99;
    const double width = viewportSize.width();
    const double height = viewportSize.height();
    const double bottomMargin = std::clamp(0.075 * height, 36.0, 60.0);
    const double topReserve = std::clamp(0.1 * height, 48.0, 96.0);
    const double usableWidth = std::max(0.68 * width, 1.0);
    const double usableHeight = height - composerBand - bottomMargin - topReserve - 24;

    CanvasFocusLayout layout;
    // On a canvas too short for the reserved bands usableHeight turns negative; the floor of 1
    // keeps the scale positive.
    layout.scale = std::min({usableWidth / CanvasLayoutAlgorithm::focusedCardWidth,
                             std::max(usableHeight, 1.0) / CanvasLayoutAlgorithm::focusedCardHeight, 1.0});
    const double cardHeight = CanvasLayoutAlgorithm::focusedCardHeight * layout.scale;
    const double cardWidth = CanvasLayoutAlgorithm::focusedCardWidth * layout.scale;
    const double rest = height - cardHeight - bottomMargin - composerBand;
    // The gap takes 22% of the height left over, within its limits.
    const double gap = rest < 0 ? 24.0 : std::clamp(0.22 * rest, 24.0, 48.0);
    layout.centerY = height - gap - composerBand - bottomMargin - cardHeight / 2;
    layout.composerWidth = 0.82 * cardWidth;
    layout.composerBottomInset = gap;
    return layout;
}

} // namespace tovan
