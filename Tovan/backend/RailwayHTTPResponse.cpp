/*
 * Turns a network reply's status and raw headers into a plain value, and answers header lookups on
 * it.
 */
#include "backend/RailwayHTTPResponse.h"

#include <QNetworkReply>

namespace tovan {

std::optional<QByteArray> RailwayHTTPResponse::header(QByteArrayView name) const
{
    // The first match wins, so a repeated header gives its earliest value.
    for (const auto& [key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

RailwayHTTPResponse RailwayHTTPResponse::fromReply(const QNetworkReply& reply)
{
    RailwayHTTPResponse r;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status line the attribute is invalid, so isHTTP stays false and statusCode becomes
    // 0.
    r.isHTTP = status.isValid();
    r.statusCode = status.toInt();
    for (const auto& pair : reply.rawHeaderPairs())
        r.headers.append({pair.first, pair.second});
    return r;
}

RailwayHTTPResponse RailwayHTTPResponse::http(int statusCode, QList<QPair<QByteArray, QByteArray>> headers)
{
    RailwayHTTPResponse r;
    r.isHTTP = true;
    r.statusCode = statusCode;
    r.headers = std::move(headers);
    return r;
}

} // namespace tovan
