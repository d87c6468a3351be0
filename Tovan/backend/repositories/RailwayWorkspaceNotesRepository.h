#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/WorkspaceNotesRepository.h"

namespace tovan {

// The notes model's repository over the backend client: no cache, no retry, errors unchanged.
class RailwayWorkspaceNotesRepository final : public WorkspaceNotesRepository {
public:
    explicit RailwayWorkspaceNotesRepository(RailwayAPIClient client) : m_client(std::move(client)) {}

    // The canvases only decide whether to ask: records of canvases not listed are returned too.
    // One inconsistent record fails the whole call.
    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid workspaceID,
                                                                     QList<WorkspaceNotesCanvas> canvases,
                                                                     std::stop_token stop = {}) const override;

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
