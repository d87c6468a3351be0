#pragma once

#include "home/model/HomeNavigationTab.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace tovan {

// The Home / Workspaces switcher: a filled capsule marks one tab and slides (0.32 s) to the tab under
// the pointer, with keyboard focus or just clicked, before the owner has switched screens; under
// reduce motion it jumps. Only the tab of the screen shown is announced as selected.
class SlidingNavigationCapsule : public QWidget {
    Q_OBJECT
public:
    SlidingNavigationCapsule(HomeNavigationTab selectedTab, int workspaceCount,
                             std::function<void(HomeNavigationTab)> navigate, QWidget* parent = nullptr);
    ~SlidingNavigationCapsule() override;

    static constexpr int kHeight = 52;
    // The shadow the capsule casts (black at 3.5 %, radius 4, 2 points down), painted by its owner
    // behind it: a widget cannot paint outside itself.
    static constexpr double kShadowOpacity = 0.035;
    static constexpr double kShadowRadius = 4;
    static constexpr double kShadowOffset = 2;
    static constexpr int kInset = 5;
    static constexpr int kSpacing = 6;
    static constexpr int kHomeWidth = 120;
    static constexpr int kWorkspacesWidth = 152;
    static constexpr int kDurationMs = 320;

    HomeNavigationTab selectedTab() const { return m_selected; }
    // The owner switched screens: a pending click is answered.
    void setSelectedTab(HomeNavigationTab tab);
    void setWorkspaceCount(int count);
    void setNavigate(std::function<void(HomeNavigationTab)> navigate) { m_navigate = std::move(navigate); }

    std::optional<HomeNavigationTab> hoveredTab() const { return m_hovered; }
    std::optional<HomeNavigationTab> pendingTab() const { return m_pending; }
    std::optional<HomeNavigationTab> focusedTab() const { return m_focused; }
    HomeNavigationTab indicatorTab() const;
    QAbstractButton* tabButton(HomeNavigationTab tab) const;
    // The marker's frame as drawn now, and whether it is sliding.
    QRectF indicatorRect() const { return m_indicator; }
    bool isSliding() const;
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Called by the tabs.
    void tabHovered(HomeNavigationTab tab);
    void tabClicked(HomeNavigationTab tab);
    void tabFocused(HomeNavigationTab tab, bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF tabFrame(HomeNavigationTab tab) const;
    // Re-derives the marker; slides when `animated` and motion is not reduced.
    void follow(bool animated);

    HomeNavigationTab m_selected;
    int m_workspaceCount;
    std::function<void(HomeNavigationTab)> m_navigate;
    std::optional<HomeNavigationTab> m_hovered;
    std::optional<HomeNavigationTab> m_pending;
    std::optional<HomeNavigationTab> m_focused;
    QAbstractButton* m_home;
    QAbstractButton* m_workspaces;
    QRectF m_indicator;
    QVariantAnimation* m_slide;
};

} // namespace tovan
