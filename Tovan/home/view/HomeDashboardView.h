#pragma once

#include "home/model/HomeDashboardModel.h"
#include "home/view/HomeDashboardSections.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tovan {

class ActivityCalendar;
class HomeNoticeBanner;
class TovanRouteHeader;

// The signed-in window's home: whatever the model's state says, under the route header. The model
// is started when the screen is first shown; Refresh, Retry and Try Again ask it to refresh.
class HomeDashboardView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        HomeNavigate navigate;
        // Hands the header the window's navigation; `refresh` is this screen's reload.
        std::function<void(TovanRouteHeader* header, std::function<void()> refresh)> wireHeader;
    };

    // Takes the model as its child.
    HomeDashboardView(HomeDashboardModel* model, const QString& accountName, Actions actions, QWidget* parent = nullptr);

    HomeDashboardModel* model() const { return m_model; }
    TovanRouteHeader* routeHeader() const { return m_header; }
    HomeNoticeBanner* banner() const { return m_banner; }
    ContentUnavailableView* failureView() const { return m_failure; }
    QWidget* loadedContent() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // What the body shows now: "loading", "loaded", "failed" or "forbidden".
    QString shownState() const;

    // Arranges the loaded content for the current width (benchmarks measure this).
    void relayout();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyState();
    void buildLoaded(const HomeDashboard& dashboard, bool refreshing);
    void arrange();
    QWidget* greetingBlock(const HomeDashboard& dashboard, bool refreshing, QWidget* parent);
    QWidget* recentWorkspacesCard(const HomeDashboard& dashboard, QWidget* parent);

    HomeDashboardModel* m_model;
    Actions m_actions;
    QVBoxLayout* m_top;
    QPointer<HomeNoticeBanner> m_banner;
    std::optional<QString> m_toldMessage; // the notice last told, while it shows
    QWidget* m_bannerHolder;
    TovanRouteHeader* m_header;
    QStackedLayout* m_body;
    QWidget* m_loading;
    QPointer<ContentUnavailableView> m_failure;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_content;
    QWidget* m_statsHolder = nullptr;
    QList<QWidget*> m_tiles;
    QWidget* m_cardsHolder = nullptr;
    QWidget* m_recentCard = nullptr;
    QWidget* m_questionsCard = nullptr;
    int m_builtColumns = 0;
    bool m_builtSideBySide = false;
};

} // namespace tovan
