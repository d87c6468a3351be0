/*
 * Maps the four ratings to their wire text and back, with rawValue as the only table of spellings.
 */
#include "contracts/review/ReviewRating.h"

#include "foundation/WireCoding.h"

namespace tovan::reviewRating {

QString rawValue(ReviewRating rating)
{
    switch (rating) {
    case ReviewRating::again: return QStringLiteral("again");
    case ReviewRating::hard: return QStringLiteral("hard");
    case ReviewRating::good: return QStringLiteral("good");
    case ReviewRating::easy: return QStringLiteral("easy");
    }
    return {};
}

std::optional<ReviewRating> fromRaw(const QString& raw)
{
    // Walks allCases, so a new rating must be added there and in rawValue to be recognised: "good"
    // gives good, "Good" gives nullopt.
    for (ReviewRating rating : allCases)
        if (raw == rawValue(rating))
            return rating;
    return std::nullopt;
}

ReviewRating decode(const JsonValueRef& ref) { return wire::rawValue(ref, fromRaw, "ReviewRating"); }

} // namespace tovan::reviewRating
