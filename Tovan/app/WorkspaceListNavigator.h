#pragma once

#include "app/routing/TovanRouteDescriptor.h"
#include "contracts/assessments/QuizGapAction.h"
#include "contracts/home/HomeDashboard.h"
#include "contracts/workspaces/Workspace.h"
#include "home/model/HomeDestination.h"
#include "home/model/TovanNavigationHistory.h"
#include "ui-kit/RouteLoadingCoordinator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

class HomeDashboardCache;
class HomeDashboardRepository;
class TovanNavigationRestorationStore;
class TovanRouteCoordinator;
class WorkspaceListModel;

// The signed-in account's navigation, one per account: the history with back and forward, the
// route loading tokens of the destinations still loading, route links and the one restoration, the
// directory refreshes, and which overlay is up. `WorkspaceListView` shows it; screens call it.
class WorkspaceListNavigator : public QObject {
    Q_OBJECT
public:
    struct Services {
        WorkspaceListModel* model = nullptr;
        RouteLoadingCoordinator* routeLoading = nullptr;
        TovanRouteCoordinator* routeCoordinator = nullptr;
        const TovanNavigationRestorationStore* restoration = nullptr;
        const HomeDashboardRepository* homeRepository = nullptr;
        const HomeDashboardCache* homeCache = nullptr;
        std::function<QDateTime()> now; // the current time; the system clock when empty
    };
    struct Account {
        QUuid userID;
        QString displayName; // what the home dashboard greets with
        QString slug;        // the account name the screens show
        bool operator==(const Account&) const = default;
    };

    WorkspaceListNavigator(Services services, Account account, QObject* parent = nullptr);
    ~WorkspaceListNavigator() override;

    const Account& account() const { return m_account; }
    // The same account under new names (the learner renamed it); another user id is ignored.
    void setAccount(const Account& account);
    WorkspaceListModel* model() const { return m_services.model; }
    RouteLoadingCoordinator* routeLoading() const { return m_services.routeLoading; }
    const TovanNavigationHistory& history() const { return m_history; }
    const TovanNavigationLocation& current() const { return m_history.current(); }
    // The account's workspaces as its saved home dashboard has them; none without one.
    static std::optional<QList<Workspace>> savedWorkspaces(const HomeDashboardCache& cache, const QUuid& userID);

    bool canGoBack() const { return m_history.canGoBack(); }
    bool canGoForward() const { return m_history.canGoForward(); }
    int dashboardRevision() const { return m_dashboardRevision; }
    const std::optional<QString>& directoryLoadError() const { return m_directoryLoadError; }
    const std::optional<HomeDashboard>& searchDashboard() const { return m_searchDashboard; }
    bool newWorkspacePresented() const { return m_newWorkspacePresented; }
    bool showingSettings() const { return m_showingSettings; }
    bool showingDiagnostics() const { return m_showingDiagnostics; }
    bool restoredContinuity() const { return m_restoredContinuity; }
    bool isDialogShown() const { return m_searchDashboard || m_newWorkspacePresented || m_showingSettings; }
    const QHash<HomeDestination, LoadingToken>& loadingTokens() const { return m_loadingTokens; }
    std::optional<LoadingToken> loadingToken(const HomeDestination& destination) const;

    // Moving about. `newWorkspace` opens the popup instead and records nothing.
    void navigate(const HomeDestination& destination);
    void goHome();
    void goBack();
    void goForward();
    void openWorkspace(const QUuid& workspaceID, const QString& name, WorkspaceSection section);
    void exploreQuizGap(const QUuid& workspaceID, const QString& name, const QuizGapAction& action);
    // The workspace screen now shown moved to `section` by its own tabs: the current entry names
    // that section, so Back, Forward and the saved route return to it. Nothing is shown anew.
    void recordWorkspaceSection(const QUuid& workspaceID, WorkspaceSection section);

