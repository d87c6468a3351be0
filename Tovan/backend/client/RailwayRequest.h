#pragma once

#include "backend/RailwayAPIClient.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>
#include <utility>
#include <stop_token>

namespace tovan {

// One backend call as a value: what the client sends and how long it may take. The calls build
// these first and then run them, so what goes over the wire can be read without sending anything.
struct RailwayRequest {
    QString method;
    QString path;
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeout{0};
    // The longest answer its contract is taken to hold; a longer one is refused before decoding.
    qint64 maximumAnswerBytes = RailwayAPIClient::standardAnswerBytes;
};

namespace railwayTimeouts {
using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds standard = 70s;
inline constexpr std::chrono::milliseconds long_ = 120s;   // deletions, the snapshot, simpler answers, follow-ups
inline constexpr std::chrono::milliseconds generation = 180s;
} // namespace railwayTimeouts

// A lower-case id for a request path.
inline QString pathID(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

// A query string ("name=value&name=value") with every name and value percent-encoded as UTF-8:
// everything but letters, digits and "-._~" is escaped, so "&", "#", "=" and "+" stay inside their
// value ("Etc/GMT+5" must not reach the server as "Etc/GMT 5"). The one query writer of the calls.
inline QString queryString(const QList<std::pair<QString, QString>>& items)
{
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(out);
}

// The standard JSON call for a prepared request: send, validate, decode.
template <typename T> QCoro::Task<T> perform(const RailwayAPIClient& client, const RailwayRequest& request, std::stop_token stop)
{
    return client.call<T>(request.path, request.method, request.body, request.timeout, std::move(stop),
                          request.maximumAnswerBytes);
}

} // namespace tovan
