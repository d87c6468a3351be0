/*
 * Sets up a Supabase client against a local fake server, with helpers for the user and session
 * JSON such a service answers. A test sets clock or adjust if it needs them, calls start, and then
 * works through client or auth(). Sign-in links are collected in opened instead of reaching a
 * browser. On destruction the rig waits for writes the client still has pending.
 */
#pragma once

#include "FakeHttpServer.h"

#include "foundation/UuidText.h"
#include "platform/supabase/SupabaseClient.h"

#include <QDateTime>
#include <QtCore/qtestsupport_core.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <memory>

namespace tovan::test {

inline const QUuid accountA = QUuid::fromString(QStringLiteral("1111abcd-2222-4333-8444-55555555eeee"));
inline const QUuid accountB = QUuid::fromString(QStringLiteral("66666666-7777-4888-9999-aaaaaaaaaaaa"));

// The email is the same for every id, so accounts differ only in id and metadata.
inline QJsonObject userJson(const QUuid& id, const QJsonObject& metadata = {})
{
    return QJsonObject{{QStringLiteral("id"), uuid::lower(id)},
                       {QStringLiteral("email"), QStringLiteral("learner@example.com")},
                       {QStringLiteral("user_metadata"), metadata},
                       {QStringLiteral("created_at"), QStringLiteral("2025-01-02T03:04:05.123456Z")}};
}

inline QByteArray sessionJson(const QString& access, const QString& refresh, const QDateTime& expiresAt,
                              const QUuid& id = accountA, const QJsonObject& metadata = {})
{
    // expires_in is fixed at 3600 while expires_at follows the argument in whole seconds, so a
    // session with a past expiresAt still says 3600.
    const QJsonObject o{{QStringLiteral("access_token"), access},
                        {QStringLiteral("token_type"), QStringLiteral("bearer")},
                        {QStringLiteral("expires_in"), 3600},
                        {QStringLiteral("expires_at"), expiresAt.toSecsSinceEpoch()},
                        {QStringLiteral("refresh_token"), refresh},
                        {QStringLiteral("user"), userJson(id, metadata)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QDateTime inAnHour()
{
    // Uses the real time, not a TestSupabase clock.
    return QDateTime::currentDateTimeUtc().addSecs(3600);
}

// A client of the fake service with an in-memory session store and a browser that only records.
struct TestSupabase {
    // Declared before client, so it is destroyed after it and outlives its requests.
    FakeHttpServer server;
    std::shared_ptr<InMemorySessionStore> store = std::make_shared<InMemorySessionStore>();
    QList<QUrl> opened;
    std::unique_ptr<SupabaseClient> client;
    std::shared_ptr<QDateTime> clock; // when set, the client's clock
    std::function<void(SupabaseClient::Options&)> adjust; // last changes to the client's options

    bool start(std::optional<QByteArray> stored = std::nullopt, bool loopbackAllowed = true)
    {
        if (!server.listen())
            return false;
        // Replaces the store, so a pointer copied before start no longer refers to the one in use.
        if (stored)
            store = std::make_shared<InMemorySessionStore>(*stored);
        SupabaseClient::Options options;
        options.sessionStore = store;
        options.allowLoopbackHttpForTesting = loopbackAllowed;
        // Captures this, so the rig must stay in place while the client lives. The callback
        // argument is ignored.
        options.auth.openURL = [this](const QUrl& url, std::function<void()>) {
            opened.append(url);
            return true;
        };
        if (clock) {
            // The closure shares the clock and reads it on each call: writing to *clock moves the
            // client's time, but pointing clock elsewhere after start does nothing.
            auto c = clock;
            options.auth.now = [c] { return *c; };
        }
        // Runs after the defaults above, so a test can override them, and before the client
        // receives the options.
        if (adjust)
            adjust(options);
        client = std::make_unique<SupabaseClient>(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
        return true;
    }
    // Valid only after start has returned true; before that client is null.
    SupabaseAuthClient* auth() const { return client->auth(); }
    // A sign-out still being kept (its mark in the shared user defaults, then the store's delete)
    // ends with the test that made it, not in the next one.
    ~TestSupabase()
    {
        // qWaitFor keeps handling events, which lets the pending writes finish. This runs in the
        // destructor's body, while the store and server still exist.
        if (client && client->auth() &&
            !QTest::qWaitFor([&] { return !client || !client->auth()->hasPendingWrites(); }, tryPatienceMs))
            QTest::qFail("a sign-out was still being kept when its test ended", __FILE__, __LINE__);
    }
};

} // namespace tovan::test
