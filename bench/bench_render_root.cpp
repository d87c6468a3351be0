// Renders the signed-in root's own pieces offscreen into PNGs so their look can be checked by eye:
//   bench_render_root <folder> [--scale N]
// Each picture is written twice, <folder>/<name>-light.png and <name>-dark.png: the route notice, the
// directory loading view refreshing and failed, the failed workspace list and
// the new-workspace popup with its error line.

#include "app/NewWorkspacePopup.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "app/routing/TovanNavigationRestorationStore.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/TovanError.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanPalette.h"

#include "PictureProgram.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace tovan;

namespace {
namespace benchrenderroot_detail {

// A list that never loads: every fetch fails as an offline device's would.
class OfflineWorkspaces : public WorkspaceRepository {
public:
    QCoro::Task<QList<Workspace>> fetchWorkspaces(std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        // Never reached; it makes the function a coroutine, so the exception is held in the task
        // for whoever awaits it. The other fetches here follow the same pattern.
        co_return {};
    }
    QCoro::Task<Workspace> createWorkspace(QUuid, QUuid, QString, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
    QCoro::Task<WorkspaceDeletionResponse> deleteWorkspace(QUuid, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
};

// The same offline failure for the Home dashboard, so the list view cannot fill itself from there
// either.
class NoDashboard : public HomeDashboardRepository {
public:
    QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return {};
    }
};

// What the failed list and the popup need, living as long as the stage they are drawn on.
struct Services : QObject {
    explicit Services(QObject* parent) : QObject(parent) {}
    // The order of these members matters. The defaults file lies in this folder, the cache and the
    // store are built on the defaults, and the model on the workspaces. Each must be constructed
    // after what it uses and destroyed before it.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    OfflineWorkspaces workspaces;
    NoDashboard home;
    HomeDashboardCache cache{defaults};
    TovanNavigationRestorationStore store{defaults, TovanNavigationRestorationStore::defaultPrefix(), 1};
    WorkspaceListModel model{workspaces};
    RouteLoadingCoordinator routeLoading{RouteLoadingCoordinator::defaultSafetyTimeout,
                                         RouteLoadingCoordinator::defaultCompletionDelay,
                                         &RouteLoadingCoordinator::randomHue};
    TovanRouteCoordinator coordinator;
};

// Sizes the child once to the whole stage. There is no layout behind it, so a later resize of the
// stage would not carry the child along.
void fill(QWidget* child, QWidget* stage)
{
    child->setGeometry(stage->rect());
}

// Five fixed pictures, each with its own stage size. The callbacks handed to the views are empty,
// as nothing is clicked here.
QList<pictures::Picture> rootPictures()
{
    return {
        {QStringLiteral("route-notice"), {760, 140},
         [](QWidget* stage, ColorScheme) {
             auto* notice = new TovanRouteNotice(TovanRouteCoordinator::unavailableNotice(), [] {}, stage);
             // With a stage 760 wide, 20 at the left and a width of 720 leave 20 at the right.
             // This notice ends at 42 + 44 = 86, and the next begins at 92.
             notice->setGeometry(20, 42, 720, 44);
             // Three messages joined into one, to show how the notice handles text much longer
             // than usual.
             auto* longNotice = new TovanRouteNotice(
                 TovanRouteCoordinator::invalidLinkNotice() + QStringLiteral(" ") + TovanRouteCoordinator::invalidLinkNotice()
                     + QStringLiteral(" ") + TovanRouteCoordinator::unavailableNotice(),
                 [] {}, stage);
             longNotice->setGeometry(20, 92, 720, 46);
         }},
        {QStringLiteral("directory-refreshing"), {640, 420},
         [](QWidget* stage, ColorScheme) { fill(new WorkspaceDirectoryLoadingView(std::nullopt, [] {}, stage), stage); }},
        {QStringLiteral("directory-failed"), {640, 420},
         [](QWidget* stage, ColorScheme) {
             fill(new WorkspaceDirectoryLoadingView(
                      QStringLiteral("Couldn’t load your Home dashboard. Check your connection and try again."), [] {}, stage),
                  stage);
         }},
        {QStringLiteral("workspace-list-failed"), {980, 680},
         [](QWidget* stage, ColorScheme) {
             // Allocated with the stage as parent, because the view keeps working with these
             // services after this function has returned.
             Services& s = *new Services(stage);
             // Bare pointers into the object above, which therefore has to live as long as the
             // view uses them.
             WorkspaceListNavigator::Services services{&s.model, &s.routeLoading, &s.coordinator, &s.store, &s.home,
                                                       &s.cache, {}};
             SupabaseSession session;
             // The session carries nothing but a new user id; the other fields keep their
             // defaults.
             session.user.id = QUuid::createUuid();
             auto* view = new WorkspaceListView(services, session, stage);
             fill(view, stage);
         }},
        {QStringLiteral("new-workspace-error"), {980, 680},
         [](QWidget* stage, ColorScheme) {
             // Also the context of the timer below: if the stage is deleted first, the pending
             // call is dropped and does not touch a dead model.
             Services& s = *new Services(stage);
             s.model.setMutationError(WorkspaceListModel::creationFailureText());
             auto* popup = newWorkspacePopup::make(&s.model, QUuid::createUuid(), [](bool) {}, [](const Workspace&) {}, stage);
             popup->setName(QStringLiteral("Machine learning"));
             // Shown before the timer is queued. The timer's callback can run only once control is
             // back in the event loop, so the error is set after the popup has opened.
             popup->show();
             // The popup clears the error as it opens; a failed attempt then sets it again.
             QTimer::singleShot(0, &s, [&s] { s.model.setMutationError(WorkspaceListModel::creationFailureText()); });
         }},
    };
}

} // namespace benchrenderroot_detail
} // namespace

int main(int argc, char** argv)
{
    pictures::PictureRun run;
    // Pins the shared animation clock to one moment, so whatever is drawn from it comes out the
    // same in each run.
    run.prepare = [] { TovanAnimationClock::shared().setTimeOverride(788918400.25); };
    return pictures::runPictureProgram(argc, argv, "bench_render_root", &benchrenderroot_detail::rootPictures, run);
}
