#pragma once

#include "contracts/review/WorkspaceReviewDashboard.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

// What the review models read a workspace's flashcards, past ratings and statistics through.
class WorkspaceReviewRepository {
public:
    virtual ~WorkspaceReviewRepository() = default;
    // The accepted dashboard, computed for the device's current time zone.
    virtual QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid workspaceID,
                                                                       std::stop_token stop = {}) const = 0;
};

} // namespace tovan
