#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tovan {

// Where the detached reader opens, sized from the canvas window's screen. Without a main window it
// stands 16 points from the screen's left edge, vertically centred; with one it stands beside it,
// on the side with more room, so the two never cover each other, or, when neither side has room
// for the reader's minimum width, on the main window, offset from its corner and inside the screen.
// Pure, so it is tested without a window.
struct DetachedSourceWindowFrame {
    QRectF frame;
    QSizeF minimumSize;

    // The area used when no screen is known at all.
    static constexpr QRectF fallbackAvailableGeometry() { return QRectF(0, 0, 1200, 800); }

    // `availableGeometry`: the screen's available area (y downward); none without a screen.
    static DetachedSourceWindowFrame forAvailableGeometry(std::optional<QRectF> availableGeometry);
    // `mainWindowFrame`: the canvas window's frame on that screen, title bar included.
    static DetachedSourceWindowFrame forAvailableGeometry(std::optional<QRectF> availableGeometry,
                                                          std::optional<QRectF> mainWindowFrame);

    static constexpr double kGapBesideMainWindow = 16;
    static constexpr double kOffsetOnMainWindow = 48;
};

} // namespace tovan
