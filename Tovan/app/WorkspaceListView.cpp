#include "app/WorkspaceListView.h"

#include "app/DestinationArguments.h"
#include "app/destinations/NotebookCanvasDestination.h"
#include "app/NewWorkspacePopup.h"
#include "app/TovanRouteNotice.h"
#include "app/WorkspaceDirectoryLoadingView.h"
#include "app/WorkspaceListModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "backend/caches/HomeDashboardCache.h"
#include "canvas/view/panels/DetachedSourceWindow.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/SearchLauncher.h"
#include "home/view/TovanGlobalHeader.h"
#include "home/model/AccountName.h"
#include "settings/view/TovanSettingsDialog.h"
#include "sources/view/PDFReaderPositionCapture.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QHideEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace workspacelistview_detail {

WorkspaceListNavigator::Account accountOf(const SupabaseSession& session)
{
    const auto metadata = userMetadataStrings(session.user.userMetadata);
    return {session.user.id, accountDisplayName(metadata, session.user.email), accountSlug(metadata, session.user.email)};
}

} // namespace workspacelistview_detail
} // namespace

WorkspaceListView::WorkspaceListView(WorkspaceListNavigator::Services services, const SupabaseSession& session,
                                     QWidget* parent)
    : QWidget(parent), m_services(services), m_session(session),
      m_navigator(new WorkspaceListNavigator(services, workspacelistview_detail::accountOf(session), this)),
      m_stack(new QStackedWidget(this))
{
    // A silent service: after a few seconds the page says Tovan is still waiting, with Try Again.
    m_loading = new ServiceWaitPage(loadingText(), [this] { async::detach(m_navigator->retryLoad()); },
                                    ContinuousClock::system(), m_stack);
    m_failure = new ContentUnavailableView(failureTitle(), QStringLiteral("wifi.exclamationmark"), QString(), m_stack);
    m_failure->setToldWhenShown(true);
    m_failure->setAction(QStringLiteral("Try Again"), [this] { async::detach(m_navigator->retryLoad()); });
    m_loadedHost = new QWidget(m_stack);
    auto* hostLayout = new QVBoxLayout(m_loadedHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_loadedHost);
    // Under everything made later: the dialogs, the capsule and the notice stay sharp.
    m_backdrop = new BlurredBackdrop(m_stack, blurRadius, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_routeOverlay = new RouteLoadingOverlay(m_services.routeLoading, this);
    // In a narrow window the breadcrumb runs under the middle of the top, where the capsule sits:
    // the capsule keeps clear of where the learner is going, and of the search beside it.
    m_routeOverlay->setKeepClear([this] {
        QList<QRectF> clear;
        if (!m_screen)
            return clear;
        for (const TovanGlobalHeader* header : m_screen->findChildren<TovanGlobalHeader*>()) {
            if (!header->isVisibleTo(this))
                continue;
            const TovanBreadcrumb* crumb = header->breadcrumb();
            const QSize ink(std::min(crumb->width(), crumb->sizeHint().width()), crumb->height());
            clear << QRectF(QRect(m_routeOverlay->mapFrom(this, crumb->mapTo(this, QPoint())), ink));
            for (const QWidget* search : {static_cast<const QWidget*>(header->searchLauncher()),
                                          static_cast<const QWidget*>(header->compactSearchLauncher())})
                if (search->isVisibleTo(header))
                    clear << QRectF(QRect(m_routeOverlay->mapFrom(this, search->mapTo(this, QPoint())), search->size()));
        }
        return clear;
    });
    m_detachedSource = new DetachedSourceWindow(capturePDFReaderPosition, this);

    connect(m_services.model, &WorkspaceListModel::stateChanged, this, &WorkspaceListView::refreshState);
    connect(m_navigator, &WorkspaceListNavigator::locationChanged, this, [this] { rebuildScreenIfNeeded(false); });
    // The screen shown stays: only the name of its place changed.
    connect(m_navigator, &WorkspaceListNavigator::currentRestated, this, [this] {
        if (m_screen)
            m_screenLocation = m_navigator->current();
    });
    connect(m_navigator, &WorkspaceListNavigator::dashboardRevisionChanged, this, [this] { rebuildScreenIfNeeded(false); });
    connect(m_navigator, &WorkspaceListNavigator::overlaysChanged, this, &WorkspaceListView::refreshOverlays);
    connect(m_services.routeCoordinator, &TovanRouteCoordinator::noticeChanged, this, &WorkspaceListView::refreshNotice);
    refreshState();
    refreshNotice();
}

WorkspaceListView::~WorkspaceListView()
{
    m_detachedSource->reset();
}

void WorkspaceListView::setSession(const SupabaseSession& session)
{
    m_session = session;
    // A rename in Settings arrives as the same account with new metadata: the headers follow it.
    m_navigator->setAccount(workspacelistview_detail::accountOf(session));
}

WorkspaceListView::Content WorkspaceListView::content() const
{
    const auto& state = m_services.model->state();
    if (std::holds_alternative<WorkspaceListModel::Failed>(state))
        return Content::failed;
    if (std::holds_alternative<WorkspaceListModel::Loaded>(state))
        return Content::loaded;
    return Content::loading;
}

bool WorkspaceListView::isContentBlurred() const
{
    return m_backdrop->isShown();
}

TovanSettingsDialog* WorkspaceListView::settingsDialog() const
{
    return m_settings;
}

void WorkspaceListView::openTovanSettings()
{
    m_navigator->openSettings();
}

void WorkspaceListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        // The account task: load the list, then the one restoration and any link that waited.
        m_started = true;
        async::detach(m_navigator->resumeNavigation());
    }
}

