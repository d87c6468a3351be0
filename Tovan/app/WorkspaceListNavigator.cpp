/*
 * Drives where the signed-in user is: it pushes destinations onto a history, saves the current
 * place for the account and signals the change. Opening a destination also begins a loading token,
 * which the screen's ready action finishes. Saved places and incoming route requests both need a
 * workspace list, so they wait until the model has one and then pass through applyRoute. The
 * directory refresh fetches a dashboard, drops results overtaken by a newer refresh, and updates
 * the cache before the list.
 */
#include "app/WorkspaceListNavigator.h"

#include "backend/TovanFailurePresentation.h"
#include "app/WorkspaceDirectoryRefreshError.h"
#include "app/WorkspaceListModel.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "foundation/Async.h"
#include "foundation/UuidText.h"

#include <QPointer>
#include <QSet>

namespace tovan {

namespace {
namespace workspacelistnavigator_detail {

// A title "Offline" and a message "Check your connection." become "Offline. Check your
// connection."
QString failureText(const std::exception_ptr& error, const QString& subject)
{
    const TovanFailurePresentation presentation(error, subject);
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

// Why a directory refresh wrote nothing.
class DirectoryListNotLoadedError : public TovanError {
public:
    // A type of its own lets reloadDirectory ignore just this case, while directoryDidDelete
    // reports it like other failures.
    DirectoryListNotLoadedError() : TovanError(QStringLiteral("The workspace list isn’t loaded yet.")) {}
};

} // namespace workspacelistnavigator_detail
} // namespace

WorkspaceListNavigator::WorkspaceListNavigator(Services services, Account account, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_account(std::move(account))
{
    // Every new request (each has a fresh id) is tried at once; one that waits for the list stays.
    connect(m_services.routeCoordinator, &TovanRouteCoordinator::pendingChanged, this,
            &WorkspaceListNavigator::consumePendingRoute);
    // The list can stand (saved rows while the service is silent) long before its request ends:
    // the account task's route steps run as soon as there is one.
    if (m_services.model)
        connect(m_services.model, &WorkspaceListModel::stateChanged, this, &WorkspaceListNavigator::runDueRouteSteps);
    // An offline start shows this account's saved home under its offline notice instead of a dead end.
    if (m_services.model && m_services.homeCache)
        m_services.model->setSavedWorkspaces([cache = m_services.homeCache, userID = m_account.userID] {
            // The callback captures the cache and user ID but not the navigator, and it reads the
            // cache anew at each call.
            return savedWorkspaces(*cache, userID);
        });
}

std::optional<QList<Workspace>> WorkspaceListNavigator::savedWorkspaces(const HomeDashboardCache& cache, const QUuid& userID)
{
    const std::optional<HomeDashboard> dashboard = cache.load(userID);
    // No dashboard means no saved rows, so the model goes on to its failure state; a dashboard
    // without workspaces gives an empty list, which the model shows as loaded.
    if (!dashboard)
        return std::nullopt;
    QList<Workspace> rows;
    // The saved row's last activity time fills both of the last two fields.
    for (const HomeWorkspace& saved : dashboard->workspaces)
        rows.append(Workspace{saved.id, saved.name, saved.gradientIndex, saved.lastActivityAt, saved.lastActivityAt});
    return rows;
}

WorkspaceListNavigator::~WorkspaceListNavigator() = default;

QDateTime WorkspaceListNavigator::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

void WorkspaceListNavigator::setAccount(const Account& account)
{
    // Takes changed details of the same user only; another user's account is ignored here.
    if (account.userID != m_account.userID || account == m_account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

std::optional<LoadingToken> WorkspaceListNavigator::loadingToken(const HomeDestination& destination) const
{
    const auto found = m_loadingTokens.constFind(destination);
    if (found == m_loadingTokens.constEnd())
        return std::nullopt;
    return *found;
}

QString WorkspaceListNavigator::loadingLabel(const HomeDestination& destination)
{
    return destination.is<HomeDestination::Workspace>() ? QStringLiteral("Loading workspace") : QStringLiteral("Loading");
}

void WorkspaceListNavigator::show(const TovanNavigationLocation& location)
{
    // Home has no destination and so gets no loading token.
    if (location.destination) {
        beginRouteLoading(*location.destination);
        // The directory ends its own capsule at once: it only shows the completion delay.
        if (location.destination->is<HomeDestination::Workspaces>())
            finishRouteLoading(*location.destination);
    }
}

void WorkspaceListNavigator::navigate(const HomeDestination& destination)
{
    // The new workspace form is an overlay, not a place: it adds no history entry. The old
    // creation error is cleared so that the form opens without it.
    if (destination.is<HomeDestination::NewWorkspace>()) {
        m_services.model->setMutationError(std::nullopt);
        setNewWorkspacePresented(true);
        return;
    }
    const auto location = TovanNavigationLocation::to(destination);
    // Opening the current place again neither adds a history entry nor begins a token.
    if (location == current())
        return;
    // The token is begun and the place saved before the signals, so listeners already find both in
    // order.
    beginRouteLoading(destination);
    m_history.push(location);
    persistNavigation();
    if (destination.is<HomeDestination::Workspaces>())
        finishRouteLoading(destination);
    Q_EMIT historyChanged();
    Q_EMIT locationChanged();
}

void WorkspaceListNavigator::goHome()
{
    if (current().isHome())
        return;
    m_history.push(TovanNavigationLocation::home());
    persistNavigation();
    Q_EMIT historyChanged();
    Q_EMIT locationChanged();
}

void WorkspaceListNavigator::goBack()
{
    moved(m_history.goBack());
}

void WorkspaceListNavigator::goForward()
{
    moved(m_history.goForward());
}

void WorkspaceListNavigator::moved(const std::optional<TovanNavigationLocation>& reached)
{
    // Without a reached location nothing moved, so nothing is saved or signalled.
    if (!reached)
        return;
    show(*reached);
    persistNavigation();
    Q_EMIT historyChanged();
    Q_EMIT locationChanged();
}

void WorkspaceListNavigator::openWorkspace(const QUuid& workspaceID, const QString& name, WorkspaceSection section)
{
    navigate(HomeDestination::workspace(workspaceID, name, section));
}

void WorkspaceListNavigator::exploreQuizGap(const QUuid& workspaceID, const QString& name, const QuizGapAction& action)
{
    navigate(HomeDestination::QuizGap{workspaceID, name, action.canvasId, action.rootQuestionId, action.principleId,
                                      action.id, action.proposedQuestion});
}

void WorkspaceListNavigator::recordWorkspaceSection(const QUuid& workspaceID, WorkspaceSection section)
{
    const std::optional<HomeDestination>& here = current().destination;
    // Only the places the workspace screen shows; a canvas or composer of this workspace keeps its entry.
    if (!here || here->workspaceID() != workspaceID
        || !(here->is<HomeDestination::Workspace>() || here->is<HomeDestination::Source>()
             || here->is<HomeDestination::Assessment>() || here->is<HomeDestination::WorkspaceExport>()))
        return;
    // Already there: a note link keeps its canvas and block.
    if (const auto* workspace = here->as<HomeDestination::Workspace>(); workspace && workspace->section == section)
        return;
    const HomeDestination restated =
        HomeDestination::workspace(workspaceID, here->workspaceName().value_or(QString()), section);
    // Rewrites the current entry instead of pushing one, so switching sections adds no steps to
    // Back. Listeners get currentRestated rather than locationChanged, as the user has not gone to
    // another place.
    m_history.restateCurrent(TovanNavigationLocation::to(restated));
    persistNavigation();
    Q_EMIT currentRestated();
    Q_EMIT historyChanged();
}

// The returned function may outlive the navigator; its QPointer then makes the call do nothing.
// The other action builders below work the same way.
std::function<void(WorkspaceSection)> WorkspaceListNavigator::openWorkspaceAction(const QUuid& workspaceID,
                                                                                 const QString& name)
{
    QPointer<WorkspaceListNavigator> self(this);
    return [self, workspaceID, name](WorkspaceSection section) {
        if (self)
            self->openWorkspace(workspaceID, name, section);
    };
}

std::function<void(const QuizGapAction&)> WorkspaceListNavigator::exploreQuizGapAction(const QUuid& workspaceID,
                                                                                       const QString& name)
{
    QPointer<WorkspaceListNavigator> self(this);
    return [self, workspaceID, name](const QuizGapAction& action) {
        if (self)
            self->exploreQuizGap(workspaceID, name, action);
    };
}

// The destination is copied as the key of its loading token, so it must equal the one that was
// navigated to.
std::function<void()> WorkspaceListNavigator::readyAction(const HomeDestination& destination)
{
    QPointer<WorkspaceListNavigator> self(this);
    return [self, destination] {
        if (self)
            self->finishRouteLoading(destination);
    };
}

WorkspaceListNavigator::WorkspaceScreenActions WorkspaceListNavigator::workspaceScreenActions(const QUuid& workspaceID,
                                                                                               const QString& name)
{
    auto open = openWorkspaceAction(workspaceID, name);
    return {[open] { open(WorkspaceSection::sources); }, exploreQuizGapAction(workspaceID, name)};
}

WorkspaceListNavigator::CanvasScreenActions WorkspaceListNavigator::canvasScreenActions(const QUuid& workspaceID,
                                                                                         const HomeDestination& destination)
{
    QPointer<WorkspaceListNavigator> self(this);
    CanvasScreenActions actions;
    // The name comes with each call rather than being captured, so the canvas screen can pass the
    // one it currently holds.
    actions.openWorkspaceSection = [self, workspaceID](const QString& name, WorkspaceSection section) {
        if (self)
            self->openWorkspace(workspaceID, name, section);
    };
    actions.openNotebookQuestion = [self, workspaceID](const QUuid& notebookID, const QUuid& questionID) {
        if (self)
            self->navigate(HomeDestination::Question{workspaceID, notebookID, questionID});
    };
    actions.onReady = readyAction(destination);
    return actions;
}

WorkspaceListNavigator::QuizGapComposerActions WorkspaceListNavigator::quizGapComposerActions(
    const QUuid& workspaceID, const QString& name, const HomeDestination& destination)
{
    auto open = openWorkspaceAction(workspaceID, name);
    return {[open] { open(WorkspaceSection::quizzes); }, readyAction(destination)};
}

HomeDashboard WorkspaceListNavigator::fallbackDashboard(const QString& userName, const QList<Workspace>& workspaces,
                                                        const QDateTime& now)
{
    HomeDashboard d;
    d.userName = userName;
    for (const Workspace& w : workspaces) {
        HomeWorkspace row;
        row.id = w.id;
        row.name = w.name;
        row.gradientIndex = w.gradientIndex;
        row.lastActivityAt = w.updatedAt;
        d.workspaces.append(row);
    }
    d.fetchedAt = now;
    return d;
}

void WorkspaceListNavigator::openSearch()
{
    // A stored dashboard is also the mark that search is open, so a second call keeps the snapshot
    // already in use.
    if (m_searchDashboard)
        return;
    if (auto cached = m_services.homeCache->load(m_account.userID)) {
        m_searchDashboard = std::move(cached);
    } else {
        const QList<Workspace>* list = m_services.model->workspaces();
        // If the list is not loaded either, search opens over an empty dashboard.
        m_searchDashboard = fallbackDashboard(m_account.displayName, list ? *list : QList<Workspace>{}, now());
    }
    Q_EMIT overlaysChanged();
}

void WorkspaceListNavigator::closeSearch()
{
    if (!m_searchDashboard)
        return;
    m_searchDashboard.reset();
    Q_EMIT overlaysChanged();
}

void WorkspaceListNavigator::openSettings()
{
    if (m_showingSettings)
        return;
    m_showingSettings = true;
    Q_EMIT overlaysChanged();
}

void WorkspaceListNavigator::closeSettings()
{
    if (!m_showingSettings)
        return;
    m_showingSettings = false;
    Q_EMIT overlaysChanged();
}

void WorkspaceListNavigator::showDiagnostics()
{
    m_showingDiagnostics = true;
}

void WorkspaceListNavigator::showDiagnosticsFromSettings()
{
    closeSettings();
    showDiagnostics();
}

void WorkspaceListNavigator::setNewWorkspacePresented(bool presented)
{
    if (m_newWorkspacePresented == presented)
        return;
    m_newWorkspacePresented = presented;
    Q_EMIT overlaysChanged();
}

void WorkspaceListNavigator::dismissRouteNotice()
{
    m_services.routeCoordinator->setNotice(std::nullopt);
}

void WorkspaceListNavigator::didCreateWorkspace(const Workspace& workspace)
{
    // The cached dashboard does not contain the new workspace, so it is cleared before the
    // revision change tells listeners to look again.
    m_services.homeCache->clear(m_account.userID);
    ++m_dashboardRevision;
    Q_EMIT dashboardRevisionChanged();
    navigate(HomeDestination::workspace(workspace.id, workspace.name));
}

void WorkspaceListNavigator::beginRouteLoading(const HomeDestination& destination)
{
    const LoadingToken token = m_services.routeLoading->begin(loadingLabel(destination));
    m_loadingTokens.insert(destination, token);
}

void WorkspaceListNavigator::finishRouteLoading(const HomeDestination& destination)
{
    const auto found = m_loadingTokens.find(destination);
    // Ready actions can fire more than once or for a destination without a token; only the first
    // call after a begin finishes anything.
    if (found == m_loadingTokens.end())
        return;
    const LoadingToken token = *found;
    // Erased before finish is called, so a repeated call for the same destination finds no token.
    m_loadingTokens.erase(found);
    m_services.routeLoading->finish(token);
}

void WorkspaceListNavigator::persistNavigation()
{
    m_services.restoration->save(TovanRouteDescriptor::fromLocation(current()), m_account.userID, now());
}

QCoro::Task<void> WorkspaceListNavigator::resumeNavigation()
{
    QPointer<WorkspaceListNavigator> self(this);
    // Set before the load because the model may signal a usable list while the load is still
    // waiting, and runDueRouteSteps must act on that signal.
    m_routeStepsDue = true;
    co_await m_services.model->load();
    if (self)
        self->runDueRouteSteps();
}

QCoro::Task<void> WorkspaceListNavigator::retryLoad()
{
    QPointer<WorkspaceListNavigator> self(this);
    // A link that waited through the failure, and the restoration the failure skipped, run once
    // the list stands.
    m_routeStepsDue = true;
    // The model loads only from Idle, so the failed state has to be cleared first.
    m_services.model->setState(WorkspaceListModel::Idle{});
    co_await m_services.model->load();
    if (self)
        self->runDueRouteSteps();
}

void WorkspaceListNavigator::runDueRouteSteps()
{
    // The list can stand (saved rows while the service is silent) long before its request ends:
    // the steps run as soon as there is one, once.
    if (!m_routeStepsDue || !m_services.model->workspaces())
        return;
    // Cleared before the steps run, so a state change they cause, or the call after the load, does
    // not run them again.
    m_routeStepsDue = false;
    // Restoration goes first but gives way to a pending request, which the next step then opens.
    restoreNavigationIfNeeded();
    consumePendingRoute();
}

void WorkspaceListNavigator::restoreNavigationIfNeeded()
{
    // An explicit request wins over the saved place, so the user does not land on an old screen
    // first.
    if (m_restoredContinuity || m_services.routeCoordinator->pending())
        return;
    const QList<Workspace>* list = m_services.model->workspaces();
    if (!list)
        return;
    // Set before the saved route is read: even when there is none, or it no longer applies, it is
    // not tried again on a later reload.
    m_restoredContinuity = true;
    QSet<QUuid> ids;
    for (const Workspace& w : *list)
        ids.insert(w.id);
    // The store gets the IDs of the listed workspaces along with the user and the current time.
    if (const auto route = m_services.restoration->load(m_account.userID, ids, now()))
        applyRoute(*route); // a saved route that no longer applies is dropped silently
}

void WorkspaceListNavigator::consumePendingRoute()
{
    const auto request = m_services.routeCoordinator->pending();
    // Without a list the request is left pending; runDueRouteSteps calls this again once the list
    // stands.
    if (!request || !m_services.model->workspaces())
        return;
    const bool applied = applyRoute(request->route);
    // Completed whether or not it could be applied, so a request for an unavailable workspace
    // leads to one notice rather than repeated attempts.
    m_services.routeCoordinator->complete(request->id);
    if (!applied)
        m_services.routeCoordinator->setNotice(TovanRouteCoordinator::unavailableNotice());
}

bool WorkspaceListNavigator::applyRoute(const TovanRouteDescriptor& route)
{
    const QList<Workspace>* list = m_services.model->workspaces();
    if (!list)
        return false;
    if (route.kind == TovanRouteDescriptor::Kind::home) {
        goHome();
        return true;
    }
    // The route is resolved against the loaded list; if that gives no destination, the caller
    // decides whether to tell the user.
    const auto destination = route.destination(*list);
    if (!destination)
        return false;
    navigate(*destination);
    return true;
}

void WorkspaceListNavigator::setDirectoryLoadError(std::optional<QString> error)
{
    if (m_directoryLoadError == error)
        return;
    m_directoryLoadError = std::move(error);
    Q_EMIT directoryLoadErrorChanged();
}

// Ends in one of three ways: true when the result was written, false when it was overtaken and
// dropped, and an exception when the refresh failed.
QCoro::Task<bool> WorkspaceListNavigator::refreshDirectory(std::optional<QUuid> expectingRemovalOf)
{
    QPointer<WorkspaceListNavigator> self(this);
    if (!m_services.model->workspaces())
        throw workspacelistnavigator_detail::DirectoryListNotLoadedError();
    const QUuid token = uuid::make();
    // The newest refresh owns the token. If A starts, then B, A finds B's token when it resumes
    // and returns false, whichever answer comes first.
    m_refreshToken = token;
    const HomeDashboardRepository* repository = m_services.homeRepository;
    std::optional<HomeDashboard> dashboard;
    std::exception_ptr failure;
    try {
        dashboard = co_await repository->fetchDashboard();
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone with its account, superseded by a newer refresh, or the list reset under it: write nothing.
    if (!self || self->m_refreshToken != token || !self->m_services.model->workspaces())
        co_return false;
    self->m_refreshToken = QUuid();
    // Rethrown only after the check above, so a failure of an overtaken refresh is not reported.
    if (failure)
        std::rethrow_exception(failure);
    // A dashboard that still lists the deleted workspace is out of date. Throwing here, before
    // anything is written, keeps it out of the cache.
    if (expectingRemovalOf)
        for (const HomeWorkspace& w : dashboard->workspaces)
            if (w.id == *expectingRemovalOf)
                throw WorkspaceDirectoryRefreshError();
    // Saved before the list changes, so listeners of either signal below read the fresh dashboard
    // from the cache.
    self->m_services.homeCache->save(*dashboard, self->m_account.userID);
    QSet<QUuid> ids;
    for (const HomeWorkspace& w : dashboard->workspaces)
        ids.insert(w.id);
    // This only removes rows: a workspace that appears in the dashboard but not in the list is not
    // added.
    self->m_services.model->retainWorkspaces(ids);
    self->setDirectoryLoadError(std::nullopt);
    ++self->m_dashboardRevision;
    Q_EMIT self->dashboardRevisionChanged();
    co_return true;
}

QCoro::Task<bool> WorkspaceListNavigator::directoryDidDelete(QUuid workspaceID)
{
    QPointer<WorkspaceListNavigator> self(this);
    setDirectoryLoadError(std::nullopt);
    std::exception_ptr failure;
    bool refreshed = false;
    try {
        refreshed = co_await refreshDirectory(workspaceID);
    } catch (...) {
        // The exception is held until the navigator is known to exist, since reporting it writes
        // to a member.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure)
        self->setDirectoryLoadError(workspacelistnavigator_detail::failureText(failure, WorkspaceListModel::loadSubject()));
    // False covers a failed refresh as well as an overtaken one; only the failure leaves an error
    // text.
    co_return refreshed;
}

QCoro::Task<void> WorkspaceListNavigator::reloadDirectory()
{
    QPointer<WorkspaceListNavigator> self(this);
    setDirectoryLoadError(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await refreshDirectory(std::nullopt);
    } catch (const workspacelistnavigator_detail::DirectoryListNotLoadedError&) {
        // Nothing to refresh before the list is there.
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        self->setDirectoryLoadError(workspacelistnavigator_detail::failureText(failure, QStringLiteral("your Home dashboard")));
}

QCoro::Task<void> WorkspaceListNavigator::loadDirectoryIfNeeded()
{
    // A standing error stops the automatic load, so a failure is not retried until reloadDirectory
    // is called directly. A cached dashboard makes the load unnecessary.
    if (m_directoryLoadError || m_services.homeCache->load(m_account.userID))
        co_return;
    co_await reloadDirectory();
}

void WorkspaceListNavigator::startDirectoryReload()
{
    // No one awaits this task; reloadDirectory turns refresh failures into the directory error
    // text, so they still reach listeners.
    async::detach(reloadDirectory());
}

} // namespace tovan
