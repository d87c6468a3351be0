/*
 * Deletes a workspace or a set of notebooks and checks that the reply fits what was asked. Each
 * coroutine builds its request first, awaits the typed reply and compares it with the ids it sent
 * before returning.
 */
#include "backend/client/RailwayDeletionCalls.h"

#include "backend/RailwayRequestBodies.h"

namespace tovan {

namespace railwayRequests {
RailwayRequest deleteWorkspace(const QUuid& workspaceID)
{
    return {QStringLiteral("DELETE"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID),
            RailwayAPIClient::encode(requestbodies::DeleteWorkspaceRequest{}), railwayTimeouts::long_};
}

RailwayRequest deleteNotebooks(const QList<QUuid>& notebookIDs, const QUuid& workspaceID)
{
    // All notebooks go in one request; the path is fixed and the body names them and their
    // workspace.
    requestbodies::DeleteNotebooksRequest body;
    body.ids = notebookIDs;
    body.workspaceId = workspaceID;
    return {QStringLiteral("DELETE"), QStringLiteral("/v1/notebooks"), RailwayAPIClient::encode(body),
            railwayTimeouts::long_};
}
} // namespace railwayRequests

QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(RailwayAPIClient client, QUuid workspaceID, std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::deleteWorkspace(workspaceID);
    WorkspaceDeletionResponse reply = co_await perform<WorkspaceDeletionResponse>(client, request, std::move(stop));
    // The reply is matched against the id that was sent, so a well-formed answer about another
    // workspace still throws.
    if (!reply.answers(workspaceID))
        throw RailwayClientError::unsupportedWorkspaceDeletionContract();
    co_return reply;
}

QCoro::Task<QList<QUuid>> deleteNotebooks(RailwayAPIClient client, QList<QUuid> notebookIDs, QUuid workspaceID,
                                          std::stop_token stop)
{
    // Returns before a request is built, so an empty selection succeeds without reaching the
    // server.
    if (notebookIDs.isEmpty())
        co_return QList<QUuid>{};
    const RailwayRequest request = railwayRequests::deleteNotebooks(notebookIDs, workspaceID);
    const ResourceDeletionResponse reply = co_await perform<ResourceDeletionResponse>(client, request, std::move(stop));
    const std::optional<QList<QUuid>> deleted = reply.deletedNotebookIds(notebookIDs);
    // Only a missing result is a failure; an empty list of deleted ids is passed on as a success.
    if (!deleted)
        throw RailwayClientError::invalidResponse();
    co_return *deleted;
}

} // namespace tovan
