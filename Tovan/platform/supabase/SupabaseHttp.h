#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <stop_token>

class QNetworkReply;

namespace tovan::supabase {

// Query items already in the order they go on the wire; values are percent-encoded when the URL is
// built (everything but unreserved characters, so "+", "&", "," and spaces never pass raw).
using QueryItems = QList<QPair<QString, QString>>;

// The project URL and publishable key every request carries.
struct Endpoint {
    QUrl projectURL;
    QString publishableKey;
    bool allowLoopbackHttp = false; // test seam: plain http to 127.0.0.1 only

    bool isUsable() const;
    QUrl url(const QString& path, const QueryItems& query = {}) const;
    QNetworkRequest request(const QString& path, const QueryItems& query = {}) const;
};

QByteArray encodeQuery(const QueryItems& query);

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

inline constexpr int requestTimeoutMs = 30000;
// Auth and table answers beyond this end the call with TransportError dataLengthExceedsMaximum.
inline constexpr qint64 maximumResponseBodyBytes = 16 * 1024 * 1024;
// An error answer's body past this is not read: its status is answered with no body.
inline constexpr qint64 maximumErrorBodyBytes = 64 * 1024;

// Whether `reply` is an error answer whose body is, or is declared, longer than maximumErrorBodyBytes.
bool errorBodyPastCap(const QNetworkReply& reply);

// Sends one request and waits for the whole answer. Network-level failures throw TransportError;
// HTTP statuses are returned, an error's body only up to maximumErrorBodyBytes (past it, none).
// A stop request aborts it (TaskCancelledError).
QCoro::Task<HttpResponse> send(QPointer<QNetworkAccessManager> network, QNetworkRequest request, QByteArray verb,
                               QByteArray body = {}, std::stop_token stop = {});

} // namespace tovan::supabase
