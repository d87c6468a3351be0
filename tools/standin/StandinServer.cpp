/*
 * Takes each request from arrival to answer. handle applies the server-wide reachability and the
 * one-time delay, dispatch chooses the service by path prefix, backend makes the shared checks for
 * /v1/ calls, and route applies the route's own fault before running its handler. Requests under
 * /standin/ skip the reachability and delay steps and change the fault state that later requests
 * read. The constructor prepares the store before the areas add their routes and seeds. Work put
 * off by a timer holds its exchange through a QPointer, because the exchange may be gone by then.
 */
#include "StandinServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <set>

// The front of the stand-in: which service a request is for, the checks every backend call shares,
// the route table, the test controls and the capabilities made from the table.

namespace standin {

namespace {
const QByteArray kApiContract = "tovan-api-v1";
} // namespace

namespace backend {
QString randomToken(const char* prefix)
{
    // The loop writes each byte, so the buffer can start uninitialised. 24 bytes make exactly 32
    // Base64 characters, in the alphabet that needs no escaping in a URL.
    QByteArray random(24, Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(prefix)
           + QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Each error gets a fresh requestId, so two failures with the same code can be told apart. Unlike
// ok, this sets no endpoint contract header.
HttpResponse error(int status, const QString& code, const QString& message, bool retryable)
{
    QJsonObject detail{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("retryable"), retryable},
                       {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}};
    QJsonObject body{{QStringLiteral("schemaVersion"), 1},
                     {QStringLiteral("contractVersion"), QStringLiteral("api-error-v1")},
                     {QStringLiteral("error"), detail}};
    HttpResponse r = HttpResponse::json(status, QJsonDocument(body));
    r.header("X-Tovan-API-Contract-Version", kApiContract);
    return r;
}

HttpResponse ok(const QJsonObject& body, int status)
{
    HttpResponse r = HttpResponse::json(status, QJsonDocument(body));
    r.header("X-Tovan-API-Contract-Version", kApiContract);
    // The endpoint header names the body's own contract, as the body's top level states it.
    if (body.value(QStringLiteral("schemaVersion")).isDouble() && body.value(QStringLiteral("contractVersion")).isString())
        r.header("X-Tovan-Endpoint-Contract-Version", body.value(QStringLiteral("contractVersion")).toString().toUtf8());
    return r;
}

QList<QPair<QByteArray, QByteArray>> streamHeaders(const QString& contract)
{
    return {{"Content-Type", "text/event-stream"},
            {"X-Tovan-API-Contract-Version", kApiContract},
            {"X-Tovan-Endpoint-Contract-Version", contract.toUtf8()}};
}

QJsonObject contract(const QString& version)
{
    return {{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("contractVersion"), version}};
}

QJsonObject with(QJsonObject base, const QJsonObject& more)
{
    // On a duplicate key the value from `more` wins, and a nested object is replaced whole, not
    // merged. `base` is a copy, so the caller's object stays as it was.
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

QByteArray sseEvent(const char* name, const QJsonObject& payload)
{
    // The blank line ends the event. Compact JSON matters here: a line break inside the payload
    // would end the data field early.
    return QByteArray("event: ") + name + "\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n";
}

std::optional<QUuid> uuidOf(const QJsonValue& value)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // An empty result covers both a value that is not text and text in another form, such as a
    // braced UUID that QUuid::fromString would take.
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

HttpResponse notFound()
{
    return error(404, QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable."));
}
} // namespace backend

StandinServer::StandinServer(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_http([this](HttpExchange* e) { handle(e); }, this)
{
    if (!m_options.seedFolder.isEmpty()) {
        m_store.loadSeed(m_options.seedFolder);
        m_nextAccount = m_store.seedAccount().id;
    } else {
        m_nextAccount = m_store.userFor(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner")).id;
    }
    addAuthRoutes();
    m_routes.answer("GET", QStringLiteral("/v1/capabilities"), [this](RouteContext&) { return capabilities(); },
                    QStringLiteral("api-capabilities-v1"));
    // The areas come sorted by name, so routes are added and seeds loaded in the same order on
    // each run. An area's own routes are in the table before its seed is read.
    for (const StandinArea& area : StandinArea::all()) {
        area.addRoutes(m_routes, *this);
        const QDir folder(QDir(m_options.seedFolder).filePath(QString::fromLatin1(area.name)));
        // The empty check is needed beside exists(): with no seed folder the path is relative, and
        // a folder of that name in the working directory would be taken for a seed.
        if (area.loadSeed && !m_options.seedFolder.isEmpty() && folder.exists())
            area.loadSeed(*this, folder);
    }
}

bool StandinServer::listen(quint16 port)
{
    return m_http.listen(port);
}

QString StandinServer::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void StandinServer::setNextAccount(const QString& email, const QString& fullName)
{
    m_nextAccount = m_store.userFor(email, fullName).id;
}

bool StandinServer::failNext(const QString& routeKey, const RouteFault& fault)
{
    const auto& all = m_routes.routes();
    // An unknown key is refused, so a mistyped route name shows up at once instead of leaving a
    // fault that no request would take.
    if (std::none_of(all.cbegin(), all.cend(), [&](const Route& r) { return r.key() == routeKey; }))
        return false;
    // Faults for one route queue up: two calls affect the next two requests that reach it, in the
    // order they were set.
    m_routeFaults[routeKey].append(fault);
    return true;
}

std::optional<QUuid> StandinServer::userOf(const HttpRequest& request) const
{
    const auto it = m_tokens.constFind(request.bearerToken());
    // A token is expired at the very moment of expiresAt. expireAccessTokens relies on this, since
    // it sets the expiry to the current time and a request in the same millisecond must already
    // fail.
    if (it == m_tokens.constEnd() || it->expiresAt <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return it->userId;
}

void StandinServer::setReachability(Reachability reachability)
{
    // Has to be set before the held requests are replayed, because handle reads it and would hold
    // them again.
    m_reachability = reachability;
    // Refusing is the host's own refusal: nothing listens, so a connection fails at once.
    m_http.setAccepting(reachability != Reachability::refusing);
    // Going from hanging to refusing leaves the held requests waiting; they are taken up at the
    // next change to answering.
    if (reachability != Reachability::answering)
        return;
    // Resumed: what waited is answered now, in the order it came (a client may have given up on it).
    const QList<QPointer<HttpExchange>> held = std::exchange(m_held, {});
    // They pass through handle again, so a delay set for the next request can still apply to one
    // of them.
    for (const QPointer<HttpExchange>& exchange : held)
        if (exchange && exchange->isOpen())
            handle(exchange);
}

int StandinServer::heldRequestCount() const
{
    // An exchange that has closed or been deleted stays in the list until the server resumes, so
    // only the open ones are counted.
    return int(std::count_if(m_held.cbegin(), m_held.cend(),
                             [](const QPointer<HttpExchange>& e) { return e && e->isOpen(); }));
}

void StandinServer::forgetSessions()
{
    // Access tokens stay in m_tokens, and userOf accepts them until they expire. Refresh tokens
    // are dropped at once.
    for (const Token& token : std::as_const(m_tokens))
        m_endedSessions.insert(token.sessionId);
    m_refreshTokens.clear();
}

void StandinServer::expireAccessTokens()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Token& token : m_tokens)
        token.expiresAt = std::min(token.expiresAt, now);
}

void StandinServer::handle(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    // The controls stay reachable, so a run over HTTP can be put right again.
    if (!request.path.startsWith(QLatin1String("/standin/"))) {
        // For a request that still gets here while refusing, such as one on a connection opened
        // before listening stopped.
        if (m_reachability == Reachability::refusing)
            return exchange->cut();
        if (m_reachability == Reachability::hanging) {
            m_held.append(exchange);
            return;
        }
    }
    const bool service = request.path.startsWith(QLatin1String("/v1/")) || request.path.startsWith(QLatin1String("/rest/v1/"));
    // Requests outside the two service prefixes, such as sign-in, are not delayed and do not use
    // up the delay.
    if (service && m_faults.delayNextMs > 0) {
        // Cleared before the timer starts, so one request waits and those behind it can overtake
        // it.
        const int delay = std::exchange(m_faults.delayNextMs, 0);
        QPointer<HttpExchange> guarded(exchange);
        // Goes on to dispatch, not handle, so reachability is not checked twice: a request delayed
        // while the server was answering is still answered if it has been set to hanging
        // meanwhile.
        QTimer::singleShot(delay, this, [this, guarded] {
            if (guarded)
                dispatch(guarded);
        });
        return;
    }
    dispatch(exchange);
}

void StandinServer::dispatch(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    const QString& path = request.path;
    if (path.startsWith(QLatin1String("/standin/")))
        return exchange->respond(control(request));
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        // The key is checked before the token, so a request with both wrong hears about the key.
        // These refusals are bare objects, without the envelope that backend::error builds.
        if (request.header("apikey") != m_options.publishableKey.toUtf8())
            return exchange->respond(HttpResponse::json(
                401, QJsonDocument(QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}})));
        const auto user = userOf(request);
        if (!user)
            return exchange->respond(HttpResponse::json(
                401, QJsonDocument(QJsonObject{{QStringLiteral("code"), QStringLiteral("PGRST301")},
                                               {QStringLiteral("message"), QStringLiteral("JWT expired")}})));
        return exchange->respond(tables(request, *user));
    }
    if (path.startsWith(QLatin1String("/v1/")))
        return backend(exchange);
    // Everything else the table holds is answered without the backend's checks: sign-in, signed files.
    const RouteTable::Match match = m_routes.find(request.method, path);
    // The fault is taken only once an open route has matched. A route that needs a sign-in but
    // lies outside /v1/ is not run from here.
    if (match.route && !match.route->authenticated)
        return route(exchange, match, QUuid(), takeFault(*match.route));
    if (path.startsWith(QLatin1String("/auth/v1/")))
        return exchange->respond(authNotRouted(match.pathKnown));
    exchange->respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such route.")));
}

RouteFault StandinServer::takeFault(const Route& route)
{
    auto it = m_routeFaults.find(route.key());
    if (it == m_routeFaults.end())
        return {};
    const RouteFault fault = it->takeFirst();
    // A key stays in the map only while it has faults waiting, so takeFirst never meets an empty
    // list.
    if (it->isEmpty())
        m_routeFaults.erase(it);
    return fault;
}

// The checks every backend call shares, in the order the backend makes them.
void StandinServer::backend(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    // This comes before the identity and token checks, so even a request that would fail those
    // uses up the fault. A value below 500 triggers nothing.
    if (m_faults.serverErrorNext >= 500) {
        const int status = std::exchange(m_faults.serverErrorNext, 0);
        return exchange->respond(backend::error(status, QStringLiteral("internal_error"),
                                                QStringLiteral("The stand-in failed this request on purpose."), true));
    }
    if (request.header("x-tovan-client-platform").isEmpty() || request.header("x-tovan-client-version").isEmpty()
        || request.header("x-tovan-client-build").isEmpty())
        return exchange->respond(backend::error(400, QStringLiteral("client_identity_missing"),
                                                QStringLiteral("Every request names its client platform, version and build.")));
    const RouteTable::Match match = m_routes.find(request.method, request.path);
    // False when no route matched, so an unknown path without a valid token is answered 401, not
    // 404.
    const bool open = match.route && !match.route->authenticated;
    std::optional<QUuid> user;
    // The capabilities path is named here because its route was added through answer, which marks
    // it as authenticated.
    if (!open && request.path != QLatin1String("/v1/capabilities")) {
        user = userOf(request);
        // The fault is read only when the token is good, so a request with a bad token leaves it
        // for a later one.
        if (!user || std::exchange(m_faults.unauthorizedNext, false))
            return exchange->respond(backend::error(401, QStringLiteral("unauthorized"), QStringLiteral("The access token is missing or expired.")));
    }
    if (!request.body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        const QJsonValue stated = document.object().value(QStringLiteral("contractVersion"));
        // Compared only when the body states a version as text; a body that is not a JSON object
        // passes on to the handler.
        if (stated.isString() && request.header("x-tovan-request-contract-version") != stated.toString().toUtf8())
            return exchange->respond(backend::error(400, QStringLiteral("request_contract_mismatch"),
                                                    QStringLiteral("X-Tovan-Request-Contract-Version must match the body.")));
    }
    if (!match.route) {
        if (match.pathKnown)
            return exchange->respond(backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("That method is not allowed here.")));
        return exchange->respond(backend::error(404, QStringLiteral("not_found"),
                                                QStringLiteral("No such endpoint: %1 %2").arg(QString::fromLatin1(request.method), request.path)));
    }
    // The route's fault is taken last, so a request refused by the checks above leaves it waiting.
    // The user is null for open routes and for capabilities.
    route(exchange, match, user.value_or(QUuid()), takeFault(*match.route));
}

void StandinServer::route(HttpExchange* exchange, const RouteTable::Match& match, const QUuid& userId, RouteFault fault)
{
    if (fault.delayMs > 0) {
        QPointer<HttpExchange> guarded(exchange);
        // The delay is zeroed before the lambda copies the fault. Otherwise the second pass would
        // wait again, and so on without end. The status or cut in the same fault still applies
        // after the wait.
        const int delay = std::exchange(fault.delayMs, 0);
        QTimer::singleShot(delay, this, [this, guarded, match, userId, fault] {
            if (guarded)
                route(guarded, match, userId, fault);
        });
        return;
    }
    // A status fault wins over a cut and keeps the handler from running, so nothing is changed.
    // With only a cut the handler does run, and its changes stay although the client gets part of
    // the answer.
    if (fault.status > 0)
        return exchange->respond(backend::error(fault.status, QStringLiteral("internal_error"),
                                                QStringLiteral("The stand-in failed this request on purpose."), fault.status >= 500));
    RouteContext context(*this, exchange, userId, match.parameters, fault);
    match.route->handler(context);
}

// ---- Test controls --------------------------------------------------------------------------------

HttpResponse StandinServer::control(const HttpRequest& request)
{
    if (request.method != "POST")
        return backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use POST."));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == QLatin1String("/standin/faults")) {
        // With a "route" field the request sets that one fault, and the server-wide fields in the
        // same body are not read.
        if (body.contains(QStringLiteral("route"))) {
            RouteFault fault;
            fault.status = body.value(QStringLiteral("status")).toInt();
            // Missing cut fields become -1, since 0 already has a meaning: cut before any of the
            // body is sent. For status and delay, 0 means none.
            fault.cutAfterBytes = body.value(QStringLiteral("cutAfterBytes")).toInt(-1);
            fault.cutAfterEvents = body.value(QStringLiteral("cutAfterEvents")).toInt(-1);
            fault.delayMs = body.value(QStringLiteral("delayMs")).toInt();
            if (!failNext(body.value(QStringLiteral("route")).toString(), fault))
                return backend::error(404, QStringLiteral("not_found"), QStringLiteral("No route has that name."));
            return HttpResponse::empty(204);
        }
        // The present value is the default, so a field that is left out or has the wrong type
        // keeps its setting.
        m_faults.cutStreamAfterEvents = body.value(QStringLiteral("cutStreamAfterEvents")).toInt(m_faults.cutStreamAfterEvents);
        m_faults.endlessLineAfterEvents =
            body.value(QStringLiteral("endlessLineAfterEvents")).toInt(m_faults.endlessLineAfterEvents);
        m_faults.unauthorizedNext = body.value(QStringLiteral("unauthorizedNext")).toBool(m_faults.unauthorizedNext);
        m_faults.delayNextMs = body.value(QStringLiteral("delayNextMs")).toInt(m_faults.delayNextMs);
        m_faults.serverErrorNext = body.value(QStringLiteral("serverErrorNext")).toInt(m_faults.serverErrorNext);
        if (body.contains(QStringLiteral("reachability"))) {
            static const QHash<QString, Reachability> names{{QStringLiteral("answering"), Reachability::answering},
                                                           {QStringLiteral("refusing"), Reachability::refusing},
                                                           {QStringLiteral("hanging"), Reachability::hanging}};
            const QString name = body.value(QStringLiteral("reachability")).toString();
            // Checked first because QHash::value gives the enum's zero value for an unknown name,
            // which would change the state without a word.
            if (!names.contains(name))
                return backend::error(400, QStringLiteral("invalid_request"),
                                      QStringLiteral("Reachability is \"answering\", \"refusing\" or \"hanging\"."));
            // Setting "answering" takes up the held requests before this control's own 204 is
            // returned.
            setReachability(names.value(name));
        }
        if (body.value(QStringLiteral("forgetSessions")).toBool())
            forgetSessions();
        return HttpResponse::empty(204);
    }
    if (request.path == QLatin1String("/standin/next-account")) {
        const QString email = body.value(QStringLiteral("email")).toString();
        if (email.isEmpty())
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("An email is needed."));
        // The email stands in for a full name that is missing or not text.
        setNextAccount(email, body.value(QStringLiteral("fullName")).toString(email));
        return HttpResponse::empty(204);
    }
    return backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such control."));
}

