/*
 * Fetches a workspace's learning records in one GET and passes them on only once they are
 * accepted. fetchLearningRecords builds the request, awaits the decoded envelope and runs
 * acceptLearningRecords, which throws instead of returning a verdict, so a refused envelope never
 * reaches the caller.
 */
#include "backend/client/RailwayNotesCalls.h"

#include "backend/client/RailwayCanvasCalls.h"

#include <QSet>

namespace tovan {

namespace railwayRequests {
RailwayRequest learningRecords(const QUuid& workspaceID)
{
    // Every note of a workspace with its whole text.
    return {QStringLiteral("GET"), QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/learning-records"),
            std::nullopt, railwayTimeouts::standard, 16 * 1024 * 1024};
}
} // namespace railwayRequests

void acceptLearningRecords(const WorkspaceLearningRecordsEnvelope& envelope, const QUuid& workspaceID)
{
    checkLearningRecordContract(envelope.schemaVersion, envelope.contractVersion);
    if (envelope.workspaceId != workspaceID)
        throw RailwayClientError::invalidResponse();
    // A set keeps one entry per canvas id, so a smaller count than the records means a repeat:
    // records for canvases A, B, A give 2 against 3 and are refused. No records at all pass, 0
    // against 0.
    QSet<QUuid> canvases;
    canvases.reserve(envelope.records.size());
    for (const auto& record : envelope.records)
        canvases.insert(record.canvasId);
    if (canvases.size() != envelope.records.size())
        throw RailwayClientError::invalidResponse();
}

QCoro::Task<WorkspaceLearningRecordsEnvelope> fetchLearningRecords(RailwayAPIClient client, QUuid workspaceID,
                                                                   std::stop_token stop)
{
    WorkspaceLearningRecordsEnvelope envelope = co_await perform<WorkspaceLearningRecordsEnvelope>(
        client, railwayRequests::learningRecords(workspaceID), std::move(stop));
    acceptLearningRecords(envelope, workspaceID);
    co_return envelope;
}

} // namespace tovan
