/*
 * Sends authorized requests to the backend and turns bad answers into typed errors. A call gets a
 * token, builds the URL and request, waits for the reply under size limits, and repeats once with
 * a refreshed token after a 401. Sending and judging are separate steps: send returns the answer
 * as it came, and validateResponse must be run on it before the data is used, which
 * callWithoutResult does itself. The coroutines take their arguments by value, so these outlive
 * the caller's own variables while a request is waiting.
 */
#include "backend/RailwayAPIClient.h"

#include "backend/APIErrorEnvelope.h"
#include "backend/RailwayRequestBodies.h"
#include "foundation/Async.h"

#include <QJsonDocument>
#include <QNetworkCookieJar>
#include <QNetworkReply>

#include <algorithm>

namespace tovan {

namespace {

// Stores nothing and offers nothing: no cookie ever travels with a backend request.
class DiscardingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
};

// Strips slashes at both ends and keeps those inside: "//v1/items/" becomes "v1/items". For "///"
// the first loop reaches the end and the second has nothing left, so the result is empty.
QString trimmedSlashes(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s.at(from) == u'/')
        ++from;
    while (to > from && s.at(to - 1) == u'/')
        --to;
    return s.sliced(from, to - from);
}

QNetworkReply* issue(QNetworkAccessManager& session, const QNetworkRequest& request, const QString& method,
                     const std::optional<QByteArray>& body)
{
    const QByteArray verb = method.toLatin1();
    // A body that is present but empty still counts as a body and takes this branch, even for GET.
    if (body)
        return session.sendCustomRequest(request, verb, *body);
    if (verb == "GET")
        return session.get(request);
    return session.sendCustomRequest(request, verb);
}

// Before the status line has arrived, or for a reply that isn't HTTP, the attribute is invalid and
// the answer is no. Redirects are not followed, so a 302 counts as an error status here.
bool isErrorStatus(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && (status.toInt() < 200 || status.toInt() > 299);
}

QCoro::Task<RailwayResponse> transfer(RailwayAPIClient client, QString path, QString method,
                                      std::optional<QByteArray> body, QString token,
                                      std::chrono::milliseconds timeout, std::stop_token stop,
                                      qint64 maximumAnswerBytes)
{
    QNetworkRequest request = client.makeRequest(client.makeURL(path), token, timeout);
    if (body)
        RailwayAPIClient::addJsonBodyHeaders(request, *body);
    // Owns the reply until receive has copied the status, headers and body out of it; the returned
    // response doesn't point into the reply.
    async::OwnedReply reply(issue(*client.session(), request, method, body));
    co_return co_await RailwayAPIClient::receive(reply.get(), std::move(stop), maximumAnswerBytes);
}

// Waits for the reply and collects it. The flag is shared between this coroutine and the signal
// handlers, so the code after the wait can tell an abort made here from a real transfer failure.
QCoro::Task<RailwayResponse> receiveReply(QNetworkReply* raw, std::stop_token stop, qint64 maximumAnswerBytes)
{
    // An error answer is read only as far as an error envelope reaches; a longer body is dropped
    // unread (a failing proxy's 200 MB page is nothing the learner can use) and the status decides.
    auto errorBodyCut = std::make_shared<bool>(false);
    const auto capErrorBody = [raw, errorBodyCut] {
        // The handler runs again as bytes arrive. The running check keeps it from aborting a
        // finished reply, and the flag is set before abort because abort may emit the finishing
        // signals at once.
        if (raw->isRunning() && RailwayAPIClient::errorBodyPastCap(*raw)) {
            *errorBodyCut = true;
            raw->abort();
        }
    };
    // Connected before the wait's own limit, so an error body is judged by its smaller cap first.
    const QMetaObject::Connection head = QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, capErrorBody);
    const QMetaObject::Connection bytes = QObject::connect(raw, &QNetworkReply::readyRead, raw, capErrorBody);
    try {
        // The smaller limit wins, so a caller can lower the class-wide maximum but not raise it.
        co_await async::finished(raw, stop, std::min(maximumAnswerBytes, RailwayAPIClient::maximumResponseBodyBytes));
    } catch (const TransportError&) {
        // Our own abort of a cut error body, not a failure of the transfer.
        if (!*errorBodyCut)
            throw;
    }
    QObject::disconnect(head);
    QObject::disconnect(bytes);
    RailwayResponse response;
    response.response = RailwayHTTPResponse::fromReply(*raw);
    // A body that was whole before it was first looked at is held to the same cap.
    response.response.errorBodyCut = *errorBodyCut || RailwayAPIClient::errorBodyPastCap(*raw);
    // A cut body leaves data empty, which must not be taken for an empty answer: validateResponse
    // checks errorBodyCut before it tries to decode.
    if (!response.response.errorBodyCut)
        response.data = raw->readAll();
    co_return response;
}

