#pragma once

#include "app/AppConfiguration.h"
#include "app/LaunchedEnvironment.h"
#include "app/TovanConnectivityObserver.h"
#include "app/WorkspaceListModel.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/RailwayAPIClient.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/caches/QuizRestorationStore.h"
#include "backend/caches/WorkspaceQuizSnapshotCache.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "backend/repositories/SourceRepository.h"
#include "backend/repositories/WorkspaceExperienceRepository.h"
#include "backend/repositories/WorkspaceMediaRepository.h"
#include "backend/repositories/WorkspaceQuizRepository.h"
#include "backend/repositories/WorkspaceNotesRepository.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "backend/repositories/WorkspaceReviewRepository.h"
#include "foundation/UnsentTextStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewSyncCoordinator.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/RouteLoadingCoordinator.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <chrono>
#include <memory>

namespace tovan {

class RootModel;
struct DestinationScreenServices;
class ExportDestinationChoosing;
class WorkspaceMediaModel;
class MindMapGenerationsAsked;

// The one owner of every long-lived service, built once from the configuration; also purges an
// account's local data when it signs out or another account signs in.
//
// Built so far, in their order: home dashboard cache, route loading, background activities, the
// route coordinator and the navigation restoration store, connectivity observer, Supabase client,
// the backend client with its ephemeral session, the workspace list over its repository, the home
// dashboard repository, the notes repository, the review repository, the pending review queue and
// its sync coordinator, the source repository, the quiz repository with the quiz overview cache and
// the quiz restoration store, the workspace experience repository.
class AppEnvironment : public LaunchedEnvironment {
public:
    // Test seams; the application leaves them empty.
    struct Seams {
        std::shared_ptr<SessionStore> sessionStore;
        std::function<bool(const QUrl&)> openURL;
        bool allowLoopbackHttpForTesting = false;
        NetworkPathMonitorFactory networkPathMonitor;
        UserDefaults* defaults = nullptr; // the standard defaults when empty
        // Where exports go and what shows a written one; the file dialog and the file manager when empty.
        std::shared_ptr<ExportDestinationChoosing> exportDestinationChooser;
        std::function<void(const QString&, std::function<void()>)> revealExportedFile;
        // How long the route capsule stands over a route that never finishes (a silent service).
        std::chrono::milliseconds routeLoadingSafetyTimeout = RouteLoadingCoordinator::defaultSafetyTimeout;
        // Where the unsent texts outlive a quit; the application-support folder's when empty.
        QString unsentTextFolder;
    };

    explicit AppEnvironment(AppConfiguration configuration);
    AppEnvironment(AppConfiguration configuration, Seams seams);
    ~AppEnvironment() override;

    const AppConfiguration& configuration() const { return m_configuration; }
    SupabaseClient* supabase() const { return m_supabase.get(); }
    const RailwayAPIClient& railway() const { return *m_railway; }
    const HomeDashboardRepository& homeDashboardRepository() const { return *m_homeDashboardRepository; }
    std::shared_ptr<const WorkspaceExperienceRepository> workspaceExperienceRepository() const
    {
        return m_workspaceExperienceRepository;
    }
    const WorkspaceReviewRepository& workspaceReviewRepository() const { return *m_workspaceReviewRepository; }
    // The one queue of ratings not yet delivered, and the one coordinator that delivers them.
    std::shared_ptr<PendingReviewQueue> pendingReviewQueue() const { return m_pendingReviewQueue; }
    ReviewSyncCoordinator* reviewSync() const { return m_reviewSync.get(); }
    const SourceRepository& sourceRepository() const { return *m_sourceRepository; }
    const WorkspaceMediaRepository& workspaceMediaRepository() const { return *m_workspaceMediaRepository; }
    const WorkspaceQuizRepository& quizRepository() const { return *m_quizRepository; }
    const WorkspaceQuizSnapshotCache& quizSnapshotCache() const { return *m_quizSnapshotCache; }
    const QuizRestorationStore& quizRestorationStore() const { return *m_quizRestorationStore; }
    // Shared with every Notes section the root builds.
    std::shared_ptr<const WorkspaceNotesRepository> workspaceNotesRepository() const { return m_workspaceNotesRepository; }
    const HomeDashboardCache& homeDashboardCache() const { return *m_homeDashboardCache; }
    RouteLoadingCoordinator* routeLoading() const { return m_routeLoading.get(); }
    BackgroundActivityManager* backgroundActivities() const { return m_backgroundActivities.get(); }
    TovanConnectivityObserver* connectivity() const { return m_connectivity.get(); }
    TovanRouteCoordinator* routeCoordinator() const { return m_routeCoordinator.get(); }
    const TovanNavigationRestorationStore& navigationRestoration() const { return *m_navigationRestoration; }
    WorkspaceListModel* workspaceList() const { return m_workspaceList.get(); }
    UserDefaults& defaults() const { return *m_defaults; }
    // What the learner typed and did not send (left on a screen that went, or held when the service
    // ended the session), for the same account's next visit or sign-in; it outlives a quit.
    UnsentTextStore* unsentText() const { return m_unsentText.get(); }

