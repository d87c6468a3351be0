/*
 * Builds the entries of the docked mode menu and the points where they are drawn. Both lists run
 * in the same order, so entry i belongs at position i, and the restore entry, when offered, takes
 * the right end.
 */
#include "canvas/model/CanvasComposerModeMenuItem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovan {

QString CanvasComposerModeMenuItem::id() const
{
    if (kind == Kind::restoreExternal)
        return QStringLiteral("restore-external");
    return QStringLiteral("mode-") + canvasWorkspaceMode::rawValue(mode);
}

namespace canvasComposerModeMenu {

QList<CanvasComposerModeMenuItem> items(bool restoreOffered)
{
    QList<CanvasComposerModeMenuItem> list;
    if (restoreOffered)
        list << CanvasComposerModeMenuItem::restore();
    for (CanvasWorkspaceMode mode : canvasWorkspaceMode::dockedMenuModes)
        list << CanvasComposerModeMenuItem::forMode(mode);
    return list;
}

QList<QPointF> fanPositions(int count)
{
    // Neighbouring centres sit 50 points apart along the chord; the fan spans at most 0.96π.
    constexpr double chord = 50;
    constexpr double minimumRadius = 70;
    const int m = std::clamp(count, 1, 6);
    const int k = m - 1;
    // One item has no neighbour, and k = 0 would divide by zero, so it takes the minimum radius
    // and sits straight above the pivot at (112, 42). Five items would need a radius of about 67.9
    // and get 70; six need about 84.2.
    const double r = count > 1 ? std::max(chord / (2 * std::sin(0.96 * std::numbers::pi / (2 * k))), minimumRadius)
                               : minimumRadius;
    const double a = std::asin(std::min(chord / (2 * r), 1.0));
    QList<QPointF> positions;
    for (int i = 0; i < m; ++i) {
        const double theta = a * k - std::numbers::pi / 2 - 2 * a * i;
        positions << QPointF(pivot.x() + r * std::cos(theta), pivot.y() + r * std::sin(theta));
    }
    return positions;
}

} // namespace canvasComposerModeMenu

} // namespace tovan
