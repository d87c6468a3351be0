#pragma once

#include "contracts/review/ReviewCardState.h"
#include "contracts/review/ReviewRating.h"

namespace tovan {

// What the review models ask of the scheduler: one rating, and the four intervals a card would get.
class ReviewScheduling {
public:
    virtual ~ReviewScheduling() = default;
    // The state after `rating` at `reviewTime`. Throws fsrs::FSRSError when no state can be computed.
    virtual ReviewCardState schedule(const ReviewCardState& state, ReviewRating rating,
                                     const QDateTime& reviewTime) const = 0;
    // A label per rating; "—" for a rating that cannot be scheduled. Never throws.
    virtual ReviewIntervals intervalPreviews(const ReviewCardState& state, const QDateTime& now) const = 0;
};

} // namespace tovan
