/*
 * Turns a path and query items into a request under the project URL, and sends such a request as a
 * coroutine that answers with status, headers and body. Endpoint::request() builds on url(), which
 * builds on encodeQuery(). While send() waits, errorBodyPastCap() is checked as headers and data
 * arrive, so an oversized error page is cut off early yet still yields its status.
 */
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
    // Trailing slashes go because `path` brings its own: "/base/" with "/auth/v1/user" gives
    // "/base/auth/v1/user".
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

bool errorBodyPastCap(const QNetworkReply& reply)
{
    // Without a status yet, it can't be told whether this is an error, so nothing is cut. The
    // declared length lets a long body be refused before it arrives; the bytes on hand catch one
    // that declares none.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299))
        return false;
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    return reply.bytesAvailable() > maximumErrorBodyBytes
        || (declared.isValid() && declared.toLongLong() > maximumErrorBodyBytes);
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
    // An error body longer than any error the services write (a proxy's page) is dropped unread;
    // the status alone is answered.
    auto errorBodyCut = std::make_shared<bool>(false);
    // The flag is shared, not a local, because the reply is only deleted later and its signals may
    // still run this after the coroutine has ended.
    const auto capErrorBody = [reply, errorBodyCut] {
        if (reply->isRunning() && errorBodyPastCap(*reply)) {
            *errorBodyCut = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, capErrorBody);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, capErrorBody);
    try {
        co_await async::finished(reply, stop, maximumResponseBodyBytes);
    } catch (const TransportError&) {
        // Only the abort made by capErrorBody is swallowed here; other transport failures go on to
        // the caller.
        if (!*errorBodyCut || !holder.reply)
            throw;
    }
    // The manager may have deleted the reply during the wait, so the raw `reply` pointer is usable
    // only past this check.
    if (!holder.reply)
        throw TransportError(TransportError::Kind::cancelled);
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked again because capErrorBody does nothing once the reply has stopped running.
    if (!*errorBodyCut && !errorBodyPastCap(*reply))
        response.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    if (response.status == 0)
        throw TransportError(TransportError::Kind::badServerResponse);
    co_return response;
}

} // namespace tovan::supabase