// Runs the token, send, refresh and resend sequence. Cancellation is checked after each wait for a
// token, so a call stopped meanwhile doesn't start another request. An empty token means there is
// no usable session and ends in unauthorized without touching the network.
QCoro::Task<RailwayResponse> sendAuthorized(RailwayAPIClient client, QString path, QString method,
                                            std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                            std::stop_token stop, qint64 maximumAnswerBytes)
{
    const QString token = co_await client.accessToken()();
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (token.isEmpty())
        throw RailwayClientError::unauthorized();
    // Path, method and body are copied here, not moved, because the resend after a 401 needs them
    // again.
    RailwayResponse first = co_await transfer(client, path, method, body, token, timeout, stop, maximumAnswerBytes);
    // The status code is trusted only for an HTTP answer; anything else goes back unchanged, and
    // validateResponse rejects it.
    if (!(first.response.isHTTP && first.response.statusCode == 401))
        co_return first;
    // One refresh and one resend; the second answer is returned whatever it is.
    const QString fresh = co_await client.refreshAccessToken()();
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (fresh.isEmpty())
        throw RailwayClientError::unauthorized();
    co_return co_await transfer(client, std::move(path), std::move(method), std::move(body), fresh, timeout, stop,
                                maximumAnswerBytes);
}

// For calls where only success matters: the body is still needed to check the contract or read the
// error, and is then dropped.
QCoro::Task<void> sendAndValidate(RailwayAPIClient client, QString path, QString method,
                                  std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                  std::stop_token stop)
{
    const RailwayResponse r = co_await client.send(std::move(path), std::move(method), std::move(body), timeout, stop);
    RailwayAPIClient::validateResponse(r.response, r.data);
}

} // namespace

RailwayAPIClient::RailwayAPIClient(QUrl baseURL, std::shared_ptr<QNetworkAccessManager> session,
                                   RailwayClientIdentity clientIdentity, TokenProvider accessToken,
                                   TokenProvider refreshAccessToken)
    : m_baseURL(std::move(baseURL)), m_session(std::move(session)), m_identity(std::move(clientIdentity)),
      m_accessToken(std::move(accessToken)), m_refreshAccessToken(std::move(refreshAccessToken))
{
}

