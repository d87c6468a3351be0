/*
 * Runs the whole application window against an in-process server and checks three roads through
 * it: sign-in to a route link and sign-out, a refused token renewed in passing, and a change of
 * account. Each test makes its own Journey and calls start(), which brings up the server, stores
 * and window in that order, then signIn(), which clicks through the real screens. From there it
 * acts through the navigator and root model and looks at the window, the saved defaults and the
 * keyring. The helpers use QtTest macros that return only from the helper, so a test asks
 * currentTestFailed() after signIn() before going on.
 */
#include "StandinBrowser.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "app/AppConfiguration.h"
#include "app/AppEnvironment.h"
#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/TovanApp.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/WorkspaceListView.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "app/signin/TovanWelcomeScreen.h"
#include "foundation/UserDefaults.h"
#include "foundation/UuidText.h"
#include "platform/supabase/KeychainSessionStore.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using tovan::test::awaitTask;

namespace {
class SatisfiedPath : public NetworkPathMonitor {
public:
    // Answers at once, inside start(), so the application counts as online whatever network the
    // test machine has.
    void start(Handler handler) override { handler(NetworkPathStatus::satisfied); }
    void cancel() override {}
};

// The real application window against the stand-in, driven as a learner drives it: the loopback
// switch in the configuration, the real sign-in screens, the sign-in page followed like a browser
// and its callback handed to the application's own URL handling. A private keyring entry and
// private user defaults keep runs apart.
struct Journey {
    // Members are destroyed in reverse order, so the application goes first, while the stores, the
    // folder and the server it was given still exist. Keep `app` below them.
    standin::StandinServer server{[] {
        standin::StandinServer::Options options;
        options.seedFolder = QStringLiteral(TOVAN_STANDIN_SEED_DIR);
        options.streamDeltaIntervalMs = 5;
        return options;
    }()};
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    // The keyring outlives the process and is shared by the whole desktop session, so each Journey
    // takes a random service name; a fixed one could bring back the session of an earlier run.
    QString keyringService = QStringLiteral("tovan-journey-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::shared_ptr<KeychainSessionStore> store;
    std::unique_ptr<TovanApp> app;
    // Not owned here: the factory in start() sets it just before handing the environment over, and
    // it is null until then.
    AppEnvironment* environment = nullptr;
    QString shots;
    int step = 0;

    bool start(const QString& name)
    {
        if (!server.listen())
            return false;
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        store = std::make_shared<KeychainSessionStore>(keyringService, QStringLiteral("supabase-session:127.0.0.1"));
        shots = QCoreApplication::applicationDirPath() + QStringLiteral("/journey/") + name;
        // Clears the pictures of the last run with this name, so a shorter run leaves no stale
        // ones. Two journeys of the same name would wipe each other's folder.
        QDir(shots).removeRecursively();
        QDir().mkpath(shots);
        app = std::make_unique<TovanApp>();
        const QString base = server.baseURL();
        // The configuration comes from this dictionary and an empty bundle, with both service
        // addresses pointing at the one server. They are plain HTTP on loopback, hence the switch
        // in the last entry.
        app->setConfigurationLoader([base] {
            const StringDictionary environment{{QStringLiteral("SUPABASE_URL"), base},
                                               {QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("standin-publishable-key")},
                                               {QStringLiteral("RAILWAY_BASE_URL"), base},
                                               {AppConfiguration::kAllowLoopbackHttpKey, QStringLiteral("1")}};
            return AppConfiguration::load(AppBundle{QString(), {}}, environment);
        });
        // The lambda keeps `this` and reads the stores when it is called, so they have to be set
        // before showWindow() and the Journey has to outlive the application.
        app->setEnvironmentFactory([this](const AppConfiguration& configuration) -> std::unique_ptr<LaunchedEnvironment> {
            AppEnvironment::Seams seams;
            seams.sessionStore = store;
            seams.defaults = defaults.get();
            seams.networkPathMonitor = [] { return std::make_unique<SatisfiedPath>(); };
            TovanApp* tovan = app.get();
            // No real browser opens: the page is followed in process, and the callback comes back
            // through handleOpenURL(), the same entry a route link uses.
            seams.openURL = [tovan](const QUrl& url) {
                return test::continueOnStandinPage(url, [tovan](const QUrl& callback) { tovan->handleOpenURL(callback); });
            };
            auto made = std::make_unique<AppEnvironment>(configuration, seams);
            environment = made.get();
            return made;
        });
        app->showWindow();
        return QTest::qWaitForWindowExposed(app->window());
    }

    void shot(const QString& name)
    {
        // The window as it settles: replaced screens are gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // processEvents() does not deliver deferred deletes by itself, which is why they are sent
        // explicitly first.
        QCoreApplication::processEvents();
        // The number is padded to two digits so files sort in the order taken: in "main-road",
        // 01-welcome.png, 02-sign-in.png, 03-workspaces.png. Steps without a picture use up no
        // number.
        const QString file = shots + QStringLiteral("/%1-%2.png").arg(++step, 2, 10, QLatin1Char('0')).arg(name);
        QVERIFY2(app->window()->grab().save(file), qPrintable(file));
    }

    template <typename T> T* find() const { return app->window() ? app->window()->findChild<T*>() : nullptr; }
    // A view that exists but is hidden counts as absent, so waiting for non-null here means
    // waiting until the learner would see it.
    AuthenticationView* authentication() const
    {
        auto* view = find<AuthenticationView>();
        return view && view->isVisible() ? view : nullptr;
    }
    WorkspaceListView* workspaces() const
    {
        auto* view = find<WorkspaceListView>();
        return view && view->isVisible() ? view : nullptr;
    }
    // Needs a window that already holds its RootView; there is no null check, so call it only
    // after start() has succeeded.
    RootModel& root() const { return find<RootView>()->model(); }
    std::optional<QUuid> account() const
    {
        const auto session = root().session();
        return session ? std::optional<QUuid>(session->user.id) : std::nullopt;
    }
    QStringList accountKeys(const QUuid& account) const
    {
        QStringList keys;
        // Keys are matched by the account's id anywhere in them and in either case, so one written
        // with an uppercase id is not missed.
        for (const QString& key : defaults->keys())
            if (key.contains(uuid::lower(account), Qt::CaseInsensitive))
                keys.append(key);
        return keys;
    }
};

// Welcome → Continue → Google → the stand-in's page → back in the app with the workspace list.
void signIn(Journey& j, bool takeShots)
{
    // The screens are looked up afresh at each step instead of being held in a variable, as a view
    // may be replaced between steps.
    QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), 10000);
    if (takeShots)
        j.shot(QStringLiteral("welcome"));
    QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
    QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
    if (takeShots)
        j.shot(QStringLiteral("sign-in"));
    QTest::mouseClick(j.authentication()->signInScreen()->googleButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, 10000);
}

QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }
} // namespace

class JourneyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The preference is shared by the whole process, so cleanup() lifts the override again; QtTest
    // runs it even after a failed test.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void signInToARouteLinkAndSignOut()
    {
        Journey j;
        QVERIFY(j.start(QStringLiteral("main-road")));
        signIn(j, true);
        if (QTest::currentTestFailed())
            return;
        const QList<Workspace>* list = j.environment->workspaceList()->workspaces();
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first().name, QStringLiteral("Cell Biology"));
        QCOMPARE(j.account(), std::optional<QUuid>(seeded(QStringLiteral("user:learner@tovan.test"))));
        j.shot(QStringLiteral("workspaces"));

        // A route link to the first notebook, as the desktop hands one over.
        const QUuid workspace = seeded(QStringLiteral("workspace:Cell Biology"));
        const QUuid notebook = seeded(QStringLiteral("notebook:Energy in the Cell"));
        j.app->handleOpenURL(QUrl(QStringLiteral("tovan://notebook/%1?workspace=%2")
                                      .arg(uuid::lower(notebook), uuid::lower(workspace))));
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        // The route is taken asynchronously. The destination is optional, so it is tested before
        // its kind, and the next line may dereference it only because this wait has passed.
        QTRY_VERIFY(navigator->current().destination && navigator->current().destination->is<HomeDestination::NotebookCanvas>());
        QCOMPARE(navigator->current().destination->as<HomeDestination::NotebookCanvas>()->notebookID, notebook);
        QTRY_VERIFY(j.workspaces()->currentScreen() && j.workspaces()->currentScreen()->isVisible());
        j.shot(QStringLiteral("notebook-route"));

        // What the account leaves on this computer: its cached dashboard, a reader preview, the session.
        awaitTask(navigator->refreshDirectory(std::nullopt));
        // Copied now, because after sign-out there is no session to read the id from.
        const QUuid account = *j.account();
        QVERIFY(!j.accountKeys(account).isEmpty());
        SourceReaderSessionCache::shared().setAccount(account);
        const QString preview = SourceReaderSessionCache::shared().previewDirectory();
        // No reader is opened in this test, so the folder is made by hand to give sign-out
        // something to remove.
        QVERIFY(QDir().mkpath(preview));
        // A second store on the same service and key shows that the session reached the keyring
        // and not just the first store's memory. Where that store had to fall back to memory, this
        // cannot be asked and is let pass.
        QVERIFY(awaitTask(KeychainSessionStore(j.keyringService, QStringLiteral("supabase-session:127.0.0.1")).load()).has_value()
                || j.store->usesMemoryFallback());

        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, 10000);
        QTRY_VERIFY(j.accountKeys(account).isEmpty());
        QTRY_VERIFY(!QDir(preview).exists());
        KeychainSessionStore keyring(j.keyringService, QStringLiteral("supabase-session:127.0.0.1"));
        // The expression is evaluated again on each try, so every round loads the entry anew until
        // the sign-out has erased it.
        QTRY_COMPARE(awaitTask(keyring.load()), std::optional<QByteArray>());
        if (keyring.usesMemoryFallback())
            qWarning("No secret service on this bus: the keyring entry was checked in memory only");
        j.shot(QStringLiteral("signed-out"));
    }

    void anExpiredTokenMidJourneyIsRefreshedOnce()
    {
        Journey j;
        QVERIFY(j.start(QStringLiteral("refresh")));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        // Compared as a difference, since sign-in may have refreshed already: from 0 it must end
        // at 1, and 2 would mean one refusal caused two refreshes.
        const int before = j.server.refreshCount();
        j.server.faults().unauthorizedNext = true;
        QVERIFY(awaitTask(j.workspaces()->navigator()->refreshDirectory(std::nullopt)));
        QCOMPARE(j.server.refreshCount(), before + 1);
        QVERIFY(j.workspaces() && !j.workspaces()->navigator()->directoryLoadError());
        QCOMPARE(j.workspaces()->content(), WorkspaceListView::Content::loaded);
        j.shot(QStringLiteral("after-refresh"));
    }

    void aSecondAccountSeesNoneOfTheFirstsData()
    {
        Journey j;
        QVERIFY(j.start(QStringLiteral("second-account")));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        const QUuid first = *j.account();
        // Fills the first account's cached dashboard, so that finding none of its keys later means
        // they were removed.
        awaitTask(j.workspaces()->navigator()->refreshDirectory(std::nullopt));
        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, 10000);

        // Set before the second sign-in, which goes through the same clicks and would otherwise
        // have nothing to tell it from the first.
        j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(*j.account() != first);
        QCOMPARE(j.environment->workspaceList()->workspaces()->size(), 0);
        QVERIFY(j.accountKeys(first).isEmpty());
        // The second account must not land on a place the first one left: either home, or a
        // destination that names no workspace. The destination is dereferenced only when the
        // current place is not home.
        QVERIFY(j.workspaces()->navigator()->current().isHome()
                || !j.workspaces()->navigator()->current().destination->workspaceID());
        j.shot(QStringLiteral("second-account"));
    }
};

TOVAN_TEST(JourneyTest)
#include "tst_Journey.moc"
