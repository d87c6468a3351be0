#include "StandinServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace standin {

namespace backend {
QString randomToken(const char* prefix)
{
    QByteArray random(24, Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(prefix)
           + QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace backend

namespace {
QByteArray htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

HttpResponse authError(int status, const QString& errorCode, const QString& message)
{
    QJsonObject body{{QStringLiteral("code"), status},
                     {QStringLiteral("error_code"), errorCode},
                     {QStringLiteral("msg"), message}};
    return HttpResponse::json(status, QJsonDocument(body));
}

// What the OAuth grant answers with when the request itself is wrong.
HttpResponse grantError(const QString& error, const QString& description, const QString& errorCode)
{
    QJsonObject body{{QStringLiteral("error"), error},
                     {QStringLiteral("error_description"), description},
                     {QStringLiteral("error_code"), errorCode}};
    return HttpResponse::json(400, QJsonDocument(body));
}

QString s256(const QString& verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

StandinServer::StandinServer(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_http([this](HttpExchange* e) { handle(e); }, this)
{
    if (!m_options.seedFolder.isEmpty()) {
        m_store.loadSeed(m_options.seedFolder);
        m_nextAccount = m_store.seedAccount().id;
    } else {
        m_nextAccount = m_store.userFor(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner")).id;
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

std::optional<QUuid> StandinServer::userOf(const HttpRequest& request) const
{
    const auto it = m_tokens.constFind(request.bearerToken());
    if (it == m_tokens.constEnd() || it->expiresAt <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return it->userId;
}

void StandinServer::handle(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    const bool service = request.path.startsWith(QLatin1String("/v1/")) || request.path.startsWith(QLatin1String("/rest/v1/"));
    if (service && m_faults.delayNextMs > 0) {
        const int delay = std::exchange(m_faults.delayNextMs, 0);
        QPointer<HttpExchange> guarded(exchange);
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
    if (path.startsWith(QLatin1String("/auth/v1/")))
        return auth(exchange);
    if (path.startsWith(QLatin1String("/standin/")))
        return exchange->respond(control(request));
    if (path.startsWith(QLatin1String("/files/")))
        return exchange->respond(signedFile(request));
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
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
    exchange->respond(backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such route.")));
}

// ---- Supabase Auth ------------------------------------------------------------------------------

void StandinServer::auth(HttpExchange* exchange)
{
    const HttpRequest& request = exchange->request();
    const QString route = request.path.mid(QStringLiteral("/auth/v1").size());
    const auto only = [&](const char* method) { return request.method == method; };
    HttpResponse response;
    if (route == QLatin1String("/authorize") && only("GET"))
        response = authorizePage(request);
    else if (route == QLatin1String("/authorize/continue") && only("GET"))
        response = continueSignIn(request);
    else if (request.header("apikey") != m_options.publishableKey.toUtf8())
        response = authError(401, QStringLiteral("no_api_key"), QStringLiteral("Invalid API key"));
    else if (route == QLatin1String("/token") && only("POST"))
        response = token(request);
    else if (route == QLatin1String("/user") && (only("GET") || only("PUT")))
        response = userRoute(request);
    else if (route == QLatin1String("/logout") && only("POST"))
        response = logout(request);
    else if (route == QLatin1String("/token") || route == QLatin1String("/user") || route == QLatin1String("/logout")
             || route.startsWith(QLatin1String("/authorize")))
        response = authError(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
    else
        response = authError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
    exchange->respond(response);
}

HttpResponse StandinServer::authorizePage(const HttpRequest& request)
{
    const QString provider = request.queryValue(QStringLiteral("provider"));
    const QString redirectTo = request.queryValue(QStringLiteral("redirect_to"));
    const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
    const QString method = request.queryValue(QStringLiteral("code_challenge_method"));
    if (provider != QLatin1String("google"))
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported provider: provider is not enabled"));
    static const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    if (method.compare(QLatin1String("s256"), Qt::CaseInsensitive) != 0 || !base64url.match(challenge).hasMatch())
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("A PKCE code challenge (S256) is required"));
    if (!redirectTo.startsWith(QLatin1String("tovan://auth-callback")))
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("The redirect address is not allowed"));
    const QString attempt = backend::randomToken("attempt-");
    m_attempts.insert(attempt, {challenge, redirectTo, m_nextAccount});
    const User* user = m_store.user(m_nextAccount);
    const QByteArray name = htmlEscaped(user->metadata.value(QStringLiteral("full_name")).toString());
    const QByteArray email = htmlEscaped(user->email);
    const QByteArray page =
        "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Sign in to Tovan (stand-in)</title>"
        "<style>body{font-family:sans-serif;display:flex;justify-content:center;margin-top:15vh}"
        "main{text-align:center}button{font-size:1.1em;padding:.6em 2.4em;border-radius:.5em}</style></head>\n"
        "<body><main><h1>Sign in with Google</h1>\n<p>This is Tovan's local stand-in. No password is asked: you "
        "continue as <strong>" + name + "</strong> (" + email + ").</p>\n"
        "<form method=\"get\" action=\"/auth/v1/authorize/continue\">"
        "<input type=\"hidden\" name=\"attempt\" value=\"" + attempt.toLatin1() + "\">"
        "<button type=\"submit\">Continue</button></form></main></body></html>\n";
    return HttpResponse::html(200, page);
}

HttpResponse StandinServer::continueSignIn(const HttpRequest& request)
{
    const auto attempt = m_attempts.take(request.queryValue(QStringLiteral("attempt")));
    if (attempt.challenge.isEmpty())
        return HttpResponse::html(400, "<!doctype html><p>This sign-in page has expired. Start again from Tovan.</p>\n");
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_codes.insert(code, {attempt.challenge, attempt.redirectTo, attempt.userId, QDateTime::currentDateTimeUtc().addSecs(300)});
    QUrl callback(attempt.redirectTo);
    QUrlQuery query(callback);
    query.addQueryItem(QStringLiteral("code"), code);
    callback.setQuery(query);
    return HttpResponse::redirect(callback.toEncoded());
}

QJsonObject StandinServer::issueSession(const QUuid& userId, const QUuid& sessionId)
{
    const QString access = backend::randomToken("standin-access-");
    const QString refresh = backend::randomToken("standin-refresh-");
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(m_options.tokenLifetimeSeconds);
    m_tokens.insert(access, {userId, sessionId, expiresAt});
    m_refreshTokens.insert(refresh, {userId, sessionId, false});
    QJsonObject session;
    session.insert(QStringLiteral("access_token"), access);
    session.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
    session.insert(QStringLiteral("expires_in"), m_options.tokenLifetimeSeconds);
    session.insert(QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch());
    session.insert(QStringLiteral("refresh_token"), refresh);
    session.insert(QStringLiteral("user"), wire::user(*m_store.user(userId)));
    return session;
}

HttpResponse StandinServer::token(const HttpRequest& request)
{
    const QString grant = request.queryValue(QStringLiteral("grant_type"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return grantError(QStringLiteral("invalid_request"), QStringLiteral("The body must be a JSON object"),
                          QStringLiteral("bad_json"));
    const QJsonObject body = document.object();
    if (grant == QLatin1String("pkce")) {
        const QString code = body.value(QStringLiteral("auth_code")).toString();
        const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
        // A code is good for one exchange, right or wrong.
        const AuthCode stored = m_codes.take(code);
        if (stored.challenge.isEmpty() || stored.expiresAt <= QDateTime::currentDateTimeUtc())
            return grantError(QStringLiteral("invalid_grant"), QStringLiteral("invalid flow state, no valid flow state found"),
                              QStringLiteral("flow_state_not_found"));
        if (verifier.size() < 43 || verifier.size() > 128 || s256(verifier) != stored.challenge)
            return grantError(QStringLiteral("invalid_grant"),
                              QStringLiteral("code challenge does not match previously saved code verifier"),
                              QStringLiteral("bad_code_verifier"));
        return HttpResponse::json(200, QJsonDocument(issueSession(stored.userId, QUuid::createUuid())));
    }
    if (grant == QLatin1String("refresh_token")) {
        ++m_refreshCount;
        const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
        auto it = m_refreshTokens.find(refresh);
        if (it == m_refreshTokens.end())
            return authError(400, QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        if (it->used)
            return authError(400, QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token: Already Used"));
        it->used = true;
        const QUuid userId = it->userId;
        const QUuid sessionId = it->sessionId;
        return HttpResponse::json(200, QJsonDocument(issueSession(userId, sessionId)));
    }
    return grantError(QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"),
                      QStringLiteral("validation_failed"));
}

HttpResponse StandinServer::userRoute(const HttpRequest& request)
{
    const auto userId = userOf(request);
    if (!userId)
        return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: token is expired or unknown"));
    User* user = m_store.user(*userId);
    if (request.method == "PUT") {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        const QJsonValue data = document.object().value(QStringLiteral("data"));
        if (!document.isObject() || !data.isObject())
            return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Only \"data\" can be updated here"));
        const QJsonObject changes = data.toObject();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            user->metadata.insert(it.key(), it.value());
    }
    return HttpResponse::json(200, QJsonDocument(wire::user(*user)));
}

HttpResponse StandinServer::logout(const HttpRequest& request)
{
    const auto it = m_tokens.constFind(request.bearerToken());
    if (it == m_tokens.constEnd())
        return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    // "local" ends this session: its access tokens and refresh tokens stop working.
    const QUuid session = it->sessionId;
    m_tokens.removeIf([&](const auto& entry) { return entry.value().sessionId == session; });
    m_refreshTokens.removeIf([&](const auto& entry) { return entry.value().sessionId == session; });
    return HttpResponse::empty(204);
}

QString StandinServer::callbackLinkFor(const QString& authorizeURL, const QByteArray& page, const QByteArray& location)
{
    if (!location.isEmpty())
        return QString::fromUtf8(location);
    static const QRegularExpression attempt(QStringLiteral("name=\"attempt\" value=\"([^\"]+)\""));
    const auto match = attempt.match(QString::fromUtf8(page));
    if (!match.hasMatch())
        return {};
    QUrl url(authorizeURL);
    url.setPath(QStringLiteral("/auth/v1/authorize/continue"));
    url.setQuery(QStringLiteral("attempt=") + match.captured(1));
    return url.toString();
}

// ---- Test controls --------------------------------------------------------------------------------

HttpResponse StandinServer::control(const HttpRequest& request)
{
    if (request.method != "POST")
        return backend::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Use POST."));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.path == QLatin1String("/standin/faults")) {
        m_faults.cutStreamAfterEvents = body.value(QStringLiteral("cutStreamAfterEvents")).toInt(m_faults.cutStreamAfterEvents);
        m_faults.unauthorizedNext = body.value(QStringLiteral("unauthorizedNext")).toBool(m_faults.unauthorizedNext);
        m_faults.delayNextMs = body.value(QStringLiteral("delayNextMs")).toInt(m_faults.delayNextMs);
        m_faults.serverErrorNext = body.value(QStringLiteral("serverErrorNext")).toInt(m_faults.serverErrorNext);
        return HttpResponse::empty(204);
    }
    if (request.path == QLatin1String("/standin/next-account")) {
        const QString email = body.value(QStringLiteral("email")).toString();
        if (email.isEmpty())
            return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("An email is needed."));
        setNextAccount(email, body.value(QStringLiteral("fullName")).toString(email));
        return HttpResponse::empty(204);
    }
    return backend::error(404, QStringLiteral("not_found"), QStringLiteral("No such control."));
}

} // namespace standin
