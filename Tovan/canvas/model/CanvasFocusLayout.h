#pragma once

#include <QSizeF>

namespace tovan {

// The screen geometry of an expanded question card, computed from the canvas size alone: the zoom
// that fits the 1200 by 710 card above the composer (never above 1), the screen y of its centre,
// the composer's width (0.82 × the card's width) and the gap between card and composer band
// (24 … 48), which the composer keeps as its distance from the bottom.
struct CanvasFocusLayout {
    double composerWidth = 0;
    double composerBottomInset = 24;
    double scale = 1;
    double centerY = 0;

    static CanvasFocusLayout forViewportSize(QSizeF viewportSize);

    bool operator==(const CanvasFocusLayout&) const = default;
};

using FocusedQuestionLayout = CanvasFocusLayout;

} // namespace tovan
