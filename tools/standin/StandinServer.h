#pragma once

#include "StandinHttp.h"
#include "StandinRoutes.h"
#include "StandinStore.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <any>
#include <map>
#include <optional>
#include <typeindex>

namespace standin {

// Faults a test asks for; each applies to the next request it names and is then used up. Faults of
// one route are asked for with StandinServer::failNext instead.
struct Faults {
    int cutStreamAfterEvents = -1;  // next answer stream: the connection drops after this many events
    // Next answer stream: after this many events, a data line longer than Tovan reads of one line.
    int endlessLineAfterEvents = -1;
    bool unauthorizedNext = false;  // next backend call (after capabilities): 401 as for an expired token
    int delayNextMs = 0;            // next backend or table call: answered this much later
    int serverErrorNext = 0;        // next backend call: this 5xx status with an error envelope
};

// The three services Tovan talks to, on 127.0.0.1: Supabase Auth, PostgREST for two tables, and the
// backend's /v1/ endpoints, with state in memory.
class StandinServer : public QObject {
    Q_OBJECT
public:
    // How the stand-in meets every new request but its own controls (/standin/…), until changed.
    enum class Reachability {
        answering, // as usual
        refusing,  // nothing listens, so every connection is refused: services that are down
        hanging,   // the request is held unanswered, the stand-in itself running on: services that stopped;
                   // answering again answers what is still held
    };

    struct Options {
        QString seedFolder;               // the seed; empty starts with no data
        qint64 tokenLifetimeSeconds = 3600;
        qint64 signedLinkLifetimeSeconds = 300;
        // A refresh token just rotated out still answers this long (Supabase Auth's reuse interval).
        qint64 refreshReuseIntervalSeconds = 10;
        int streamDeltaCount = 10;        // pieces an answer streams in
        int streamDeltaIntervalMs = 100;  // so an answer streams over about a second
        QString publishableKey = QStringLiteral("standin-publishable-key");
    };

    explicit StandinServer(Options options, QObject* parent = nullptr);
    bool listen(quint16 port = 0);
    quint16 port() const { return m_http.port(); }
    QString baseURL() const;
    const Options& options() const { return m_options; }

    Faults& faults() { return m_faults; }
    // The next request to the route named "METHOD /pattern" (as the route table names it) meets
    // `fault`; several wait in turn. False when no route has that name.
    bool failNext(const QString& routeKey, const RouteFault& fault);
    StandinStore& store() { return m_store; }
    const RouteTable& routes() const { return m_routes; }
    // An area's own state, made on first use and kept as long as the server.
    template <typename T> T& areaState()
    {
        std::any& slot = m_areaStates[std::type_index(typeid(T))];
        if (!slot.has_value())
            slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T>&>(slot);
    }
    // Who the next "Continue" signs in; the seed's account unless changed.
    void setNextAccount(const QString& email, const QString& fullName);
    // How many refresh grants were asked for, for tests.
    int refreshCount() const { return m_refreshCount; }

    void setReachability(Reachability reachability);
    Reachability reachability() const { return m_reachability; }
    // Requests held while hanging whose clients still wait.
    int heldRequestCount() const;
    // Every session handed out so far ends on the service's side, as Supabase Auth ends one: its
    // refresh tokens are refused (400 "refresh_token_not_found") and its access tokens, at
    // "/auth/v1/user" and sign-out, with 403 "session_not_found"; the tables and the backend check
    // only the token itself, so they keep taking it until it expires. Sign-in works as before.
    void forgetSessions();
    // Every access token handed out so far has lapsed, as once its lifetime is over: every service
    // refuses it, and a refresh is the way on.
    void expireAccessTokens();

    // The Continue step without a browser: the callback link for an authorize page address.
    static QString callbackLinkFor(const QString& authorizeURL, const QByteArray& page, const QByteArray& location);

private:
    struct AuthAttempt {
        QString challenge;
        QString redirectTo;
        QUuid userId;
    };
    struct AuthCode {
        QString challenge;
        QString redirectTo;
        QUuid userId;
        QDateTime expiresAt;
    };
    struct Token {
        QUuid userId;
        QUuid sessionId;
        QDateTime expiresAt;
    };
    struct RefreshToken {
        QUuid userId;
        QUuid sessionId;
        bool used = false;
        QDateTime usedAt;
        QString replacedBy; // the token this one was rotated into
    };

    void handle(HttpExchange* exchange);
    void dispatch(HttpExchange* exchange);
    // The signed-in user of a request, or nullopt when its bearer token is missing, unknown or expired.
    // A token of an ended session still counts: a JWT verifies on its own.
    std::optional<QUuid> userOf(const HttpRequest& request) const;
    // What Supabase Auth answers a request whose bearer token it does not take at its own routes, or
    // nullopt when the token and its session are good.
    std::optional<HttpResponse> authRefusal(const HttpRequest& request) const;

    // Supabase Auth
    void addAuthRoutes();
    static HttpResponse authNotRouted(bool pathKnown);
    HttpResponse authorizePage(const HttpRequest& request);
    HttpResponse continueSignIn(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    HttpResponse userRoute(const HttpRequest& request);
    HttpResponse logout(const HttpRequest& request);
    // A new access token; a new refresh token too unless one of the session's is kept.
    QJsonObject issueSession(const QUuid& userId, const QUuid& sessionId, const QString& keptRefreshToken = {});

    // PostgREST
    HttpResponse tables(const HttpRequest& request, const QUuid& userId);

    // Backend: the checks every call shares, then the route table.
    void backend(HttpExchange* exchange);
    void route(HttpExchange* exchange, const RouteTable::Match& match, const QUuid& userId, RouteFault fault);
    // The fault waiting for the route, taken.
    RouteFault takeFault(const Route& route);
    HttpResponse capabilities() const;
    HttpResponse control(const HttpRequest& request);

    Options m_options;
    HttpServer m_http;
    StandinStore m_store;
    Faults m_faults;
    QUuid m_nextAccount;
    QHash<QString, AuthAttempt> m_attempts;
    QHash<QString, AuthCode> m_codes;
    QHash<QString, Token> m_tokens;
    QHash<QString, RefreshToken> m_refreshTokens;
    QSet<QUuid> m_endedSessions; // forgotten by the service; their access tokens still verify
    int m_refreshCount = 0;
    RouteTable m_routes;
    QHash<QString, QList<RouteFault>> m_routeFaults;
    std::map<std::type_index, std::any> m_areaStates;
    Reachability m_reachability = Reachability::answering;
    QList<QPointer<HttpExchange>> m_held; // requests met while hanging
};

// Backend answers: the error envelope and the contract headers.
namespace backend {
HttpResponse error(int status, const QString& code, const QString& message, bool retryable = false);
HttpResponse ok(const QJsonObject& body, int status = 200);
QString randomToken(const char* prefix);
HttpResponse notFound(); // "That Tovan record is unavailable."
// The headers of a server-sent event stream under `contract`.
QList<QPair<QByteArray, QByteArray>> streamHeaders(const QString& contract);
QJsonObject contract(const QString& version); // schemaVersion 1 and the contract version
QJsonObject with(QJsonObject base, const QJsonObject& more);
QByteArray sseEvent(const char* name, const QJsonObject& payload);
// A UUID written in the 8-4-4-4-12 form, or nullopt.
std::optional<QUuid> uuidOf(const QJsonValue& value);
} // namespace backend

} // namespace standin
