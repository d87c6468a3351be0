/*
 * Places the switcher's panel around a window corner and picks a corner where it is visible enough
 * on the screen. fittedPlacement builds a frame with panelFrame, tests it with fits, and repeats
 * this for other corners until one passes.
 */
#include "canvas/model/CanvasSwitcherPanelGeometry.h"

#include <QList>

namespace tovan::canvasSwitcherPanel {

QRectF panelFrame(CanvasModeRailPlacement corner, const QRectF& windowFrame, QSizeF size)
{
    // This is the panel's centre, not its edge: with the window's left at 100 the centre is 122,
    // and a 136-point panel starts at 54.
    const double x = canvasModeRailPlacement::isLeft(corner) ? windowFrame.left() + cornerInset
                                                             : windowFrame.right() - cornerInset;
    const double y = canvasModeRailPlacement::isTop(corner) ? windowFrame.top() + cornerInset
                                                            : windowFrame.bottom() - cornerInset;
    return {x - size.width() / 2, y - size.height() / 2, size.width(), size.height()};
}

bool fits(const QRectF& frame, const QRectF& available)
{
    const QRectF shared = frame.intersected(available);
    if (shared.isEmpty())
        return false;
    const double area = frame.width() * frame.height();
    // The share is by area, so overflows on two axes multiply. A 136-point panel cut by 2 points
    // on one side keeps 0.985 and fits; cut by 2 on both axes it keeps 0.971 and does not.
    return area > 0 && shared.width() * shared.height() / area >= minimumVisibleShare;
}

std::optional<CanvasModeRailPlacement> fittedPlacement(CanvasModeRailPlacement preferred, const QRectF& windowFrame,
                                                       const QRectF& available)
{
    namespace corners = canvasModeRailPlacement;
    const QRectF frame = panelFrame(preferred, windowFrame);
    if (fits(frame, available))
        return preferred;
    // Unlike fits, these flags have no tolerance: the slightest overflow on an axis counts.
    const bool horizontal = frame.left() < available.left() || frame.right() > available.right();
    const bool vertical = frame.top() < available.top() || frame.bottom() > available.bottom();
    QList<CanvasModeRailPlacement> candidates;
    if (horizontal && vertical)
        candidates << corners::opposite(preferred);
    else if (horizontal)
        candidates << corners::mirroredHorizontally(preferred);
    else if (vertical)
        candidates << corners::mirroredVertically(preferred);
    // The remaining corners follow as fallbacks; one already listed is merely tested again with
    // the same result.
    candidates << corners::mirroredHorizontally(preferred) << corners::mirroredVertically(preferred)
               << corners::opposite(preferred);
    for (CanvasModeRailPlacement candidate : candidates)
        if (candidate != preferred && fits(panelFrame(candidate, windowFrame), available))
            return candidate;
    return std::nullopt;
}

} // namespace tovan::canvasSwitcherPanel
