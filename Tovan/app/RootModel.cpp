#include "app/RootModel.h"

#include "app/WorkspaceListModel.h"
#include "app/routing/TovanRouteCoordinator.h"

#include "app/TovanConnectivityObserver.h"
#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/TovanError.h"
#include "foundation/UnsentTextStore.h"
#include "platform/supabase/SupabaseAuthClient.h"
#include "review/model/ReviewSyncCoordinator.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/RouteLoadingCoordinator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRootModel, "Tovan.App")

namespace tovan {

namespace {
namespace rootmodel_detail {
std::optional<QUuid> accountOf(const std::optional<SupabaseSession>& session)
{
    if (!session)
        return std::nullopt;
    return session->user.id;
}

} // namespace rootmodel_detail
} // namespace

RootModel::RootModel(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    if (m_services.connectivity)
        connect(m_services.connectivity, &TovanConnectivityObserver::changed, this, &RootModel::changed);
    startConnectivity();
    if (!m_services.auth) {
        fail(Observation::failed, QStringLiteral("No authentication client"));
        return;
    }
    connect(m_services.auth, &SupabaseAuthClient::sessionNotKept, this, [this] {
        if (m_toldSessionNotKept || !m_services.routeCoordinator)
            return;
        m_toldSessionNotKept = true;
        m_services.routeCoordinator->addNotice(sessionNotKeptText());
    });
    async::start(this, observe(m_services.auth->authStateChanges(), m_stop.get_token()), [] {},
                 [this](std::exception_ptr error) { fail(Observation::failed, errorDescription(error)); });
}

RootModel::~RootModel()
{
    m_stop.request_stop();
    if (m_services.connectivity)
        m_services.connectivity->stop();
}

void RootModel::startConnectivity()
{
    if (m_services.connectivity)
        m_services.connectivity->start();
}

RootModel::Content RootModel::content() const
{
    if (!m_receivedInitialSession)
        return Content::restoring;
    return m_session ? Content::signedIn : Content::signedOut;
}

std::optional<QUuid> RootModel::accountID() const
{
    return rootmodel_detail::accountOf(m_session);
}

bool RootModel::isOfflineBannerShown() const
{
    return m_receivedInitialSession && m_session && m_services.connectivity &&
           !m_services.connectivity->isConnected();
}

void RootModel::fail(Observation observation, const QString& message)
{
    qCWarning(lcRootModel) << "Session observation:" << message;
    m_observation = observation;
    m_failure = message;
    Q_EMIT changed();
}

QCoro::Task<void> RootModel::observe(std::shared_ptr<AuthStateSubscription> stream, std::stop_token stop)
{
    QPointer<RootModel> self(this);
    // One state at a time, in order; later states wait in the stream while one is handled.
    while (true) {
        std::optional<AuthState> state;
        try {
            state = co_await stream->next(stop);
        } catch (const TaskCancelledError&) {
            co_return; // the model is going away
        }
        if (!self)
            co_return;
        if (!state) {
            self->m_observation = Observation::ended;
            Q_EMIT self->changed();
            co_return;
        }
        co_await self->handle(*state);
        if (!self)
            co_return;
        Q_EMIT self->stateHandled();
    }
}

QCoro::Task<void> RootModel::handle(AuthState state)
{
    QPointer<RootModel> self(this);
    if (state.event == AuthChangeEvent::passwordRecovery || state.event == AuthChangeEvent::mfaChallengeVerified)
        co_return;
    // A stored session the service refused at start ends as one refused later: its account's data
    // goes, and Welcome says why.
    const std::optional<QUuid> previous = m_session ? accountID() : state.refusedAccount;
    const std::optional<QUuid> next = rootmodel_detail::accountOf(state.session);
    if (state.event == AuthChangeEvent::initialSession)
        m_sessionWasRestored = state.session.has_value();
    // Read before the account change takes the screens down.
    if (UnsentTextStore* unsent = m_services.unsentText) {
        if (next)
            unsent->forgetAllBut(*next);
        else if (previous && m_signOutRequested)
            unsent->forget(*previous);
        else if (previous)
            unsent->hold(*previous);
    }
    if (previous != next) {
        co_await changeAccount(previous, next);
        if (!self)
            co_return;
    }
    if (previous && !next)
        m_signedOutNotice = m_signOutRequested ? std::nullopt : std::optional(sessionEndedText());
    else if (next)
        m_signedOutNotice.reset();
    if (!next)
        m_signOutRequested = false;
    // Every event names the account; the reader cache forgets everything when it changes.
    SourceReaderSessionCache::shared().setAccount(next);
    m_session = state.session;
    m_receivedInitialSession = true;
    // Token refreshes included; nothing waits for it and its outcome is not looked at.
    if (next && m_services.reviewSync)
        async::detach(m_services.reviewSync->flushAllPending(*next));
    Q_EMIT changed();
}

QCoro::Task<void> RootModel::purge(QUuid account)
{
    if (!m_services.purgeLocalData)
        co_return;
    QPointer<RootModel> self(this);
    try {
        co_await m_services.purgeLocalData(account);
    } catch (...) {
        // The purge reports nothing to the root; the account change goes on, and the error is kept.
        const QString message = errorDescription(std::current_exception());
        qCWarning(lcRootModel) << "Purging the previous account's data failed:" << message;
        if (self) {
            self->m_failure = message;
            Q_EMIT self->changed();
        }
    }
}

QCoro::Task<void> RootModel::changeAccount(std::optional<QUuid> previous, std::optional<QUuid> next)
{
    Q_UNUSED(next);
    QPointer<RootModel> self(this);
    if (previous)
        co_await purge(*previous);
    if (!self)
        co_return;
    if (m_services.workspaceList)
        m_services.workspaceList->reset();
    if (m_services.routeLoading)
        m_services.routeLoading->reset();
    if (m_services.backgroundActivities)
        m_services.backgroundActivities->reset();
    // A link that started the application reaches the coordinator before the first state; it waits for
    // the account that signs in (also after a stored session refused at start). Only what belonged to
    // an account signed in during this run is cleared.
    if (previous && m_receivedInitialSession && m_services.routeCoordinator) {
        m_services.routeCoordinator->setPending(std::nullopt);
        m_services.routeCoordinator->setNotice(std::nullopt);
        // What the disk refused of the texts held through the session's end is still only in
        // memory: the signed-out window says so.
        if (m_services.unsentText)
            m_services.unsentText->tellAgainWhenNotKept();
    }
    // (the reader cache is switched to `next` here once it exists)
    Q_EMIT accountChanged();
}

void RootModel::signOut()
{
    const std::optional<QUuid> account = accountID();
    if (!account)
        return;
    m_signOutRequested = true;
    // Holds only values: the sign-out finishes even when the root goes away meanwhile.
    async::detach([](std::function<QCoro::Task<void>(QUuid)> purgeData, QPointer<SupabaseAuthClient> client,
                     QPointer<WorkspaceListModel> list, QUuid id) -> QCoro::Task<void> {
        if (purgeData) {
            try {
                co_await purgeData(id);
            } catch (...) {
                qCWarning(lcRootModel) << "Purging the account's data before sign-out failed";
            }
        }
        if (list)
            list->reset();
        if (client)
            co_await client->signOut();
    }(m_services.purgeLocalData, m_services.auth, QPointer<WorkspaceListModel>(m_services.workspaceList), *account));
}

} // namespace tovan
