/*
 * Builds, sends and checks two review calls: reading a workspace's dashboard and delivering one
 * queued rating. A call turns its arguments into a RailwayRequest, awaits perform for the decoded
 * reply and then runs the matching accept function, so the caller gets a reply only when it
 * answers what was asked. The accept functions throw at the first mismatch and return nothing
 * otherwise, and no state is kept between calls.
 */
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
    // The set drops repeats, so a smaller set than list means a duplicate: cards with ids A, B, A
    // leave 2 against 3 and the whole envelope is refused. An empty dashboard passes with 0
    // against 0.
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

ReviewRateRequest reviewRateRequest(const PendingReviewEvent& event)
{
    ReviewRateRequest request;
    // The queued event's own id goes out, not a new one, so delivering the same event again
    // repeats the id and the reply can be matched to it.
    request.eventId = event.id;
    request.rating = event.rating;
    request.reviewedAt = event.reviewedAt;
    return request;
}

void acceptReviewRateResponse(const ReviewRateResponse& response, const QUuid& cardID, const ReviewRateRequest& request)
{
    if (!reviewContract::isSupported(response.schemaVersion, response.contractVersion, response.schedulerVersion))
        throw RailwayClientError::unsupportedReviewContract();
    if (response.cardId != cardID || response.eventId != request.eventId || response.rating != request.rating)
        throw RailwayClientError::invalidResponse();
}

namespace railwayRequests {

RailwayRequest rateReview(const QUuid& cardID, const ReviewRateRequest& request)
{
    return {QStringLiteral("POST"), QStringLiteral("/v1/review/cards/") + pathID(cardID) + QStringLiteral("/rate"),
            request.encode().toJson(), railwayTimeouts::standard};
}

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

QCoro::Task<ReviewRateResponse> rateReview(RailwayAPIClient client, PendingReviewEvent event, std::stop_token stop)
{
    // One body serves both the request and the check, so the reply is compared with exactly what
    // was sent.
    const ReviewRateRequest body = reviewRateRequest(event);
    const RailwayRequest request = railwayRequests::rateReview(event.cardID, body);
    const ReviewRateResponse response = co_await perform<ReviewRateResponse>(client, request, std::move(stop));
    acceptReviewRateResponse(response, event.cardID, body);
    co_return response;
}

QCoro::Task<WorkspaceReviewEnvelope> fetchWorkspaceReview(RailwayAPIClient client, QUuid workspaceID,
                                                          QString timeZone, std::stop_token stop)
{
    // A zone that cannot be encoded throws here, before perform is reached.
    const RailwayRequest request = railwayRequests::workspaceReview(workspaceID, timeZone);
    const WorkspaceReviewEnvelope envelope =
        co_await perform<WorkspaceReviewEnvelope>(client, request, std::move(stop));
    acceptWorkspaceReviewEnvelope(envelope, workspaceID, timeZone);
    co_return envelope;
}

} // namespace tovan
