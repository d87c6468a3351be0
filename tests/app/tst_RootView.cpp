/*
 * Drives the root model, the root view and the application environment through start, sign-in,
 * token refresh, account change, sign-out and purge, and checks what each leaves on screen, in the
 * settings and in the shared services. Most cases start a TestEnvironment with or without a stored
 * session, script the replies of its fake server, then act and wait, because authentication states
 * reach the model through the event loop. A few build RootModel straight from a Services struct,
 * to replace a dependency or leave it out. Order matters throughout: replies are routed before the
 * request that needs them, and spies and announcement logs are set up before the event they count.
 */
#include "AnnouncementLog.h"
#include "AppEnvironmentRig.h"
#include "FailingDisk.h"
#include "SupabaseTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "sources/model/SourceReaderSessionCache.h"
#include "app/AppEnvironment.h"
#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/TovanOfflineBanner.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "app/TovanRouteNotice.h"
#include "ui-kit/TovanTextBlock.h"
#include "backend/caches/AccountCacheKeys.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UserDefaults.h"
#include "foundation/TovanError.h"
#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/RouteLoadingCoordinator.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/RouteLoadingOverlay.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace tovan;
using namespace tovan::test;

namespace {
// The environment's root model, owned by the test.
std::unique_ptr<RootModel> modelOf(TestEnvironment& t)
{
    // makeRootModel() hands out a raw pointer, which is wrapped at once. Callers declare the model
    // after the environment, so it is destroyed first, while the services it uses still exist.
    return std::unique_ptr<RootModel>(t.environment->makeRootModel());
}

// Builds the view by hand around the environment's model, activities and route loading. With empty
// screens a case can look at content and status text alone; cases that need the real sign-in view
// or workspace list call makeRootView() instead.
std::unique_ptr<RootView> viewOf(TestEnvironment& t, RootView::Screens screens = {})
{
    return std::make_unique<RootView>(t.environment->makeRootModel(), t.environment->backgroundActivities(),
                                      t.environment->routeLoading(), std::move(screens));
}

// A desktop without a secret service: the session is held for the run, and every save says so.
class UnkeptSessionStore : public SessionStore {
public:
    // Reads back what save() put in memory, so the session can be used for the run although save()
    // reported that it was not kept.
    QCoro::Task<std::optional<QByteArray>> load() override { co_return m_bytes; }
    QCoro::Task<bool> save(QByteArray bytes) override
    {
        // The bytes are taken before the refusal is reported: the false means "not kept beyond
        // this run", not "session lost".
        m_bytes = std::move(bytes);
        co_return false;
    }
    QCoro::Task<bool> remove() override
    {
        // Clears the copy in memory, so a later load() finds nothing, and still answers false as
        // save() does.
        m_bytes.reset();
        co_return false;
    }

private:
    // Empty until the first save and again after remove(); load() then returns nullopt, as for a
    // store without a session.
    std::optional<QByteArray> m_bytes;
};

// The environment's root view, shown in a window of its own, once it shows the signed-in root;
// null when it does not.
RootView* shownSignedIn(TestEnvironment& t, std::unique_ptr<QWidget>& root)
{
    // The caller's pointer owns the widget. The RootView returned below is the same object,
    // borrowed, and is valid only as long as the caller keeps root.
    root.reset(t.environment->makeRootView(nullptr));
    auto* view = qobject_cast<RootView*>(root.get());
    if (!view)
        return nullptr;
    root->resize(900, 700);
    // The window has to be shown, since isVisible() on a child stays false while its window is
    // hidden, and callers check notices that way.
    root->show();
    // The QTRY_ macros return without a value on failure and so cannot be used in a function that
    // returns a pointer. This one waits with qWaitFor() and leaves the verdict to the caller's
    // QVERIFY.
    return QTest::qWaitFor([view] { return view->shownContent() == RootModel::Content::signedIn; }, tovan::test::tryPatienceMs)
               ? view
               : nullptr;
}

// A screen of account A with "Why?" typed and not sent in its composer, as the store reads it.
struct ScreenHoldingText {
    explicit ScreenHoldingText(UnsentTextStore& unsent)
    {
        // The text is handed over through a callback and not stored here, so it is there for the
        // store when it asks. The lambda copies the key, so it does not refer back into this
        // struct.
        unsent.watch(&owner, accountA, [key = composer] { return QList<UnsentTextStore::Entry>{{key, QStringLiteral("Why?")}}; });
    }
    // A fresh random key for each instance. Cases use it afterwards to ask the store for exactly
    // this composer's text.
    const UnsentTextStore::Key composer{UnsentTextStore::Place::composer, QUuid::createUuid()};
    QObject owner;
};

// Joins prefix, lower-case account id and tail with nothing in between: a tail of ".w1" gives
// prefix, id, ".w1". A key that needs a dot after its prefix is therefore spelled out where it is
// used.
QString key(const QString& prefix, const QUuid& id, const QString& tail = {})
{
    return prefix + uuid::lower(id) + tail;
}
} // namespace

