#include "backend/client/RailwayReviewCalls.h"

#include "contracts/review/ReviewRateMessages.h"

#include <QSet>

namespace tovan {

void acceptWorkspaceReviewEnvelope(const WorkspaceReviewEnvelope& envelope, const QUuid& workspaceID,
                                   const QString& timeZone)
{
    if (!reviewContract::isSupported(envelope.schemaVersion, envelope.contractVersion, envelope.schedulerVersion))
        throw RailwayClientError::unsupportedReviewContract();
    if (envelope.workspaceId != workspaceID)
        throw RailwayClientError::invalidResponse();
    // Two zone names with the same offset are still different days for the statistics.
    if (envelope.timeZone != timeZone)
        throw RailwayClientError::invalidResponse();
    QSet<QUuid> ids;
    ids.reserve(envelope.dashboard.cards.size());
    for (const WorkspaceReviewCard& card : envelope.dashboard.cards)
        ids.insert(card.id);
    if (ids.size() != envelope.dashboard.cards.size())
        throw RailwayClientError::invalidResponse();
    for (const WorkspaceReviewCard& card : envelope.dashboard.cards)
        if (card.schedule.reps < 0)
            throw RailwayClientError::invalidResponse();
}

namespace railwayRequests {

RailwayRequest workspaceReview(const QUuid& workspaceID, const QString& timeZone)
{
    // A lone surrogate has no UTF-8 form to percent-encode.
    if (!timeZone.isValidUtf16())
        throw RailwayClientError::invalidResponse();
    return {QStringLiteral("GET"),
            QStringLiteral("/v1/workspaces/") + pathID(workspaceID) + QStringLiteral("/review?")
                + queryString({{QStringLiteral("timeZone"), timeZone}}),
            std::nullopt, railwayTimeouts::standard};
}

} // namespace railwayRequests

QCoro::Task<WorkspaceReviewEnvelope> fetchWorkspaceReview(RailwayAPIClient client, QUuid workspaceID,
                                                          QString timeZone, std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::workspaceReview(workspaceID, timeZone);
    const WorkspaceReviewEnvelope envelope =
        co_await perform<WorkspaceReviewEnvelope>(client, request, std::move(stop));
    acceptWorkspaceReviewEnvelope(envelope, workspaceID, timeZone);
    co_return envelope;
}

} // namespace tovan
