#pragma once

#include "foundation/Json.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace tovan {

// A rating given to a card; travels as its raw text. The grade the scheduler takes is the case's
// position plus one (again 1 … easy 4).
enum class ReviewRating { again, hard, good, easy };

namespace reviewRating {
inline constexpr std::array<ReviewRating, 4> allCases{ReviewRating::again, ReviewRating::hard, ReviewRating::good,
                                                      ReviewRating::easy};
QString rawValue(ReviewRating rating);
std::optional<ReviewRating> fromRaw(const QString& raw); // exact, case-sensitive
ReviewRating decode(const JsonValueRef& ref);            // another text is corrupted data
// Every rating but again counts as a successful review.
inline bool isSuccessful(ReviewRating rating) { return rating != ReviewRating::again; }
} // namespace reviewRating

inline size_t qHash(ReviewRating rating, size_t seed = 0) { return ::qHash(int(rating), seed); }

} // namespace tovan
