/*
 * Holds the toolbar's arithmetic and wording apart from any widget: zoom steps, the easing curve,
 * the appearance switch and the geometry of the row. rowLayout() works from the right edge of the
 * canvas area leftwards to find the group and the chip, then walks the group from left to right to
 * place its items. The results are plain values, so the functions share no state.
 */
#include "canvas/view/toolbar/CanvasToolbarRules.h"

#include <cmath>

namespace tovan::canvasToolbar {

CanvasViewport zoomedAboutCenter(const CanvasViewport& viewport, double factor, QSizeF viewportSize)
{
    CanvasViewport zoomed = viewport;
    // Works on the copy; the caller's viewport stays as it was until it adopts the result.
    zoomed.zoomBy(factor, QPointF(viewportSize.width() / 2, viewportSize.height() / 2));
    return zoomed;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) implicitly, and its last point must be (1, 1) for the easing to
    // end at full progress.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QString toggledAppearance(const QString& rawValue)
{
    return rawValue == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
}

QString appearanceHelp(const QString& rawValue)
{
    return rawValue == QLatin1String("dark") ? QStringLiteral("Use light appearance")
                                             : QStringLiteral("Use dark appearance");
}

QString appearanceSymbol(const QString& rawValue)
{
    // Shows the appearance the switch leads to, not the current one. The test must stay the same
    // as in toggledAppearance() and appearanceHelp(), or icon, label and effect would disagree.
    return rawValue == QLatin1String("dark") ? QStringLiteral("sun.max") : QStringLiteral("moon");
}

QRectF RowLayout::searchPanel(double height) const
{
    // 18 + 46 + 10 = 74. The chip's edge serves for the whole row because the group is 36 + 2 × 5
    // = 46 high too.
    const double top = Metrics::topInset + Metrics::chipEdge + Metrics::stackSpacing;
    return QRectF(areaWidth - Metrics::sideInset - Metrics::searchPanelWidth, top, Metrics::searchPanelWidth, height);
}

RowLayout rowLayout(double areaWidth, double rootBrowserWidth)
{
    using M = Metrics;
    RowLayout row;
    row.areaWidth = areaWidth;
    // The slot is 1 + 2 × 3 = 7 wide. With a root browser of 100 the group is then 10 + 100 + 252
    // + 7 + 16 = 385 wide, so in an area of 1000 it runs from 593 to 978.
    const double separatorSlot = M::separatorThickness + 2 * M::separatorInset;
    // Eight items of the icon width beside the root browser and the separator's slot.
    const double groupWidth =
        2 * M::groupInset + rootBrowserWidth + 7 * M::iconEdge + separatorSlot + 8 * M::itemSpacing;
    const double groupHeight = M::iconEdge + 2 * M::groupInset;
    row.group = QRectF(areaWidth - M::sideInset - groupWidth, M::topInset, groupWidth, groupHeight);
    row.backChip = QRectF(row.group.left() - M::rowSpacing - M::chipEdge, M::topInset, M::chipEdge, M::chipEdge);
    const double buttonInset = (M::chipEdge - M::iconEdge) / 2;
    row.backButton = row.backChip.adjusted(buttonInset, buttonInset, -buttonInset, -buttonInset);

    // Continuing that example, the items start at 598, the separator's slot is at 852, and the
    // last button ends at 973, leaving the 5-point inset on the right.
    double x = row.group.left() + M::groupInset;
    const double centerY = row.group.center().y();
    for (int i = 0; i < 9; ++i) {
        const bool separator = i == 5;
        const double width = i == 0 ? rootBrowserWidth : separator ? separatorSlot : M::iconEdge;
        // The vertical centre is 41, so the separator would start at 28.5. Rounding outwards to
        // whole pixels would make it 26 high; floored to 28 it ends at 53.
        const double height = separator ? M::separatorHeight : M::iconEdge;
        // Whole points, so the divider keeps its 25 points on screen.
        row.items.append(QRectF(x, std::floor(centerY - height / 2), width, height));
        x += width + M::itemSpacing;
    }
    // Index 5 is the separator, as in the loop above; change both together, along with
    // CanvasToolbar::groupItems().
    const QRectF slot = row.items[5];
    row.separatorLine = QRectF(slot.left() + M::separatorInset, slot.top(), M::separatorThickness, slot.height());
    return row;
}

} // namespace tovan::canvasToolbar
