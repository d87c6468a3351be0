#pragma once

#include "StandinHttp.h"
#include "StandinStore.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <optional>

namespace standin {

// Faults a test asks for; each applies to the next request it names and is then used up.
struct Faults {
    int cutStreamAfterEvents = -1;  // next answer stream: the connection drops after this many events
    bool unauthorizedNext = false;  // next backend call (after capabilities): 401 as for an expired token
    int delayNextMs = 0;            // next backend or table call: answered this much later
    int serverErrorNext = 0;        // next backend call: this 5xx status with an error envelope
};

// The three services Tovan talks to, on 127.0.0.1: Supabase Auth, PostgREST for two tables, and the
// backend's /v1/ endpoints, with state in memory.
class StandinServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString seedFolder;               // the seed; empty starts with no data
        qint64 tokenLifetimeSeconds = 3600;
        qint64 signedLinkLifetimeSeconds = 300;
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
    StandinStore& store() { return m_store; }
    // Who the next "Continue" signs in; the seed's account unless changed.
    void setNextAccount(const QString& email, const QString& fullName);
    // How many refresh grants were asked for, for tests.
    int refreshCount() const { return m_refreshCount; }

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
    };
    struct SignedLink {
        QUuid sourceId;
        QDateTime expiresAt;
    };

    void handle(HttpExchange* exchange);
    void dispatch(HttpExchange* exchange);
    // The signed-in user of a request, or nullopt when its bearer token is missing, unknown or expired.
    std::optional<QUuid> userOf(const HttpRequest& request) const;

    // Supabase Auth
    void auth(HttpExchange* exchange);
    HttpResponse authorizePage(const HttpRequest& request);
    HttpResponse continueSignIn(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    HttpResponse userRoute(const HttpRequest& request);
    HttpResponse logout(const HttpRequest& request);
    QJsonObject issueSession(const QUuid& userId, const QUuid& sessionId);

    // PostgREST
    HttpResponse tables(const HttpRequest& request, const QUuid& userId);

    // Backend
    void backend(HttpExchange* exchange);
    HttpResponse backendRoute(const HttpRequest& request, const QUuid& userId, bool* handled);
    void streamAnswer(HttpExchange* exchange, const QUuid& userId);
    HttpResponse sourceRoute(const HttpRequest& request, const QUuid& userId, const QStringList& parts);
    HttpResponse signedFile(const HttpRequest& request);
    HttpResponse capabilities() const;
    HttpResponse homeProjection(const QUuid& userId);
    HttpResponse workspaceProjection(const QUuid& workspaceId, const QUuid& userId);
    HttpResponse snapshot(const QUuid& notebookId, const QUuid& userId);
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
    QHash<QString, SignedLink> m_links;
    int m_refreshCount = 0;
};

// Backend answers: the error envelope and the contract headers.
namespace backend {
HttpResponse error(int status, const QString& code, const QString& message, bool retryable = false);
HttpResponse ok(const QJsonObject& body, int status = 200);
QString randomToken(const char* prefix);
} // namespace backend

} // namespace standin
