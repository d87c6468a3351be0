/*
 * Plays the sign-in service over HTTP, handing one sign-in along through shared tables.
 * authorizePage checks the request and files an attempt in m_attempts; continueSignIn takes that
 * attempt and files a short-lived code in m_codes; token trades the code and its verifier for a
 * session, which issueSession records in m_tokens and m_refreshTokens. After that, authRefusal
 * judges bearer tokens against m_tokens and m_endedSessions, and logout deletes a session's
 * entries from both token tables. Attempts and codes are removed on first use, so the steps have
 * to run in that order.
 */
#include "StandinServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

// Supabase Auth: the sign-in page with its one "Continue", the PKCE code exchange, refresh with
// rotated tokens, the user and sign-out.

namespace standin {

namespace {
// The full name comes from metadata that a client can change through PUT on the user route, so it
// has to be escaped before it is spliced into the page.
QByteArray htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The numeric status is repeated in the body as "code", so it has to be the same value as the HTTP
// status.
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
    // One "error" value can cover several causes, and error_code tells them apart: invalid_grant
    // is sent both for an unknown code and for a wrong verifier.
    QJsonObject body{{QStringLiteral("error"), error},
                     {QStringLiteral("error_description"), description},
                     {QStringLiteral("error_code"), errorCode}};
    return HttpResponse::json(400, QJsonDocument(body));
}

QString s256(const QString& verifier)
{
    // The digest is 32 bytes, which base64 turns into 44 characters ending in one "=". Without the
    // padding 43 remain, the length authorizePage demands of a challenge, so the two strings can
    // be compared directly.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

void StandinServer::addAuthRoutes()
{
    // The sign-in page and its "Continue" are a browser's; the rest need the publishable key.
    const auto keyed = [this](HttpResponse (StandinServer::*answer)(const HttpRequest&)) {
        // The member pointer is captured by value because the handler runs long after this
        // function has returned. The key is compared before the method is called, so a request
        // with a wrong key changes no state.
        return [this, answer](RouteContext& c) {
            if (c.request.header("apikey") != m_options.publishableKey.toUtf8())
                return c.respond(authError(401, QStringLiteral("no_api_key"), QStringLiteral("Invalid API key")));
            c.respond((this->*answer)(c.request));
        };
    };
    const auto open = [this](HttpResponse (StandinServer::*answer)(const HttpRequest&)) {
        return [this, answer](RouteContext& c) { c.respond((this->*answer)(c.request)); };
    };
    const auto add = [this](const QByteArray& method, const char* path, std::function<void(RouteContext&)> handler) {
        Route route;
        route.method = method;
        route.pattern = QString::fromLatin1(path);
        route.handler = std::move(handler);
        // The handlers judge bearer tokens themselves: userRoute through authRefusal, logout by
        // its own lookup in m_tokens. The token route needs none, since the code or refresh token
        // in its body is the proof.
        route.authenticated = false;
        m_routes.addRoute(std::move(route));
    };
    add("GET", "/auth/v1/authorize", open(&StandinServer::authorizePage));
    add("GET", "/auth/v1/authorize/continue", open(&StandinServer::continueSignIn));
    add("POST", "/auth/v1/token", keyed(&StandinServer::token));
    // GET and PUT share one handler, which looks at the method itself to decide whether to change
    // anything.
    add("GET", "/auth/v1/user", keyed(&StandinServer::userRoute));
    add("PUT", "/auth/v1/user", keyed(&StandinServer::userRoute));
    add("POST", "/auth/v1/logout", keyed(&StandinServer::logout));
}

// Keeps unmatched auth paths in the same error shape as the rest of this service: 405 when the
// path exists under another method, 404 when it does not exist.
HttpResponse StandinServer::authNotRouted(bool pathKnown)
{
    return pathKnown ? authError(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"))
                     : authError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

// Checks provider, challenge and redirect address before anything is stored, so a refused request
// leaves no attempt behind.
HttpResponse StandinServer::authorizePage(const HttpRequest& request)
{
    const QString provider = request.queryValue(QStringLiteral("provider"));
    const QString redirectTo = request.queryValue(QStringLiteral("redirect_to"));
    const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
    const QString method = request.queryValue(QStringLiteral("code_challenge_method"));
    if (provider != QLatin1String("google"))
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Unsupported provider: provider is not enabled"));
    // Exactly 43 base64url characters, the length of an unpadded SHA-256 digest as s256 produces
    // it. The pattern also guarantees that a stored challenge is not empty, which later lookups
    // rely on.
    static const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    // The method name is compared without regard to case, so "S256" and "s256" both pass, while
    // "plain" or a missing method is refused.
    if (method.compare(QLatin1String("s256"), Qt::CaseInsensitive) != 0 || !base64url.match(challenge).hasMatch())
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("A PKCE code challenge (S256) is required"));
    if (!redirectTo.startsWith(QLatin1String("tovan://auth-callback")))
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("The redirect address is not allowed"));
    const QString attempt = backend::randomToken("attempt-");
    // The account is fixed here. If m_nextAccount changes while the page is open, Continue still
    // signs in the account the page named.
    m_attempts.insert(attempt, {challenge, redirectTo, m_nextAccount});
    // m_nextAccount has to name an account in the store, because the result is used directly.
    const User* user = m_store.user(m_nextAccount);
    const QByteArray name = htmlEscaped(user->metadata.value(QStringLiteral("full_name")).toString());
    const QByteArray email = htmlEscaped(user->email);
    // callbackLinkFor finds the attempt in this markup by the exact text name="attempt"
    // value="...", so the order and quoting of those two attributes must change together with its
    // pattern.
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

// Turns a waiting attempt into a one-time code and sends the browser back to the app with it.
HttpResponse StandinServer::continueSignIn(const HttpRequest& request)
{
    // take() removes the entry as it reads it, so pressing Continue twice gives the expired page
    // the second time. An unknown attempt comes back default-constructed, and its empty challenge
    // is what the next test detects.
    const auto attempt = m_attempts.take(request.queryValue(QStringLiteral("attempt")));
    if (attempt.challenge.isEmpty())
        return HttpResponse::html(400, "<!doctype html><p>This sign-in page has expired. Start again from Tovan.</p>\n");
    const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The challenge travels with the code so that token can check the verifier. The code lapses
    // after 300 seconds.
    m_codes.insert(code, {attempt.challenge, attempt.redirectTo, attempt.userId, QDateTime::currentDateTimeUtc().addSecs(300)});
    QUrl callback(attempt.redirectTo);
    QUrlQuery query(callback);
    query.addQueryItem(QStringLiteral("code"), code);
    callback.setQuery(query);
    return HttpResponse::redirect(callback.toEncoded());
}

// Makes a new access token for a session. Without keptRefreshToken it also makes and stores a
// refresh token; with one, that token is handed out again unchanged. The user must exist in the
// store, since its record is put into the reply.
QJsonObject StandinServer::issueSession(const QUuid& userId, const QUuid& sessionId, const QString& keptRefreshToken)
{
    const QString access = backend::randomToken("standin-access-");
    const QString refresh = keptRefreshToken.isEmpty() ? backend::randomToken("standin-refresh-") : keptRefreshToken;
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(m_options.tokenLifetimeSeconds);
    // Access tokens issued earlier for the same session are left in place, so they keep working
    // until their own expiry.
    m_tokens.insert(access, {userId, sessionId, expiresAt});
    // A kept token already has its entry, and inserting it again would reset its state. A new one
    // starts out unused, with no successor.
    if (keptRefreshToken.isEmpty())
        m_refreshTokens.insert(refresh, {userId, sessionId, false, {}, {}});
    QJsonObject session;
    session.insert(QStringLiteral("access_token"), access);
    session.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
    session.insert(QStringLiteral("expires_in"), m_options.tokenLifetimeSeconds);
    // expires_in is a length in seconds while expires_at is a moment in Unix seconds; both come
    // from the same lifetime setting.
    session.insert(QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch());
    session.insert(QStringLiteral("refresh_token"), refresh);
    session.insert(QStringLiteral("user"), wire::user(*m_store.user(userId)));
    return session;
}

// The grant type comes from the query string and the rest from a JSON body. The body is parsed
// first, so malformed JSON is reported even when the grant type is unknown too.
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
        // An empty challenge means the code was not found. A code whose expiry equals the current
        // moment already counts as expired.
        if (stored.challenge.isEmpty() || stored.expiresAt <= QDateTime::currentDateTimeUtc())
            return grantError(QStringLiteral("invalid_grant"), QStringLiteral("invalid flow state, no valid flow state found"),
                              QStringLiteral("flow_state_not_found"));
        // 43 to 128 characters is the verifier length PKCE allows. The length is tested first,
        // then the verifier's hash has to equal the challenge from the authorize request.
        if (verifier.size() < 43 || verifier.size() > 128 || s256(verifier) != stored.challenge)
            return grantError(QStringLiteral("invalid_grant"),
                              QStringLiteral("code challenge does not match previously saved code verifier"),
                              QStringLiteral("bad_code_verifier"));
        // Each exchange gets its own session id, so signing out of one sign-in leaves the same
        // user's other sessions alone.
        return HttpResponse::json(200, QJsonDocument(issueSession(stored.userId, QUuid::createUuid())));
    }
    if (grant == QLatin1String("refresh_token")) {
        // Counts refresh requests before they are judged, so refused ones are included; those with
        // an unparseable body have returned before this point.
        ++m_refreshCount;
        const QString refresh = body.value(QStringLiteral("refresh_token")).toString();
        auto it = m_refreshTokens.find(refresh);
        if (it == m_refreshTokens.end())
            return authError(400, QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The age is compared in milliseconds. With an interval of 10 seconds, a retry after 10000
        // ms is still answered and one after 10001 ms is refused.
        if (it->used) {
            // Within the reuse interval a token just rotated out still answers, with the session's
            // current refresh token: a client whose reply was lost is not signed out for retrying.
            if (it->usedAt.msecsTo(now) > m_options.refreshReuseIntervalSeconds * 1000)
                return authError(400, QStringLiteral("refresh_token_already_used"), QStringLiteral("Invalid Refresh Token: Already Used"));
            // Follows the chain of replacements to the token still in use. If A was replaced by B
            // and B by C, a retry with A passes over B, which is used, and returns C. Only the age
            // of the presented token counts, not that of the ones in between.
            QString current = it->replacedBy;
            while (m_refreshTokens.contains(current) && m_refreshTokens.value(current).used)
                current = m_refreshTokens.value(current).replacedBy;
            if (!m_refreshTokens.contains(current))
                return authError(400, QStringLiteral("refresh_token_not_found"), QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
            // With a kept token issueSession adds nothing to m_refreshTokens, so reading through
            // the iterator here is still valid.
            return HttpResponse::json(200, QJsonDocument(issueSession(it->userId, it->sessionId, current)));
        }
        // The ids are copied out because issueSession is about to insert into m_refreshTokens;
        // afterwards the entry is looked up again by key instead of through the iterator.
        const QUuid userId = it->userId;
        const QUuid sessionId = it->sessionId;
        QJsonObject session = issueSession(userId, sessionId);
        RefreshToken& used = m_refreshTokens[refresh];
        // The old token is marked, not deleted: its time of use and its successor are what let the
        // reuse branch above answer a retry.
        used.used = true;
        used.usedAt = now;
        used.replacedBy = session.value(QStringLiteral("refresh_token")).toString();
        return HttpResponse::json(200, QJsonDocument(session));
    }
    return grantError(QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"),
                      QStringLiteral("validation_failed"));
}

// Returns nothing when the bearer token may be used and the ready-made refusal otherwise. After an
// empty result the token is known to be in m_tokens, which userRoute depends on.
std::optional<HttpResponse> StandinServer::authRefusal(const HttpRequest& request) const
{
    const auto token = m_tokens.constFind(request.bearerToken());
    if (token == m_tokens.constEnd() || token->expiresAt <= QDateTime::currentDateTimeUtc())
        return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: token is expired or unknown"));
    // logout does not go through this set. It deletes the tokens, so a signed-out token gets the
    // 401 above, while a session listed here keeps its tokens and gets 403.
    if (m_endedSessions.contains(token->sessionId))
        return authError(403, QStringLiteral("session_not_found"),
                         QStringLiteral("Session from session_id claim in JWT does not exist"));
    return std::nullopt;
}

HttpResponse StandinServer::userRoute(const HttpRequest& request)
{
    if (std::optional<HttpResponse> refusal = authRefusal(request))
        return *refusal;
    // This points at the stored user, so a PUT changes the account itself and the new metadata
    // shows in later replies, the greeting on the home projection included.
    User* user = m_store.user(m_tokens.value(request.bearerToken()).userId);
    if (request.method == "PUT") {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        const QJsonValue data = document.object().value(QStringLiteral("data"));
        // A body that fails to parse gives an empty document, so it ends in this refusal as well.
        if (!document.isObject() || !data.isObject())
            return authError(400, QStringLiteral("validation_failed"), QStringLiteral("Only \"data\" can be updated here"));
        const QJsonObject changes = data.toObject();
        // The changes are merged: keys not mentioned keep their values. With {"a":1,"b":2} stored,
        // sending {"b":3} leaves {"a":1,"b":3}. A null is stored as null and does not remove the
        // key.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            user->metadata.insert(it.key(), it.value());
    }
    return HttpResponse::json(200, QJsonDocument(wire::user(*user)));
}

// Looks the token up itself instead of calling authRefusal, so an access token that has expired
// but is still stored can sign its session out.
HttpResponse StandinServer::logout(const HttpRequest& request)
{
    const auto it = m_tokens.constFind(request.bearerToken());
    if (it == m_tokens.constEnd())
        return authError(401, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT"));
    if (m_endedSessions.contains(it->sessionId))
        return authError(403, QStringLiteral("session_not_found"),
                         QStringLiteral("Session from session_id claim in JWT does not exist"));
    // "local" ends this session: its access tokens and refresh tokens stop working.
    const QUuid session = it->sessionId;
    // The lambda compares with the copied session id, because the removal also destroys the entry
    // the iterator points at.
    m_tokens.removeIf([&](const auto& entry) { return entry.value().sessionId == session; });
    // Rotated-out tokens go as well, so a retry with one after sign-out is answered as not found,
    // whatever the reuse interval.
    m_refreshTokens.removeIf([&](const auto& entry) { return entry.value().sessionId == session; });
    return HttpResponse::empty(204);
}

// Does the browser's part of the sign-in for a caller without one. Given a redirect's location it
// returns that; given the sign-in page it builds the address its Continue button would open.
// Fetching that address yields a redirect, whose location can go into a second call. The result is
// empty when the page holds no attempt.
QString StandinServer::callbackLinkFor(const QString& authorizeURL, const QByteArray& page, const QByteArray& location)
{
    if (!location.isEmpty())
        return QString::fromUtf8(location);
    static const QRegularExpression attempt(QStringLiteral("name=\"attempt\" value=\"([^\"]+)\""));
    const auto match = attempt.match(QString::fromUtf8(page));
    if (!match.hasMatch())
        return {};
    // Starting from the authorize address keeps scheme, host and port. Setting the query replaces
    // the old parameters, so only the attempt is sent on.
    QUrl url(authorizeURL);
    url.setPath(QStringLiteral("/auth/v1/authorize/continue"));
    url.setQuery(QStringLiteral("attempt=") + match.captured(1));
    return url.toString();
}

} // namespace standin
