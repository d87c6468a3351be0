#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/ReviewRateMessages.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace tovan {

// The endpoint that delivers one queued rating: the review sync coordinator sees only this.
class ReviewRatingAPI {
public:
    virtual ~ReviewRatingAPI() = default;
    // The backend's reply once it has passed the reply rule; a stop request aborts the request.
    virtual QCoro::Task<ReviewRateResponse> rateReview(PendingReviewEvent event, std::stop_token stop = {}) const = 0;
};

} // namespace tovan
