/*
 * Checks that a session written through KeychainSessionStore can be read back by another store
 * object, survives a quit right after a change, and is kept in memory when no secret service
 * answers. Store objects with the same service and key names stand in for separate runs of the
 * application. SlowStore sits between the client and the keychain and delays writes, so the quit
 * test can tell a finished write from a lost one. The tests that need the service skip themselves
 * when it cannot be reached.
 */
#include "SupabaseTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "foundation/Json.h"
#include "platform/supabase/KeychainSessionStore.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTest>
#include <QUuid>

using namespace tovan;
using namespace tovan::test;

namespace {
// Hands each write to the real store after a pause, as the secret service's round trips take a
// while. What has not been handed on when the process ends (`end()`) never arrives.
class SlowStore : public SessionStore {
public:
    explicit SlowStore(std::shared_ptr<SessionStore> inner) : m_inner(std::move(inner)) {}
    // Loading is neither delayed nor stopped by end(); only writes are.
    QCoro::Task<std::optional<QByteArray>> load() override { return m_inner->load(); }
    QCoro::Task<bool> save(QByteArray bytes) override { return later(m_inner, m_alive.get(), std::move(bytes)); }
    QCoro::Task<bool> remove() override { return later(m_inner, m_alive.get(), std::nullopt); }
    void end() { m_alive.reset(); }

private:
    // Static and given its own share of the inner store, so the coroutine touches no member after
    // the pause and may outlast the SlowStore. Absent bytes mean a removal.
    static QCoro::Task<bool> later(std::shared_ptr<SessionStore> inner, QObject* alive, std::optional<QByteArray> bytes)
    {
        // Taken before the pause, while the object still exists. The guard turns null when end()
        // destroys it, so a write caught within the 300 ms returns false and never reaches the
        // inner store.
        QPointer<QObject> guard(alive);
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        if (!guard)
            co_return false;
        // Not one conditional expression with two co_awaits: GCC 12 runs both.
        if (bytes)
            co_return co_await inner->save(*bytes);
        co_return co_await inner->remove();
    }
    std::shared_ptr<SessionStore> m_inner;
    // Carries no data; its lifetime is the sign that the process is still running.
    std::unique_ptr<QObject> m_alive = std::make_unique<QObject>();
};
} // namespace

// Against the real Secret Service that the test script starts (dbus-run-session with
// gnome-keyring-daemon); skipped where none answers.
class KeychainSessionStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughTheSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session bus, so no secret service");
        // A random service name keeps this run's entry apart from those of other runs and from a
        // real session.
        const QString service = QStringLiteral("tovan-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeychainSessionStore store(service, QStringLiteral("supabase-session:example"));
        const QByteArray secret("{\"access_token\":\"a\",\"refresh_token\":\"r\"}");
        awaitTask(store.save(secret));
        if (store.usesMemoryFallback())
            QSKIP("No secret service answers on this session bus");

        // A second object holds nothing from the first, so with no memory fallback the bytes must
        // have come from the service.
        KeychainSessionStore reader(service, QStringLiteral("supabase-session:example"));
        QCOMPARE(awaitTask(reader.load()), std::optional<QByteArray>(secret));
        QVERIFY(!reader.usesMemoryFallback());

        awaitTask(reader.remove());
        KeychainSessionStore after(service, QStringLiteral("supabase-session:example"));
        QCOMPARE(awaitTask(after.load()), std::optional<QByteArray>());
        QVERIFY(!after.usesMemoryFallback());
        // Removing what is not there is no error.
        awaitTask(after.remove());
        QVERIFY(!after.usesMemoryFallback());
    }

    void quittingRightAfterAChangeKeepsIt_data()
    {
        QTest::addColumn<bool>("signOut");
        // The two rows cover both kinds of write: signing out must remove the stored entry, a
        // refresh must replace it.
        QTest::newRow("sign-out") << true;
        QTest::newRow("refresh") << false;
    }
    void quittingRightAfterAChangeKeepsIt()
    {
        QFETCH(bool, signOut);
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session bus, so no secret service");
        const QString service = QStringLiteral("tovan-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto keychain = std::make_shared<KeychainSessionStore>(service, QStringLiteral("supabase-session:example"));
        // Written straight to the keychain, without the delay, so there is an old session to
        // remove or replace.
        awaitTask(keychain->save(sessionJson("a0", "refresh-0", inAnHour())));
        if (keychain->usesMemoryFallback())
            QSKIP("No secret service answers on this session bus");

        auto slow = std::make_shared<SlowStore>(keychain);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "refresh-1", inAnHour())));
        SupabaseClient::Options options;
        options.sessionStore = slow;
        options.allowLoopbackHttpForTesting = true;
        auto client = std::make_unique<SupabaseClient>(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
        if (signOut)
            awaitTask(client->auth()->signOut());
        else
            awaitTask(client->auth()->refreshSession());

        // Quit at once: what the application does as it quits, then the process is gone.
        QVERIFY(client->auth()->finishPendingWrites(std::chrono::seconds(10)));
        client.reset();
        slow->end();

        // Reads the keychain directly, as the next start of the application would, and not through
        // the slow store.
        KeychainSessionStore nextStart(service, QStringLiteral("supabase-session:example"));
        const auto stored = awaitTask(nextStart.load());
        if (signOut) {
            QCOMPARE(stored, std::optional<QByteArray>());
        } else {
            QVERIFY(stored.has_value());
            // The entry held refresh-0 before, so refresh-1 proves that the new session replaced
            // it.
            QCOMPARE(JsonValueRef::parse(*stored)["refresh_token"].string(), QStringLiteral("refresh-1"));
            // Only the refresh row leaves an entry behind in the keychain.
            awaitTask(nextStart.remove());
        }
    }

    void withoutSecretServiceTheSessionStaysInMemory()
    {
        // A session bus that does not exist: the store must keep working, in memory only.
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovan-test-bus");
        KeychainSessionStore store(QStringLiteral("tovan-test-nobus"), QStringLiteral("k"));
        awaitTask(store.save("secret"));
        const auto loaded = awaitTask(store.load());
        // Restored before the first check that can leave the function, since later tests run in
        // the same process. A null value means the variable was not set at all, so it is removed
        // again and not set to empty.
        if (saved.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        if (!store.usesMemoryFallback())
            QSKIP("The secret service was reached through an existing connection");
        QCOMPARE(loaded, std::optional<QByteArray>("secret"));
        awaitTask(store.remove());
        QCOMPARE(awaitTask(store.load()), std::optional<QByteArray>());
    }
};

TOVAN_TEST(KeychainSessionStoreTest)
#include "tst_KeychainSessionStore.moc"
