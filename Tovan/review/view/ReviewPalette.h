#pragma once

#include "contracts/review/ReviewRating.h"

#include <QColor>

namespace tovan {

// The four colours the review screens share, made once.
struct ReviewPalette {
    static const QColor& green();      // review green
    static const QColor& lightGreen(); // light review green
    static const QColor& red();        // review red
    static const QColor& amber();      // review amber
    // The tint of a rating's button.
    static const QColor& tint(ReviewRating rating);
};

} // namespace tovan
