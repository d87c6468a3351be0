#include "backend/repositories/RailwayHomeDashboardRepository.h"

#include "backend/client/RailwayProjectionCalls.h"

namespace tovan {

namespace {
QCoro::Task<HomeDashboard> fetchAccepted(RailwayAPIClient client, std::stop_token stop)
{
    const HomeDashboardProjectionEnvelope envelope = co_await fetchHomeProjection(std::move(client), std::move(stop));
    co_return RailwayHomeDashboardRepository::acceptedDashboard(envelope);
}
} // namespace

HomeDashboard RailwayHomeDashboardRepository::acceptedDashboard(const HomeDashboardProjectionEnvelope& envelope)
{
    if (!envelope.isSupportedContract())
        throw RailwayClientError::unsupportedProjectionContract();
    return envelope.dashboard;
}

QCoro::Task<HomeDashboard> RailwayHomeDashboardRepository::fetchDashboard(std::stop_token stop) const
{
    // A free coroutine holding a copy of the client: nothing refers back to this repository.
    return fetchAccepted(m_client, std::move(stop));
}

} // namespace tovan
