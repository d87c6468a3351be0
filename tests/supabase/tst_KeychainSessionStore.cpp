#include "TestAwait.h"
#include "TestRegistry.h"

#include "platform/supabase/KeychainSessionStore.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QUuid>

using namespace tovan;
using tovan::test::awaitTask;

// Against the real Secret Service that the test script starts (dbus-run-session with
// gnome-keyring-daemon); skipped where none answers.
class KeychainSessionStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughTheSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session bus, so no secret service");
        const QString service = QStringLiteral("tovan-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        KeychainSessionStore store(service, QStringLiteral("supabase-session:example"));
        const QByteArray secret("{\"access_token\":\"a\",\"refresh_token\":\"r\"}");
        awaitTask(store.save(secret));
        if (store.usesMemoryFallback())
            QSKIP("No secret service answers on this session bus");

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

    void withoutSecretServiceTheSessionStaysInMemory()
    {
        // A session bus that does not exist: the store must keep working, in memory only.
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovan-test-bus");
        KeychainSessionStore store(QStringLiteral("tovan-test-nobus"), QStringLiteral("k"));
        awaitTask(store.save("secret"));
        const auto loaded = awaitTask(store.load());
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
