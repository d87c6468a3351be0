/*
 * Reads the home and workspace projections, each with one GET without a body that perform sends
 * and decodes. Each fetch pairs with the request builder that holds its path and timeout, and a
 * failure thrown by perform passes straight through to the awaiting caller.
 */
#include "backend/client/RailwayProjectionCalls.h"

namespace tovan {

namespace railwayRequests {
RailwayRequest homeProjection()
{
    return {QStringLiteral("GET"), QStringLiteral("/v1/projections/home"), std::nullopt, railwayTimeouts::standard};
}

RailwayRequest workspaceProjection(const QUuid& workspaceID)
{
    return {QStringLiteral("GET"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/projection"),
            std::nullopt, railwayTimeouts::standard};
}
} // namespace railwayRequests

QCoro::Task<HomeDashboardProjectionEnvelope> fetchHomeProjection(RailwayAPIClient client, std::stop_token stop)
{
    co_return co_await perform<HomeDashboardProjectionEnvelope>(client, railwayRequests::homeProjection(), std::move(stop));
}

QCoro::Task<WorkspaceProjectionEnvelope> fetchWorkspaceProjection(RailwayAPIClient client, QUuid workspaceID,
                                                                  std::stop_token stop)
{
    // The request is a temporary inside the awaited expression, so it lives until the reply has
    // come, even across the suspension.
    co_return co_await perform<WorkspaceProjectionEnvelope>(client, railwayRequests::workspaceProjection(workspaceID),
                                                            std::move(stop));
}

} // namespace tovan
