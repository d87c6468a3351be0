#pragma once

#include "backend/RailwayClientError.h"
#include "backend/RailwayClientIdentity.h"
#include "backend/RailwayHTTPResponse.h"
#include "foundation/Json.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkReply;

namespace tovan {

class RailwayEventStream;

// The only client of the maker's REST backend: a small immutable value, copied into every task that
// uses it. Copies share the network access manager and the two token closures.
//
// Every call has the same shape (see `call`): encode the body, `send`, `validateResponse`, decode.
// Errors are thrown and reach the caller unchanged: RailwayClientError, DecodingError,
// TransportError (transfer failures, `timedOut` for a transfer time-out), TaskCancelledError (the
// caller's stop token fired; the transfer is aborted), and whatever the token closures throw.
//
// All use is on the main thread (QNetworkAccessManager is not thread-safe).
class RailwayAPIClient {
public:
    // Yields an access token. Errors of the authentication client pass through unchanged.
    // Write it so its coroutine holds copies (e.g. a lambda calling a free coroutine with copied
    // captures), and co_return a copy of any stored token: QCoro 0.8 moves from a co_returned
    // non-const lvalue, which would empty the stored one.
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    RailwayAPIClient(QUrl baseURL, std::shared_ptr<QNetworkAccessManager> session, RailwayClientIdentity clientIdentity,
                     TokenProvider accessToken, TokenProvider refreshAccessToken);

    // The manager the application passes: no cache, a cookie jar that keeps nothing, and redirects
    // never followed (a 3xx is an unsuccessful answer and the bearer token never reaches another host).
    static std::shared_ptr<QNetworkAccessManager> makeSession();

    const QUrl& baseURL() const { return m_baseURL; }
    const std::shared_ptr<QNetworkAccessManager>& session() const { return m_session; }
    const RailwayClientIdentity& clientIdentity() const { return m_identity; }
    const TokenProvider& accessToken() const { return m_accessToken; }
    const TokenProvider& refreshAccessToken() const { return m_refreshAccessToken; }

    // ---- Request path -------------------------------------------------------------------------

    // The URL of a request path relative to the base URL. `path` may end in "?query"; the query must
    // already be percent-encoded (escapes are kept, nothing is encoded twice). Slashes at both ends
    // of the base path and the request path are trimmed and the two joined with one "/"; the base
    // URL's own path stays as a prefix. Throws RailwayClientError::invalidResponse when no URL results.
    QUrl makeURL(const QString& path) const;

    // The authorised request: token (empty → unauthorized, nothing sent), URL, headers
    // ("Authorization", "Accept", "X-Tovan-Client-Platform", "X-Tovan-Client-Version",
    // "X-Tovan-Client-Build"; with a body also "Content-Type" and, when the body's top-level
    // "contractVersion" is a string, "X-Tovan-Request-Contract-Version"), caches and cookies off,
    // redirects not followed, `timeout` as the transfer time-out. A 401 leads to one refresh and
    // one resend whose answer is returned whatever its status. Nothing else is retried.
    // The answer is NOT validated; call validateResponse.
    // A body longer than `maximumAnswerBytes` ends the call with TransportError
    // dataLengthExceedsMaximum as soon as that shows, before anything is decoded. An error answer's
    // body is read up to maximumErrorBodyBytes only; past that it is dropped unread and the answer
    // comes back with `errorBodyCut` set.
    QCoro::Task<RailwayResponse> send(QString path, QString method, std::optional<QByteArray> body,
                                      std::chrono::milliseconds timeout, std::stop_token stop = {},
                                      qint64 maximumAnswerBytes = standardAnswerBytes) const;

    // Waits for `reply` to end and takes its answer under the limits `send` keeps: a body past
    // `maximumAnswerBytes` ends with TransportError dataLengthExceedsMaximum, an error body past
    // maximumErrorBodyBytes is dropped unread with `errorBodyCut` set. For the builders that issue
    // their own request (capabilities, multipart upload). The reply stays the caller's.
    static QCoro::Task<RailwayResponse> receive(QNetworkReply* reply, std::stop_token stop,
                                                qint64 maximumAnswerBytes = standardAnswerBytes);
    // Whether `reply` is an error answer whose body is, or is declared, longer than an error
    // envelope can be.
    static bool errorBodyPastCap(const QNetworkReply& reply);

    // The request `send` builds for `url` with `token`, without any body header. For the builders
    // that do not go through `send` (multipart upload, export download): they add their own body
    // headers. Without a token (the capabilities call) it carries no "Authorization" header.
    QNetworkRequest makeRequest(const QUrl& url, const std::optional<QString>& token,
                                std::chrono::milliseconds timeout) const;
    // Adds "Content-Type: application/json" and the request-contract header read from `body`.
    static void addJsonBodyHeaders(QNetworkRequest& request, const QByteArray& body);

    // ---- Response validation ------------------------------------------------------------------

