#include "platform/supabase/SupabaseHttp.h"

#include "foundation/Async.h"
#include "foundation/TovanError.h"

#include <QHostAddress>
#include <QNetworkReply>


namespace tovan::supabase {

bool Endpoint::isUsable() const
{
    if (!projectURL.isValid() || projectURL.host().isEmpty())
        return false;
    if (projectURL.scheme() == QLatin1String("https"))
        return true;
    if (allowLoopbackHttp && projectURL.scheme() == QLatin1String("http")) {
        const QHostAddress host(projectURL.host());
        return host.isLoopback();
    }
    return false;
}

QByteArray encodeQuery(const QueryItems& query)
{
    QByteArray out;
    for (const auto& [name, value] : query) {
        if (!out.isEmpty())
            out.append('&');
        out.append(QUrl::toPercentEncoding(name));
        out.append('=');
        out.append(QUrl::toPercentEncoding(value));
    }
    return out;
}

QUrl Endpoint::url(const QString& path, const QueryItems& query) const
{
    QUrl url = projectURL;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setFragment(QString());
    if (query.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(QString::fromLatin1(encodeQuery(query)), QUrl::StrictMode);
    return url;
}

QNetworkRequest Endpoint::request(const QString& path, const QueryItems& query) const
{
    QNetworkRequest request(url(path, query));
    request.setRawHeader("apikey", publishableKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(requestTimeoutMs);
    return request;
}

QCoro::Task<HttpResponse> send(QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray verb,
                               QByteArray body, std::stop_token stop)
{
    if (!network)
        throw TaskCancelledError();
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/json");
    // Deleted through a guard: the network manager may go first and take the reply with it.
    struct ReplyHolder {
        QPointer<QNetworkReply> reply;
        ~ReplyHolder()
        {
            if (reply)
                reply->deleteLater();
        }
    } holder{network->sendCustomRequest(request, verb, body)};
    QNetworkReply* reply = holder.reply.data();
    co_await async::finished(reply, stop, maximumResponseBodyBytes);
    if (!holder.reply)
        throw TransportError(TransportError::Kind::cancelled);
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    if (response.status == 0)
        throw TransportError(TransportError::Kind::badServerResponse);
    co_return response;
}

} // namespace tovan::supabase
