#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>

#include <stop_token>

namespace tovan {

struct WorkspaceReviewDashboard;

// What the review model asks: the workspace's review dashboard in the device's current time zone.
class WorkspaceReviewRepository {
public:
    virtual ~WorkspaceReviewRepository() = default;

    virtual QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid workspaceID,
                                                                       std::stop_token stop = {}) const = 0;
};

} // namespace tovan