    // Throws the RailwayClientError that the answer maps to, or returns for an accepted answer:
    // not HTTP → invalidResponse; an API contract header other than "tovan-api-v1" →
    // unsupportedAPIContract; 2xx → endpoint contract header check; anything else (3xx included) →
    // the error envelope's mapping, or the status alone when there is no envelope. An error body
    // that was cut unread is judged by its status, and a status without a meaning of its own is
    // the service's failure (`server`), never a contract this version cannot read.
    static void validateResponse(const RailwayHTTPResponse& response, const QByteArray& data);
    static void checkAPIContractHeader(const RailwayHTTPResponse& response);
    static void checkEndpointContractHeader(const RailwayHTTPResponse& response, const QByteArray& data);
    // Endpoint contracts under which an error body is still accepted without an API contract header.
    static const QSet<QString>& legacyErrorContractVersions();

    // ---- Shared coders ------------------------------------------------------------------------

    // The one decoder: strict JSON, ISO 8601 dates in whole seconds, keys exactly as declared.
    template <typename T> static T decode(const QByteArray& data) { return T::decode(JsonValueRef::parse(data)); }
    // A successful answer's body as JSON. One that stops inside its document was cut short on its
    // way (TransportError networkConnectionLost); any other text that is no JSON is DecodingError.
    static JsonValueRef parseAnswer(const QByteArray& data);
    // decode for a successful answer's body, with parseAnswer's reading of a cut one.
    template <typename T> static T decodeAnswer(const QByteArray& data) { return T::decode(parseAnswer(data)); }
    // The one encoder: compact JSON; refuses non-finite numbers (EncodingError).
    template <typename V> static QByteArray encode(const V& value) { return encodeObject(value.encode()); }
    static QByteArray encodeObject(const OrderedJsonObject& object) { return object.toJson(); }
    static QByteArray encodeObject(const QJsonObject& object) { return json::encode(object); }

    // ---- The standard JSON call ---------------------------------------------------------------

    // send → validateResponse → decode<T>. `body` is already encoded (see encode) or absent.
    template <typename T>
    QCoro::Task<T> call(QString path, QString method, std::optional<QByteArray> body,
                        std::chrono::milliseconds timeout, std::stop_token stop = {},
                        qint64 maximumAnswerBytes = standardAnswerBytes) const
    {
        return callImpl<T>(*this, std::move(path), std::move(method), std::move(body), timeout, std::move(stop),
                           maximumAnswerBytes);
    }
    // The same for calls whose answer body is not used.
    QCoro::Task<void> callWithoutResult(QString path, QString method, std::optional<QByteArray> body,
                                        std::chrono::milliseconds timeout, std::stop_token stop = {}) const;

    // ---- Streamed answers ---------------------------------------------------------------------

    // POSTs `body` to `path` and reads the answer as server-sent events. Never throws: every
    // failure arrives through the stream. The request starts at once; destroying the stream or
    // calling cancel() before its end aborts the transfer. The stream's transfer time-out is 70 s.
    // A stream that brings more than `maximumStreamBytes` in all (maximumAnswerStreamBytes unless
    // given), or a line longer than the line reader's limit, ends with TransportError
    // dataLengthExceedsMaximum after the events before it.
    RailwayEventStream startEventStream(QString path, std::optional<QByteArray> body) const;
    RailwayEventStream startEventStream(QString path, std::optional<QByteArray> body, qint64 maximumStreamBytes) const;

    static constexpr std::chrono::milliseconds streamTimeout{70000};
    // A buffered answer larger than this ends the call with TransportError dataLengthExceedsMaximum;
    // the largest real answers are a fraction of it.
    static constexpr qint64 maximumResponseBodyBytes = 64 * 1024 * 1024;
    // A stream is never held whole (a line at a time is), so the body limit does not bound it; this
    // only ends a peer that never stops (each byte resets the transfer time-out). A million small
    // deltas are about 170 MB of events.
    static constexpr qint64 maximumAnswerStreamBytes = qint64(1) << 30;
    // What a JSON answer may hold unless its call allows more: a dashboard of a thousand workspaces
    // is about 1 MB, and decoding 8 MB on the interface thread costs a frame or three.
    static constexpr qint64 standardAnswerBytes = 8 * 1024 * 1024;
    // An error envelope is a few hundred bytes; an error body past this is not read at all.
    static constexpr qint64 maximumErrorBodyBytes = 64 * 1024;

private:
    template <typename T>
    static QCoro::Task<T> callImpl(RailwayAPIClient client, QString path, QString method,
                                   std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                   std::stop_token stop, qint64 maximumAnswerBytes)
    {
        RailwayResponse r = co_await client.send(std::move(path), std::move(method), std::move(body), timeout, stop,
                                                 maximumAnswerBytes);
        validateResponse(r.response, r.data);
        co_return decodeAnswer<T>(r.data);
    }

    QUrl m_baseURL;
    std::shared_ptr<QNetworkAccessManager> m_session;
    RailwayClientIdentity m_identity;
    TokenProvider m_accessToken;
    TokenProvider m_refreshAccessToken;
};

} // namespace tovan

#include "backend/RailwayEventStream.h"