void WorkspaceListView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the screen (sign-out, another account), not a minimised window.
    if (!event->spontaneous())
        m_detachedSource->reset();
}

void WorkspaceListView::refreshState()
{
    switch (content()) {
    case Content::loading: m_stack->setCurrentWidget(m_loading); break;
    case Content::failed:
        m_failure->setDescription(std::get<WorkspaceListModel::Failed>(m_services.model->state()).message);
        m_stack->setCurrentWidget(m_failure);
        m_failure->setFocus();
        break;
    case Content::loaded:
        m_stack->setCurrentWidget(m_loadedHost);
        rebuildScreenIfNeeded(false);
        break;
    }
    m_backdrop->sourceChanged();
}

void WorkspaceListView::rebuildScreenIfNeeded(bool force)
{
    if (content() != Content::loaded)
        return;
    const TovanNavigationLocation& location = m_navigator->current();
    const bool revisioned = location.isHome() || location.destination->is<HomeDestination::Workspaces>();
    // A screen is kept only for an equal place: another workspace, even of the same kind, gets new models.
    const bool same = m_screen && m_screenLocation == location
                   && (!revisioned || m_screenRevision == m_navigator->dashboardRevision());
    if (same && !force)
        return;
    m_heldFocus.reset();
    if (m_screen && m_screenLocation == location) {
        // The same place rebuilt: the learner goes on from the control they were on, in its new copy.
        QWidget* focus = window()->focusWidget();
        if (focus && m_screen->isAncestorOf(focus)) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(focus);
            const QString name = face ? face->text(QAccessible::Name) : QString();
            if (!name.isEmpty())
                m_heldFocus = HeldFocus{focus->metaObject()->className(), name,
                                        KeyboardFocusRing::install().ringedWidget() == focus};
        }
    }
    if (m_screen) {
        // Out of the layout and hidden now: deletion waits for the event loop, and till then it would sit beside the new screen.
        m_loadedHost->layout()->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenLocation = location;
    m_screenRevision = m_navigator->dashboardRevision();
    m_screen = makeScreen(location);
    m_loadedHost->layout()->addWidget(m_screen);
    m_screen->show();
    m_backdrop->sourceChanged();
    focusNewScreen();
}

void WorkspaceListView::focusNewScreen()
{
    // Focus left with the old screen: a keyboard or screen-reader user continues on the new one.
    // A screen still loading has nothing to take it yet; it is tried again as its content arrives.
    m_focusPending = true;
    m_screen->installEventFilter(this);
    QTimer::singleShot(0, this, [this, screen = QPointer<QWidget>(m_screen)] {
        if (screen && screen == m_screen)
            tryFocusingScreen();
    });
}

void WorkspaceListView::tryFocusingScreen()
{
    if (!m_focusPending || !m_screen || !m_screen->isVisible())
        return;
    QWidget* focus = QApplication::focusWidget();
    // The screen put it somewhere of its own; or a sheet, or a layer over the page (settings, the
    // search panel), holds it.
    const bool held = focus && focus->isVisible()
                      && (m_screen->isAncestorOf(focus) || focus->window() != window()
                          || (m_settings && m_settings->isAncestorOf(focus))
                          || (m_searchDialog && m_searchDialog->isAncestorOf(focus)));
    if (held) {
        m_focusPending = false;
        m_heldFocus.reset();
        return;
    }
    if (QWidget* same = sameControlIn(m_screen)) {
        m_focusPending = false;
        const bool ringed = m_heldFocus->ringed;
        m_heldFocus.reset();
        if (ringed)
            KeyboardFocusRing::giveKeyboardFocus(same);
        else
            same->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* first = firstFocusableIn(m_screen)) {
        m_focusPending = false;
        first->setFocus(Qt::OtherFocusReason);
    }
}

bool WorkspaceListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && m_focusPending && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &WorkspaceListView::tryFocusingScreen);
    return QWidget::eventFilter(watched, event);
}

QWidget* WorkspaceListView::sameControlIn(QWidget* screen) const
{
    if (!m_heldFocus)
        return nullptr;
    const QList<QWidget*> all = screen->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || m_heldFocus->kind != w->metaObject()->className())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (face && face->text(QAccessible::Name) == m_heldFocus->name)
            return w;
    }
    return nullptr;
}

QWidget* WorkspaceListView::firstFocusableIn(QWidget* screen)
{
    return firstTabStopIn(screen);
}

void WorkspaceListView::setScreenServices(DestinationScreenServices services)
{
    m_screenServices = std::move(services);
}

