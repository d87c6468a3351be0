#pragma once

#include "backend/client/RailwaySearchCalls.h"

#include <QCoro/QCoroTask>

#include <stop_token>

namespace tovan {

// The backend's search as the command search uses it: one pass of one mode for one query.
class GlobalSearchService {
public:
    virtual ~GlobalSearchService() = default;
    // The task holds only values, so it may outlive the service and its caller.
    virtual QCoro::Task<GlobalSearchResponse> search(QString query, GlobalSearchMode mode,
                                                     std::stop_token stop) const = 0;
};

// The search over the application's REST client.
class RailwayGlobalSearchService final : public GlobalSearchService {
public:
    explicit RailwayGlobalSearchService(RailwayAPIClient client) : m_client(std::move(client)) {}
    QCoro::Task<GlobalSearchResponse> search(QString query, GlobalSearchMode mode, std::stop_token stop) const override
    {
        return globalSearch(m_client, std::move(query), mode, std::move(stop));
    }

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
