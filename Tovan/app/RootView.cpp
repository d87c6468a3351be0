#include "app/RootView.h"

#include "ui-kit/ProgressPage.h"
#include "app/TovanOfflineBanner.h"
#include "app/TovanRouteNotice.h"
#include "app/routing/TovanRouteCoordinator.h"
#include "app/signin/AuthenticationView.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/RouteLoadingOverlay.h"
#include "ui-kit/TovanAnnouncer.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace rootview_detail {
QWidget* centredPage(QWidget* parent, QList<QWidget*> items)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString signedInText(const SupabaseSession& session)
{
    return QStringLiteral("Signed in as %1").arg(session.user.email.value_or(uuid::lower(session.user.id)));
}
} // namespace rootview_detail
} // namespace

RootView::RootView(RootModel* model, BackgroundActivityManager* activities, RouteLoadingCoordinator* routeLoading,
                   Screens screens, QWidget* parent)
    : QWidget(parent), m_model(model), m_screens(std::move(screens)), m_stack(new QStackedWidget(this))
{
    using namespace rootview_detail;
    m_model->setParent(this);
    m_restoring = makeProgressPage(restoringText(), m_stack);
    m_signedOut = m_screens.makeSignedOut ? m_screens.makeSignedOut(m_stack)
                                          : centredPage(m_stack, {plainLabel(QStringLiteral("Signed out"), this)});
    m_stack->addWidget(m_restoring);
    m_stack->addWidget(m_signedOut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // Above the content: the activity cards in the bottom-trailing corner and the route capsule;
    // both pass clicks through to what lies beneath.
    if (activities)
        new BackgroundActivityPanel(activities, this);
    if (routeLoading)
        new RouteLoadingOverlay(routeLoading, this);
    m_banner = new TovanOfflineBanner(this);
    m_banner->hide();
    connect(m_model, &RootModel::changed, this, &RootView::refresh);
    if (TovanRouteCoordinator* routes = m_model->routeCoordinator())
        connect(routes, &TovanRouteCoordinator::noticeChanged, this, &RootView::refreshNotice);
    refresh();
}

RootView::~RootView() = default;

QString RootView::statusText() const
{
    return m_statusText;
}

bool RootView::isOfflineBannerVisible() const
{
    return !m_banner->isHidden();
}

QWidget* RootView::buildSignedIn()
{
    const SupabaseSession session = *m_model->session();
    if (m_screens.makeSignedIn)
        return m_screens.makeSignedIn(*m_model, m_stack);
    return rootview_detail::centredPage(m_stack,
                                        {rootview_detail::plainLabel(rootview_detail::signedInText(session), this)});
}

void RootView::refresh()
{
    const RootModel::Content before = m_shown;
    m_shown = m_model->content();
    switch (m_shown) {
    case RootModel::Content::restoring:
        m_statusText = restoringText();
        m_stack->setCurrentWidget(m_restoring);
        break;
    case RootModel::Content::signedOut:
        m_statusText = QStringLiteral("Signed out");
        // Each sign-out gets a fresh signed-out screen: the welcome screen again, with no error.
        if (before == RootModel::Content::signedIn && m_screens.makeSignedOut) {
            m_signedOut->deleteLater();
            m_signedOut = m_screens.makeSignedOut(m_stack);
            m_stack->addWidget(m_signedOut);
        }
        // Signed out by the service, not by the learner (also a stored session it refused at
        // start): the welcome screen says so.
        if (before != RootModel::Content::signedOut)
            if (auto* authentication = qobject_cast<AuthenticationView*>(m_signedOut))
                authentication->setNotice(m_model->signedOutNotice());
        m_stack->setCurrentWidget(m_signedOut);
        // Focus went with the signed-in screens: it lands on the welcome screen's first control.
        if (before == RootModel::Content::signedIn)
            AuthenticationView::focusFirstControl(m_signedOut);
        break;
    case RootModel::Content::signedIn: {
        // The signed-in root belongs to one account: another account gets a fresh one.
        if (!m_signedIn || m_signedInAccount != m_model->accountID()) {
            if (m_signedIn)
                m_signedIn->deleteLater();
            m_signedIn = buildSignedIn();
            m_signedInAccount = m_model->accountID();
            m_stack->addWidget(m_signedIn);
        }
        m_statusText = rootview_detail::signedInText(*m_model->session());
        m_stack->setCurrentWidget(m_signedIn);
        break;
    }
    }
    if (m_shown != RootModel::Content::signedIn && m_signedIn) {
        // Signed out: the last account's root goes with it.
        m_signedIn->deleteLater();
        m_signedIn = nullptr;
        m_signedInAccount.reset();
    }
    const bool bannerWasShown = !m_banner->isHidden();
    m_banner->setVisible(m_model->isOfflineBannerShown());
    // Told as the connection goes, once: the banner never takes focus.
    if (!bannerWasShown && !m_banner->isHidden())
        TovanAnnouncer::shared().announce(m_banner, TovanOfflineBanner::accessibleText());
    refreshNotice();
    if (!m_banner->isHidden())
        m_banner->raise();
}

void RootView::refreshNotice()
{
    // Signed out, a notice (a text typed and not sent that the disk refused as the session ended)
    // shows here as it comes, not first after the next sign-in.
    TovanRouteCoordinator* routes = m_model->routeCoordinator();
    const std::optional<QString> notice =
        routes && m_shown != RootModel::Content::signedIn ? routes->notice() : std::nullopt;
    if (!notice) {
        if (m_notice)
            m_notice->deleteLater();
        m_notice.clear();
    } else if (!m_notice) {
        QPointer<TovanRouteCoordinator> guarded(routes);
        m_notice = new TovanRouteNotice(*notice, [guarded] {
            if (guarded)
                guarded->setNotice(std::nullopt);
        }, this);
        m_notice->show();
    } else {
        m_notice->setMessage(*notice);
    }
    placeOverlays();
    if (m_notice)
        m_notice->raise();
}

void RootView::placeOverlays()
{
    // The banner and the notice each take a band of their own at the top and the screens move down
    // under them: laid over them the banner hid the header and the workspace's tabs. (The title
    // bar is the desktop's, so no room is kept above them for window buttons.)
    auto* column = static_cast<QVBoxLayout*>(layout());
    int top = 0;
    if (!m_banner->isHidden()) {
        const int width = TovanOfflineBanner::widthFor(this->width());
        const int height = std::max(TovanOfflineBanner::bannerMinimumHeight, m_banner->heightForWidth(width));
        m_banner->setGeometry((this->width() - width) / 2, top + bannerMargin, width, height);
        top += bannerMargin + height + bannerMargin;
    }
    if (m_notice) {
        const int width = std::max(0, std::min(TovanRouteNotice::maximumWidth, this->width() - 48));
        const int height = std::max(TovanRouteNotice::minimumHeight, m_notice->heightForWidth(width));
        m_notice->setGeometry((this->width() - width) / 2, top + bannerMargin, width, height);
        top += bannerMargin + height + bannerMargin;
    }
    column->setContentsMargins(0, top, 0, 0);
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->startConnectivity();
}

} // namespace tovan