    // Removes the account's local data: its user-defaults caches (home dashboard, navigation,
    // assessments, presentations), the reader previews and the temporary exports. Its running rating
    // flushes are cancelled first; its queued ratings stay on disk for its next sign-in.
    QCoro::Task<void> purgeLocalData(QUuid accountID);

    // The temporary folder of exports, which the purge deletes (the reader's previews belong to
    // SourceReaderSessionCache).
    static QString temporaryExportsFolder();
    // The window's notice when the settings file cannot be written (a full disk, a read-only home).
    static QString settingsNotSavedText()
    {
        return QStringLiteral("Tovan can’t save its settings: the disk is full or can’t be written. Changes last until "
                              "you quit.");
    }

    // The same when something not ours blocks the settings' lock (`obstruction` says what to remove).
    static QString settingsBlockedText(const QString& obstruction)
    {
        return QStringLiteral("Tovan can’t save its settings: changes last until you quit. ") + obstruction;
    }

    // The window's notice when a text typed and not sent cannot be saved (a full disk, a read-only
    // home, a file of them that cannot be read).
    static QString unsentTextNotSavedText()
    {
        return QStringLiteral("Tovan can’t save what you’ve typed and not sent: it lasts only until Tovan quits.");
    }
    // What the learner is asked as the window closes when such a text would be lost.
    static QString unsentTextLostAtQuitText()
    {
        return QStringLiteral("Tovan couldn’t save what you’ve typed and not sent, and it lasts only until Tovan "
                              "quits.");
    }

    // The media model of one workspace screen: the backend's exports, the one activity manager,
    // and the save dialog over `dialogParent`.
    std::shared_ptr<WorkspaceMediaModel> makeWorkspaceMediaModel(QUuid workspaceID, QWidget* dialogParent) const;

    // Everything the signed-in root hands its screens, whole: each destination builds its real screen.
    DestinationScreenServices makeScreenServices(std::function<void()> signOut) const;

    // The root's services; the root view owns the model made from them.
    RootModel* makeRootModel();

    // LaunchedEnvironment
    QWidget* makeRootView(QWidget* parent) override;
    void handleAuthCallback(const QUrl& url) override;
    void handleRouteURL(const QUrl& url) override;
    void finishPendingWork() override;
    std::optional<QString> saveBeforeQuit() override;
    void setSettingsUpdater(std::shared_ptr<TovanSettingsUpdater> updater) override { m_settingsUpdater = std::move(updater); }
    // How long quitting waits for the session store.
    static constexpr std::chrono::milliseconds quitWriteLimit{3000};

private:
    AppConfiguration m_configuration;
    UserDefaults* m_defaults;
    std::unique_ptr<HomeDashboardCache> m_homeDashboardCache;
    std::unique_ptr<RouteLoadingCoordinator> m_routeLoading;
    std::unique_ptr<BackgroundActivityManager> m_backgroundActivities;
    std::unique_ptr<TovanRouteCoordinator> m_routeCoordinator;
    std::unique_ptr<TovanNavigationRestorationStore> m_navigationRestoration;
    std::unique_ptr<TovanConnectivityObserver> m_connectivity;
    std::unique_ptr<SupabaseClient> m_supabase;
    std::unique_ptr<RailwayAPIClient> m_railway;
    std::unique_ptr<WorkspaceRepository> m_workspaceRepository;
    std::unique_ptr<WorkspaceListModel> m_workspaceList;
    std::unique_ptr<HomeDashboardRepository> m_homeDashboardRepository;
    std::shared_ptr<const WorkspaceExperienceRepository> m_workspaceExperienceRepository;
    std::shared_ptr<const WorkspaceNotesRepository> m_workspaceNotesRepository;
    std::unique_ptr<WorkspaceReviewRepository> m_workspaceReviewRepository;
    std::shared_ptr<PendingReviewQueue> m_pendingReviewQueue;
    std::unique_ptr<ReviewSyncCoordinator> m_reviewSync;
    std::unique_ptr<SourceRepository> m_sourceRepository;
    // Shared: a running export job holds it after its workspace screen has gone.
    std::shared_ptr<ExportDestinationChoosing> m_exportDestinationChooser;
    std::function<void(const QString&, std::function<void()>)> m_revealExportedFile;
    std::shared_ptr<const WorkspaceMediaRepository> m_workspaceMediaRepository;
    std::unique_ptr<WorkspaceQuizRepository> m_quizRepository;
    std::unique_ptr<WorkspaceQuizSnapshotCache> m_quizSnapshotCache;
    std::unique_ptr<QuizRestorationStore> m_quizRestorationStore;
    std::shared_ptr<TovanSettingsUpdater> m_settingsUpdater;
    std::unique_ptr<UnsentTextStore> m_unsentText;
    std::unique_ptr<MindMapGenerationsAsked> m_mindMapGenerationsAsked;
    bool m_allowLoopbackHttp = false;
    NetworkPathMonitorFactory m_networkPathMonitor;
};

} // namespace tovan
