/*
 * Ties a screen's header to the window's navigator in both directions: presses in the header call
 * the navigator, and the navigator's signals push names and history state back into the header.
 * Both entry points share the same action builder and the same following step; the route header
 * adds destination navigation and a workspace count. Each wiring fills in the current values
 * before connecting, since signals only report later changes.
 */
#include "app/RouteHeaderWiring.h"

#include "app/TovanAppearance.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListNavigator.h"
#include "home/view/TovanGlobalHeader.h"
#include "home/view/TovanRouteHeader.h"

#include <QPointer>

namespace tovan {

namespace {

TovanGlobalHeader::Actions headerActions(QPointer<WorkspaceListNavigator> navigator, std::function<void()> refresh)
{
    // Turns a navigator method into a callback that checks the guarded pointer at press time, so a
    // press after the navigator is destroyed does nothing.
    auto on = [navigator](void (WorkspaceListNavigator::*operation)()) {
        return [navigator, operation] {
            if (navigator)
                (navigator.data()->*operation)();
        };
    };
    TovanGlobalHeader::Actions actions;
    actions.search = on(&WorkspaceListNavigator::openSearch);
    actions.showDiagnostics = on(&WorkspaceListNavigator::showDiagnostics);
    actions.showHome = on(&WorkspaceListNavigator::goHome);
    actions.goBack = on(&WorkspaceListNavigator::goBack);
    actions.goForward = on(&WorkspaceListNavigator::goForward);
    actions.refresh = std::move(refresh);
    return actions;
}

template <typename Header>
void followNavigator(Header* header, WorkspaceListNavigator* navigator, const std::optional<QString>& contextName)
{
    // The slug is read again on every account change, while the context name is copied and stays
    // as it was at wiring.
    header->setNames(navigator->account().slug, contextName);
    QObject::connect(navigator, &WorkspaceListNavigator::accountChanged, header,
                     [header, navigator, contextName] { header->setNames(navigator->account().slug, contextName); });
    auto sync = [header, navigator] { header->setHistory(navigator->canGoBack(), navigator->canGoForward()); };
    sync();
    QObject::connect(navigator, &WorkspaceListNavigator::historyChanged, header, sync);
    QObject::connect(navigator, &WorkspaceListNavigator::locationChanged, header, sync);
    // The header is the connection's context object, so destroying it drops this link to the
    // shared setting.
    QObject::connect(&TovanAppearanceSetting::shared(), &TovanAppearanceSetting::changed, header,
                     [header] { header->update(); });
}

} // namespace

// Needs a non-null navigator, and one call per header: a second would add duplicate connections.
void wireGlobalHeader(TovanGlobalHeader* header, WorkspaceListNavigator* navigator,
                      const std::optional<QString>& contextName, std::function<void()> refresh)
{
    header->setActions(headerActions(navigator, std::move(refresh)));
    header->setAppearanceBinding(TovanAppearanceSetting::shared().binding());
    followNavigator(header, navigator, contextName);
}

void wireRouteHeader(TovanRouteHeader* header, WorkspaceListNavigator* navigator,
                     const std::optional<QString>& contextName, std::function<void()> refresh)
{
    QPointer<WorkspaceListNavigator> guarded(navigator);
    TovanRouteHeader::Actions actions;
    actions.header = headerActions(guarded, std::move(refresh));
    // Copied before `actions` is moved into the header below.
    actions.onHome = actions.header.showHome;
    actions.navigate = [guarded](const HomeDestination& destination) {
        if (guarded)
            guarded->navigate(destination);
    };
    header->setActions(std::move(actions));
    header->setAppearanceBinding(TovanAppearanceSetting::shared().binding());
    followNavigator(header, navigator, contextName);
    // A missing model or list counts as 0, the same as an empty list; three workspaces give 3.
    auto count = [header, navigator] {
        const QList<Workspace>* list = navigator->model() ? navigator->model()->workspaces() : nullptr;
        header->setWorkspaceCount(list ? int(list->size()) : 0);
    };
    count();
    if (navigator->model())
        QObject::connect(navigator->model(), &WorkspaceListModel::stateChanged, header, count);
}

} // namespace tovan
