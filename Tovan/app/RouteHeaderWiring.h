#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace tovan {

class TovanGlobalHeader;
class TovanRouteHeader;
class WorkspaceListNavigator;

// Hands a screen's header the signed-in window's navigation: the account name, the context, Back
// and Forward as the history allows (kept current), Home, search, settings through the window, and
// the appearance setting. `refresh` is the screen's own reload.
void wireGlobalHeader(TovanGlobalHeader* header, WorkspaceListNavigator* navigator,
                      const std::optional<QString>& contextName, std::function<void()> refresh);
// The same for the route header, with New workspace and the tabs, and the workspace count kept current.
void wireRouteHeader(TovanRouteHeader* header, WorkspaceListNavigator* navigator,
                     const std::optional<QString>& contextName, std::function<void()> refresh);

} // namespace tovan
