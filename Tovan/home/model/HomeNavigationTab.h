#pragma once

#include <optional>

namespace tovan {

// The two top-level places of the home headers' tab switcher.
enum class HomeNavigationTab { home, workspaces };

namespace homeNavigationTab {
// Where the switcher's marker sits: hover first, then keyboard focus, then the tab last clicked,
// else the tab of the screen shown.
inline HomeNavigationTab indicatorTab(HomeNavigationTab selected, std::optional<HomeNavigationTab> hovered,
                                      std::optional<HomeNavigationTab> focused, std::optional<HomeNavigationTab> pending)
{
    if (hovered)
        return *hovered;
    if (focused)
        return *focused;
    if (pending)
        return *pending;
    return selected;
}
} // namespace homeNavigationTab

} // namespace tovan
