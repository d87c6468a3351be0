/*
 * Creates the application's long-lived services from one configuration and connects them. The
 * constructor builds them in dependency order, because later ones take references or pointers to
 * earlier ones: settings and notices first, then the Supabase client, the backend client, and the
 * repositories on top. The backend client gets its access tokens from the Supabase auth client, so
 * both work with one session. Screens come later from factories that borrow these services, so the
 * environment has to outlive the views it makes. Account purges and the steps before quitting also
 * run through here.
 */
#include "app/AppEnvironment.h"
#include "app/AuthenticatedSettingsAccount.h"

#include "app/RootModel.h"
#include "app/RootView.h"
#include "app/WorkspaceListView.h"
#include "app/destinations/DestinationScreens.h"
#include "app/signin/AuthenticationView.h"
#include "backend/repositories/SupabaseWorkspaceRepository.h"
#include "backend/repositories/RailwayHomeDashboardRepository.h"
#include "backend/repositories/RailwayNotebookCanvasRepository.h"
#include "backend/repositories/RailwaySourceRepository.h"
#include "backend/repositories/RailwayWorkspaceMediaRepository.h"
#include "backend/client/RailwayExportCalls.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/FileDialogExportDestinationChooser.h"
#include "backend/repositories/RailwayWorkspaceQuizRepository.h"
#include "backend/repositories/RailwayReviewRatingAPI.h"
#include "backend/repositories/RailwayWorkspaceReviewRepository.h"
#include "backend/repositories/RailwayWorkspaceNotesRepository.h"
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"
#include "backend/caches/AccountCacheKeys.h"
#include "backend/RailwayClientIdentity.h"
#include "foundation/PrivateFiles.h"
#include "foundation/UnsentTextFiles.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/MindMapGenerationsAsked.h"
#include "platform/supabase/SupabaseError.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/YouTubePlayerModule.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEnvironment, "Tovan.App")

