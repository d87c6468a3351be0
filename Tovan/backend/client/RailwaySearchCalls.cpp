/*
 * Runs one global search pass: the query and mode become a GET request, perform fetches and
 * decodes the reply, and the contract check decides whether the caller receives it.
 */
#include "backend/client/RailwaySearchCalls.h"

namespace tovan {

namespace globalSearchMode {
QString rawValue(GlobalSearchMode mode)
{
    // Any value other than quick is written as "semantic", so a new mode needs its own branch here
    // and in the timeout choice below.
    return mode == GlobalSearchMode::quick ? QStringLiteral("quick") : QStringLiteral("semantic");
}
} // namespace globalSearchMode

void acceptGlobalSearchResponse(const GlobalSearchResponse& response)
{
    if (!response.isSupportedContract())
        throw RailwayClientError::unsupportedAPIContract();
}

namespace railwayRequests {

RailwayRequest globalSearch(const QString& query, GlobalSearchMode mode)
{
    using namespace std::chrono_literals;
    // A lone surrogate has no UTF-8 form to percent-encode.
    if (!query.isValidUtf16())
        throw RailwayClientError::invalidResponse();
    // Encoding keeps the text one value: "C++ & Qt" in quick mode gives
    // "q=C%2B%2B%20%26%20Qt&mode=quick".
    return {QStringLiteral("GET"),
            QStringLiteral("/v1/search?")
                + queryString({{QStringLiteral("q"), query}, {QStringLiteral("mode"), globalSearchMode::rawValue(mode)}}),
            std::nullopt, mode == GlobalSearchMode::quick ? std::chrono::milliseconds(5s) : std::chrono::milliseconds(10s)};
}

} // namespace railwayRequests

QCoro::Task<GlobalSearchResponse> globalSearch(RailwayAPIClient client, QString query, GlobalSearchMode mode,
                                               std::stop_token stop)
{
    const RailwayRequest request = railwayRequests::globalSearch(query, mode);
    const GlobalSearchResponse response = co_await perform<GlobalSearchResponse>(client, request, std::move(stop));
    acceptGlobalSearchResponse(response);
    co_return response;
}

} // namespace tovan
