#include "SupabaseTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "app/AppEnvironment.h"
#include "app/RootView.h"
#include "backend/caches/AccountCacheKeys.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/RouteLoadingOverlay.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
struct FakePath {
    NetworkPathMonitor::Handler handler;
};
class FakeMonitor : public NetworkPathMonitor {
public:
    explicit FakeMonitor(std::shared_ptr<FakePath> path) : m_path(std::move(path)) {}
    void start(Handler handler) override { m_path->handler = std::move(handler); }
    void cancel() override { m_path->handler = nullptr; }

private:
    std::shared_ptr<FakePath> m_path;
};

struct TestEnvironment {
    FakeHttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<InMemorySessionStore> store;
    std::shared_ptr<FakePath> path = std::make_shared<FakePath>();
    std::unique_ptr<AppEnvironment> environment;

    bool start(std::optional<QByteArray> stored = std::nullopt)
    {
        if (!server.listen())
            return false;
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/defaults.ini"));
        store = stored ? std::make_shared<InMemorySessionStore>(*stored) : std::make_shared<InMemorySessionStore>();
        AppEnvironment::Seams seams;
        seams.sessionStore = store;
        seams.openURL = [](const QUrl&) { return true; };
        seams.allowLoopbackHttpForTesting = true;
        seams.defaults = defaults.get();
        auto p = path;
        seams.networkPathMonitor = [p] { return std::make_unique<FakeMonitor>(p); };
        AppConfiguration configuration{server.baseUrl(), QStringLiteral("sb_publishable_test"),
                                       QUrl(QStringLiteral("https://backend.invalid"))};
        environment = std::make_unique<AppEnvironment>(configuration, seams);
        return true;
    }
};

QString key(const QString& prefix, const QUuid& id, const QString& tail = {})
{
    return prefix + uuid::lower(id) + tail;
}
} // namespace

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void purgeRemovesExactlyTheAccountsData()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        UserDefaults& d = *t.defaults;
        const QStringList removed{
            key(accountCache::homeProjectionPrefix(), accountA),
            key(accountCache::navigationPrefix(), accountA),
            key(accountCache::quizSnapshotPrefix(), accountA, QStringLiteral(".w1")),
            key(accountCache::quizRoutePrefix(), accountA, QStringLiteral(".w1")),
            accountCache::mindMapPresentationPrefix() + QStringLiteral(".") + uuid::lower(accountA) + QStringLiteral(".n1"),
            accountCache::questionCanvasPresentationPrefix() + QStringLiteral(".") + uuid::lower(accountA),
        };
        const QStringList kept{
            key(accountCache::homeProjectionPrefix(), accountB),
            key(accountCache::quizSnapshotPrefix(), accountB, QStringLiteral(".w1")),
            accountCache::navigationPrefix() + uuid::upper(accountA),
            accountCache::root() + QStringLiteral("other-feature.") + uuid::lower(accountA),
            QStringLiteral("tovan.appearance"),
            QStringLiteral("tovan.canvas.modeRail.placement"),
        };
        for (const QString& k : removed + kept)
            d.setValue(k, QStringLiteral("x"));
        const QString exports = AppEnvironment::temporaryExportsFolder();
        QFile file(exports + QStringLiteral("/deck.apkg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString previews = AppEnvironment::readerPreviewsFolder();

        awaitTask(t.environment->purgeLocalData(accountA));
        for (const QString& k : removed)
            QVERIFY2(!d.contains(k), qPrintable(k));
        for (const QString& k : kept)
            QVERIFY2(d.contains(k), qPrintable(k));
        QVERIFY(!QDir(exports).exists());
        QVERIFY(!QDir(previews).exists());
        // A second purge finds nothing and does not fail.
        awaitTask(t.environment->purgeLocalData(accountA));
    }

    void startWithoutStoredSession()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedOut);
        QVERIFY(view.receivedInitialSession());
        QVERIFY(!view.sessionWasRestored());
        QVERIFY(!view.isOfflineBannerShown());
    }

    void activitiesAndRouteLoadingShowOverTheRoot()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        RootView view(*t.environment);
        view.resize(980, 680);
        view.show();
        QCOMPARE(view.findChildren<RouteLoadingOverlay*>().size(), 1);
        const auto panels = view.findChildren<BackgroundActivityPanel*>();
        QCOMPARE(panels.size(), 1);
        t.environment->backgroundActivities()->begin(QStringLiteral("source-import.test"), QStringLiteral("Importing"),
                                                     QStringLiteral("1 of 2"));
        QTRY_COMPARE(panels.first()->cards().size(), 1);
    }

    void restoredSessionResetsAndShowsSignedIn()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        auto handle = t.environment->backgroundActivities()->begin(QStringLiteral("source-import.x"),
                                                                   QStringLiteral("Importing"), QString());
        QCOMPARE(t.environment->backgroundActivities()->storedCount(), 1);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("kept"));
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedIn);
        QVERIFY(view.sessionWasRestored());
        QCOMPARE(view.statusText(), QStringLiteral("Signed in as learner@example.com"));
        QCOMPARE(t.environment->backgroundActivities()->storedCount(), 0);
        // No previous account: nothing purged.
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        Q_UNUSED(handle);
    }

    void tokenRefreshKeepsEverything()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedIn);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("kept"));
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", inAnHour())));
        QSignalSpy handled(&view, &RootView::stateHandled);
        awaitTask(t.environment->supabase()->auth()->refreshSession());
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(view.session()->accessToken, QStringLiteral("a1"));
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        QVERIFY(view.sessionWasRestored());
    }

    void signOutPurgesAndEndsSignedOut()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/logout", FakeReply::dropped()); // unreachable service
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedIn);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("x"));
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountB), QStringLiteral("x"));
        view.signOut();
        QTRY_COMPARE(view.content(), RootView::Content::signedOut);
        QVERIFY(!t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountB)));
        QVERIFY(!t.store->bytes());
    }

    void offlineBannerOnlyWhileSignedIn()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedOut);
        QVERIFY(t.path->handler);
        t.path->handler(NetworkPathStatus::unsatisfied);
        QTRY_VERIFY(!t.environment->connectivity()->isConnected());
        QVERIFY(!view.isOfflineBannerShown());

        TestEnvironment signedIn;
        QVERIFY(signedIn.start(sessionJson("a0", "r0", inAnHour())));
        RootView second(*signedIn.environment);
        QTRY_COMPARE(second.content(), RootView::Content::signedIn);
        signedIn.path->handler(NetworkPathStatus::unsatisfied);
        QTRY_VERIFY(second.isOfflineBannerShown());
        signedIn.path->handler(NetworkPathStatus::satisfied);
        QTRY_VERIFY(!second.isOfflineBannerShown());
    }

    void authCallbackReachesTheSupabaseClient()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a0", "r0", inAnHour())));
        RootView view(*t.environment);
        QTRY_COMPARE(view.content(), RootView::Content::signedOut);
        QObject owner;
        async::start(&owner, t.environment->supabase()->auth()->signInWithOAuth(OAuthProvider::google),
                     [](SupabaseSession) {}, [](std::exception_ptr) {});
        QTRY_VERIFY(t.environment->supabase()->auth()->hasPendingSignIn());
        t.environment->handleAuthCallback(QUrl(QStringLiteral("tovan://auth-callback?code=c1")));
        QTRY_COMPARE(view.content(), RootView::Content::signedIn);
        QVERIFY(!view.sessionWasRestored());
    }
};

TOVAN_TEST(RootViewTest)
#include "tst_RootView.moc"
