/*
 * Builds each review colour on its first use, as a static inside its function, and hands it out by
 * reference from then on. The rating lookup returns one of these same objects.
 */
#include "review/view/ReviewPalette.h"

namespace tovan {

const QColor& ReviewPalette::green()
{
    static const QColor colour = QColor::fromRgbF(0.16f, 0.48f, 0.27f, 1.0f);
    return colour;
}

const QColor& ReviewPalette::lightGreen()
{
    static const QColor colour = QColor::fromRgbF(0.35f, 0.62f, 0.39f, 1.0f);
    return colour;
}

const QColor& ReviewPalette::red()
{
    static const QColor colour = QColor::fromRgbF(0.64f, 0.25f, 0.24f, 1.0f);
    return colour;
}

const QColor& ReviewPalette::amber()
{
    static const QColor colour = QColor::fromRgbF(0.52f, 0.40f, 0.29f, 1.0f);
    return colour;
}

const QColor& ReviewPalette::tint(ReviewRating rating)
{
    switch (rating) {
    case ReviewRating::again:
        return red();
    case ReviewRating::hard:
        return amber();
    case ReviewRating::good:
        return green();
    case ReviewRating::easy:
        return lightGreen();
    }
    // Reached only when the rating matches none of the four cases, so that the function still
    // returns a real colour.
    return green();
}

} // namespace tovan
