#pragma once

#include "home/model/HomeDestination.h"
#include "home/model/HomeNavigationTab.h"
#include "home/model/RouteHeaderLayout.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

class TovanWindowChromeMetrics;
class BorderBeamButton;
class SlidingNavigationCapsule;

// The 72-point row under the global header on the home screens: "New workspace" (Ctrl+N), a divider
// and the Home / Workspaces capsule. Workspaces navigates to the directory; Home calls `onHome`, so the
// screen decides what Home does.
class TovanTopNavigation : public QWidget {
    Q_OBJECT
public:
    TovanTopNavigation(HomeNavigationTab selectedTab, int workspaceCount, QWidget* parent = nullptr);

    void setNavigate(std::function<void(const HomeDestination&)> navigate) { m_navigate = std::move(navigate); }
    void setOnHome(std::function<void()> onHome) { m_onHome = std::move(onHome); }
    void setSelectedTab(HomeNavigationTab tab);
    void setWorkspaceCount(int count);
    void setEdgeToEdgeInset(double inset);
    void setWindowWidth(std::optional<double> width);

    double windowWidth() const;
    routeHeader::Insets insets() const;
    BorderBeamButton* newWorkspaceButton() const { return m_newWorkspace; }
    SlidingNavigationCapsule* capsule() const { return m_capsule; }

    QSize sizeHint() const override;
    // Where the capsule's shadow lies, in this widget's coordinates.
    QRectF capsuleShadowRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    double origin() const;

    std::function<void(const HomeDestination&)> m_navigate;
    std::function<void()> m_onHome;
    double m_edgeInset = 0;
    std::optional<double> m_windowWidth;
    QPointer<QWidget> m_watchedWindow;
    QPointer<TovanWindowChromeMetrics> m_metrics;
    BorderBeamButton* m_newWorkspace;
    QWidget* m_divider;
    SlidingNavigationCapsule* m_capsule;
};

} // namespace tovan
