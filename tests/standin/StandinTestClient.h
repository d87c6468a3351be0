#pragma once


#include "StandinServer.h"

#include "backend/RailwayAPIClient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace standintest {

// The seeded stand-in on a free port, its answers streamed without waits; null when it cannot listen.
inline std::unique_ptr<standin::StandinServer> seededStandin(standin::StandinServer::Options options = {})
{
    // The seed folder and the interval overwrite whatever the caller put in options; the other
    // options pass through.
    options.seedFolder = QStringLiteral(TOVAN_STANDIN_SEED_DIR);
    options.streamDeltaIntervalMs = 1;
    auto server = std::make_unique<standin::StandinServer>(options);
    return server->listen() ? std::move(server) : nullptr;
}

// Holds copies of what the network reply had, so it stays valid after that reply is deleted.
// Status is 0 when no HTTP answer came.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Header names are compared without case, as HTTP requires. The first match wins, and a
    // missing header gives an empty value.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
    // A body that is not a JSON object gives an empty object, so fields read from a failed reply
    // come out as empty strings.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Plain HTTP to the stand-in, waited for in a nested loop.
class Wire {
public:
    explicit Wire(QString base) : m_base(std::move(base)) {}

    Reply send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
               const QList<QPair<QByteArray, QByteArray>>& headers = {}) const
    {
        QNetworkRequest request(QUrl(m_base + pathAndQuery));
        // signIn needs the Location header of the redirect itself. Its target has the app's own
        // scheme, which the network manager could not fetch.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [k, v] : headers)
            request.setRawHeader(k, v);
        // This must come after the caller's headers are set, so that a type given there is kept.
        if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
            request.setRawHeader("Content-Type", "application/json");
        QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Ends the wait after ten seconds. The reply is then read unfinished, with status 0 if no
        // answer has begun.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        out.headers = reply->rawHeaderPairs();
        out.body = reply->readAll();
        reply->deleteLater();
        return out;
    }

    // The authorize page, "Continue" and the code exchange, as the app does them.
    Reply signIn(const QString& verifier, const QString& sentVerifier = {}) const
    {
        // The PKCE challenge: the SHA-256 hash of the verifier in unpadded base64url. Its 32 bytes
        // become 43 characters that need no escaping in the query.
        const QString challenge = QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const Reply page = send("GET", QStringLiteral("/auth/v1/authorize?provider=google&redirect_to=tovan%3A%2F%2Fauth-callback"
                                                      "&code_challenge=") + challenge + QStringLiteral("&code_challenge_method=s256"));
        static const QRegularExpression attempt(QStringLiteral("name=\"attempt\" value=\"([^\"]+)\""));
        const QString id = attempt.match(QString::fromUtf8(page.body)).captured(1);
        // Nothing stops the chain early: an attempt or code that was not found goes on as an empty
        // string, and the caller sees only the reply of the last step.
        const Reply redirect = send("GET", QStringLiteral("/auth/v1/authorize/continue?attempt=") + id);
        const QString code = QUrlQuery(QUrl::fromEncoded(redirect.header("Location"))).queryItemValue(QStringLiteral("code"));
        // A test can pass a sentVerifier that does not belong to the challenge to see how the
        // exchange answers a mismatch.
        const QJsonObject body{{QStringLiteral("auth_code"), code},
                               {QStringLiteral("code_verifier"), sentVerifier.isEmpty() ? verifier : sentVerifier}};
        return send("POST", QStringLiteral("/auth/v1/token?grant_type=pkce"), QJsonDocument(body).toJson(), apikey());
    }

    Reply refresh(const QString& refreshToken) const
    {
        return send("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                    QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}}).toJson(), apikey());
    }

    static QList<QPair<QByteArray, QByteArray>> apikey(const QString& token = {})
    {
        QList<QPair<QByteArray, QByteArray>> h{{"apikey", "standin-publishable-key"}};
        if (!token.isEmpty())
            h.append({"Authorization", "Bearer " + token.toUtf8()});
        return h;
    }
    static QList<QPair<QByteArray, QByteArray>> backend(const QString& token)
    {
        // The platform, version and build are the same values that clientFor gives its client.
        return {{"Authorization", "Bearer " + token.toUtf8()},
                {"X-Tovan-Client-Platform", "macos"},
                {"X-Tovan-Client-Version", "0.1.0"},
                {"X-Tovan-Client-Build", "1"}};
    }

private:
    QString m_base;
    // Shared, so copies of a Wire use one manager, and the const send() can still start requests
    // on it.
    std::shared_ptr<QNetworkAccessManager> m_network = std::make_shared<QNetworkAccessManager>();
};

// The signed-in tokens of a test's backend client; a refresh goes to the stand-in.
struct Tokens {
    QString access;
    QString refresh;
    QString base;
    // Counts refresh attempts, whether or not they gave a token. A test that keeps its pointer to
    // the Tokens can read it later.
    int refreshes = 0;
};

// The pointer is taken by value so that the coroutine's frame holds its own share of the tokens.
inline QCoro::Task<QString> currentToken(std::shared_ptr<Tokens> tokens)
{
    co_return QString(tokens->access);
}

inline QCoro::Task<QString> refreshedToken(std::shared_ptr<Tokens> tokens)
{
    // Waits in the nested loop of send() rather than with co_await. Both tokens are replaced
    // below, and a failed refresh leaves them empty.
    const Reply reply = Wire(tokens->base).refresh(tokens->refresh);
    ++tokens->refreshes;
    tokens->access = reply.json().value(QStringLiteral("access_token")).toString();
    tokens->refresh = reply.json().value(QStringLiteral("refresh_token")).toString();
    co_return QString(tokens->access);
}

inline tovan::RailwayAPIClient clientFor(std::shared_ptr<Tokens> tokens)
{
    // The lambdas are not coroutines themselves: they pass the pointer on as an argument, so a
    // running task does not depend on a lambda's capture staying alive.
    return tovan::RailwayAPIClient(QUrl(tokens->base), tovan::RailwayAPIClient::makeSession(),
                                   tovan::RailwayClientIdentity{QStringLiteral("macos"), QStringLiteral("0.1.0"), QStringLiteral("1")},
                                   [tokens] { return currentToken(tokens); }, [tokens] { return refreshedToken(tokens); });
}

// A backend client signed in to the stand-in's seeded account, as the app is after "Continue".
inline tovan::RailwayAPIClient signedInClient(const standin::StandinServer& server, const QString& verifier)
{
    // A failed sign-in is not reported here; the client is then built with empty tokens.
    const Reply session = Wire(server.baseURL()).signIn(verifier);
    auto tokens = std::make_shared<Tokens>();
    tokens->access = session.json().value(QStringLiteral("access_token")).toString();
    tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
    tokens->base = server.baseURL();
    return clientFor(tokens);
}

} // namespace standintest
