#pragma once

namespace tovan {

// What the composer reads of the canvas's layout of an expanded question card: the card's width
// share for the composer (0.82 × the card's width) and its distance from the bottom (24 … 48).
// The canvas fills it from its own geometry.
struct CanvasFocusLayout {
    double composerWidth = 0;
    double composerBottomInset = 24;

    bool operator==(const CanvasFocusLayout&) const = default;
};

} // namespace tovan
