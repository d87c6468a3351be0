#pragma once

#include "backend/client/RailwayRequest.h"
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

namespace railwayRequests {
// Throws invalidResponse when the zone identifier cannot be written into a query.
RailwayRequest workspaceReview(const QUuid& workspaceID, const QString& timeZone);
} // namespace railwayRequests

} // namespace tovan
