#pragma once

#include "app/destinations/DestinationScreens.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListNavigator.h"
#include "home/model/GlobalSearchService.h"
#include "home/view/CommandSearchDialog.h"
#include "platform/supabase/SupabaseSession.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/TovanCreationPopup.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace tovan {

class BlurredBackdrop;
class ContentUnavailableView;
class DetachedSourceWindow;
class RouteLoadingOverlay;
class TovanSettingsAccount;
class TovanSettingsUpdater;
class TovanSettingsDialog;

// The screen of a signed-in account: the state of its workspace list, then the current place of its
// history. Above the content, in this order: the dialogs (new workspace, search, settings), the
// route loading capsule and the navigation notice; only the content blurs while a dialog is up.
// The root builds one per account; a token refresh hands the same view its new session.
class WorkspaceListView : public QWidget, public OpenTovanSettingsProvider {
    Q_OBJECT
public:
    enum class Content { loading, failed, loaded };

    WorkspaceListView(WorkspaceListNavigator::Services services, const SupabaseSession& session,
                      QWidget* parent = nullptr);
    ~WorkspaceListView() override;

    WorkspaceListNavigator* navigator() const { return m_navigator; }
    const SupabaseSession& session() const { return m_session; }
    void setSession(const SupabaseSession& session);
    // What the screens are built with, whole (the application's environment makes it).
    void setScreenServices(DestinationScreenServices services);
    // The backend search the command search runs; without one it lists the dashboard's matches only.
    void setSearchService(std::shared_ptr<const GlobalSearchService> service) { m_searchService = std::move(service); }
    // What the settings dialog is built with: the account it reads and writes, the root's sign-out and
    // the application's updater.
    void setSettingsServices(std::shared_ptr<TovanSettingsAccount> account, std::function<void()> signOut,
                             std::shared_ptr<TovanSettingsUpdater> updater = nullptr)
    {
        m_settingsAccount = std::move(account);
        m_settingsSignOut = std::move(signOut);
        m_settingsUpdater = std::move(updater);
    }

    Content content() const;
    // The screen of the current place while the list is loaded; null otherwise.
    QWidget* currentScreen() const { return m_screen; }
    ContentUnavailableView* failureView() const { return m_failure; }
    TovanRouteNotice* routeNotice() const { return m_notice; }
    TovanCreationPopup* newWorkspacePopup() const { return m_popup; }
    CommandSearchDialog* searchDialog() const { return m_searchDialog; }
    TovanSettingsDialog* settingsDialog() const;
    bool isContentBlurred() const;
    // The blurred picture of the content that lies under the dialogs.
    BlurredBackdrop* backdrop() const { return m_backdrop; }
    // The one detached source window of this account, handed to every notebook screen; reset
    // when this view leaves the screen.
    DetachedSourceWindow* detachedSource() const { return m_detachedSource; }

    void openTovanSettings() override;

    static QString loadingText() { return QStringLiteral("Loading your workspaces…"); }
    static QString failureTitle() { return QStringLiteral("Couldn’t load workspaces"); }
    static constexpr double blurRadius = 7;
    // Room above and below the navigation notice, in its band at the top of the window.
    static constexpr int noticeMargin = 8;

    // The first control of `screen` that Tab reaches; null when it has none.
    static QWidget* firstFocusableIn(QWidget* screen);
    QWidget* sameControlIn(QWidget* screen) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshState();
    void rebuildScreenIfNeeded(bool force);
    QWidget* makeScreen(const TovanNavigationLocation& location);
    void focusNewScreen();
    void tryFocusingScreen();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void refreshOverlays();
    void refreshNotice();
    void placeOverlays();

    WorkspaceListNavigator::Services m_services;
    DestinationScreenServices m_screenServices;
    SupabaseSession m_session;
    WorkspaceListNavigator* m_navigator;
    bool m_started = false;

    QStackedWidget* m_stack;
    QWidget* m_loading;
    ContentUnavailableView* m_failure;
    QWidget* m_loadedHost;
    BlurredBackdrop* m_backdrop;
    bool m_fadingDialogShown = false;
    QPointer<QWidget> m_screen;
    std::optional<TovanNavigationLocation> m_screenLocation;
    int m_screenRevision = -1;

    QPointer<TovanCreationPopup> m_popup;
    QPointer<CommandSearchDialog> m_searchDialog;
    std::shared_ptr<const GlobalSearchService> m_searchService;
    QPointer<TovanSettingsDialog> m_settings;
    bool m_focusPending = false;
    // The control the learner was on when the same place was rebuilt (a new revision of the
    // directory): its kind and name, and whether it showed the ring.
    struct HeldFocus {
        QByteArray kind;
        QString name;
        bool ringed = false;
    };
    std::optional<HeldFocus> m_heldFocus;
    std::shared_ptr<TovanSettingsAccount> m_settingsAccount;
    std::function<void()> m_settingsSignOut;
    std::shared_ptr<TovanSettingsUpdater> m_settingsUpdater;
    RouteLoadingOverlay* m_routeOverlay;
    DetachedSourceWindow* m_detachedSource;
    QPointer<TovanRouteNotice> m_notice;
};

} // namespace tovan
