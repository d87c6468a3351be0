#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "contracts/home/HomeDashboardProjectionEnvelope.h"

namespace tovan {

// GET /v1/projections/home, decoded and returned unchecked; the home repository applies the rule.
QCoro::Task<HomeDashboardProjectionEnvelope> fetchHomeProjection(RailwayAPIClient client, std::stop_token stop = {});

// GET /v1/workspaces/{id}/projection, decoded and returned unchecked; the workspace experience
// repository applies the rule.
QCoro::Task<WorkspaceProjectionEnvelope> fetchWorkspaceProjection(RailwayAPIClient client, QUuid workspaceID,
                                                                  std::stop_token stop = {});

namespace railwayRequests {
RailwayRequest homeProjection();
RailwayRequest workspaceProjection(const QUuid& workspaceID);
} // namespace railwayRequests

} // namespace tovan
