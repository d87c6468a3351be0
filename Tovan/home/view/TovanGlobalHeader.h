#pragma once

#include "home/model/RouteHeaderLayout.h"
#include "ui-kit/TovanAppearance.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tovan {

class TovanWindowChromeMetrics;
class AppearanceToggle;
class CompactSearchLauncher;
class HeaderSymbolButton;
class SearchLauncher;
class TovanBreadcrumb;
class TovanHistoryControls;

// The 48-point header of every routed screen: home mark, Back / Forward / Refresh, the breadcrumb,
// then search, the appearance toggle and settings. It lays out across the whole window from the
// window's left edge, clear of the window buttons, so a screen gives it the window's full width
// (its size hint is the screen's inset content width). Its shortcuts (Ctrl+Shift+H, Ctrl+[, Ctrl+],
// Ctrl+R, Ctrl+K, Ctrl+comma) work window-wide while it is shown.
class TovanGlobalHeader : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> search;
        std::function<void()> showDiagnostics; // carried for the screen; no control here
        std::function<void()> signOut;         // likewise
        std::function<void()> showHome;
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void()> refresh;
    };

    explicit TovanGlobalHeader(QWidget* parent = nullptr);

    void setActions(Actions actions);
    void setHistory(bool canGoBack, bool canGoForward);
    void setNames(const QString& accountName, const std::optional<QString>& contextName);
    void setAppearanceBinding(AppearanceBinding binding);
    void setEdgeToEdgeInset(double inset);
    // The window's width; without one the header follows its window.
    void setWindowWidth(std::optional<double> width);

    double windowWidth() const;
    double edgeToEdgeInset() const { return m_edgeInset; }
    routeHeader::Insets insets() const;
    bool showsCompactSearch() const;

    QAbstractButton* homeButton() const { return m_home; }
    TovanHistoryControls* historyControls() const { return m_history; }
    TovanBreadcrumb* breadcrumb() const { return m_breadcrumb; }
    SearchLauncher* searchLauncher() const { return m_search; }
    CompactSearchLauncher* compactSearchLauncher() const { return m_compactSearch; }
    AppearanceToggle* appearanceToggle() const { return m_appearance; }
    HeaderSymbolButton* settingsButton() const { return m_settings; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void relayout();
    void followWindow();

    Actions m_actions;
    double m_edgeInset = 0;
    std::optional<double> m_windowWidth;
    QPointer<QWidget> m_watchedWindow;
    QPointer<TovanWindowChromeMetrics> m_metrics;
    QAbstractButton* m_home;
    TovanHistoryControls* m_history;
    TovanBreadcrumb* m_breadcrumb;
    SearchLauncher* m_search;
    CompactSearchLauncher* m_compactSearch;
    AppearanceToggle* m_appearance;
    HeaderSymbolButton* m_settings;
};

} // namespace tovan
