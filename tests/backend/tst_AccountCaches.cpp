/*
 * Checks the per-account entries kept in UserDefaults: the exact key texts, how a home dashboard
 * is stored and read back, and that removing one account's entries leaves the others alone. Each
 * test works on an empty store made by init. The removal tests write keys that must go next to
 * keys that must stay, run the removal and compare the remaining key list, so both a missed key
 * and one removed too many show up.
 */
#include "HomeFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "backend/caches/AccountCacheKeys.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Iso8601.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"

#include <QTemporaryDir>
#include <QTest>


using namespace tovan;
using namespace tovan::test;

namespace {
// The account ids contain hex letters, so their upper-case and lower-case forms differ. That
// matters because current keys use the lower-case id and the older ones the upper-case id.
const QUuid kAccount = *uuid::parse(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000AA"));
const QUuid kOther = *uuid::parse(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000BB"));
const QUuid kW1 = *uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
const QUuid kW2 = *uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"));

HomeDashboard dashboard() { return HomeDashboard::decode(JsonValueRef::parse(homeDashboardJson())); }
} // namespace

class AccountCachesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the store is closed while its directory
    // still exists.
    std::unique_ptr<UserDefaults> m_defaults;
    int m_file = 0;

private Q_SLOTS:
    // QTest calls this before each test function and each data row. The counter gives every store
    // a new file, d1.ini, then d2.ini and so on, so no entries carry over.
    void init() { m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("d%1.ini").arg(++m_file))); }
    void cleanup() { m_defaults.reset(); }

    // The prefixes are compared with literals because entries already stored under them would no
    // longer be found if one changed. The last two end without a dot, so code that builds keys
    // from them must add it; the others bring their own.
    void prefixesAreTheAgreedOnes()
    {
        QCOMPARE(accountCache::homeProjectionPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.home-projection-v1."));
        QCOMPARE(accountCache::quizSnapshotPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.snapshot."));
        QCOMPARE(accountCache::quizRoutePrefix(), QStringLiteral("tovan.account-cache.auth-rls-cache-v1.assessment-v1.route."));
        QCOMPARE(accountCache::navigationPrefix(), QStringLiteral("tovan.account-cache.auth-rls-cache-v1.navigation-v1."));
        QCOMPARE(accountCache::mindMapPresentationPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.mind-map-presentation-v2"));
        QCOMPARE(accountCache::questionCanvasPresentationPrefix(),
                 QStringLiteral("tovan.account-cache.auth-rls-cache-v1.question-canvas-presentation-v1"));
    }

    void homeDashboardRoundTripUnderTheLowerCaseKey()
    {
        HomeDashboardCache cache(*m_defaults);
        const HomeDashboard d = dashboard();
        cache.save(d, kAccount);
        QCOMPARE(m_defaults->keys(),
                 QStringList{QStringLiteral("tovan.account-cache.auth-rls-cache-v1.home-projection-v1.0a1b2c3d-0000-4000-8000-0000000000aa")});
        QCOMPARE(cache.load(kAccount), std::optional<HomeDashboard>(d));
        QVERIFY(!cache.load(kOther));
        // A second cache over the same store sees the same entry.
        QCOMPARE(HomeDashboardCache(*m_defaults).load(kAccount), std::optional<HomeDashboard>(d));
    }

    // The time is stored as text in whole seconds, and the fraction is cut and not rounded:
    // 12:00:00.900 comes back as 12:00:00, where rounding would give 12:00:01. A dashboard with
    // milliseconds is therefore not equal to its reloaded copy.
    void homeDashboardKeepsWholeSeconds()
    {
        HomeDashboardCache cache(*m_defaults);
        HomeDashboard d = dashboard();
        d.fetchedAt = d.fetchedAt.addMSecs(900);
        cache.save(d, kAccount);
        QCOMPARE(cache.load(kAccount)->fetchedAt, d.fetchedAt.addMSecs(-900));
        const QByteArray stored = m_defaults->data(HomeDashboardCache::key(kAccount));
        QVERIFY(stored.contains("\"fetchedAt\":\"2025-01-07T12:00:00Z\""));
    }

    // Loading also cleans up: both older key forms of the account go, even though there is no
    // current entry to return. The third key has an older form too but belongs to the other
    // account, so it must survive.
    void loadRemovesOlderKeysEvenWithoutAnEntry()
    {
        const QString upper = QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000AA");
        m_defaults->setValue(QStringLiteral("home.dashboard.") + upper, QByteArray("old"));
        m_defaults->setValue(QStringLiteral("home.dashboard.v3.") + upper, QByteArray("old"));
        m_defaults->setValue(QStringLiteral("home.dashboard.v3.0A1B2C3D-0000-4000-8000-0000000000BB"), QByteArray("x"));
        QVERIFY(!HomeDashboardCache(*m_defaults).load(kAccount));
        QCOMPARE(m_defaults->keys(), QStringList{QStringLiteral("home.dashboard.v3.0A1B2C3D-0000-4000-8000-0000000000BB")});
    }

    void unreadableEntriesReadAsNoneAndStay_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not JSON") << QVariant(QByteArray("{oops"));
        QTest::newRow("missing keys") << QVariant(QByteArray("{\"userName\":\"Ada\"}"));
        // The content is a valid dashboard, but it is stored as a string instead of bytes, so the
        // stored type alone makes it unreadable.
        QTest::newRow("a string, not data") << QVariant(QString::fromUtf8(homeDashboardJson()));
    }
    void unreadableEntriesReadAsNoneAndStay()
    {
        QFETCH(QVariant, stored);
        m_defaults->setValue(HomeDashboardCache::key(kAccount), stored);
        QVERIFY(!HomeDashboardCache(*m_defaults).load(kAccount));
        // Unlike the older keys, an unreadable entry under the current key is left in place by a
        // load.
        QVERIFY(m_defaults->contains(HomeDashboardCache::key(kAccount)));
    }

    void clearRemovesCurrentAndOlderKeys()
    {
        HomeDashboardCache cache(*m_defaults);
        cache.save(dashboard(), kAccount);
        cache.save(dashboard(), kOther);
        m_defaults->setValue(HomeDashboardCache::legacyKey(kAccount), QByteArray("old"));
        m_defaults->setValue(HomeDashboardCache::legacyV3Key(kAccount), QByteArray("old"));
        cache.clear(kAccount);
        QCOMPARE(m_defaults->keys(), QStringList{HomeDashboardCache::key(kOther)});
        QCOMPARE(HomeDashboardCache::legacyKey(kAccount), QStringLiteral("home.dashboard.0A1B2C3D-0000-4000-8000-0000000000AA"));
    }

    void removeAccountCacheKeysTakesOnlyThatAccountUnderThePrefix()
    {
        const QString route = accountCache::quizRoutePrefix();
        const QString snapshot = accountCache::quizSnapshotPrefix();
        const QString a = uuid::lower(kAccount);
        const QString b = uuid::lower(kOther);
        // Near misses that must survive: the same account under another prefix, another account
        // under this prefix, the same account in upper case, an unrelated setting, and the account
        // id behind a foreign prefix.
        const QStringList keep{snapshot + a + "." + uuid::lower(kW1), route + b + "." + uuid::lower(kW1),
                               route + uuid::upper(kAccount) + "." + uuid::lower(kW1), QStringLiteral("tovan.appearance"),
                               QStringLiteral("other.") + a};
        for (const QString& k : keep)
            m_defaults->setValue(k, QByteArray("x"));
        m_defaults->setValue(route + a + "." + uuid::lower(kW1), QByteArray("x"));
        m_defaults->setValue(route + a + "." + uuid::lower(kW2), QByteArray("x"));
        removeAccountCacheKeys(*m_defaults, route, kAccount);
        QStringList left = m_defaults->keys();
        left.sort();
        QStringList expected = keep;
        expected.sort();
        QCOMPARE(left, expected);
    }

    // Purging works on two stores at once, since the navigation entries removed here are in a
    // store of their own. Keys of the other account and settings without an account must remain in
    // both.
    void purgeRemovesEveryPerAccountKeyAndNothingElse()
    {
        QTemporaryDir navDir;
        UserDefaults navigation(navDir.filePath(QStringLiteral("nav.ini")));
        const QString a = uuid::lower(kAccount);
        const QString b = uuid::lower(kOther);
        // Starts with a dot because it is appended straight after the account id, giving keys of
        // the form prefix, account, further id.
        const QString nb = QStringLiteral(".cccccccc-0000-4000-8000-000000000001");
        HomeDashboardCache(*m_defaults).save(dashboard(), kAccount);
        HomeDashboardCache(*m_defaults).save(dashboard(), kOther);
        const QStringList gone{HomeDashboardCache::legacyKey(kAccount), HomeDashboardCache::legacyV3Key(kAccount),
                               accountCache::quizSnapshotPrefix() + a + "." + uuid::lower(kW1),
                               accountCache::quizRoutePrefix() + a + "." + uuid::lower(kW2),
                               accountCache::mindMapPresentationPrefix() + "." + a + nb,
                               accountCache::questionCanvasPresentationPrefix() + "." + a + nb};
        const QStringList kept{QStringLiteral("tovan.appearance"),
                               accountCache::quizSnapshotPrefix() + b + "." + uuid::lower(kW1),
                               accountCache::mindMapPresentationPrefix() + "." + b + nb,
                               accountCache::questionCanvasPresentationPrefix() + "." + b + nb,
                               accountCache::navigationPrefix() + b};
        for (const QString& k : gone + kept)
            m_defaults->setValue(k, QByteArray("x"));
        navigation.setValue(accountCache::navigationPrefix() + a, QByteArray("route"));
        navigation.setValue(accountCache::navigationPrefix() + b, QByteArray("route"));

        purgeAccountDefaults(kAccount, *m_defaults, navigation);

        QStringList left = m_defaults->keys();
        left.sort();
        // The other account's dashboard is added only here. In the kept list, the loop above would
        // have overwritten the saved entry with a dummy value.
        QStringList expected = kept + QStringList{HomeDashboardCache::key(kOther)};
        expected.sort();
        QCOMPARE(left, expected);
        QCOMPARE(navigation.keys(), QStringList{accountCache::navigationPrefix() + b});
    }
};

TOVAN_TEST(AccountCachesTest)
#include "tst_AccountCaches.moc"
