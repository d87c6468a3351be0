#include "app/destinations/DirectoryDestination.h"

#include "app/PlaceholderDestinationView.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Async.h"

#include <QPointer>

namespace tovan {

QWidget* directoryScreen(const DestinationScreenRequest& request)
{
    WorkspaceListNavigator& navigator = request.navigator;
    if (request.services.homeCache && request.services.homeCache->load(navigator.account().userID))
        return new PlaceholderDestinationView(destinationScreens::screenName(DestinationScreenKind::directory),
                                              PlaceholderDestinationView::notBuiltDetail(), {}, request.parent);
    QPointer<WorkspaceListNavigator> weak(&navigator);
    auto* loading = new WorkspaceDirectoryLoadingView(navigator.directoryLoadError(), [weak] {
        if (weak)
            weak->startDirectoryReload();
    }, request.parent);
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