namespace tovan {

namespace {
// The token functions hold only a guarded pointer to the auth client and return copies.
QCoro::Task<QString> currentAccessToken(QPointer<SupabaseAuthClient> auth)
{
    // A throw inside the coroutine is kept in the task and reaches whoever awaits it, not the code
    // that made the call.
    if (!auth)
        throw SupabaseAuthError::sessionMissing();
    const SupabaseSession session = co_await auth->session();
    co_return QString(session.accessToken);
}

// Asks for a refresh outright, where currentAccessToken takes the session the client offers. The
// pointer is a by-value parameter, so the coroutine frame has its own copy and does not depend on
// the lambda that started it.
QCoro::Task<QString> refreshedAccessToken(QPointer<SupabaseAuthClient> auth)
{
    if (!auth)
        throw SupabaseAuthError::sessionMissing();
    const SupabaseSession session = co_await auth->refreshSession();
    co_return QString(session.accessToken);
}
} // namespace

AppEnvironment::AppEnvironment(AppConfiguration configuration) : AppEnvironment(std::move(configuration), Seams{}) {}

// The settings store is borrowed, whether it comes from the seams or is the standard one. It has
// to outlive this object, because the destructor still calls it. The services are created in the
// body rather than the initialiser list, so the order of the statements below is the order of
// construction.
AppEnvironment::AppEnvironment(AppConfiguration configuration, Seams seams)
    : m_configuration(std::move(configuration)), m_defaults(seams.defaults ? seams.defaults : &UserDefaults::standard())
{
    // Plain http to 127.0.0.1 only when the configuration was loaded with the loopback switch on
    // (the local stand-in), or for a test.
    const bool loopbackHttp = seams.allowLoopbackHttpForTesting || m_configuration.allowsLoopbackHttp;
    m_homeDashboardCache = std::make_unique<HomeDashboardCache>(*m_defaults);
    m_routeLoading = std::make_unique<RouteLoadingCoordinator>(seams.routeLoadingSafetyTimeout,
                                                               RouteLoadingCoordinator::defaultCompletionDelay,
                                                               &RouteLoadingCoordinator::randomHue);
    m_backgroundActivities = std::make_unique<BackgroundActivityManager>();
    m_routeCoordinator = std::make_unique<TovanRouteCoordinator>();
    // A raw pointer for the notice handlers below. It stays valid as long as the coordinator does,
    // and the destructor detaches the handlers before that goes.
    TovanRouteCoordinator* notices = m_routeCoordinator.get();
    // The sentence told, whichever it was, goes once the settings are written again.
    auto settingsNotice = std::make_shared<QString>();
    // The text depends on whether the store names an obstruction, so the one chosen is kept in the
    // string both handlers share. The other handler can then remove exactly the sentence that was
    // added.
    m_defaults->setWriteFailureHandler([notices, defaults = m_defaults, settingsNotice] {
        const QString obstruction = defaults->lastWriteObstruction();
        *settingsNotice = obstruction.isEmpty() ? settingsNotSavedText() : settingsBlockedText(obstruction);
        notices->addNotice(*settingsNotice);
    });
    // std::exchange hands over the remembered sentence and leaves the string empty for the next
    // failure.
    m_defaults->setWrittenAgainHandler([notices, settingsNotice] {
        notices->removeNotice(std::exchange(*settingsNotice, QString()));
    });
    m_navigationRestoration = std::make_unique<TovanNavigationRestorationStore>(
        *m_defaults, TovanNavigationRestorationStore::defaultPrefix(), TovanNavigationRestorationStore::defaultMaximumAge);
    // The factory is kept as a member because makeScreenServices passes the same one to the
    // workspace screens; a test's replacement therefore reaches them as well as the connectivity
    // observer.
    m_networkPathMonitor =
        seams.networkPathMonitor ? seams.networkPathMonitor : NetworkPathMonitorFactory(makeSystemNetworkPathMonitor);
    m_connectivity = std::make_unique<TovanConnectivityObserver>(m_networkPathMonitor);

    SupabaseClient::Options options;
    options.auth.redirectURL = QUrl(QStringLiteral("tovan://auth-callback"));
    // The auth option takes a second argument, a callback, which the seam does not have; the
    // adapter drops it and passes on only the URL and the result.
    if (seams.openURL)
        options.auth.openURL = [open = seams.openURL](const QUrl& url, std::function<void()>) { return open(url); };
    options.auth.defaults = m_defaults;
    options.sessionStore = seams.sessionStore;
    m_exportDestinationChooser = seams.exportDestinationChooser;
    m_revealExportedFile = seams.revealExportedFile;
    options.allowLoopbackHttpForTesting = loopbackHttp;
    m_supabase = std::make_unique<SupabaseClient>(m_configuration.supabaseURL, m_configuration.supabasePublishableKey,
                                                  std::move(options));

    // The token functions may be called long after this constructor, so they hold a QPointer,
    // which turns null when the auth client is destroyed, instead of a raw pointer.
    const QPointer<SupabaseAuthClient> auth(m_supabase->auth());
    // The first function supplies the token in use and the second a renewed one. The lambdas are
    // plain functions that start the coroutines above, so no coroutine refers to their captures.
    m_railway = std::make_unique<RailwayAPIClient>(
        m_configuration.railwayBaseURL, RailwayAPIClient::makeSession(), RailwayClientIdentity::current(),
        [auth] { return currentAccessToken(auth); }, [auth] { return refreshedAccessToken(auth); });
    m_workspaceRepository = std::make_unique<SupabaseWorkspaceRepository>(m_supabase.get(), *m_railway);
    m_workspaceList = std::make_unique<WorkspaceListModel>(*m_workspaceRepository);
    m_homeDashboardRepository = std::make_unique<RailwayHomeDashboardRepository>(*m_railway);
    m_workspaceExperienceRepository = std::make_shared<SupabaseWorkspaceExperienceRepository>(m_supabase.get(), *m_railway);
    m_workspaceNotesRepository = std::make_shared<RailwayWorkspaceNotesRepository>(*m_railway);
    m_workspaceReviewRepository = std::make_unique<RailwayWorkspaceReviewRepository>(*m_railway);
    // Created before the coordinator and shared with it. The workspace screens receive the same
    // queue, so a rating they add is in the queue the coordinator works on.
    m_pendingReviewQueue = std::make_shared<PendingReviewQueue>();
    m_reviewSync = std::make_unique<ReviewSyncCoordinator>(m_pendingReviewQueue,
                                                           std::make_shared<RailwayReviewRatingAPI>(*m_railway));
    m_sourceRepository = std::make_unique<RailwaySourceRepository>(*m_railway, loopbackHttp);
    m_workspaceMediaRepository = std::make_shared<RailwayWorkspaceMediaRepository>(*m_railway);
    m_quizRepository = std::make_unique<RailwayWorkspaceQuizRepository>(*m_railway);
    m_quizSnapshotCache =
        std::make_unique<WorkspaceQuizSnapshotCache>(*m_defaults, WorkspaceQuizSnapshotCache::defaultPrefix());
    m_quizRestorationStore = std::make_unique<QuizRestorationStore>(*m_defaults, QuizRestorationStore::defaultPrefix());
    m_unsentText = std::make_unique<UnsentTextStore>(seams.unsentTextFolder.isEmpty() ? UnsentTextFiles::defaultFolder()
                                                                                      : seams.unsentTextFolder);
    // Both handlers use the same fixed sentence, so the text itself identifies the notice to
    // remove and nothing has to be remembered, unlike the settings notice above.
    m_unsentText->setNotKeptHandler([notices] { notices->addNotice(unsentTextNotSavedText()); });
    m_unsentText->setKeptAgainHandler([notices] { notices->removeNotice(unsentTextNotSavedText()); });
    m_mindMapGenerationsAsked = std::make_unique<MindMapGenerationsAsked>();
    // Kept for makeScreenServices, whose source repositories must follow the same loopback rule as
    // the one built here.
    m_allowLoopbackHttp = loopbackHttp;
}

// The handlers hold a raw pointer to the route coordinator. They are detached in the destructor
// body, while the members still exist; a settings write after that would otherwise call into a
// destroyed coordinator.
AppEnvironment::~AppEnvironment()
{
    m_defaults->setWriteFailureHandler({}); // the store outlives the notice it would set
    m_defaults->setWrittenAgainHandler({});
    m_unsentText->setNotKeptHandler({});
    m_unsentText->setKeptAgainHandler({});
}

QString AppEnvironment::temporaryExportsFolder()
{
    return exportParkingFolder();
}

// Runs as a coroutine: the settings entries are removed first, and the steps after the wait start
// only once the cancelling of the rating flushes has finished. The environment must stay alive
// until the task ends, because members are used on both sides of the wait. The exports folder and
// the video player's data are cleared without regard to the account, since neither call takes its
// id.
QCoro::Task<void> AppEnvironment::purgeLocalData(QUuid accountID)
{
    // Home dashboard, navigation key, assessment snapshots and routes, presentations.
    const TovanNavigationRestorationStore* navigation = m_navigationRestoration.get();
    // The navigation store is cleared through a callback, so its own clear method decides which
    // entry belongs to the account.
    purgeAccountDefaults(accountID, *m_defaults, [navigation, accountID] { navigation->clear(accountID); });
    // Its unsent texts go with the sign-out or the other account's sign-in (RootModel asks the
    // store), not here: after a session the service ended they wait for the account's return.
    // Its queued ratings stay on disk: they go out at the account's next sign-in.
    co_await m_reviewSync->cancelFlushes(accountID);
    // The reader states held in memory and the slide previews on disk.
    SourceReaderSessionCache::shared().purgeAccount(accountID);
    // The video player's cookies and cache (it keeps them in memory only, for this run).
    youTubePlayerModule::purgeWebsiteDataIfLoaded();
    // No response cache exists to clear: every network manager here runs without one.
    files::removeFolder(temporaryExportsFolder());
    co_return;
}

// Each call makes a new model, while the media repository and the activity manager are shared by
// the models made here.
std::shared_ptr<WorkspaceMediaModel> AppEnvironment::makeWorkspaceMediaModel(QUuid workspaceID,
                                                                             QWidget* dialogParent) const
{
    WorkspaceMediaModel::Services services;
    services.workspaceID = workspaceID;
    services.repository = m_workspaceMediaRepository;
    services.backgroundActivities = m_backgroundActivities.get();
    // Without a replacement from the seams, each model gets its own file dialog chooser, tied to
    // the widget of the screen that asked. A replacement is shared by the models and ignores
    // dialogParent.
    services.destinationChooser = m_exportDestinationChooser
                                      ? m_exportDestinationChooser
                                      : std::make_shared<FileDialogExportDestinationChooser>(dialogParent);
    services.revealExportedFile = m_revealExportedFile;
    return WorkspaceMediaModel::create(std::move(services));
}

// Fills the bundle with a mixture of ownership: shared pointers keep their services alive, while
// the raw pointers and the review repository's non-owning shared pointer are borrowed from this
// object. A screen must therefore not use the bundle after the environment has gone.
DestinationScreenServices AppEnvironment::makeScreenServices(std::function<void()> signOut) const
{
    DestinationScreenServices services;
    NotebookCanvasDestinationServices& canvas = services.canvas;
    // The factories below capture this copy by value, so they do not refer back to m_railway when
    // a screen calls them later.
    const RailwayAPIClient client = *m_railway;
    const bool loopbackHttp = m_allowLoopbackHttp;
    // A factory, not an instance: each call gives the caller a canvas repository of its own.
    canvas.makeCanvasRepository = [client] { return std::make_shared<RailwayNotebookCanvasRepository>(client); };
    canvas.makeSourceRepository = [client, loopbackHttp] {
        return std::make_shared<RailwaySourceRepository>(client, loopbackHttp);
    };
    canvas.backgroundActivities = m_backgroundActivities.get();
    canvas.signOut = std::move(signOut);
    canvas.defaults = m_defaults;
    canvas.unsentText = m_unsentText.get();
    canvas.mindMapGenerationsAsked = m_mindMapGenerationsAsked.get();
    WorkspaceExperienceDestinationServices& workspace = services.workspace;
    workspace.repository = m_workspaceExperienceRepository;
    workspace.sourceRepository = std::make_shared<RailwaySourceRepository>(client, loopbackHttp);
    workspace.notesRepository = m_workspaceNotesRepository;
    // The environment owns the review repository; the screens only borrow it.
    workspace.reviewRepository =
        std::shared_ptr<const WorkspaceReviewRepository>(std::shared_ptr<void>(), m_workspaceReviewRepository.get());
    workspace.pendingReviewQueue = m_pendingReviewQueue;
    workspace.reviewSync = m_reviewSync.get();
    workspace.quizRepository = m_quizRepository.get();
    workspace.quizSnapshotCache = m_quizSnapshotCache.get();
    workspace.quizRestorationStore = m_quizRestorationStore.get();
    workspace.backgroundActivities = m_backgroundActivities.get();
    // Captures this, so the environment must still exist when a screen asks for its media model.
    workspace.makeMediaModel = [this](QUuid workspaceID, QWidget* dialogParent) {
        return makeWorkspaceMediaModel(workspaceID, dialogParent);
    };
    workspace.networkPathMonitor = m_networkPathMonitor;
    workspace.unsentText = m_unsentText.get();
    return services;
}

// Hands over borrowed pointers to the services and a purge callback that captures this. The model
// is created without a parent here, so the caller has to take ownership; makeRootView passes it
// straight to the root view.
RootModel* AppEnvironment::makeRootModel()
{
    RootModel::Services services;
    services.auth = m_supabase->auth();
    services.purgeLocalData = [this](QUuid account) { return purgeLocalData(account); };
    services.routeLoading = m_routeLoading.get();
    services.backgroundActivities = m_backgroundActivities.get();
    services.connectivity = m_connectivity.get();
    services.workspaceList = m_workspaceList.get();
    services.routeCoordinator = m_routeCoordinator.get();
    services.reviewSync = m_reviewSync.get();
    services.unsentText = m_unsentText.get();
    return new RootModel(std::move(services));
}

// The two screen factories are only stored here and run later, when the root view needs a
// signed-out or signed-in screen. What they capture must still exist then, which is why the
// environment has to outlive the returned widget.
QWidget* AppEnvironment::makeRootView(QWidget* parent)
{
    RootView::Screens screens;
    SupabaseClient* supabase = m_supabase.get();
    screens.makeSignedOut = [supabase](QWidget* parent) -> QWidget* { return new AuthenticationView(supabase, parent); };
    screens.makeSignedIn = [this](RootModel& model, QWidget* parent) -> QWidget* {
        // Filled by position, so the entries must keep the order of the fields in Services; the
        // last one is left at its default.
        WorkspaceListNavigator::Services services{m_workspaceList.get(),
                                                  m_routeLoading.get(),
                                                  m_routeCoordinator.get(),
                                                  m_navigationRestoration.get(),
                                                  m_homeDashboardRepository.get(),
                                                  m_homeDashboardCache.get(),
                                                  {}};
        // The session is dereferenced without a test, so this factory may run only while the model
        // has one.
        auto* view = new WorkspaceListView(services, *model.session(), parent);
        view->setScreenServices(makeScreenServices([root = &model] { root->signOut(); }));
        const RailwayAPIClient client = *m_railway;
        view->setSearchService(std::make_shared<RailwayGlobalSearchService>(client));
        // The updater is read when the signed-in screen is built. One given to setSettingsUpdater
        // later reaches only the screens built after it.
        view->setSettingsServices(std::make_shared<AuthenticatedSettingsAccount>(m_supabase->auth(), client),
                                  [root = QPointer<RootModel>(&model)] {
                                      if (root)
                                          root->signOut();
                                  },
                                  m_settingsUpdater);
        // A token refresh keeps the screen and hands it the new session.
        QObject::connect(&model, &RootModel::changed, view, [view, root = &model] {
            // The changed signal also arrives at sign-out, when there may be no session, or with
            // another account's session. Only one with the same user id is passed on, so this
            // screen does not switch accounts. The view is the connection's context object, so Qt
            // drops the connection when the view is destroyed.
            const auto session = root->session();
            if (session && session->user.id == view->session().user.id)
                view->setSession(*session);
        });
        return view;
    };
    // The route capsule belongs to the signed-in screen, above its dialogs.
    return new RootView(makeRootModel(), m_backgroundActivities.get(), nullptr, std::move(screens), parent);
}

// Goes to the auth client, while handleRouteURL goes to the route coordinator; the caller has to
// tell the two kinds of URL apart beforehand.
void AppEnvironment::handleAuthCallback(const QUrl& url)
{
    m_supabase->auth()->handle(url);
}

void AppEnvironment::handleRouteURL(const QUrl& url)
{
    m_routeCoordinator->handle(url);
}

// nullopt means the unsent texts were saved and quitting needs no question; otherwise the returned
// sentence is the one to put to the learner.
std::optional<QString> AppEnvironment::saveBeforeQuit()
{
    if (m_unsentText->saveBeforeQuit())
        return std::nullopt;
    return unsentTextLostAtQuitText();
}

// The screens' unsent text is finished first, and only then does the auth client complete its
// outstanding writes, with quitWriteLimit (3000 ms) as the limit for that second step alone.
void AppEnvironment::finishPendingWork()
{
    // What the screens still on display hold, typed in the last moment too.
    m_unsentText->finishPendingWork();
    m_supabase->auth()->finishPendingWrites(quitWriteLimit);
}

} // namespace tovan
