#pragma once

#include "backend/client/RailwayRequest.h"
#include "contracts/notes/WorkspaceLearningRecordsEnvelope.h"

#include <QUuid>

namespace tovan {

// GET /v1/workspaces/{id}/learning-records. Accepted in this order: the versions
// (unsupportedLearningRecordContract), the workspace asked for, then one record per canvas
// (invalidResponse).
QCoro::Task<WorkspaceLearningRecordsEnvelope> fetchLearningRecords(RailwayAPIClient client, QUuid workspaceID,
                                                                   std::stop_token stop = {});

void acceptLearningRecords(const WorkspaceLearningRecordsEnvelope& envelope, const QUuid& workspaceID);

namespace railwayRequests {
RailwayRequest learningRecords(const QUuid& workspaceID);
} // namespace railwayRequests

} // namespace tovan
