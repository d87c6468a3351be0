#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/WorkspaceReviewRepository.h"

#include <functional>

namespace tovan {

// The review dashboard through the backend client. The zone identifier is read when each call
// starts, so a change of the system zone takes effect on the next fetch.
class RailwayWorkspaceReviewRepository final : public WorkspaceReviewRepository {
public:
    using TimeZoneIdentifier = std::function<QString()>;

    // `timeZoneIdentifier` for tests; the system zone's IANA id when empty.
    explicit RailwayWorkspaceReviewRepository(RailwayAPIClient client, TimeZoneIdentifier timeZoneIdentifier = {});

    // Every error of the client passes through unchanged.
    QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid workspaceID,
                                                               std::stop_token stop = {}) const override;

    static QString systemTimeZoneIdentifier();

private:
    RailwayAPIClient m_client;
    TimeZoneIdentifier m_timeZoneIdentifier;
};

} // namespace tovan