// ---- Capabilities ---------------------------------------------------------------------------------

HttpResponse StandinServer::capabilities() const
{
    QJsonArray list;
    // A contract shared by several routes is listed once, and the set also puts the list in sorted
    // order.
    std::set<QString> contracts;
    for (const Route& route : m_routes.routes()) {
        if (route.contract.isEmpty())
            continue;
        contracts.insert(route.contract);
        const bool read = route.method == "GET";
        // Follows the exception in backend: the capabilities route is marked authenticated but
        // asks for no token.
        const bool open = route.pattern == QLatin1String("/v1/capabilities") || !route.authenticated;
        list.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(route.method)},
                                {QStringLiteral("path"), route.pattern},
                                {QStringLiteral("contractVersion"), route.contract},
                                {QStringLiteral("authentication"), open ? QStringLiteral("none") : QStringLiteral("bearer")},
                                {QStringLiteral("lifecycle"), QStringLiteral("stable")},
                                {QStringLiteral("responseKind"), route.responseKind},
                                {QStringLiteral("idempotency"), read ? QStringLiteral("safe") : QStringLiteral("keyed")},
                                {QStringLiteral("timeoutSeconds"), 70},
                                {QStringLiteral("retry"), read ? QStringLiteral("safe") : QStringLiteral("never")},
                                {QStringLiteral("cache"), QStringLiteral("none")}});
    }
    QJsonObject range{{QStringLiteral("minimumSupportedVersion"), QStringLiteral("0.1.0")},
                      {QStringLiteral("maximumSupportedVersion"), QStringLiteral("1.0.0")},
                      {QStringLiteral("missingVersionPolicy"), QStringLiteral("reject")}};
    QJsonArray supported;
    for (const QString& c : contracts)
        supported.append(c);
    return backend::ok(backend::with(backend::contract(QStringLiteral("api-capabilities-v1")),
                                     {{QStringLiteral("apiContractVersion"), QString::fromLatin1(kApiContract)},
                                      {QStringLiteral("errorContractVersion"), QStringLiteral("api-error-v1")},
                                      {QStringLiteral("clientCompatibility"), QJsonObject{{QStringLiteral("macos"), range}}},
                                      {QStringLiteral("supportedContracts"), supported},
                                      {QStringLiteral("endpoints"), list}}));
}

} // namespace standin