// Each private slot is a case that Qt Test calls by itself. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row. Each case builds its own
// environment, so settings and sessions do not pass from one to the next.
class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Calls the purge directly on the environment, with no root model, so that what disappears is
    // the work of purgeLocalData() alone and not of an account change.
    void purgeRemovesExactlyTheAccountsData()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        UserDefaults& d = *t.defaults;
        // One key of each kind that belongs to account A, with and without a tail after the id.
        // The last two put a dot between prefix and id, which key() does not add.
        const QStringList removed{
            key(accountCache::homeProjectionPrefix(), accountA),
            key(accountCache::navigationPrefix(), accountA),
            key(accountCache::quizSnapshotPrefix(), accountA, QStringLiteral(".w1")),
            key(accountCache::quizRoutePrefix(), accountA, QStringLiteral(".w1")),
            accountCache::mindMapPresentationPrefix() + QStringLiteral(".") + uuid::lower(accountA) + QStringLiteral(".n1"),
            accountCache::questionCanvasPresentationPrefix() + QStringLiteral(".") + uuid::lower(accountA),
        };
        // Near misses that a purge matching too broadly would take: the same prefixes for account
        // B, A's id in upper case, another feature's key under the same root, and settings of the
        // application that carry no account at all.
        const QStringList kept{
            key(accountCache::homeProjectionPrefix(), accountB),
            key(accountCache::quizSnapshotPrefix(), accountB, QStringLiteral(".w1")),
            accountCache::navigationPrefix() + uuid::upper(accountA),
            accountCache::root() + QStringLiteral("other-feature.") + uuid::lower(accountA),
            QStringLiteral("tovan.appearance"),
            QStringLiteral("tovan.canvas.modeRail.placement"),
        };
        // Both lists are written first. A key absent afterwards was removed by the purge, and a
        // key still there was spared by it.
        for (const QString& k : removed + kept)
            d.setValue(k, QStringLiteral("x"));
        const QString exports = AppEnvironment::temporaryExportsFolder();
        // A file inside makes the exports folder non-empty, so the purge has to remove the
        // contents as well as the folder.
        QFile file(exports + QStringLiteral("/deck.apkg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // This cache is shared by the whole process and not owned by the environment, so the purge
        // must reach it separately.
        SourceReaderSessionCache& readers = SourceReaderSessionCache::shared();
        readers.setAccount(accountA);
        readers.store(QUuid::createUuid(), {});
        QVERIFY(QDir().mkpath(readers.previewDirectory()));
        // The root of all previews is noted, not just the directory made above, because the purge
        // is expected to remove the whole tree.
        const QString previews = SourceReaderSessionCache::previewRoot();

        // Runs the purge to its end before going on, which is why the checks that follow compare
        // at once instead of polling.
        awaitTask(t.environment->purgeLocalData(accountA));
        for (const QString& k : removed)
            QVERIFY2(!d.contains(k), qPrintable(k));
        for (const QString& k : kept)
            QVERIFY2(d.contains(k), qPrintable(k));
        QVERIFY(!QDir(exports).exists());
        QVERIFY(!QDir(previews).exists());
        // The cache must lose both its entries and its account. Left set, the account would still
        // name the learner whose data was just purged.
        QCOMPARE(readers.count(), 0);
        QVERIFY(!readers.accountID());
        // A second purge finds nothing and does not fail.
        awaitTask(t.environment->purgeLocalData(accountA));
    }

    void startWithoutStoredSession()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        auto model = modelOf(t);
        QTRY_COMPARE(model->content(), RootModel::Content::signedOut);
        // True although there is no session: it says that the first answer about the session has
        // arrived, not that the answer held one.
        QVERIFY(model->receivedInitialSession());
        QVERIFY(!model->sessionWasRestored());
        // The environment has not been told that the network is gone, and nobody is signed in, so
        // there is no banner.
        QVERIFY(!model->isOfflineBannerShown());
        QCOMPARE(model->observation(), RootModel::Observation::running);
        QVERIFY(model->failure().isEmpty());
    }

    void viewFollowsTheModel()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        auto view = viewOf(t);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        QCOMPARE(view->statusText(), QStringLiteral("Signed out"));
        // The signed-in root exists only for a signed-in account, so callers of signedInRoot()
        // must allow for null.
        QVERIFY(!view->signedInRoot());
    }

    void activitiesAndRouteLoadingShowOverTheRoot()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        auto view = viewOf(t);
        view->resize(980, 680);
        view->show();
        // The lookup is recursive, so exactly one overlay and one panel in the whole tree also
        // rules out a second copy made deeper down.
        QCOMPARE(view->findChildren<RouteLoadingOverlay*>().size(), 1);
        const auto panels = view->findChildren<BackgroundActivityPanel*>();
        QCOMPARE(panels.size(), 1);
        // Begun after the view exists, so the card can come only from the panel following the
        // manager. The returned handle is dropped and the card is still expected.
        t.environment->backgroundActivities()->begin(QStringLiteral("source-import.test"), QStringLiteral("Importing"),
                                                     QStringLiteral("1 of 2"));
        QTRY_COMPARE(panels.first()->cards().size(), 1);
    }

    void restoredSessionResetsAndShowsSignedIn()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        // The activity begins before the view and its model are built, and its handle is held to
        // the end of the case. The count falling to 0 is therefore the reset made for the first
        // signed-in state, not the handle going away.
        auto handle = t.environment->backgroundActivities()->begin(QStringLiteral("source-import.x"),
                                                                   QStringLiteral("Importing"), QString());
        QCOMPARE(t.environment->backgroundActivities()->storedCount(), 1);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("kept"));
        auto view = viewOf(t);
        QTRY_COMPARE(view->model().content(), RootModel::Content::signedIn);
        QVERIFY(view->model().sessionWasRestored());
        QCOMPARE(view->model().accountID(), std::optional<QUuid>(accountA));
        // Compared without waiting: once the model says signed in, the view must already show it.
        QCOMPARE(view->shownContent(), RootModel::Content::signedIn);
        QCOMPARE(view->statusText(), QStringLiteral("Signed in as learner@example.com"));
        QCOMPARE(t.environment->backgroundActivities()->storedCount(), 0);
        // No previous account: nothing purged.
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        Q_UNUSED(handle);
    }

    void tokenRefreshKeepsEverything()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        int built = 0;
        RootView::Screens screens;
        // Counts the builds made with a session in hand. The counter is declared before the view,
        // so the reference held by this factory outlives the view that may call it.
        screens.makeSignedIn = [&built](RootModel& model, QWidget* parent) -> QWidget* {
            if (model.session())
                ++built;
            return new QWidget(parent);
        };
        auto view = viewOf(t, screens);
        RootModel& model = view->model();
        QTRY_COMPARE(model.content(), RootModel::Content::signedIn);
        // A QPointer turns null when its widget is deleted. If the refresh replaced the root, the
        // last comparison would set a new pointer against null and fail.
        QPointer<QWidget> root = view->signedInRoot();
        QVERIFY(root);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("kept"));
        // Routed after the start, since a token good for an hour needs no renewal at that point.
        // The refresh below is the request that gets this reply.
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", inAnHour())));
        // Set up once the first state has been handled, so the single signal waited for belongs to
        // the refresh.
        QSignalSpy handled(&model, &RootModel::stateHandled);
        QSignalSpy accountChanged(&model, &RootModel::accountChanged);
        awaitTask(t.environment->supabase()->auth()->refreshSession());
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(model.session()->accessToken, QStringLiteral("a1"));
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        QVERIFY(model.sessionWasRestored());
        // Zero means something here because the refresh has been handled by now; checked earlier
        // it would hold for lack of time.
        QCOMPARE(accountChanged.size(), 0);
        // The same account keeps its signed-in root.
        QCOMPARE(built, 1);
        QCOMPARE(view->signedInRoot(), root.data());
    }

    void anotherAccountGetsANewSignedInRoot()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        QList<QUuid> builtFor;
        RootView::Screens screens;
        screens.makeSignedIn = [&builtFor](RootModel& model, QWidget* parent) -> QWidget* {
            // The account id is dereferenced unchecked: the view calls this factory when the model
            // has an account to build for. The list records the order of the builds, A and then B.
            builtFor.append(*model.accountID());
            return new QWidget(parent);
        };
        auto view = viewOf(t, screens);
        QTRY_COMPARE(view->model().content(), RootModel::Content::signedIn);
        // A mark in A's data. It must be gone at the end, since this time there is a previous
        // account to purge.
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("x"));
        QPointer<QWidget> first = view->signedInRoot();
        // Another account signs in over the first one.
        QSignalSpy accountChanged(&view->model(), &RootModel::accountChanged);
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(200, sessionJson("b0", "rb", inAnHour(), accountB)));
        QObject owner;
        // Started without waiting for it, because it finishes only after the callback below.
        // Waiting here would stop the case before it could deliver the callback.
        async::start(&owner, t.environment->supabase()->auth()->signInWithOAuth(OAuthProvider::google),
                     [](SupabaseSession) {}, [](std::exception_ptr) {});
        // The callback has to find a sign-in under way, so it is held back until the client
        // reports one.
        QTRY_VERIFY(t.environment->supabase()->auth()->hasPendingSignIn());
        t.environment->handleAuthCallback(QUrl(QStringLiteral("tovan://auth-callback?code=c2")));
        QTRY_COMPARE(view->model().accountID(), std::optional<QUuid>(accountB));
        QCOMPARE(builtFor, (QList<QUuid>{accountA, accountB}));
        // Waited for, since a widget removed by the view may be destroyed on a later turn of the
        // event loop.
        QTRY_VERIFY(!first);
        // One signal for the change from A to B; the spy was set up after A had signed in, so A's
        // own arrival is not counted.
        QCOMPARE(accountChanged.size(), 1);
        QVERIFY(!t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
    }

    void signOutPurgesAndEndsSignedOut()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        // The connection breaks without a reply, so the sign-out has to finish on this side
        // without the service agreeing.
        t.server.route("POST", "/auth/v1/logout", FakeReply::dropped()); // unreachable service
        auto view = viewOf(t);
        RootModel& model = view->model();
        QTRY_COMPARE(model.content(), RootModel::Content::signedIn);
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountA), QStringLiteral("x"));
        // The same kind of key for account B shows that a sign-out removes the data of the account
        // that leaves and spares the other.
        t.defaults->setValue(key(accountCache::homeProjectionPrefix(), accountB), QStringLiteral("x"));
        model.signOut();
        QTRY_COMPARE(model.content(), RootModel::Content::signedOut);
        QCOMPARE(view->shownContent(), RootModel::Content::signedOut);
        QVERIFY(!view->signedInRoot());
        QVERIFY(!t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountA)));
        QVERIFY(t.defaults->contains(key(accountCache::homeProjectionPrefix(), accountB)));
        // Deleted once the mark that a sign-out is under way is on disk.
        QTRY_VERIFY(!t.store->bytes());
    }

    void failedPurgeIsKeptAndTheAccountChangeGoesOn()
    {
        // Only the Supabase client is real here. With no environment around it, the case can
        // supply a purge of its own that fails.
        TestSupabase supabase;
        QVERIFY(supabase.start(sessionJson("a0", "r0", inAnHour())));
        supabase.server.route("POST", "/auth/v1/logout", FakeReply::json(204, QByteArray()));
        // Declared before the model, like the activity manager and the list of purges: the
        // services hold plain pointers and a reference to them, so they must outlive it.
        RouteLoadingCoordinator routeLoading(RouteLoadingCoordinator::defaultSafetyTimeout,
                                             RouteLoadingCoordinator::defaultCompletionDelay,
                                             &RouteLoadingCoordinator::randomHue);
        BackgroundActivityManager activities;
        QList<QUuid> purged;
        RootModel::Services services;
        services.auth = supabase.auth();
        services.purgeLocalData = [&purged](QUuid account) -> QCoro::Task<void> {
            purged.append(account);
            throw TovanError(QStringLiteral("disk full"));
            // Cannot be reached, but it makes the lambda a coroutine. Without it the exception
            // would leave the call itself instead of being carried by the task to whoever awaits
            // it.
            co_return;
        };
        services.routeLoading = &routeLoading;
        services.backgroundActivities = &activities;
        RootModel model(services);
        QTRY_COMPARE(model.content(), RootModel::Content::signedIn);
        // Begun once signed in, so the sign-out is what resets it, not the first signed-in state.
        auto handle = activities.begin(QStringLiteral("source-import.y"), QStringLiteral("Importing"), QString());
        QCOMPARE(activities.storedCount(), 1);
        QSignalSpy accountChanged(&model, &RootModel::accountChanged);
        model.signOut();
        QTRY_COMPARE(model.content(), RootModel::Content::signedOut);
        // Both purges (the action's and the account change's) ran and failed; the resets still ran.
        QCOMPARE(purged, (QList<QUuid>{accountA, accountA}));
        // Two purges failed, yet the change of account is announced once.
        QCOMPARE(accountChanged.size(), 1);
        QCOMPARE(activities.storedCount(), 0);
        // The text of the exception is what the model keeps as its failure, and the next check
        // shows that a failed purge does not end the observation of authentication states.
        QCOMPARE(model.failure(), QStringLiteral("disk full"));
        QCOMPARE(model.observation(), RootModel::Observation::running);
        Q_UNUSED(handle);
    }

    void endedStreamKeepsTheLastState()
    {
        TestSupabase supabase;
        QVERIFY(supabase.start(sessionJson("a0", "r0", inAnHour())));
        RootModel::Services services;
        // Only the client is given; the purge, route loading and activities stay unset, and the
        // model must still reach the signed-in state.
        services.auth = supabase.auth();
        RootModel model(services);
        QTRY_COMPARE(model.content(), RootModel::Content::signedIn);
        QSignalSpy changed(&model, &RootModel::changed);
        supabase.client.reset(); // the client goes, and its streams end
        QTRY_COMPARE(model.observation(), RootModel::Observation::ended);
        // At least one signal, so that views learn of the end. How many the model sends on the way
        // is left open.
        QVERIFY(changed.size() >= 1);
        // A stream that ends is not a sign-out: the account stays on screen, and no failure is
        // recorded.
        QCOMPARE(model.content(), RootModel::Content::signedIn);
        QVERIFY(model.failure().isEmpty());
        model.signOut(); // no client left: nothing happens, nothing crashes
        QCOMPARE(model.content(), RootModel::Content::signedIn);
    }

    void missingAuthClientIsAFailureNotASilence()
    {
        RootModel model(RootModel::Services{});
        // Checked without waiting, so the constructor itself has to notice that there is no client
        // and say so.
        QCOMPARE(model.observation(), RootModel::Observation::failed);
        QVERIFY(!model.failure().isEmpty());
        // No state ever arrives, so the content stays at its starting value rather than claiming
        // to be signed out.
        QCOMPARE(model.content(), RootModel::Content::restoring);
    }

    void offlineBannerOnlyWhileSignedIn()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        auto view = viewOf(t);
        QTRY_COMPARE(view->model().content(), RootModel::Content::signedOut);
        QVERIFY(t.path->handler);
        t.path->handler(NetworkPathStatus::unsatisfied);
        // The environment must know about the loss before the two checks below. Otherwise "no
        // banner" would hold merely because the news had not arrived.
        QTRY_VERIFY(!t.environment->connectivity()->isConnected());
        QVERIFY(!view->model().isOfflineBannerShown());
        QVERIFY(!view->isOfflineBannerVisible());

        // A second environment with its own network path, since the first one is signed out and
        // already offline.
        TestEnvironment signedIn;
        QVERIFY(signedIn.start(sessionJson("a0", "r0", inAnHour())));
        auto second = viewOf(signedIn);
        QTRY_COMPARE(second->model().content(), RootModel::Content::signedIn);
        // Listening starts before the connection goes, so the first announcement cannot be missed.
        AnnouncementLog said;
        signedIn.path->handler(NetworkPathStatus::unsatisfied);
        QTRY_VERIFY(second->model().isOfflineBannerShown());
        QTRY_VERIFY(second->isOfflineBannerVisible());
        // It covers nothing: the screens move down under it, at every window size.
        second->show();
        for (const QSize size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000), QSize(420, 500)}) {
            second->resize(size);
            // A resize only posts a layout request. It has to run before the geometry is read, or
            // the old positions would be measured.
            QCoreApplication::processEvents();
            auto* banner = second->findChild<TovanOfflineBanner*>();
            QVERIFY(banner && banner->isVisible());
            QVERIFY(banner->height() >= TovanOfflineBanner::bannerMinimumHeight);
            QVERIFY(second->rect().contains(banner->geometry()));
            const int rootTop = second->signedInRoot()->mapTo(second.get(), QPoint(0, 0)).y();
            // QRect::bottom() is the last row inside the rectangle, so strictly greater means the
            // two touch without overlapping. A banner 40 high at the top has its bottom at 39, and
            // a root starting at 40 passes.
            QVERIFY2(rootTop > banner->geometry().bottom(),
                     qPrintable(QStringLiteral("%1x%2: root %3, banner %4-%5")
                                    .arg(size.width()).arg(size.height()).arg(rootTop)
                                    .arg(banner->geometry().top()).arg(banner->geometry().bottom())));
            // The root reaches the lower edge whatever the banner takes. In a window 600 high with
            // a banner of 40, the root starts at 40, is 560 high, and the sum is 600.
            QCOMPARE(rootTop + second->signedInRoot()->height(), second->height());
        }
        // A screen reader hears it as it appears, once, whatever the window refreshes meanwhile.
        const QString offline = TovanOfflineBanner::accessibleText();
        QCOMPARE(said.texts().count(offline), 1);
        // Two things that could make the banner speak again without appearing again: a resize, and
        // the same offline status reported a second time.
        second->resize(second->width() + 30, second->height());
        signedIn.path->handler(NetworkPathStatus::unsatisfied);
        QCoreApplication::processEvents();
        QCOMPARE(said.texts().count(offline), 1);
        signedIn.path->handler(NetworkPathStatus::satisfied);
        QTRY_VERIFY(!second->model().isOfflineBannerShown());
        QTRY_VERIFY(!second->isOfflineBannerVisible());
        // Gone, it gives its band back.
        QCoreApplication::processEvents();
        // With the banner gone the root starts at the very top again, so no empty strip is left.
        QCOMPARE(second->signedInRoot()->mapTo(second.get(), QPoint(0, 0)).y(), 0);
        signedIn.path->handler(NetworkPathStatus::unsatisfied);
        QTRY_VERIFY(second->isOfflineBannerVisible());
        // A new loss of connection after a recovery is a new appearance and is announced again,
        // which brings the count to 2.
        QCOMPARE(said.texts().count(offline), 2);
    }

    void connectivityRunsWhileTheModelLives()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        {
            // The inner block ends the model while the environment lives on. Monitoring has to
            // stop with the model, and at once, as the check after the block does not wait.
            auto model = modelOf(t);
            QVERIFY(t.environment->connectivity()->isRunning());
        }
        QVERIFY(!t.environment->connectivity()->isRunning());
    }

    void authCallbackReachesTheSupabaseClient()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        // This reply answers the exchange of the code that the callback carries for a session.
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a0", "r0", inAnHour())));
        auto model = modelOf(t);
        QTRY_COMPARE(model->content(), RootModel::Content::signedOut);
        QObject owner;
        // Runs in the background under owner while the case goes on to deliver the callback that
        // completes it. The session and the error are ignored, because the model's content is the
        // result that counts.
        async::start(&owner, t.environment->supabase()->auth()->signInWithOAuth(OAuthProvider::google),
                     [](SupabaseSession) {}, [](std::exception_ptr) {});
        QTRY_VERIFY(t.environment->supabase()->auth()->hasPendingSignIn());
        t.environment->handleAuthCallback(QUrl(QStringLiteral("tovan://auth-callback?code=c1")));
        QTRY_COMPARE(model->content(), RootModel::Content::signedIn);
        // Signed in during this run and not read from the store, so it does not count as restored.
        QVERIFY(!model->sessionWasRestored());
    }

    void aSignInThatCannotBeKeptIsToldOnce_data()
    {
        QTest::addColumn<bool>("kept");
        // The first row is the counterpart: the same sign-in with a store that keeps it must bring
        // no notice.
        QTest::newRow("kept in the keyring") << true;
        QTest::newRow("no keyring") << false;
    }
    void aSignInThatCannotBeKeptIsToldOnce()
    {
        QFETCH(bool, kept);
        TestEnvironment t;
        // Replaced before start(), so that loading and saving go through the refusing store from
        // the beginning.
        if (!kept)
            t.otherStore = std::make_shared<UnkeptSessionStore>();
        QVERIFY(t.start());
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a0", "r0", inAnHour())));
        auto model = modelOf(t);
        QTRY_COMPARE(model->content(), RootModel::Content::signedOut);
        auto* auth = t.environment->supabase()->auth();
        QObject owner;
        async::start(&owner, auth->signInWithOAuth(OAuthProvider::google), [](SupabaseSession) {},
                     [](std::exception_ptr) {});
        QTRY_VERIFY(auth->hasPendingSignIn());
        t.environment->handleAuthCallback(QUrl(QStringLiteral("tovan://auth-callback?code=c1")));
        QTRY_COMPARE(model->content(), RootModel::Content::signedIn);
        // The save goes on after the content has changed. Until it is done, the absence of a
        // notice in the first row would prove nothing.
        QTRY_VERIFY(!auth->hasPendingWrites());
        if (kept) {
            // Nothing was refused, so nothing is told. The rest of the case concerns repeated
            // refusals and does not apply to this row.
            QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
            return;
        }
        QCOMPARE(t.environment->routeCoordinator()->notice(), RootModel::sessionNotKeptText());

        // Dismissed, it stays away when the next save (a refreshed token) fails as well.
        t.environment->routeCoordinator()->setNotice(std::nullopt);
        // The signal shows that the second save was really refused. Without waiting for it, "no
        // notice" could just mean that the save had not happened yet.
        QSignalSpy notKept(auth, &SupabaseAuthClient::sessionNotKept);
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", inAnHour())));
        async::start(&owner, auth->refreshSession(), [](SupabaseSession) {}, [](std::exception_ptr) {});
        QTRY_COMPARE(notKept.size(), 1);
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
    }

    void settingsThatCannotBeSavedAreToldOnce()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        // A first write that succeeds creates the file, so there is something to take away below,
        // and shows that a successful save brings no notice.
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        QVERIFY(t.defaults->sync());
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);

        // A folder where the file was: no write can land there, not even as root.
        const QString path = t.defaults->filePath();
        QVERIFY(QFile::remove(path));
        // mkpath() also makes the parents, so the path of the settings file becomes a folder with
        // something in it.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/in-the-way")));
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("light"));
        QVERIFY(!t.defaults->sync());
        QCOMPARE(t.environment->routeCoordinator()->notice(), AppEnvironment::settingsNotSavedText());
        // The value in memory changes even though the file did not, so the choice holds until
        // Tovan quits.
        QCOMPARE(t.defaults->string(QStringLiteral("tovan.appearance")), QStringLiteral("light")); // for this run

        // Beside a notice already shown, not in its place.
        t.environment->routeCoordinator()->setNotice(TovanRouteCoordinator::invalidLinkNotice());
        // Saving once with success ends the first run of failures. Without this step the next
        // refusal would belong to that run and would not be told again.
        QVERIFY(QDir(path).removeRecursively());
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("light"));
        QVERIFY(t.defaults->sync());
        QVERIFY(QFile::remove(path));
        // An empty folder is enough, because a file cannot be put in the place of a directory.
        QVERIFY(QDir().mkpath(path));
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        QVERIFY(!t.defaults->sync());
        // Both texts are shown in one notice, the one already there first and a space between
        // them.
        QCOMPARE(t.environment->routeCoordinator()->notice(),
                 TovanRouteCoordinator::invalidLinkNotice() + u' ' + AppEnvironment::settingsNotSavedText());

        // Dismissed, the next failure of the same run of failures stays quiet.
        t.environment->routeCoordinator()->setNotice(std::nullopt);
        // No save has succeeded since the last refusal, so this one continues the same run, unlike
        // the failure above that followed a successful save.
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        QVERIFY(!t.defaults->sync());
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
    }

    // Something not ours where the settings' writer lock goes, in a run that does not hold the home:
    // the notice says what it is and to remove it, not that the disk is full.
    void aBlockedSettingsLockIsToldWithWhatToRemove()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        const QString lock = t.defaults->filePath() + QStringLiteral(".writer-lock");
        // Only the lock's place is taken; the settings file's own path stays free. The refusal
        // therefore comes from the lock alone.
        QVERIFY(QDir().mkpath(lock));
        t.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("light"));
        QVERIFY(!t.defaults->sync());
        const std::optional<QString> notice = t.environment->routeCoordinator()->notice();
        QVERIFY(notice);
        // The learner needs the full path to act on the notice. Blaming the disk would send them
        // looking in the wrong place.
        QVERIFY2(notice->contains(lock) && notice->contains(QStringLiteral("Remove it"))
                     && !notice->contains(QStringLiteral("disk is full")),
                 qPrintable(*notice));
        QVERIFY(QDir(lock).removeRecursively());
        // Succeeds without the value being set again: a refused change stays pending and is
        // written by the next sync().
        QVERIFY(t.defaults->sync());
    }

    // Once the settings are written again (the disk came back, the thing in the lock's way went),
    // the notice that they cannot be saved goes, whichever of its texts showed, and any other
    // notice stays; the next failure tells it again. Writes that land with nothing refused before
    // change no notice.
    void settingsSavedAgainTakeTheirNoticeAway_data()
    {
        QTest::addColumn<bool>("lockBlocked");
        // Both rows go through the same steps. They differ in which path is blocked and in whether
        // the notice names that path.
        QTest::newRow("the file cannot be written") << false;
        QTest::newRow("something in the lock's way") << true;
    }
    void settingsSavedAgainTakeTheirNoticeAway()
    {
        QFETCH(bool, lockBlocked);
        TestEnvironment t;
        QVERIFY(t.start());
        TovanRouteCoordinator* notices = t.environment->routeCoordinator();
        const QString path = t.defaults->filePath();
        // Where the obstacle goes: the lock's path beside the settings file, or the settings
        // file's own path.
        const QString inTheWay = lockBlocked ? path + QStringLiteral(".writer-lock") : path;
        // (a notice as its text, which a failure prints)
        const auto shown = [&] { return notices->notice().value_or(QString()); };
        int changes = 0;
        const auto write = [&] {
            // The counter makes each value new, so there is a change to write each time and sync()
            // cannot succeed just because nothing differs.
            t.defaults->setValue(QStringLiteral("tovan.test.changes"), ++changes);
            return t.defaults->sync();
        };
        // A folder where the file or its lock goes: no write can land there, not even as root.
        const auto block = [&] { return (lockBlocked || QFile::remove(path)) && QDir().mkpath(inTheWay); };
        const auto unblock = [&] { return QDir(inTheWay).removeRecursively(); };

        // Creates the settings file, which the first block() of the file row needs in order to
        // remove it.
        QVERIFY(write());
        QCOMPARE(shown(), QString());
        // An unrelated notice is put up, and the write after it must leave it alone, as no refusal
        // came before.
        notices->setNotice(TovanRouteCoordinator::invalidLinkNotice());
        QVERIFY(write());
        QCOMPARE(shown(), TovanRouteCoordinator::invalidLinkNotice());

        // The second round shows that a recovery starts afresh: the same obstacle is told again
        // after a write has landed in between.
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(block());
            QVERIFY(!write());
            const QString told = shown();
            // The existing notice keeps its place at the front and the settings text follows after
            // one space.
            QVERIFY2(told.startsWith(TovanRouteCoordinator::invalidLinkNotice() + u' ')
                         && told.contains(QStringLiteral("Tovan can’t save its settings")),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(told)));
            // The path appears in the text exactly when the lock is blocked, where removing the
            // obstacle is the remedy.
            QCOMPARE(told.contains(inTheWay), lockBlocked);
            QVERIFY(unblock());
            QVERIFY(write());
            // Compared as a whole, so the added text must go together with the space that joined
            // it.
            QCOMPARE(shown(), TovanRouteCoordinator::invalidLinkNotice());
        }

        // Alone, it leaves no notice behind.
        notices->setNotice(std::nullopt);
        // The same round with no other notice present: taking the text away must leave no notice
        // rather than an empty or partial one.
        QVERIFY(block());
        QVERIFY(!write());
        QVERIFY(!shown().isEmpty());
        QVERIFY(unblock());
        QVERIFY(write());
        QCOMPARE(shown(), QString());
    }

    void launchLinkWaitsForTheAccountThatSignsIn()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        // The link that started the application arrives before the first authentication state.
        t.environment->handleRouteURL(QUrl(QStringLiteral("tovan://workspaces")));
        QVERIFY(t.environment->routeCoordinator()->pending());
        // The id tells later whether the same request is still waiting or a new one took its
        // place.
        const QUuid request = t.environment->routeCoordinator()->pending()->id;
        // Something for the first signed-in state to clear. It shows that the reset did run, so
        // the link survived it rather than escaping it.
        t.environment->workspaceList()->setMutationError(QStringLiteral("left over"));
        auto model = modelOf(t);
        QTRY_COMPARE(model->content(), RootModel::Content::signedIn);
        // No previous account: the list is reset, the link is not dropped.
        QCOMPARE(t.environment->workspaceList()->mutationError(), std::nullopt);
        QVERIFY(t.environment->routeCoordinator()->pending());
        QCOMPARE(t.environment->routeCoordinator()->pending()->id, request);
    }

    void accountChangeClearsTheRoutesOfThePreviousAccount()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/logout", FakeReply::dropped());
        auto model = modelOf(t);
        QTRY_COMPARE(model->content(), RootModel::Content::signedIn);
        // The first link leaves a pending route and the second, which leads nowhere, leaves a
        // notice. The second does not push out the first, so both kinds are there to be cleared.
        t.environment->routeCoordinator()->handle(QUrl(QStringLiteral("tovan://home")));
        t.environment->routeCoordinator()->handle(QUrl(QStringLiteral("tovan://nowhere")));
        // Both are confirmed before the sign-out; otherwise finding them empty later could mean
        // that they were never set.
        QVERIFY(t.environment->routeCoordinator()->pending());
        QVERIFY(t.environment->routeCoordinator()->notice());
        t.environment->workspaceList()->setMutationError(QStringLiteral("left over"));
        model->signOut();
        QTRY_COMPARE(model->content(), RootModel::Content::signedOut);
        QCOMPARE(t.environment->routeCoordinator()->pending(), std::nullopt);
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
        QCOMPARE(t.environment->workspaceList()->mutationError(), std::nullopt);
        QCOMPARE(t.environment->workspaceList()->state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
    }

    void signedInScreenIsTheWorkspaceListPerAccount()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        // makeRootView() builds the application's real screens, which viewOf() leaves out, so the
        // type of the signed-in screen can be checked.
        std::unique_ptr<RootView> root(static_cast<RootView*>(t.environment->makeRootView(nullptr)));
        QTRY_COMPARE(root->shownContent(), RootModel::Content::signedIn);
        auto* screen = qobject_cast<WorkspaceListView*>(root->signedInRoot());
        QVERIFY(screen);
        // The route capsule is the signed-in screen's own, above its dialogs.
        QCOMPARE(root->findChildren<RouteLoadingOverlay*>().size(), 1);
        // Both lookups are recursive. One overlay in the whole view and one inside the screen
        // means it is the same overlay, with no second one outside.
        QCOMPARE(screen->findChildren<RouteLoadingOverlay*>().size(), 1);
        // A token refresh keeps the screen and hands it the new session.
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a1", "r1", inAnHour())));
        QSignalSpy handled(&root->model(), &RootModel::stateHandled);
        awaitTask(t.environment->supabase()->auth()->refreshSession());
        QTRY_COMPARE(handled.size(), 1);
        // The same widget, compared by address, so whatever the learner had open survives the
        // refresh; the new token is handed in from outside.
        QCOMPARE(root->signedInRoot(), screen);
        QCOMPARE(screen->session().accessToken, QStringLiteral("a1"));
    }

    void routeLinksReachTheCoordinatorAndThePurgeClearsTheStoredRoute()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        // No root model is built: a link is judged by the coordinator at once, so the notice is
        // checked without waiting.
        t.environment->handleRouteURL(QUrl(QStringLiteral("tovan://bogus")));
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::optional(TovanRouteCoordinator::invalidLinkNotice()));
        t.environment->navigationRestoration().save(TovanRouteDescriptor{}, accountA, QDateTime::currentDateTimeUtc());
        // Confirms that the route was stored under the key checked after the purge, so its absence
        // there is the purge's doing.
        QVERIFY(t.defaults->contains(t.environment->navigationRestoration().key(accountA)));
        awaitTask(t.environment->purgeLocalData(accountA));
        QVERIFY(!t.defaults->contains(t.environment->navigationRestoration().key(accountA)));
    }

    // The application's root: signed out, the authentication view; its Google sign-in through the
    // callback leaves it; after a sign-out a fresh one shows the welcome screen without the error.
    void signInAndOutThroughTheAuthenticationView()
    {
        TestEnvironment t;
        QVERIFY(t.start());
        // Both replies are routed in advance: the first serves the code exchange after the
        // callback, the second the sign-out near the end.
        t.server.route("POST", "/auth/v1/token", FakeReply::json(200, sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/logout", FakeReply::json(204, QByteArray()));
        std::unique_ptr<QWidget> root(t.environment->makeRootView(nullptr));
        auto* view = qobject_cast<RootView*>(root.get());
        QVERIFY(view);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        auto* auth = qobject_cast<AuthenticationView*>(view->signedOutScreen());
        QVERIFY(auth);
        auth->showSignIn();
        // Takes the same path as the button on the sign-in screen would need: the view starts the
        // sign-in and the case waits until the client has one pending before it delivers the
        // callback.
        auth->startSignIn();
        QTRY_VERIFY(t.environment->supabase()->auth()->hasPendingSignIn());
        t.environment->handleAuthCallback(QUrl(QStringLiteral("tovan://auth-callback?code=c1")));
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedIn);
        QVERIFY(view->signedInRoot());
        view->model().signOut();
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        auto* fresh = qobject_cast<AuthenticationView*>(view->signedOutScreen());
        QVERIFY(fresh);
        QVERIFY(fresh != auth);
        QVERIFY(fresh->welcomeScreen());
        QCOMPARE(fresh->errorMessage(), std::nullopt);
        QVERIFY(!fresh->isSigningIn());
        // The learner's own sign-out needs no word.
        QCOMPARE(fresh->notice(), std::nullopt);
        // isHidden() reads the label's own state. isVisible() would be false in any case here, as
        // the window is not shown, and so would prove nothing.
        QVERIFY(fresh->welcomeScreen()->notice()->isHidden());
    }

    // The service forgetting the session (its refresh refused) lands on Welcome with the reason.
    void aSessionTheServiceEndedSaysWhy()
    {
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        // Refuses the refresh, not the start: the stored token is good for an hour, so the
        // signed-in root appears first.
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        std::unique_ptr<QWidget> root(t.environment->makeRootView(nullptr));
        auto* view = qobject_cast<RootView*>(root.get());
        QVERIFY(view);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedIn);
        AnnouncementLog said;
        // The refusal may come out as an exception, which is expected and dropped. What matters is
        // the state the model and the view reach afterwards.
        try {
            awaitTask(t.environment->supabase()->auth()->refreshSession());
        } catch (const TovanError&) {
        }
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        // Written out in full rather than taken from the code under test, so a changed wording is
        // noticed here.
        const QString why = QStringLiteral("You were signed out. Sign in again.");
        QCOMPARE(view->model().signedOutNotice(), std::optional(why));
        auto* auth = qobject_cast<AuthenticationView*>(view->signedOutScreen());
        QVERIFY(auth && auth->welcomeScreen());
        QCOMPARE(auth->notice(), view->model().signedOutNotice());
        QVERIFY(!auth->welcomeScreen()->notice()->isHidden());
        QCOMPARE(auth->welcomeScreen()->notice()->text(), why);
        // A screen reader hears why, once: a look at sign-in and back does not say it again.
        QCOMPARE(said.texts().count(why), 1);
        auth->showSignIn();
        auth->showWelcome();
        // Waited for, so that the case does not depend on the welcome screen being back the moment
        // showWelcome() returns.
        QTRY_VERIFY(auth->welcomeScreen());
        QCOMPARE(auth->welcomeScreen()->notice()->text(), why);
        // Still one: the text is on screen again, but nothing new has happened to the learner.
        QCOMPARE(said.texts().count(why), 1);
    }

    // What the account's screens hold unsent is read when the service ends the session, and kept
    // for that account alone; the learner's own sign-out drops it.
    void unsentTextIsKeptOnlyThroughASessionTheServiceEnded_data()
    {
        QTest::addColumn<bool>("ownSignOut");
        QTest::newRow("the service ended it") << false;
        QTest::newRow("the learner signed out") << true;
    }
    void unsentTextIsKeptOnlyThroughASessionTheServiceEnded()
    {
        QFETCH(bool, ownSignOut);
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        // Both rows get both replies, although each uses one: the refused refresh or the accepted
        // logout.
        t.server.route("POST", "/auth/v1/logout", FakeReply::text(204, ""));
        std::unique_ptr<QWidget> root(t.environment->makeRootView(nullptr));
        auto* view = qobject_cast<RootView*>(root.get());
        QVERIFY(view);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedIn);
        UnsentTextStore& unsent = *t.environment->unsentText();
        // Registered while signed in and never passed to keep(). If the store has the text
        // afterwards, it was read from the screen when the session ended.
        const ScreenHoldingText screen(unsent);
        if (ownSignOut) {
            view->model().signOut();
        } else {
            try {
                awaitTask(t.environment->supabase()->auth()->refreshSession());
            } catch (const TovanError&) {
            }
        }
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        // True in the row where the service ended the session and false after the learner's own
        // sign-out; the text itself is then asked for by its composer's key.
        QCOMPARE(unsent.holds(accountA), !ownSignOut);
        QCOMPARE(unsent.take(accountA, screen.composer), ownSignOut ? std::nullopt : std::optional(QStringLiteral("Why?")));
    }

    // A pipe or a device in place of the account's file of unsent texts (the learner quit, something
    // else took its name) holds no start: the stored session signs in, the thing is left as it is,
    // and a text typed afterwards lasts in memory with the window saying so.
    void whatStandsInPlaceOfTheUnsentTextsHoldsNoStart_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("character device") << false;
    }
    void whatStandsInPlaceOfTheUnsentTextsHoldsNoStart()
    {
        QFETCH(bool, pipe);
        TestEnvironment t;
        const QString folder = t.dir.filePath(QStringLiteral("unsent-texts"));
        // The folder and the obstacle are made before start(), so they are already in place when
        // the stored account is looked up.
        QVERIFY(QDir().mkpath(folder));
        // The account's file is named by its id without braces plus ".jsonl", and the obstacle has
        // to carry exactly that name to stand in its way.
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + accountA.toString(QUuid::WithoutBraces) + QStringLiteral(".jsonl"));
        // Made with the system calls, as QFile cannot create such entries. Making a device usually
        // needs privileges, so that row is skipped where the system refuses it.
        if (pipe)
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("no device can be made here");
        // lstat() looks at the entry without opening it, so this check cannot itself hang on the
        // pipe. It gives the type bits, or 0 when nothing is there, so both a removal and a
        // replacement by a plain file would show.
        const auto kind = [&path] {
            struct stat info {};
            return ::lstat(path.constData(), &info) == 0 ? int(info.st_mode & S_IFMT) : 0;
        };
        const int before = kind();
        // A start that waited on the pipe would hold this thread for good: once the patience is
        // spent a writer lets it go, so that the test fails rather than the suite freezing.
        std::mutex lock;
        std::condition_variable ended;
        bool started = false;
        bool letGo = false;
        std::thread guard([&] {
            std::unique_lock held(lock);
            // False only when the patience ran out with started still unset. A finished case wakes
            // the thread early, and it ends without touching the pipe.
            if (!ended.wait_for(held, std::chrono::milliseconds(tovan::test::tryPatienceMs), [&] { return started; })) {
                letGo = true;
                // Opening a pipe for reading waits for a writer, so this open releases a reader
                // that is stuck, and closing it gives that reader an end of file. With O_NONBLOCK
                // the open fails at once if nobody is reading, so the guard cannot hang either.
                const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
        });
        // Runs however the case ends, including the early return of a failed QVERIFY. Destroying a
        // std::thread that has not been joined would terminate the whole test program.
        const auto stopGuard = qScopeGuard([&] {
            {
                std::lock_guard held(lock);
                // Set under the mutex so that the guard cannot check the flag, miss the change and
                // then sleep through the wake-up.
                started = true;
            }
            ended.notify_all();
            guard.join();
        });

        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        std::unique_ptr<QWidget> root(t.environment->makeRootView(nullptr));
        auto* view = qobject_cast<RootView*>(root.get());
        QVERIFY(view);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedIn);
        {
            // The guard writes letGo under this mutex, so it is read under it too. The lock is
            // free at this point, because a waiting condition variable releases it.
            std::lock_guard held(lock);
            QVERIFY(!letGo);
        }
        t.environment->unsentText()->keep(accountA, {{{UnsentTextStore::Place::composer, QUuid::createUuid()}, QStringLiteral("Why?")}});
        // Lets the write of the text above run out, so the obstacle's type and the notice can be
        // compared straight away.
        t.environment->finishPendingWork();
        QCOMPARE(kind(), before);
        QCOMPARE(t.environment->routeCoordinator()->notice(), AppEnvironment::unsentTextNotSavedText());
        // The text is still only in memory, so quitting would lose it and the answer has to say
        // so.
        QCOMPARE(t.environment->saveBeforeQuit(), std::optional(AppEnvironment::unsentTextLostAtQuitText()));
    }

    // A disk that refuses what the learner typed and has not sent (full, read-only) is told on the
    // window, in words, while the text lasts only until Tovan quits; the quit, before the window goes,
    // writes what the screens hold and says when that too is refused. Once a write keeps it all again,
    // the notice goes.
    void unsentTextThatCannotBeSavedIsTold_data()
    {
        QTest::addColumn<int>("error");
        // The rows give the system's own error codes, and the case turns each into the matching
        // fault of the failing disk.
        QTest::newRow("read-only home") << EROFS;
        QTest::newRow("full disk") << ENOSPC;
    }
    void unsentTextThatCannotBeSavedIsTold()
    {
        using namespace tovan::test::failingdisk;
        QFETCH(int, error);
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        std::unique_ptr<QWidget> root;
        RootView* view = shownSignedIn(t, root);
        QVERIFY(view);
        UnsentTextStore& unsent = *t.environment->unsentText();
        const ScreenHoldingText screen(unsent);
        // On a working disk nothing needs saying, even with text waiting in a composer. This is
        // the baseline for the same call below.
        QCOMPARE(t.environment->saveBeforeQuit(), std::nullopt);
        {
            // The faults last as long as this block. Its closing brace gives the disk back, which
            // the write after it relies on.
            DiskScope disk;
            // The two refusals come at different steps: one when a file is renamed, the other when
            // there is no room left to write.
            if (error == EROFS)
                Disk::renameError = EROFS;
            else
                Disk::room = 0;
            unsent.keep(accountA, {{{UnsentTextStore::Place::quizAnswer, QUuid::createUuid()}, QStringLiteral("oxygen")}});
            QTRY_COMPARE(t.environment->routeCoordinator()->notice(), AppEnvironment::unsentTextNotSavedText());
            auto* notice = root->findChild<TovanRouteNotice*>();
            // Visibility can be checked because shownSignedIn() showed the window; in a hidden
            // window this would fail even with the notice up.
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->message(), AppEnvironment::unsentTextNotSavedText());
            QCOMPARE(t.environment->saveBeforeQuit(), std::optional(AppEnvironment::unsentTextLostAtQuitText()));
            // A second refused text under a key of its own, so more than one is waiting when the
            // disk works again.
            unsent.keep(accountA, {{{UnsentTextStore::Place::quizAnswer, QUuid::createUuid()}, QStringLiteral("argon")}});
        }
        // Room again: the next write keeps everything, and the notice that said otherwise goes.
        unsent.keep(accountA, {{{UnsentTextStore::Place::quizAnswer, QUuid::createUuid()}, QStringLiteral("neon")}});
        QTRY_COMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
        // Either outcome is accepted: the notice widget may be destroyed or merely hidden.
        QTRY_VERIFY(!root->findChild<TovanRouteNotice*>() || !root->findChild<TovanRouteNotice*>()->isVisible());
        // Nothing is left that a quit would lose, so the texts refused earlier must have been
        // written along with the new one.
        QCOMPARE(t.environment->saveBeforeQuit(), std::nullopt);
    }

    // A session the service ended while what was typed could not be written (a full disk): the
    // window says so while signed out, as it happens, and a screen reader hears it once; Dismiss
    // takes it away.
    void unsentTextThatCannotBeSavedIsToldWhileSignedOut()
    {
        using namespace tovan::test::failingdisk;
        TestEnvironment t;
        QVERIFY(t.start(sessionJson("a0", "r0", inAnHour())));
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        std::unique_ptr<QWidget> root;
        RootView* view = shownSignedIn(t, root);
        QVERIFY(view);
        UnsentTextStore& unsent = *t.environment->unsentText();
        const ScreenHoldingText screen(unsent);
        AnnouncementLog said;
        // Taken after the window is signed in, so the start itself meets a working disk. It is
        // declared after the environment, so the faults are lifted before the environment is torn
        // down.
        DiskScope disk;
        Disk::room = 0;
        try {
            awaitTask(t.environment->supabase()->auth()->refreshSession());
        } catch (const TovanError&) {
        }
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        const QString notSaved = AppEnvironment::unsentTextNotSavedText();
        // (the settings, written to the same full disk, say so in the same notice)
        QTRY_VERIFY(t.environment->routeCoordinator()->notice().value_or(QString()).contains(notSaved));
        TovanRouteNotice* notice = view->signedOutNotice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->message(), *t.environment->routeCoordinator()->notice());
        // Heard as it came, once in each form it took: the settings' refusal may join it after it
        // showed, on a busy machine.
        const QStringList heard = said.texts().filter(notSaved);
        // An empty list must fail by itself, since the comparison of sizes below would also hold
        // for it.
        QVERIFY(!heard.isEmpty());
        QCOMPARE(heard.last(), notice->message());
        // A set drops duplicates, so equal sizes mean that no text was spoken twice. Two different
        // forms give 2 and 2 and pass; the same form twice gives 1 against 2 and fails.
        QCOMPARE(QSet<QString>(heard.cbegin(), heard.cend()).size(), heard.size());
        // It covers nothing: the welcome screen starts under it once the window's layout has run
        // (a posted request, which a busy machine may leave for after the notice came).
        QTRY_VERIFY(view->signedOutScreen()->mapTo(view, QPoint(0, 0)).y() > notice->geometry().bottom());
        // The lookup takes a button without naming it, so it relies on Dismiss being the one the
        // notice offers first.
        notice->findChild<QPushButton*>()->click();
        QCOMPARE(t.environment->routeCoordinator()->notice(), std::nullopt);
        QTRY_VERIFY(!view->signedOutNotice());
        // The number of announcements is unchanged, so dismissing the notice does not make it
        // speak again.
        QCOMPARE(said.texts().filter(notSaved).size(), heard.size());
    }

    // The service refusing the stored session at start (the renewal of a token about to lapse)
    // ends as a refusal later does: Welcome says why, and the account's saved data is gone.
    void aStoredSessionTheServiceRefusedAtStartSaysWhy()
    {
        TestEnvironment t;
        // Routed before start(), unlike in the cases that refuse a later refresh, because here the
        // renewal belongs to the start.
        t.server.route("POST", "/auth/v1/token",
                       FakeReply::json(400, R"({"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})"));
        // The token has 20 seconds left, where the other cases use an hour. That is close enough
        // to its end for the client to renew it before using the session.
        QVERIFY(t.start(sessionJson("a0", "r0", QDateTime::currentDateTimeUtc().addSecs(20))));
        const QString saved = key(accountCache::homeProjectionPrefix(), accountA);
        // Written before the root view and its model exist, so the mark is in place when the
        // refusal is handled.
        t.defaults->setValue(saved, QStringLiteral("x"));
        std::unique_ptr<QWidget> root(t.environment->makeRootView(nullptr));
        auto* view = qobject_cast<RootView*>(root.get());
        QVERIFY(view);
        QTRY_COMPARE(view->shownContent(), RootModel::Content::signedOut);
        // A stored session that was refused does not count as restored, although the store did
        // hold one.
        QVERIFY(!view->model().sessionWasRestored());
        QCOMPARE(view->model().signedOutNotice(), std::optional(QStringLiteral("You were signed out. Sign in again.")));
        auto* auth = qobject_cast<AuthenticationView*>(view->signedOutScreen());
        QVERIFY(auth && auth->welcomeScreen());
        QCOMPARE(auth->welcomeScreen()->notice()->text(), QStringLiteral("You were signed out. Sign in again."));
        // Waited for, since the removal may finish after the signed-out screen has appeared.
        QTRY_VERIFY(!t.defaults->contains(saved));
    }
};

// Registers the class with the test runner. The .moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file here; without it the program would not link.
TOVAN_TEST(RootViewTest)
#include "tst_RootView.moc"
