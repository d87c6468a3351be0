#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/ReviewRateMessages.h"
#include "contracts/review/WorkspaceReviewEnvelope.h"

#include <QUuid>

namespace tovan {

// GET /v1/workspaces/{id}/review?timeZone=…: the workspace's review dashboard computed for the
// given time-zone identifier, returned whole once the envelope passes its acceptance rule.
QCoro::Task<WorkspaceReviewEnvelope> fetchWorkspaceReview(RailwayAPIClient client, QUuid workspaceID,
                                                          QString timeZone, std::stop_token stop = {});

// The acceptance rule, first failing test decides: the three versions (unsupportedReviewContract),
// then the workspace, the zone as exact text, distinct card ids and no negative reps (invalidResponse).
void acceptWorkspaceReviewEnvelope(const WorkspaceReviewEnvelope& envelope, const QUuid& workspaceID,
                                   const QString& timeZone);

// POST /v1/review/cards/{card}/rate: delivers one queued rating and returns the reply once it passes
// the reply rule. Errors of the request path and decoding errors pass through unchanged.
QCoro::Task<ReviewRateResponse> rateReview(RailwayAPIClient client, PendingReviewEvent event, std::stop_token stop = {});

// The body of a rating: the three contract constants and the event's id, rating and review time.
ReviewRateRequest reviewRateRequest(const PendingReviewEvent& event);

// The reply rule, in order: the three versions (unsupportedReviewContract), then card, event and
// rating (invalidResponse).
void acceptReviewRateResponse(const ReviewRateResponse& response, const QUuid& cardID, const ReviewRateRequest& request);

namespace railwayRequests {
RailwayRequest rateReview(const QUuid& cardID, const ReviewRateRequest& request);
// Throws invalidResponse when the zone identifier cannot be written into a query.
RailwayRequest workspaceReview(const QUuid& workspaceID, const QString& timeZone);
} // namespace railwayRequests

} // namespace tovan
