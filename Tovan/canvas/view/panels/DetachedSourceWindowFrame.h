#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tovan {

// Where the detached reader opens: 16 points from the left edge of the canvas window's screen,
// vertically centred, sized from that screen's available area. Pure, so it is tested without a
// window.
struct DetachedSourceWindowFrame {
    QRectF frame;
    QSizeF minimumSize;

    // The area used when no screen is known at all.
    static constexpr QRectF fallbackAvailableGeometry() { return QRectF(0, 0, 1200, 800); }

    // `availableGeometry`: the screen's available area (y downward); none without a screen.
    static DetachedSourceWindowFrame forAvailableGeometry(std::optional<QRectF> availableGeometry);
};

} // namespace tovan
