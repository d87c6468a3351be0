/*
 * Fetches the review dashboard of a workspace for a given time zone. The zone function is called
 * directly inside fetchReviewDashboard, and its result travels by value into a local coroutine
 * that awaits the envelope and returns only the dashboard.
 */
#include "backend/repositories/RailwayWorkspaceReviewRepository.h"

#include "backend/client/RailwayReviewCalls.h"

#include <QTimeZone>

namespace tovan {

namespace {
namespace reviewrepository_detail {
QCoro::Task<WorkspaceReviewDashboard> fetchDashboard(RailwayAPIClient client, QUuid workspaceID, QString timeZone,
                                                     std::stop_token stop)
{
    const WorkspaceReviewEnvelope envelope =
        co_await fetchWorkspaceReview(std::move(client), workspaceID, std::move(timeZone), std::move(stop));
    co_return envelope.dashboard;
}
} // namespace reviewrepository_detail
} // namespace

// Calling an empty std::function throws std::bad_function_call, so the fallback is put in place
// here and fetchReviewDashboard needs no test.
RailwayWorkspaceReviewRepository::RailwayWorkspaceReviewRepository(RailwayAPIClient client,
                                                                   TimeZoneIdentifier timeZoneIdentifier)
    : m_client(std::move(client)),
      m_timeZoneIdentifier(timeZoneIdentifier ? std::move(timeZoneIdentifier) : TimeZoneIdentifier(&systemTimeZoneIdentifier))
{
}

QString RailwayWorkspaceReviewRepository::systemTimeZoneIdentifier()
{
    // Qt returns the id as a QByteArray, hence the conversion.
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QCoro::Task<WorkspaceReviewDashboard> RailwayWorkspaceReviewRepository::fetchReviewDashboard(QUuid workspaceID,
                                                                                             std::stop_token stop) const
{
    // Read now, not when the repository was made.
    return reviewrepository_detail::fetchDashboard(m_client, workspaceID, m_timeZoneIdentifier(), std::move(stop));
}

} // namespace tovan
