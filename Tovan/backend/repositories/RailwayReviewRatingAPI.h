#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/ReviewRatingAPI.h"

namespace tovan {

// Ratings through the backend client (rateReview of the review calls).
class RailwayReviewRatingAPI final : public ReviewRatingAPI {
public:
    explicit RailwayReviewRatingAPI(RailwayAPIClient client) : m_client(std::move(client)) {}
    QCoro::Task<ReviewRateResponse> rateReview(PendingReviewEvent event, std::stop_token stop = {}) const override;

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