    // The actions the destination builders hand to their screens. Each holds the navigator weakly
    // (a screen may outlive the account's navigation) and captures the ids it names.
    struct WorkspaceScreenActions {
        std::function<void()> navigateToSources;              // this workspace at Sources
        std::function<void(const QuizGapAction&)> exploreGap; // the quiz gap as a new question
    };
    struct CanvasScreenActions {
        // In the canvas's own workspace, whatever workspace or notebook the caller names.
        std::function<void(const QString& workspaceName, WorkspaceSection section)> openWorkspaceSection;
        std::function<void(const QUuid& notebookID, const QUuid& questionID)> openNotebookQuestion;
        std::function<void()> onReady;
    };
    struct QuizGapComposerActions {
        std::function<void()> backToAssessments; // the workspace at Quizzes
        std::function<void()> onAppear;          // ends the capsule
    };
    // `openWorkspace(section:)` and `exploreQuizGap(_:)` for one workspace.
    std::function<void(WorkspaceSection)> openWorkspaceAction(const QUuid& workspaceID, const QString& name);
    std::function<void(const QuizGapAction&)> exploreQuizGapAction(const QUuid& workspaceID, const QString& name);
    // `finishRouteLoading(for:)` with the destination a screen was built for.
    std::function<void()> readyAction(const HomeDestination& destination);
    WorkspaceScreenActions workspaceScreenActions(const QUuid& workspaceID, const QString& name);
    CanvasScreenActions canvasScreenActions(const QUuid& workspaceID, const HomeDestination& destination);
    QuizGapComposerActions quizGapComposerActions(const QUuid& workspaceID, const QString& name,
                                                  const HomeDestination& destination);

    // Overlays.
    void openSearch();
    void closeSearch();
    void openSettings();
    void closeSettings();
    void showDiagnostics();
    void showDiagnosticsFromSettings();
    void setNewWorkspacePresented(bool presented);
    void dismissRouteNotice();

    // The popup's completion: a fresh dashboard next time, and the new workspace opens.
    void didCreateWorkspace(const Workspace& workspace);

    // Route loading.
    void beginRouteLoading(const HomeDestination& destination);
    void finishRouteLoading(const HomeDestination& destination);
    void persistNavigation();

    // Route handling: the account task, the one restoration and the pending link.
    QCoro::Task<void> resumeNavigation();
    void restoreNavigationIfNeeded();
    void consumePendingRoute();
    bool applyRoute(const TovanRouteDescriptor& route);
    // "Try Again" of the failed list: idle, load, and once loaded the route steps the failure skipped.
    QCoro::Task<void> retryLoad();
    // Those steps, once the list stands after the account task or Try Again asked for them.
    void runDueRouteSteps();

    // The directory.
    // True when it stored a fresh dashboard; false when superseded or its list was reset meanwhile,
    // having written nothing. Throws when the list is not loaded or the load fails.
    QCoro::Task<bool> refreshDirectory(std::optional<QUuid> expectingRemovalOf);
    QCoro::Task<bool> directoryDidDelete(QUuid workspaceID);
    QCoro::Task<void> reloadDirectory();
    QCoro::Task<void> loadDirectoryIfNeeded();
    void startDirectoryReload();

    // The dashboard the search dialog searches when none is saved for the account.
    static HomeDashboard fallbackDashboard(const QString& userName, const QList<Workspace>& workspaces,
                                           const QDateTime& now);
    static QString loadingLabel(const HomeDestination& destination);

Q_SIGNALS:
    void locationChanged();
    void historyChanged();
    // The account's names changed; headers show the new ones.
    void accountChanged();
    // The current entry was restated for the screen already shown (no new screen is wanted).
    void currentRestated();
    void dashboardRevisionChanged();
    void directoryLoadErrorChanged();
    void overlaysChanged();

private:
    void show(const TovanNavigationLocation& location);
    // After back or forward: the place reached starts loading and is saved; none changes nothing.
    void moved(const std::optional<TovanNavigationLocation>& reached);
    void setDirectoryLoadError(std::optional<QString> error);
    QDateTime now() const;

    Services m_services;
    Account m_account;
    TovanNavigationHistory m_history;
    QHash<HomeDestination, LoadingToken> m_loadingTokens;
    int m_dashboardRevision = 0;
    std::optional<QString> m_directoryLoadError;
    std::optional<HomeDashboard> m_searchDashboard;
    bool m_newWorkspacePresented = false;
    bool m_showingSettings = false;
    bool m_showingDiagnostics = false;
    bool m_restoredContinuity = false;
    // The account task (or Try Again) waits for the list to run the restoration and a waiting link.
    bool m_routeStepsDue = false;
    // Each directory refresh takes a fresh token; only the newest may write.
    QUuid m_refreshToken;
};

} // namespace tovan
