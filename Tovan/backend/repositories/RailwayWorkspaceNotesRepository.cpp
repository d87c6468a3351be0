/*
 * Fetches a workspace's learning records and converts them, in a free coroutine that owns copies
 * of its arguments and so does not depend on the repository while suspended.
 */
#include "backend/repositories/RailwayWorkspaceNotesRepository.h"

#include "backend/client/RailwayNotesCalls.h"

#include <algorithm>

namespace tovan {

namespace {
QCoro::Task<QList<WorkspaceLearningRecord>> fetchConverted(RailwayAPIClient client, QUuid workspaceID,
                                                           QList<WorkspaceNotesCanvas> canvases, std::stop_token stop)
{
    const bool anyOfWorkspace = std::any_of(canvases.cbegin(), canvases.cend(),
                                            [&](const WorkspaceNotesCanvas& c) { return c.workspaceID == workspaceID; });
    // An empty canvas list ends here too, since any_of is false on it: the result is an empty list
    // and no request is sent.
    if (!anyOfWorkspace)
        co_return QList<WorkspaceLearningRecord>{};
    const WorkspaceLearningRecordsEnvelope envelope =
        co_await tovan::fetchLearningRecords(std::move(client), workspaceID, std::move(stop));
    QList<WorkspaceLearningRecord> records;
    records.reserve(envelope.records.size());
    // Appending one by one keeps the records in the envelope's order.
    for (const auto& record : envelope.records)
        records.append(WorkspaceLearningRecord::fromRecord(record));
    co_return records;
}
} // namespace

QCoro::Task<QList<WorkspaceLearningRecord>> RailwayWorkspaceNotesRepository::fetchLearningRecords(
    QUuid workspaceID, QList<WorkspaceNotesCanvas> canvases, std::stop_token stop) const
{
    return fetchConverted(m_client, workspaceID, std::move(canvases), std::move(stop));
}

} // namespace tovan
