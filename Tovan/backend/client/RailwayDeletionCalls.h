#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/workspaces/DeletionResponses.h"

#include <QList>

namespace tovan {

// DELETE /v1/workspaces/{id}. A reply about another workspace, of another contract or with a
// negative source object count is unsupportedWorkspaceDeletionContract.
QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(RailwayAPIClient client, QUuid workspaceID,
                                                       std::stop_token stop = {});

// DELETE /v1/notebooks. Returns the ids this request deleted, in reply order. A reply whose ids are
// not exactly the ones sent, or of another contract or resource type, is invalidResponse. An empty
// list sends nothing.
QCoro::Task<QList<QUuid>> deleteNotebooks(RailwayAPIClient client, QList<QUuid> notebookIDs, QUuid workspaceID,
                                          std::stop_token stop = {});

namespace railwayRequests {
RailwayRequest deleteWorkspace(const QUuid& workspaceID);
RailwayRequest deleteNotebooks(const QList<QUuid>& notebookIDs, const QUuid& workspaceID);
} // namespace railwayRequests

} // namespace tovan
