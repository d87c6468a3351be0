/*
 * Stacks the global header above the tab navigation and offers both through one set of calls.
 * Names, history and appearance go to the global header, the selected tab and workspace count to
 * the navigation. The edge inset and window width go to both, so that the two rows are laid out
 * from the same figures.
 */
#include "home/view/TovanRouteHeader.h"

#include "home/view/TovanTopNavigation.h"

#include <QVBoxLayout>

namespace tovan {

TovanRouteHeader::TovanRouteHeader(HomeNavigationTab selectedTab, int workspaceCount, QWidget* parent)
    : QWidget(parent), m_global(new TovanGlobalHeader(this)), m_top(new TovanTopNavigation(selectedTab, workspaceCount, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_global);
    stack->addWidget(m_top);
}

void TovanRouteHeader::setActions(Actions actions)
{
    TovanGlobalHeader::Actions header = std::move(actions.header);
    // One onHome callback serves both rows and replaces any showHome the caller put in the header
    // actions. It is copied here and moved only in the last line; moving it first would leave the
    // home mark without its action.
    header.showHome = actions.onHome;
    m_global->setActions(std::move(header));
    m_top->setNavigate(std::move(actions.navigate));
    m_top->setOnHome(std::move(actions.onHome));
}

void TovanRouteHeader::setNames(const QString& accountName, const std::optional<QString>& contextName)
{
    m_global->setNames(accountName, contextName);
}

void TovanRouteHeader::setHistory(bool canGoBack, bool canGoForward)
{
    m_global->setHistory(canGoBack, canGoForward);
}

void TovanRouteHeader::setAppearanceBinding(AppearanceBinding binding)
{
    m_global->setAppearanceBinding(std::move(binding));
}

void TovanRouteHeader::setSelectedTab(HomeNavigationTab tab)
{
    m_top->setSelectedTab(tab);
}

void TovanRouteHeader::setWorkspaceCount(int count)
{
    m_top->setWorkspaceCount(count);
}

void TovanRouteHeader::setEdgeToEdgeInset(double inset)
{
    m_global->setEdgeToEdgeInset(inset);
    m_top->setEdgeToEdgeInset(inset);
}

void TovanRouteHeader::setWindowWidth(std::optional<double> width)
{
    m_global->setWindowWidth(width);
    m_top->setWindowWidth(width);
}

} // namespace tovan
