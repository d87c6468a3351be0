#pragma once

#include "backend/RailwayAPIClient.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "contracts/home/HomeDashboard.h"

namespace tovan {

struct HomeDashboardProjectionEnvelope;

// The home projection through the backend client, accepted only under its one contract.
class RailwayHomeDashboardRepository final : public HomeDashboardRepository {
public:
    explicit RailwayHomeDashboardRepository(RailwayAPIClient client) : m_client(std::move(client)) {}

    // Throws unsupportedProjectionContract for an envelope of another schema, contract or time zone;
    // every other error passes through unchanged. Neither reads nor writes the cache.
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token stop = {}) const override;

    const RailwayAPIClient& client() const { return m_client; }

    // The acceptance rule: the envelope's dashboard, or unsupportedProjectionContract.
    static HomeDashboard acceptedDashboard(const HomeDashboardProjectionEnvelope& envelope);

private:
    RailwayAPIClient m_client;
};

} // namespace tovan
