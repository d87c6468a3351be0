#pragma once

#include "home/model/HomeDestination.h"
#include "home/model/HomeNavigationTab.h"
#include "home/view/TovanGlobalHeader.h"

#include <QWidget>

namespace tovan {

class TovanTopNavigation;

// The chrome of the home dashboard and the workspace directory: the global header over the top
// navigation. Screens set the fields below; the header keeps no state of its own beyond them.
class TovanRouteHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        TovanGlobalHeader::Actions header;                   // `showHome` is left to `onHome`
        std::function<void(const HomeDestination&)> navigate; // New workspace and the Workspaces tab
        std::function<void()> onHome;                         // the home mark and the Home tab
    };

    TovanRouteHeader(HomeNavigationTab selectedTab, int workspaceCount, QWidget* parent = nullptr);

    void setActions(Actions actions);
    void setNames(const QString& accountName, const std::optional<QString>& contextName);
    void setHistory(bool canGoBack, bool canGoForward);
    void setAppearanceBinding(AppearanceBinding binding);
    void setSelectedTab(HomeNavigationTab tab);
    void setWorkspaceCount(int count);
    void setEdgeToEdgeInset(double inset);
    void setWindowWidth(std::optional<double> width);

    TovanGlobalHeader* globalHeader() const { return m_global; }
    TovanTopNavigation* topNavigation() const { return m_top; }

private:
    TovanGlobalHeader* m_global;
    TovanTopNavigation* m_top;
};

} // namespace tovan