QWidget* WorkspaceListView::makeScreen(const TovanNavigationLocation& location)
{
    DestinationScreenServices services = m_screenServices;
    services.workspaces = m_services.model;
    services.homeCache = m_services.homeCache;
    services.homeRepository = m_services.homeRepository;
    services.canvas.detachedSource = m_detachedSource;
    const DestinationArguments arguments =
        location.isHome() ? DestinationArguments(DirectoryArguments{}) : destinationArguments(*location.destination);
    return makeDestinationScreen({location, arguments, *m_navigator, services, m_loadedHost});
}

void WorkspaceListView::refreshOverlays()
{
    using namespace workspacelistview_detail;
    QPointer<WorkspaceListNavigator> navigator(m_navigator);
    if (m_navigator->newWorkspacePresented() && !m_popup) {
        m_popup = newWorkspacePopup::make(
            m_services.model, m_navigator->account().userID,
            [navigator](bool presented) {
                if (navigator)
                    navigator->setNewWorkspacePresented(presented);
            },
            [navigator](const Workspace& created) {
                if (navigator)
                    navigator->didCreateWorkspace(created);
            },
            this);
        m_popup->show();
    } else if (!m_navigator->newWorkspacePresented() && m_popup) {
        TovanCreationPopup* leaving = m_popup;
        m_popup.clear();
        leaving->dismiss();
        // Let the fade finish before the popup goes.
        QTimer::singleShot(400, leaving, &QObject::deleteLater);
    }

    const std::optional<HomeDashboard>& searchDashboard = m_navigator->searchDashboard();
    if (searchDashboard && !m_searchDialog) {
        CommandSearchModel::Actions actions{[navigator] {
                                                if (navigator)
                                                    navigator->closeSearch();
                                            },
                                            [navigator](const HomeDestination& destination) {
                                                if (navigator)
                                                    navigator->navigate(destination);
                                            }};
        m_searchDialog = new CommandSearchDialog(*searchDashboard, m_searchService, ContinuousClock::system(),
                                                 std::move(actions), this);
        m_searchDialog->show();
    } else if (!searchDashboard && m_searchDialog) {
        // Closing runs inside the dialog's own handlers; the dialog fades out and deletes itself.
        CommandSearchDialog* leaving = m_searchDialog;
        m_searchDialog.clear();
        leaving->dismiss();
    }

    const bool settings = m_navigator->showingSettings();
    if (settings && !m_settings) {
        TovanSettingsDialog::Services services;
        services.account = m_settingsAccount;
        services.setNotPresented = [navigator] {
            if (navigator)
                navigator->closeSettings();
        };
        services.signOut = m_settingsSignOut;
        services.updater = m_settingsUpdater;
        services.showDiagnostics = [navigator] {
            if (navigator)
                navigator->showDiagnosticsFromSettings();
        };
        m_settings = new TovanSettingsDialog(std::move(services), this);
    } else if (!settings && m_settings) {
        // It fades out and goes by itself.
        TovanSettingsDialog* leaving = m_settings;
        m_settings.clear();
        leaving->leave();
    }

    const bool blurred = m_navigator->isDialogShown();
    // The blur fades with the new-workspace popup and the settings dialog; the search comes at once.
    const bool fading = m_navigator->newWorkspacePresented() || settings;
    m_backdrop->setShown(blurred, fading || m_fadingDialogShown);
    m_fadingDialogShown = fading;
    // The capsule and the notice stay above the dialogs; Escape belongs to the dialog while one is up.
    m_routeOverlay->raise();
    if (m_notice) {
        m_notice->setWindowEscapeEnabled(!blurred);
        m_notice->raise();
    }
}

void WorkspaceListView::refreshNotice()
{
    const auto& notice = m_services.routeCoordinator->notice();
    if (!notice) {
        if (m_notice)
            m_notice->deleteLater();
        m_notice.clear();
        placeOverlays();
        return;
    }
    if (!m_notice) {
        QPointer<WorkspaceListNavigator> navigator(m_navigator);
        m_notice = new TovanRouteNotice(*notice, [navigator] {
            if (navigator)
                navigator->dismissRouteNotice();
        }, this);
        m_notice->setWindowEscapeEnabled(!m_navigator->isDialogShown());
        m_notice->show();
    } else {
        m_notice->setMessage(*notice);
    }
    placeOverlays();
    m_notice->raise();
}

void WorkspaceListView::placeOverlays()
{
    // The notice stays until it is dismissed (a settings file that cannot be written): it takes a
    // band of its own over the screen, which moves down, rather than lie over the header and the
    // section tabs.
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (m_notice) {
        const int width = std::max(0, std::min(TovanRouteNotice::maximumWidth, this->width() - 48));
        const int height = std::max(TovanRouteNotice::minimumHeight, m_notice->heightForWidth(width));
        m_notice->setGeometry((this->width() - width) / 2, noticeMargin, width, height);
        column->setContentsMargins(0, noticeMargin + height + noticeMargin, 0, 0);
    } else {
        column->setContentsMargins(0, 0, 0, 0);
    }
    if (m_searchDialog)
        m_searchDialog->place();
}

void WorkspaceListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

} // namespace tovan