std::shared_ptr<QNetworkAccessManager> RailwayAPIClient::makeSession()
{
    auto session = std::make_shared<QNetworkAccessManager>();
    // The manager takes ownership of the jar, so it isn't deleted here.
    session->setCookieJar(new DiscardingCookieJar);
    session->setCache(nullptr);
    // A redirect comes back as an ordinary 3xx answer, so the Authorization header isn't carried
    // on to another address.
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

// Joins the base path and the request path with single slashes and carries the query over. With a
// base path of "/api/" and the path "/v1/items/?page=2", the trimmed parts are "api" and
// "v1/items", giving "/api/v1/items?page=2".
QUrl RailwayAPIClient::makeURL(const QString& path) const
{
    // Splits at the first question mark; later ones belong to the query. Without one, any query in
    // the base URL is cleared further down.
    const qsizetype mark = path.indexOf(u'?');
    const QString requestPath = trimmedSlashes(mark >= 0 ? path.left(mark) : path);
    if (!m_baseURL.isValid() || m_baseURL.isEmpty())
        throw RailwayClientError::invalidResponse();
    QUrl url = m_baseURL;
    // Taken in encoded form because it is joined with an encoded request path and must not be
    // encoded a second time. In the request path a percent sign is itself encoded, so "a b%"
    // becomes "a%20b%25" and callers must pass that part unescaped.
    const QString basePath = trimmedSlashes(url.path(QUrl::FullyEncoded));
    // The request path is plain text: encode what a path may not hold, keep its slashes.
    const QString encodedPath =
        QString::fromLatin1(QUrl::toPercentEncoding(requestPath, QByteArrayLiteral("!$&'()*+,;=:@/")));
    QStringList parts;
    if (!basePath.isEmpty())
        parts.append(basePath);
    if (!encodedPath.isEmpty())
        parts.append(encodedPath);
    url.setPath(u'/' + parts.join(u'/'), QUrl::TolerantMode);
    // The query is already percent-encoded: tolerant mode keeps its escapes and encodes only what a
    // query cannot hold at all.
    if (mark >= 0)
        url.setQuery(path.mid(mark + 1).isNull() ? QStringLiteral("") : path.mid(mark + 1), QUrl::TolerantMode);
    else
        url.setQuery(QString());
    if (!url.isValid())
        throw RailwayClientError::invalidResponse();
    return url;
}

// Sets cookie and redirect handling on the request too, so these rules hold even for a session
// that didn't come from makeSession.
QNetworkRequest RailwayAPIClient::makeRequest(const QUrl& url, const std::optional<QString>& token,
                                              std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(url);
    // The session has no cache, so every request goes to the network; AlwaysNetwork would add
    // "Cache-Control" and "Pragma" headers the backend does not expect.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt counts this as time without progress, not as a limit on the whole transfer: a slow answer
    // that keeps moving can take longer. Zero turns the timeout off.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // No token leaves the header out altogether, which suits a request that needs no sign-in.
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Tovan-Client-Platform", m_identity.platform.toUtf8());
    request.setRawHeader("X-Tovan-Client-Version", m_identity.version.toUtf8());
    request.setRawHeader("X-Tovan-Client-Build", m_identity.build.toUtf8());
    return request;
}

// Reads the contract version out of the body itself, so header and body can't disagree. A body
// holding "contractVersion": "assessment-v1" gets that same text in the header.
void RailwayAPIClient::addJsonBodyHeaders(QNetworkRequest& request, const QByteArray& body)
{
    request.setRawHeader("Content-Type", "application/json");
    // A body that is not an object, or whose contract is not a string, adds nothing and is sent as is.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return;
    const QJsonValue contract = doc.object().value(QLatin1String("contractVersion"));
    if (contract.isString())
        request.setRawHeader("X-Tovan-Request-Contract-Version", contract.toString().toUtf8());
}

// Not a coroutine itself: it hands a copy of the client to one, so the task stays valid if this
// object is destroyed first. A bad status is returned, not thrown.
QCoro::Task<RailwayResponse> RailwayAPIClient::send(QString path, QString method, std::optional<QByteArray> body,
                                                    std::chrono::milliseconds timeout, std::stop_token stop,
                                                    qint64 maximumAnswerBytes) const
{
    return sendAuthorized(*this, std::move(path), std::move(method), std::move(body), timeout, std::move(stop),
                          maximumAnswerBytes);
}

QCoro::Task<void> RailwayAPIClient::callWithoutResult(QString path, QString method, std::optional<QByteArray> body,
                                                      std::chrono::milliseconds timeout, std::stop_token stop) const
{
    return sendAndValidate(*this, std::move(path), std::move(method), std::move(body), timeout, std::move(stop));
}

// Also serves replies started elsewhere. The reply stays the caller's and must live until the task
// is done.
QCoro::Task<RailwayResponse> RailwayAPIClient::receive(QNetworkReply* reply, std::stop_token stop,
                                                       qint64 maximumAnswerBytes)
{
    return receiveReply(reply, std::move(stop), maximumAnswerBytes);
}

// The declared length lets a long body be refused before it arrives; the count of waiting bytes
// covers answers that declare none. A body of exactly the cap still passes.
bool RailwayAPIClient::errorBodyPastCap(const QNetworkReply& reply)
{
    if (!isErrorStatus(reply))
        return false;
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    return reply.bytesAvailable() > maximumErrorBodyBytes
        || (declared.isValid() && declared.toLongLong() > maximumErrorBodyBytes);
}

// Contract names accepted in an error envelope, besides the current one, when the answer has no
// API contract header.
const QSet<QString>& RailwayAPIClient::legacyErrorContractVersions()
{
    static const QSet<QString> versions{
        QStringLiteral("assessment-v1"),        QStringLiteral("claim-citations-v1"),
        QStringLiteral("diagnostic-answer-v1"), QStringLiteral("home-projection-v1"),
        QStringLiteral("learning-export-v1"),   QStringLiteral("learning-records-v1"),
        QStringLiteral("review-scheduling-v1"), QStringLiteral("source-ingestion-v1"),
        QStringLiteral("workspace-deletion-v1"), QStringLiteral("workspace-projection-v1"),
    };
    return versions;
}

// An answer without the header passes; one that has it must match exactly.
void RailwayAPIClient::checkAPIContractHeader(const RailwayHTTPResponse& response)
{
    if (const auto value = response.header("X-Tovan-API-Contract-Version"))
        if (*value != "tovan-api-v1")
            throw RailwayClientError::unsupportedAPIContract();
}

// Separates a cut answer from a malformed one: text that stops early, such as {"a":1 with no
// closing brace, is reported as a lost connection, while other bad JSON keeps its DecodingError.
JsonValueRef RailwayAPIClient::parseAnswer(const QByteArray& data)
{
    try {
        return JsonValueRef::parse(data);
    } catch (const DecodingError&) {
        // The connection closed inside the document: the answer came cut short, however the
        // transfer itself ended.
        if (json::endsInsideDocument(data))
            throw TransportError(TransportError::Kind::networkConnectionLost, QStringLiteral("the answer ended inside its document"));
        throw;
    }
}

// When the header is present, the body must name the same contract and schema version 1. A header
// of "assessment-v1" over a body naming "assessment-v2" is refused. Without the header the body
// isn't parsed here at all.
void RailwayAPIClient::checkEndpointContractHeader(const RailwayHTTPResponse& response, const QByteArray& data)
{
    const auto value = response.header("X-Tovan-Endpoint-Contract-Version");
    if (!value)
        return;
    // A body that is no JSON document is a damaged answer, not the contract of a newer server.
    const JsonValueRef body = parseAnswer(data);
    requestbodies::EndpointContractHeader header;
    try {
        header = requestbodies::EndpointContractHeader::decode(body);
    } catch (const DecodingError&) {
        // The body was valid JSON but lacks these fields in the expected form, so it is a contract
        // mismatch. The parse stays outside this try block to keep damaged answers from being
        // reported the same way.
        throw RailwayClientError::unsupportedAPIContract();
    }
    if (header.schemaVersion != 1 || header.contractVersion != QString::fromUtf8(*value))
        throw RailwayClientError::unsupportedAPIContract();
}

namespace {
// An error answer without an envelope, judged by its status. A gateway's or proxy's page in front
// of a backend that is down or busy (5xx, 408, 429) is the service's failure and may pass, never
// "update required"; so is a body too long to read. Any other page read whole is no answer this
// version understands.
[[noreturn]] void throwForStatus(int status, bool bodyCut)
{
    // Sets the retryable flag and keeps these statuses out of invalidResponse. A 503 becomes
    // "http_503", retryable; a 400 read whole becomes invalidResponse; a 400 with a cut body
    // becomes "http_400", not retryable.
    const bool mayPass = status >= 500 || status == 408 || status == 429;
    switch (status) {
    case 401: throw RailwayClientError::unauthorized();
    case 403: throw RailwayClientError::forbidden();
    case 404:
        throw RailwayClientError::server(QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable."),
                                         false);
    default:
        if (!bodyCut && !mayPass)
            throw RailwayClientError::invalidResponse();
        throw RailwayClientError::server(QStringLiteral("http_%1").arg(status),
                                         QStringLiteral("Tovan’s service couldn’t complete the request."), mayPass);
    }
}
} // namespace

// Returns normally for an acceptable answer and throws otherwise. The API contract is checked
// first, for successes and errors alike, so an answer under an unknown contract isn't interpreted
// further.
void RailwayAPIClient::validateResponse(const RailwayHTTPResponse& response, const QByteArray& data)
{
    if (!response.isHTTP)
        throw RailwayClientError::invalidResponse();
    checkAPIContractHeader(response);
    if (response.isSuccess()) {
        checkEndpointContractHeader(response, data);
        return;
    }
    // Must come before decoding: the data of a cut body is empty and says nothing about what the
    // server sent.
    if (response.errorBodyCut)
        throwForStatus(response.statusCode, true);
    // Stays empty when the body is no envelope, for example a proxy's HTML page, and the status is
    // used instead.
    std::optional<APIErrorEnvelope> envelope;
    try {
        envelope = decode<APIErrorEnvelope>(data);
    } catch (const DecodingError&) {
    }
    if (!envelope)
        throwForStatus(response.statusCode, false);
    // An envelope that names no contract is accepted. One named "assessment-v1" passes only
    // without the API contract header; an answer that carries the header has to use
    // "api-error-v1".
    if (envelope->contractVersion && *envelope->contractVersion != QLatin1String("api-error-v1")) {
        if (response.header("X-Tovan-API-Contract-Version"))
            throw RailwayClientError::unsupportedAPIContract();
        if (!legacyErrorContractVersions().contains(*envelope->contractVersion))
            throw RailwayClientError::unsupportedAPIContract();
    }
    const APIErrorEnvelope::Detail& detail = envelope->error;
    // From here the envelope's code decides and the HTTP status no longer counts: a 500 whose code
    // is "forbidden" is reported as forbidden.
    const QString& code = detail.code;
    // The upgrade error needs both ends of the supported version range; with either one absent the
    // answer is treated as invalid.
    if (code == QLatin1String("upgrade_required")) {
        if (detail.details && detail.details->minimumSupportedClientVersion
            && detail.details->maximumSupportedClientVersion)
            throw RailwayClientError::upgradeRequired(*detail.details->minimumSupportedClientVersion,
                                                      *detail.details->maximumSupportedClientVersion);
        throw RailwayClientError::invalidResponse();
    }
    if (code == QLatin1String("unsupported_learning_record_contract"))
        throw RailwayClientError::unsupportedLearningRecordContract();
    if (code == QLatin1String("unsupported_workspace_deletion_contract"))
        throw RailwayClientError::unsupportedWorkspaceDeletionContract();
    if (code == QLatin1String("unsupported_answer_contract"))
        throw RailwayClientError::unsupportedQuestionAnswerContract();
    if (code == QLatin1String("unsupported_review_contract"))
        throw RailwayClientError::unsupportedReviewContract();
    if (code == QLatin1String("unsupported_assessment_contract"))
        throw RailwayClientError::unsupportedAssessmentContract();
    if (code == QLatin1String("unsupported_export_contract"))
        throw RailwayClientError::unsupportedExportContract();
    if (code == QLatin1String("unsupported_source_contract"))
        throw RailwayClientError::unsupportedSourceIngestionContract();
    if (code == QLatin1String("permission_denied") || code == QLatin1String("forbidden"))
        throw RailwayClientError::forbidden();
    if (code == QLatin1String("unauthorized"))
        throw RailwayClientError::unauthorized();
    // A code without a case above keeps the server's own code, message and retry flag, so new
    // codes still reach the caller.
    throw RailwayClientError::server(detail.code, detail.message, detail.retryable);
}

} // namespace tovan
