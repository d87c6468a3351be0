/*
 * Builds the workspace directory screen in one of two forms, chosen by whether the home cache
 * holds a dashboard for the account. With one, a model and view are made from it and given a route
 * header; without one, a loading view is returned and a directory load is started. The form is
 * fixed once built, so moving from loading to directory takes another call. Callbacks reach the
 * navigator through a weak pointer, since they may run after it is gone.
 */
#include "app/destinations/DirectoryDestination.h"

#include "app/RouteHeaderWiring.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Async.h"
#include "foundation/UnsentTextStore.h"
#include "home/view/TovanRouteChrome.h"
#include "home/view/TovanRouteHeader.h"
#include "workspaces/view/WorkspaceDirectoryView.h"

#include <QPointer>

namespace tovan {

QWidget* directoryScreen(const DestinationScreenRequest& request)
{
    WorkspaceListNavigator& navigator = request.navigator;
    QPointer<WorkspaceListNavigator> weak(&navigator);
    // A missing cache counts the same as an empty one: both lead to the loading view.
    const std::optional<HomeDashboard> dashboard =
        request.services.homeCache ? request.services.homeCache->load(navigator.account().userID) : std::nullopt;
    if (dashboard) {
        // A new model each time: the screen is rebuilt with every dashboard revision.
        WorkspaceDirectoryModel::Services services{request.services.workspaces ? &request.services.workspaces->repository() : nullptr,
                                                   request.services.homeCache, navigator.account().userID,
                                                   request.services.canvas.backgroundActivities, {}};
        WorkspaceDirectoryView::Actions actions;
        UnsentTextStore* unsent = request.services.canvas.unsentText;
        const QUuid account = navigator.account().userID;
        // The captures live in the closure, not in the coroutine's frame, so they are all read
        // before the co_await suspends; code added after it must not use them without a local
        // copy. The unsent text is discarded first, so that happens even when the navigator is
        // gone and the result is false.
        actions.didDelete = [weak, unsent, account](QUuid id) -> QCoro::Task<bool> {
            // What was typed in its notebooks and quizzes went with the workspace.
            if (unsent)
                unsent->discardWorkspace(account, id);
            if (!weak)
                co_return false;
            co_return co_await weak->directoryDidDelete(id);
        };
        actions.navigate = [weak](const HomeDestination& destination) {
            if (weak)
                weak->navigate(destination);
        };
        auto* view = new WorkspaceDirectoryView(new WorkspaceDirectoryModel(*dashboard, std::move(services)),
                                                std::move(actions), request.parent);
        auto* header = new TovanRouteHeader(HomeNavigationTab::workspaces, 0);
        wireRouteHeader(header, &navigator, QStringLiteral("workspaces"), [weak] {
            if (weak)
                weak->startDirectoryReload();
        });
        // The view drives the header through these two callbacks: one passes on its width and
        // inset, the other the number of workspaces, which starts at 0 above. They hold the header
        // as a plain pointer, so it must live as long as the view can call them.
        view->setHeader(header, {[header](int width, int inset) {
                                     header->setEdgeToEdgeInset(inset);
                                     header->setWindowWidth(width);
                                 },
                                 [header](int count) { header->setWorkspaceCount(count); }});
        return tovanRouteChrome(view, QStringLiteral("Workspaces"));
    }
    auto* loading = new WorkspaceDirectoryLoadingView(navigator.directoryLoadError(), [weak] {
        if (weak)
            weak->startDirectoryReload();
    }, request.parent);
    // Connected before the load starts, so an error raised during it reaches the view; an earlier
    // error was already passed to the constructor. With the loading view as context, the
    // connection ends when the view is destroyed.
    QObject::connect(&navigator, &WorkspaceListNavigator::directoryLoadErrorChanged, loading,
                     [loading, weak] {
                         if (weak)
                             loading->setErrorMessage(weak->directoryLoadError());
                     });
    // Its task: load once when nothing is saved and no error waits for the learner's retry.
    async::detach(navigator.loadDirectoryIfNeeded());
    return loading;
}

} // namespace tovan
