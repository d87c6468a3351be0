/*
 * Works out where the detached window opens and how small it may become, as plain geometry on
 * rectangles. The overload with only the screen area picks the usual size near the left edge. The
 * other starts from that result and moves it beside the main window, or offset on top of it when
 * neither side has enough room, then pulls it back towards the screen area.
 */
#include "canvas/view/panels/DetachedSourceWindowFrame.h"

#include <algorithm>

namespace tovan {

DetachedSourceWindowFrame DetachedSourceWindowFrame::forAvailableGeometry(std::optional<QRectF> availableGeometry)
{
    const QRectF base = availableGeometry.value_or(fallbackAvailableGeometry());
    // An area 1920 wide gives 979.2, capped to 880. The outer min matters on small screens: at 600
    // wide, the floor of 620 is cut to 568.
    const double width = std::min(std::clamp(base.width() * 0.51, 620.0, 880.0), base.width() - 32);
    const double height = std::min(std::max(base.height() * 0.86, 600.0), base.height() - 40);
    const double x = base.left() + 16;
    // Centred vertically, so the same in a y-down space as in a y-up one.
    const double y = base.center().y() - height / 2;
    DetachedSourceWindowFrame result;
    result.frame = QRectF(x, y, width, height);
    // Follows the height below 600, so the minimum is never taller than the frame itself.
    result.minimumSize = QSizeF(560, std::min(height, 600.0));
    return result;
}

DetachedSourceWindowFrame DetachedSourceWindowFrame::forAvailableGeometry(std::optional<QRectF> availableGeometry,
                                                                          std::optional<QRectF> mainWindowFrame)
{
    DetachedSourceWindowFrame result = forAvailableGeometry(availableGeometry);
    if (!mainWindowFrame || mainWindowFrame->isEmpty())
        return result;
    const QRectF base = availableGeometry.value_or(fallbackAvailableGeometry());
    const QRectF main = *mainWindowFrame;
    QRectF frame = result.frame;
    const double roomRight = base.right() - (main.right() + kGapBesideMainWindow);
    const double roomLeft = (main.left() - kGapBesideMainWindow) - base.left();
    const double needed = result.minimumSize.width();
    // Tested against the minimum width of 560, not the usual one: with 700 free on the right, a
    // frame of 880 shrinks to 700. Equal room goes to the right.
    if (std::max(roomRight, roomLeft) >= needed) {
        // Narrower than usual rather than over the main window.
        if (roomRight >= roomLeft) {
            frame.setWidth(std::min(frame.width(), roomRight));
            frame.moveLeft(main.right() + kGapBesideMainWindow);
        } else {
            frame.setWidth(std::min(frame.width(), roomLeft));
            frame.moveLeft(main.left() - kGapBesideMainWindow - frame.width());
        }
        frame.moveTop(main.center().y() - frame.height() / 2);
    } else {
        frame.moveTopLeft(main.topLeft() + QPointF(kOffsetOnMainWindow, kOffsetOnMainWindow));
        frame.moveLeft(std::min(frame.left(), base.right() - frame.width()));
    }
    // Whole on the screen, whatever the main window's own position.
    frame.moveTop(std::clamp(frame.top(), base.top(), std::max(base.top(), base.bottom() - frame.height())));
    // Applied last, so the left edge wins when the main window starts left of the area.
    frame.moveLeft(std::max(frame.left(), base.left()));
    result.frame = frame;
    return result;
}

} // namespace tovan
