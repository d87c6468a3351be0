/*
 * Forwards one rating to the free rateReview, named with tovan:: because this method would
 * otherwise hide it.
 */
#include "backend/repositories/RailwayReviewRatingAPI.h"

#include "backend/client/RailwayReviewCalls.h"

namespace tovan {

QCoro::Task<ReviewRateResponse> RailwayReviewRatingAPI::rateReview(PendingReviewEvent event, std::stop_token stop) const
{
    return tovan::rateReview(m_client, std::move(event), std::move(stop));
}

} // namespace tovan
