#include "app/destinations/HomeDashboardDestination.h"

#include "app/RouteHeaderWiring.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"
#include "backend/caches/HomeDashboardCache.h"
#include "foundation/Async.h"
#include "home/model/HomeDashboardModel.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/TovanRouteChrome.h"
#include "home/view/TovanRouteHeader.h"

#include <QPointer>

namespace tovan {

QWidget* homeDashboardScreen(const DestinationScreenRequest& request)
{
    WorkspaceListNavigator& navigator = request.navigator;
    // The repository lives as long as the application; the model only borrows it.
    std::shared_ptr<const HomeDashboardRepository> repository(request.services.homeRepository,
                                                              [](const HomeDashboardRepository*) {});
    auto* model = new HomeDashboardModel(repository, *request.services.homeCache, navigator.account().userID);
    // The list already came from the saved Home (the service is down or silent): Home's own saved
    // content needs no further wait.
    if (request.services.workspaces && request.services.workspaces->isShowingSavedWorkspaces())
        model->setPatience(std::chrono::milliseconds(0));
    QPointer<WorkspaceListNavigator> weak(&navigator);
    HomeDashboardView::Actions actions;
    actions.navigate = [weak](const HomeDestination& destination) {
        if (weak)
            weak->navigate(destination);
    };
    actions.wireHeader = [weak](TovanRouteHeader* header, std::function<void()> refresh) {
        if (weak)
            wireRouteHeader(header, weak, std::nullopt, std::move(refresh));
    };
    auto* view = new HomeDashboardView(model, navigator.account().slug, std::move(actions), request.parent);
    // Shown from saved rows after an offline start: once Home loads fresh, the list is fetched too.
    if (QPointer<WorkspaceListModel> workspaces = request.services.workspaces) {
        QObject::connect(model, &HomeDashboardModel::stateChanged, view, [model, workspaces] {
            const HomeDashboardModel::State& state = model->state();
            if (workspaces && workspaces->isShowingSavedWorkspaces() && state.kind == HomeDashboardModel::State::Kind::loaded
                && !state.message)
                async::detach(workspaces->replaceSavedWorkspaces());
        });
    }
    return tovanRouteChrome(view, QStringLiteral("Home"));
}

} // namespace tovan
