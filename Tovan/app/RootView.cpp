#include "app/RootView.h"

#include "app/AppEnvironment.h"
#include "app/TovanOfflineBanner.h"
#include "foundation/Async.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/RouteLoadingOverlay.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovan {

namespace {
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

std::optional<QUuid> accountOf(const std::optional<SupabaseSession>& session)
{
    if (!session)
        return std::nullopt;
    return session->user.id;
}
} // namespace

RootView::RootView(AppEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_stack(new QStackedWidget(this))
{
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    m_restoring = centredPage(m_stack, {progress, plainLabel(restoringText(), this)});
    m_signedOut = centredPage(m_stack, {plainLabel(QStringLiteral("Signed out"), this)});
    m_signedInLabel = plainLabel(QString(), this);
    m_signedIn = centredPage(m_stack, {m_signedInLabel});
    m_stack->addWidget(m_restoring);
    m_stack->addWidget(m_signedOut);
    m_stack->addWidget(m_signedIn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // Above the content: the activity cards in the bottom-trailing corner and the route capsule;
    // both pass clicks through to what lies beneath.
    new BackgroundActivityPanel(m_environment.backgroundActivities(), this);
    new RouteLoadingOverlay(m_environment.routeLoading(), this);
    m_banner = new TovanOfflineBanner(this);
    m_banner->hide();
    connect(m_environment.connectivity(), &TovanConnectivityObserver::changed, this, &RootView::refresh);

    m_environment.connectivity()->start();
    async::start(this, observe(m_environment.supabase()->auth()->authStateChanges(), m_stop.get_token()), [] {},
                 [](std::exception_ptr) {});
    refresh();
}

RootView::~RootView()
{
    m_stop.request_stop();
    m_environment.connectivity()->stop();
}

RootView::Content RootView::content() const
{
    if (!m_receivedInitialSession)
        return Content::restoring;
    return m_session ? Content::signedIn : Content::signedOut;
}

QString RootView::statusText() const
{
    switch (content()) {
    case Content::restoring: return restoringText();
    case Content::signedOut: return QStringLiteral("Signed out");
    case Content::signedIn: return m_signedInLabel->text();
    }
    return {};
}

bool RootView::isOfflineBannerShown() const
{
    return m_receivedInitialSession && m_session && !m_environment.connectivity()->isConnected();
}

QCoro::Task<void> RootView::observe(std::shared_ptr<AuthStateSubscription> stream, std::stop_token stop)
{
    QPointer<RootView> self(this);
    // One state at a time, in order; later states wait in the stream while one is handled.
    while (true) {
        const std::optional<AuthState> state = co_await stream->next(stop);
        if (!state || !self)
            co_return;
        co_await self->handle(*state);
        if (!self)
            co_return;
        Q_EMIT self->stateHandled();
    }
}

QCoro::Task<void> RootView::handle(AuthState state)
{
    QPointer<RootView> self(this);
    if (state.event == AuthChangeEvent::passwordRecovery || state.event == AuthChangeEvent::mfaChallengeVerified)
        co_return;
    const std::optional<QUuid> previous = accountOf(m_session);
    const std::optional<QUuid> next = accountOf(state.session);
    if (state.event == AuthChangeEvent::initialSession)
        m_sessionWasRestored = state.session.has_value();
    if (previous != next) {
        co_await changeAccount(previous, next);
        if (!self)
            co_return;
    }
    m_session = state.session;
    m_receivedInitialSession = true;
    // (a review synchronisation for the account starts here, not awaited, once the review queue exists)
    refresh();
}

QCoro::Task<void> RootView::changeAccount(std::optional<QUuid> previous, std::optional<QUuid> next)
{
    Q_UNUSED(next);
    QPointer<RootView> self(this);
    AppEnvironment* environment = &m_environment;
    if (previous)
        co_await environment->purgeLocalData(*previous);
    if (!self)
        co_return;
    // (the workspace list model is reset here once it exists)
    environment->routeLoading()->reset();
    environment->backgroundActivities()->reset();
    // (the route coordinator's pending request and notice are cleared here, and the reader cache is
    // switched to `next`, once both exist)
}

void RootView::signOut()
{
    if (!m_session)
        return;
    const QUuid account = m_session->user.id;
    AppEnvironment* environment = &m_environment;
    QPointer<SupabaseAuthClient> auth(environment->supabase()->auth());
    async::detach([](AppEnvironment* env, QPointer<SupabaseAuthClient> client, QUuid id) -> QCoro::Task<void> {
        co_await env->purgeLocalData(id);
        // (the workspace list model is reset here once it exists)
        if (client)
            co_await client->signOut();
    }(environment, auth, account));
}

void RootView::refresh()
{
    switch (content()) {
    case Content::restoring: m_stack->setCurrentWidget(m_restoring); break;
    case Content::signedOut: m_stack->setCurrentWidget(m_signedOut); break;
    case Content::signedIn: {
        const QString who = m_session->user.email.value_or(uuid::lower(m_session->user.id));
        m_signedInLabel->setText(QStringLiteral("Signed in as %1").arg(who));
        m_stack->setCurrentWidget(m_signedIn);
        break;
    }
    }
    m_banner->setVisible(isOfflineBannerShown());
    placeBanner();
    if (m_banner->isVisible())
        m_banner->raise();
}

void RootView::placeBanner()
{
    const int width = TovanOfflineBanner::widthFor(this->width());
    const int height = std::max(TovanOfflineBanner::bannerMinimumHeight, m_banner->sizeHint().height());
    m_banner->setGeometry((this->width() - width) / 2, 42, width, height);
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBanner();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_environment.connectivity()->start();
}


} // namespace tovan
