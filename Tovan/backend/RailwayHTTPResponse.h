#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

class QNetworkReply;

namespace tovan {

// The head of one backend answer as a plain value, so validation never needs the reply object.
struct RailwayHTTPResponse {
    bool isHTTP = false; // false when no HTTP status line came back
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // as received
    // An error answer whose body ran past the client's cap for error bodies and was left unread:
    // its status alone can be judged.
    bool errorBodyCut = false;

    // Header names match without regard to case; nullopt when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    bool isSuccess() const { return isHTTP && statusCode >= 200 && statusCode <= 299; }

    static RailwayHTTPResponse fromReply(const QNetworkReply& reply);
    static RailwayHTTPResponse http(int statusCode, QList<QPair<QByteArray, QByteArray>> headers = {});
};

// What `send` hands back: the unvalidated body and head.
struct RailwayResponse {
    QByteArray data;
    RailwayHTTPResponse response;
};

} // namespace tovan
