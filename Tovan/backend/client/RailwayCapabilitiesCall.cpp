/*
 * Asks the server for its capabilities and refuses a contract the client does not support. The
 * call does not use perform but takes the steps itself: build a request without a token, send it,
 * await the answer, validate, decode, accept.
 */
#include "backend/client/RailwayCapabilitiesCall.h"

#include "foundation/Async.h"

#include <QNetworkReply>

namespace tovan {

namespace railwayRequests {
RailwayRequest capabilities() { return {QStringLiteral("GET"), QStringLiteral("/v1/capabilities"), std::nullopt, railwayTimeouts::standard}; }
} // namespace railwayRequests

void acceptCapabilities(const APICapabilitiesResponse& capabilities)
{
    if (!capabilities.isSupportedContract())
        throw RailwayClientError::unsupportedAPIContract();
}

QCoro::Task<APICapabilitiesResponse> fetchCapabilities(RailwayAPIClient client, std::stop_token stop)
{
    const RailwayRequest call = railwayRequests::capabilities();
    // Asked before sign-in matters: the identity headers, no token.
    const QNetworkRequest request = client.makeRequest(client.makeURL(call.path), std::nullopt, call.timeout);

    // Owns the reply across the suspension below; receive is given only the bare pointer.
    async::OwnedReply reply(client.session()->get(request));
    const RailwayResponse answer = co_await RailwayAPIClient::receive(reply.get(), stop);
    // Comes before decoding, so a response refused here throws before its body is read as a
    // capabilities document.
    RailwayAPIClient::validateResponse(answer.response, answer.data);
    APICapabilitiesResponse capabilities = RailwayAPIClient::decode<APICapabilitiesResponse>(answer.data);
    acceptCapabilities(capabilities);
    co_return capabilities;
}

} // namespace tovan
