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
    QNetworkRequest request(client.makeURL(call.path));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(call.timeout.count()));
    const RailwayClientIdentity& identity = client.clientIdentity();
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Tovan-Client-Platform", identity.platform.toUtf8());
    request.setRawHeader("X-Tovan-Client-Version", identity.version.toUtf8());
    request.setRawHeader("X-Tovan-Client-Build", identity.build.toUtf8());

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(client.session()->get(request), [](QNetworkReply* r) {
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    });
    co_await async::finished(reply.get(), stop);
    const QByteArray data = reply->readAll();
    RailwayAPIClient::validateResponse(RailwayHTTPResponse::fromReply(*reply), data);
    APICapabilitiesResponse capabilities = RailwayAPIClient::decode<APICapabilitiesResponse>(data);
    acceptCapabilities(capabilities);
    co_return capabilities;
}

} // namespace tovan
