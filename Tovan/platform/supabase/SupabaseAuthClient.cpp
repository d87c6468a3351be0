/*
 * Keeps one signed-in session: reads it from the store at start, renews it before it lapses,
 * writes each change back and reports it to subscribers. Nearly all changes pass through
 * setSession(), which also starts the write and the refresh timer. Callers wait in
 * ensureInitialized() until the stored session is settled, then share one refresh through
 * joinRefresh(). A browser sign-in spans signInWithOAuth(), which waits, and handle() with
 * exchangeCode(), which deliver its result. Coroutines hold a QPointer to the client and test it
 * after waiting, because the client can be deleted meanwhile.
 */
#include "platform/supabase/SupabaseAuthClient.h"

#include "foundation/Json.h"
#include "platform/desktop/ExternalLinks.h"
#include "platform/supabase/SupabaseError.h"
#include "foundation/SignalAwait.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSet>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QCoro/QCoroSignal>

Q_LOGGING_CATEGORY(lcAuth, "Tovan.Auth")

namespace tovan {

using supabase::HttpResponse;
using supabase::QueryItems;

// One browser sign-in, shared by the coroutine that waits for it and the callback handling that
// ends it. The wake-up carries no result: whoever wakes must read the flags. Once finished is
// true, either session or error is set.
struct SupabaseAuthClient::OAuthAttempt {
    // Stays in this process until the code exchange; the page address carries only the challenge
    // derived from it.
    QString verifier;
    QUrl redirect;
    QSet<QString> triedCodes; // each code is exchanged once
    async::Wakeup done;
    bool finished = false;
    // No browser took the page: the sign-in that waits says so, and the attempt stays pending for
    // the page opened by hand.
    bool unopened = false;
    std::optional<SupabaseSession> session;
    std::exception_ptr error;
};

// One refresh request and its outcome, shared by all callers that asked while it ran. It lives
// apart from the client, so waiters can still read the outcome after the client is gone.
struct SupabaseAuthClient::RefreshFlight {
    async::Wakeup done;
    bool finished = false;
    std::optional<SupabaseSession> session;
    std::exception_ptr error;
};

namespace {

QString providerName(OAuthProvider provider)
{
    switch (provider) {
    case OAuthProvider::google: return QStringLiteral("google");
    }
    return {};
}

// The service's error, with any secret of the request taken out of its text.
SupabaseAuthError authErrorFrom(const HttpResponse& response, const QStringList& secrets)
{
    QString message;
    QString code;
    try {
        const JsonValueRef body = JsonValueRef::parse(response.body);
        if (body.isObject()) {
            // The first key with non-blank text wins, in this order, since the service names its
            // message differently from one kind of error to another.
            for (const char* key : {"error_description", "msg", "message"}) {
                if (body[key].isString() && !body[key].string().trimmed().isEmpty()) {
                    message = body[key].string().trimmed();
                    break;
                }
            }
            for (const char* key : {"error_code", "error", "code"}) {
                if (body[key].isString()) {
                    code = body[key].string();
                    break;
                }
            }
        }
    } catch (const TovanError&) {
    }
    // Empty secrets are skipped because replacing an empty string would insert the ellipsis
    // between all characters of the message.
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("…"));
    if (message.isEmpty())
        message = QStringLiteral("The sign-in service couldn’t complete the request (status %1).").arg(response.status);
    return SupabaseAuthError(SupabaseAuthError::Kind::api, message, response.status, code);
}

// A refresh the service refused for the token itself: the session is over.
bool endsSession(const HttpResponse& response)
{
    // Other failures, such as 429 or 500, say nothing about the token, so the session stays and
    // runRefresh() schedules another try.
    return response.status == 400 || response.status == 401 || response.status == 403 || response.status == 404;
}

QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Tests the flag first, because a wake-up that fired before the wait began is not remembered. The
// caller must keep the owner of both pointers alive across the wait, as joinRefresh() does with
// its shared flight.
QCoro::Task<void> waitFor(async::Wakeup* wakeup, const bool* finished)
{
    if (!*finished)
        co_await async::signalled(wakeup, &async::Wakeup::fire);
}

} // namespace

SupabaseAuthClient::SupabaseAuthClient(supabase::Endpoint endpoint, QPointer<QNetworkAccessManager> network,
                                       std::shared_ptr<SessionStore> store, Options options, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_network(std::move(network)), m_store(std::move(store)),
      m_options(std::move(options))
{
    // Without a store the session lasts for this run only, and the rest of the code needs no null
    // checks.
    if (!m_store)
        m_store = std::make_shared<InMemorySessionStore>();
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SupabaseAuthClient::onRefreshTimer);
    m_persistRetryTimer.setSingleShot(true);
    connect(&m_persistRetryTimer, &QTimer::timeout, this, [this] {
        // This timer only repeats a failed delete. If someone has signed in since, the save for
        // that session has replaced the delete.
        if (!m_session)
            persist();
    });
    // Comes last, because a QCoro task runs at once up to its first suspension and needs the store
    // and the timers in place.
    async::detach(initialize());
}

SupabaseAuthClient::~SupabaseAuthClient()
{
    for (const auto& weak : m_subscriptions)
        if (auto subscription = weak.lock())
            subscription->end();
    // Gives a sign-in that is still waiting an outcome, as no callback can reach it through this
    // client any more.
    if (m_pendingAttempt)
        finishAttempt(m_pendingAttempt, std::nullopt, std::make_exception_ptr(TaskCancelledError()));
    // initialize() returns early once the client is gone and would not fire this, which would
    // leave callers in ensureInitialized() waiting for good.
    if (!m_initialized)
        Q_EMIT m_initializedWakeup->fire();
}

QDateTime SupabaseAuthClient::now() const
{
    // The expiry checks, the timer delay and the time of the last refresh all use this clock, so a
    // substituted one moves them together.
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

std::optional<SupabaseUser> SupabaseAuthClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// ---- state stream --------------------------------------------------------------------------

std::shared_ptr<AuthStateSubscription> SupabaseAuthClient::authStateChanges()
{
    auto subscription = std::make_shared<AuthStateSubscription>();
    // An early subscriber gets its first state from initialize() instead, so each receives exactly
    // one initial state. The list holds weak pointers: a subscription lives only as long as its
    // caller keeps the returned pointer.
    if (m_initialized)
        subscription->push(initialState());
    m_subscriptions.push_back(subscription);
    return subscription;
}

void SupabaseAuthClient::emitState(AuthChangeEvent event)
{
    // Before the stored session is read, listeners wait for their initial state, which carries
    // whatever happened meanwhile.
    if (!m_initialized)
        return;
    std::erase_if(m_subscriptions, [](const auto& weak) { return weak.expired(); });
    // Iterates over a copy, so a subscription added in the course of a push cannot invalidate the
    // loop.
    const auto subscriptions = m_subscriptions;
    for (const auto& weak : subscriptions)
        if (auto subscription = weak.lock())
            subscription->push(AuthState{event, m_session});
}

// Replaces the session and starts everything that follows from it. m_session has to change before
// persist() and scheduleRefresh(), since both read it, and listeners are told last. Passing no
// event changes the session silently.
void SupabaseAuthClient::setSession(std::optional<SupabaseSession> session, std::optional<AuthChangeEvent> event)
{
    const bool sameAccount = m_session && session && m_session->user.id == session->user.id;
    // The generation marks one continuous sign-in of one account. A token refresh or a metadata
    // change keeps it; signing out or switching accounts raises it. A refresh started at
    // generation 3 that returns after a sign-out finds 4 and discards its result.
    if (!sameAccount || !session)
        ++m_generation;
    if (session)
        m_refusedAtStart.reset();
    m_session = std::move(session);
    persist();
    scheduleRefresh();
    if (event)
        emitState(*event);
}

// ---- start-up ------------------------------------------------------------------------------

QCoro::Task<void> SupabaseAuthClient::initialize()
{
    QPointer<SupabaseAuthClient> self(this);
    auto store = m_store;
    std::optional<QByteArray> stored;
    // A sign-out of an earlier run whose delete never succeeded: its session stays signed out.
    const bool signOutPending = defaults().contains(signOutPendingKey);
    if (signOutPending) {
        qCInfo(lcAuth) << "An earlier sign-out had not removed the stored session; removing it now";
        // With no session in memory this runs the delete again. Nothing is loaded, so the start
        // goes on signed out.
        persist();
    } else {
        try {
            stored = co_await store->load();
        } catch (...) {
            // A store that cannot be read counts as an empty one, so the start still completes and
            // waiting callers are released.
            stored.reset();
        }
    }
    if (!self)
        co_return;
    if (stored) {
        try {
            m_session = SupabaseSession::decodeStored(JsonValueRef::parse(*stored), now());
        } catch (const TovanError&) {
            qCWarning(lcAuth) << "The stored session could not be read; signing in again";
            m_session.reset();
            // Deletes the unreadable entry, as m_session is empty at this point.
            persist();
        }
    }
    // A stored session whose token is about to lapse is renewed before anyone sees it, unless the
    // service stays silent: then the stored session goes on after a short wait, and the renewal's
    // outcome reaches the listeners later as a refresh or a sign-out.
    if (m_session && m_session->expiresWithin(refreshMarginSeconds, now())) {
        // Noted before the renewal, because a refused one clears m_session and with it the only
        // record of whose session ended.
        const QUuid account = m_session->user.id;
        co_await renewStoredSession();
        if (!self)
            co_return;
        // Offline or silent: the stored session stays; it is renewed on demand later. A refused
        // renewal has ended it.
        if (!m_session)
            m_refusedAtStart = account;
    }
    // Must precede scheduleRefresh(), which does nothing before this is set. Subscribers get their
    // initial state before the wake-up releases the callers waiting for a session.
    m_initialized = true;
    std::erase_if(m_subscriptions, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : m_subscriptions)
        if (auto subscription = weak.lock())
            subscription->push(initialState());
    scheduleRefresh();
    Q_EMIT m_initializedWakeup->fire();
    Q_EMIT initialized();
}

AuthState SupabaseAuthClient::initialState() const
{
    // The refused account is named only while nobody is signed in, so a listener can tell a
    // session that was refused at start from one that never existed.
    return AuthState{AuthChangeEvent::initialSession, m_session, m_session ? std::nullopt : m_refusedAtStart};
}

QCoro::Task<void> SupabaseAuthClient::renewStoredSession()
{
    // Ends with the renewal or with the patience, whichever comes first; the renewal goes on.
    auto gate = std::make_shared<async::Wakeup>();
    // The flag and the gate are shared because the detached renewal may outlast this coroutine
    // when patience runs out first.
    auto ended = std::make_shared<bool>(false);
    // The lambda takes parameters instead of captures: parameters are copied into the coroutine
    // frame, while captures would vanish with the temporary lambda. It calls joinRefresh() and not
    // refreshSession(), which would wait for the very initialization that is waiting here.
    async::detach([](QPointer<SupabaseAuthClient> client, std::shared_ptr<async::Wakeup> gate,
                     std::shared_ptr<bool> ended) -> QCoro::Task<void> {
        try {
            if (client)
                co_await client->joinRefresh();
        } catch (...) {
        }
        *ended = true;
        Q_EMIT gate->fire();
    }(QPointer<SupabaseAuthClient>(this), gate, ended));
    // The renewal can end without suspending, for instance on an unusable endpoint. The gate has
    // then already fired, and waiting for it would cost the full patience.
    if (*ended)
        co_return;
    // The gate is the timer's context object, so the timer is dropped if the gate is destroyed
    // first.
    QTimer::singleShot(m_options.startRefreshPatience, gate.get(), [wakeup = gate.get()] { Q_EMIT wakeup->fire(); });
    co_await async::signalled(gate.get(), &async::Wakeup::fire);
}

QCoro::Task<void> SupabaseAuthClient::ensureInitialized()
{
    QPointer<SupabaseAuthClient> self(this);
    if (!m_initialized) {
        // Not a wait on this client's own signal: one that is deleted never resumes its waiters.
        const std::shared_ptr<async::Wakeup> wakeup = m_initializedWakeup;
        co_await async::signalled(wakeup.get(), &async::Wakeup::fire);
    }
    if (!self)
        throw TaskCancelledError();
}

// ---- session and refresh -------------------------------------------------------------------

QCoro::Task<SupabaseSession> SupabaseAuthClient::session()
{
    QPointer<SupabaseAuthClient> self(this);
    co_await ensureInitialized();
    if (!self)
        throw TaskCancelledError();
    if (!m_session)
        throw SupabaseAuthError::sessionMissing();
    // A token that is only about to lapse is not renewed again right after a refresh: a service
    // that hands out short-lived tokens must not turn every request into a refresh.
    const bool justRefreshed =
        m_lastRefreshAt.isValid() && m_lastRefreshAt.secsTo(now()) < minimumRefreshDelaySeconds;
    // An expired token is renewed in any case. One that is merely inside the margin is handed out
    // as it stands if a refresh has just taken place.
    if (m_session->expiresWithin(0, now()) ||
        (!justRefreshed && m_session->expiresWithin(refreshMarginSeconds, now())))
        co_return co_await joinRefresh();
    co_return SupabaseSession(*m_session); // a copy: QCoro 0.8 moves from an lvalue given to co_return
}

// Renews whatever the expiry time says, for callers whose token the service has turned down. If a
// refresh is already running, its result is used and no second one is sent.
QCoro::Task<SupabaseSession> SupabaseAuthClient::refreshSession()
{
    QPointer<SupabaseAuthClient> self(this);
    co_await ensureInitialized();
    if (!self)
        throw TaskCancelledError();
    co_return co_await joinRefresh();
}

// Makes sure that at most one refresh runs at a time: the first caller starts it, later ones wait
// for the same outcome, be it a session or an exception. It does not wait for initialization, so
// the start-up renewal can use it.
QCoro::Task<SupabaseSession> SupabaseAuthClient::joinRefresh()
{
    auto flight = m_refreshFlight;
    if (!flight) {
        if (!m_session)
            throw SupabaseAuthError::sessionMissing();
        flight = std::make_shared<RefreshFlight>();
        // Has to be stored before runRefresh() starts. That may finish without suspending and
        // clears the member itself; stored afterwards, the finished flight would stay and hand its
        // old error to every later caller.
        m_refreshFlight = flight;
        async::detach(runRefresh(flight, m_session->refreshToken, m_generation));
    }
    // The local shared pointer keeps the flight alive during the wait, even after the member has
    // been cleared.
    co_await waitFor(&flight->done, &flight->finished);
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return SupabaseSession(*flight->session); // every waiter gets its own copy
}

// Sends the refresh and settles the flight on every path, since joined callers wait for it without
// a time limit. The token and generation are taken by value at the start, so they still describe
// the session being renewed if m_session changes meanwhile.
QCoro::Task<void> SupabaseAuthClient::runRefresh(std::shared_ptr<RefreshFlight> flight, QString refreshToken,
                                                  quint64 generation)
{
    QPointer<SupabaseAuthClient> self(this);
    try {
        QNetworkRequest request = m_endpoint.request(QStringLiteral("/auth/v1/token"),
                                                     {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
        if (!m_endpoint.isUsable())
            throw TransportError(TransportError::Kind::badURL);
        const QByteArray body = jsonBody({{QStringLiteral("refresh_token"), refreshToken}});
        const HttpResponse response = co_await supabase::send(m_network, request, "POST", body);
        if (!self)
            throw TaskCancelledError();
        if (response.status != 200) {
            SupabaseAuthError error = authErrorFrom(response, {refreshToken});
            // Only the session this refresh was started for may be ended by its refusal.
            // setSession() raises the generation, so the handler below no longer matches and
            // schedules no retry for a session that is over.
            if (endsSession(response) && generation == m_generation && m_session) {
                qCInfo(lcAuth) << "The session was refused on refresh (status" << response.status << "); signed out";
                setSession(std::nullopt, AuthChangeEvent::signedOut);
            }
            throw error;
        }
        SupabaseSession renewed = SupabaseSession::decode(JsonValueRef::parse(response.body), now());
        // Signed out, or another account signed in, while this refresh ran: its result is stale.
        if (generation != m_generation || !m_session || m_session->user.id != renewed.user.id)
            throw SupabaseAuthError::sessionMissing();
        // Both values are set before setSession(): it computes the next timer from the failure
        // count, and a listener that asks for a session at once should see that a refresh has just
        // happened.
        m_refreshFailures = 0;
        m_lastRefreshAt = now();
        setSession(renewed, AuthChangeEvent::tokenRefreshed);
        flight->session = std::move(renewed);
    } catch (...) {
        flight->error = std::current_exception();
        // Counts a failure only if the session being renewed is still current. Network errors,
        // unreadable answers and refusals that leave the session in place all come through here
        // and lead to a delayed retry.
        if (self && m_session && generation == m_generation) {
            ++m_refreshFailures;
            scheduleRefresh();
        }
    }
    // Cleared before the waiters wake, so one that asks again starts a new refresh instead of
    // joining this finished one.
    if (self && m_refreshFlight == flight)
        m_refreshFlight.reset();
    // Set before the signal, because waitFor() relies on the flag for callers that arrive after it
    // has fired.
    flight->finished = true;
    Q_EMIT flight->done.fire();
}

void SupabaseAuthClient::scheduleRefresh()
{
    // Stopped first, so the early return also cancels the timer of a session that has ended.
    m_refreshTimer.stop();
    if (!m_options.autoRefreshToken || !m_session || !m_initialized)
        return;
    // The floor keeps a session that already looks due (a token shorter-lived than the margin)
    // from being refreshed back to back.
    qint64 seconds = std::clamp<qint64>(now().secsTo(m_session->expiresAt) - refreshMarginSeconds,
                                        minimumRefreshDelaySeconds, 7 * 24 * 3600);
    // The first failure waits the base pause, the second twice that, the third four times, up to
    // the maximum. The count of doublings is bounded to keep the shift in range. The larger of
    // this and the regular delay applies, so a failure never brings a refresh forward.
    if (m_refreshFailures > 0) {
        const int doublings = std::min(m_refreshFailures - 1, 16);
        seconds = std::max(seconds, std::min(refreshRetrySeconds << doublings, maximumRefreshRetrySeconds));
    }
    // The seven-day ceiling above keeps the regular delay at 604,800,000 ms or less, which fits
    // the int that QTimer takes.
    m_refreshTimer.start(static_cast<int>(seconds * 1000));
}

std::optional<std::chrono::milliseconds> SupabaseAuthClient::scheduledRefreshDelay() const
{
    if (!m_refreshTimer.isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_refreshTimer.interval());
}

void SupabaseAuthClient::onRefreshTimer()
{
    // Both handlers below are empty because runRefresh() has by then stored the new session,
    // announced a sign-out or set the next timer.
    if (!m_session)
        return;
    // A refused refresh ends the session; any other failure is tried again after a pause that grows
    // with each failure (scheduled by the refresh itself).
    async::start(this, joinRefresh(), [](SupabaseSession) {}, [](std::exception_ptr) {});
}

// ---- persistence ---------------------------------------------------------------------------

void SupabaseAuthClient::persist()
{
    // Only records that a write is due. While the loop is busy, further calls just set the flag
    // again, so three changes during one slow write lead to a single extra write of the latest
    // state.
    m_persistWanted = true;
    if (!m_persisting)
        async::detach(persistLoop());
}

UserDefaults& SupabaseAuthClient::defaults() const
{
    return m_options.defaults ? *m_options.defaults : UserDefaults::standard();
}

QCoro::Task<void> SupabaseAuthClient::persistLoop()
{
    // One writer at a time, in order; the last state always wins.
    QPointer<SupabaseAuthClient> self(this);
    // Held by its own shared pointer, so a store operation in progress keeps its store even if the
    // client is deleted.
    auto store = m_store;
    UserDefaults* defaults = &this->defaults();
    m_persisting = true;
    bool removeFailed = false;
    while (self && m_persistWanted) {
        // Cleared before m_session is read. A change that arrives during the awaits below sets it
        // again, and the loop then writes the newer state.
        m_persistWanted = false;
        removeFailed = false;
        if (m_session) {
            const bool saved = co_await store->save(m_session->toStoredBytes());
            if (!self)
                co_return; // the defaults may have gone with the client
            if (saved) {
                // The mark must go once a new session is stored, or the next start would delete
                // that session. After a failed save it stays, so an older entry that should have
                // been deleted is not restored.
                defaults->remove(signOutPendingKey);
            } else {
                qCWarning(lcAuth) << "The session could not be stored for the next start";
                Q_EMIT sessionNotKept();
            }
        } else {
            // Marked (on disk, as far as the disk takes it) before the delete, so a quit, a kill or
            // a refused delete still ends the session at the next start.
            defaults->setValue(signOutPendingKey, true);
            // Waits for the mark to be written before touching the store; otherwise a quit between
            // the two could lose the mark and leave the session behind.
            co_await defaults->written();
            if (!self)
                co_return;
            const bool removed = co_await store->remove();
            if (!self)
                co_return;
            if (removed)
                defaults->remove(signOutPendingKey);
            else
                removeFailed = true;
        }
    }
    if (!self)
        co_return;
    m_persisting = false;
    if (removeFailed && !m_session) {
        // Uses the count before raising it: the first failed delete waits 1 s, the next 2 s, then
        // 4 s, up to 256 s from the ninth on. A successful delete or a new session resets the
        // count.
        const int doublings = std::min(m_removeFailures++, 8);
        qCWarning(lcAuth) << "The stored session could not be deleted; trying again";
        m_persistRetryTimer.start(std::min(1000 << doublings, 5 * 60 * 1000));
    } else {
        m_removeFailures = 0;
        m_persistRetryTimer.stop();
    }
    Q_EMIT writesFinished();
}

bool SupabaseAuthClient::finishPendingWrites(std::chrono::milliseconds limit)
{
    if (hasPendingWrites()) {
        // The writes are coroutines that need an event loop to go on, so this call blocks its
        // caller while still running events. Other handlers can therefore run before it returns.
        QEventLoop loop;
        connect(this, &SupabaseAuthClient::writesFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Tested again because the loop ends in the same way for finished writes and for the time
    // limit.
    if (hasPendingWrites()) {
        qCWarning(lcAuth) << "Quitting before the session store finished writing";
        return false;
    }
    return true;
}

// ---- sign-in -------------------------------------------------------------------------------

QString SupabaseAuthClient::makeCodeVerifier()
{
    // 48 bytes fill twelve 32-bit words exactly, as the generator call below requires, and encode
    // to 64 characters without padding. That lies within the 43 to 128 characters PKCE allows.
    QByteArray random(48, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                         reinterpret_cast<quint32*>(random.data() + random.size()));
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString SupabaseAuthClient::codeChallenge(const QString& verifier)
{
    // The 32-byte digest becomes 43 base64url characters. The service repeats this calculation on
    // the verifier sent with the code, so the encoding and the missing padding must match on both
    // sides.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl SupabaseAuthClient::authorizationURL(OAuthProvider provider, const QUrl& redirectTo, const QStringList& scopes,
                                          const QueryItems& queryParams, const QString& challenge) const
{
    QueryItems query{{QStringLiteral("provider"), providerName(provider)},
                     {QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)}};
    if (!scopes.isEmpty())
        query.append({QStringLiteral("scopes"), scopes.join(QLatin1Char(' '))});
    query.append({QStringLiteral("code_challenge"), challenge});
    query.append({QStringLiteral("code_challenge_method"), QStringLiteral("s256")});
    // The caller's items are appended and do not replace the ones above, so a repeated name
    // appears twice in the address.
    query.append(queryParams);
    return m_endpoint.url(QStringLiteral("/auth/v1/authorize"), query);
}

// Opens the provider's page and waits until handle() and exchangeCode() deliver a session, a newer
// sign-in takes over, the page fails to open or the caller stops it. There is no time limit of its
// own: a refused code leaves it waiting.
QCoro::Task<SupabaseSession> SupabaseAuthClient::signInWithOAuth(OAuthProvider provider, QUrl redirectTo,
                                                                 QStringList scopes, QueryItems queryParams,
                                                                 std::stop_token stop)
{
    QPointer<SupabaseAuthClient> self(this);
    co_await ensureInitialized();
    // Stopped while the stored session was read: no page may open for an attempt nobody waits for.
    if (!self || stop.stop_requested())
        throw TaskCancelledError();
    if (!m_endpoint.isUsable())
        throw TransportError(TransportError::Kind::badURL);
    if (redirectTo.isEmpty())
        redirectTo = m_options.redirectURL;

    // Only one attempt can be pending. The older caller is woken with the superseded error, so it
    // can tell this from a failure.
    if (m_pendingAttempt)
        finishAttempt(m_pendingAttempt, std::nullopt,
                      std::make_exception_ptr(SupabaseAuthError(SupabaseAuthError::Kind::superseded,
                                                                QStringLiteral("A newer sign-in replaced this one."))));
    auto attempt = std::make_shared<OAuthAttempt>();
    attempt->verifier = makeCodeVerifier();
    attempt->redirect = redirectTo;
    // Registered before the page opens, because handle() ignores callbacks while no attempt is
    // pending.
    m_pendingAttempt = attempt;

    const QUrl url = authorizationURL(provider, redirectTo, scopes, queryParams, codeChallenge(attempt->verifier));
    const std::weak_ptr<OAuthAttempt> weakAttempt = attempt;
    // Holds the attempt weakly, so an opener that keeps this callback does not keep the attempt
    // alive. A report that comes after the end, or a second one, has no effect.
    auto unopened = [weakAttempt] {
        const auto failed = weakAttempt.lock();
        if (!failed || failed->finished || failed->unopened)
            return;
        failed->unopened = true;
        Q_EMIT failed->done.fire();
    };
    // Qt reports a page as opened once the desktop's opener starts; the opener's exit tells later.
    const bool opened = m_options.openURL ? m_options.openURL(url, unopened) : externalLinks::openInBrowser(url, unopened);
    // The callback may already have run inside the opening call, before anyone waited for the
    // wake-up, hence the test of the flag as well. m_pendingAttempt is left in place on purpose: a
    // page opened by hand can still complete the sign-in.
    if (!opened || attempt->unopened)
        throw SupabaseAuthError::unopenedPage(url);
    {
        // A stop may be requested from another thread, so the wake-up is queued to the thread that
        // owns it. Queuing also covers a stop that is already requested here: the signal then
        // arrives after the wait below has begun.
        std::stop_callback onStop(stop, [attempt] {
            QMetaObject::invokeMethod(&attempt->done, &async::Wakeup::fire, Qt::QueuedConnection);
        });
        // Any of three causes can end the wait and the signal does not say which, so the
        // conditions are tested before each wait.
        while (!attempt->finished && !attempt->unopened && !stop.stop_requested())
            co_await async::signalled(&attempt->done, &async::Wakeup::fire);
    }
    if (!attempt->finished && attempt->unopened && !stop.stop_requested())
        throw SupabaseAuthError::unopenedPage(url);
    // The caller stopped. Removing the attempt makes handle() ignore later callbacks, and an
    // exchange already under way drops its session.
    if (!attempt->finished) {
        if (self && m_pendingAttempt == attempt)
            m_pendingAttempt.reset();
        throw TaskCancelledError();
    }
    if (attempt->error)
        std::rethrow_exception(attempt->error);
    co_return SupabaseSession(*attempt->session);
}

// Records the outcome of an attempt and wakes its waiter; the first outcome wins and later calls
// change nothing. The attempt is taken by value because callers pass m_pendingAttempt itself, and
// the reset below would otherwise empty the very pointer still in use.
void SupabaseAuthClient::finishAttempt(std::shared_ptr<OAuthAttempt> attempt,
                                       std::optional<SupabaseSession> session, std::exception_ptr error)
{
    if (m_pendingAttempt == attempt)
        m_pendingAttempt.reset();
    if (attempt->finished)
        return;
    attempt->session = std::move(session);
    attempt->error = error;
    attempt->finished = true;
    Q_EMIT attempt->done.fire();
}

// Returns true when the address belonged to the pending sign-in and was acted on, which does not
// yet mean success: a code is only sent off here, and its result arrives through exchangeCode().
// False means the address was ignored.
bool SupabaseAuthClient::handle(const QUrl& url)
{
    const auto attempt = m_pendingAttempt;
    if (!attempt) {
        qCInfo(lcAuth) << "Ignored a sign-in callback: no sign-in is waiting for one";
        return false;
    }
    const auto sameText = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Scheme and host are compared without regard to case, as URLs define them.
    if (!sameText(url.scheme(), attempt->redirect.scheme()) || !sameText(url.host(), attempt->redirect.host())) {
        qCInfo(lcAuth) << "Ignored a callback for another address";
        return false;
    }
    // The service writes the callback's query form-encoded: "+" stands for a space.
    const auto formQuery = [](QString encoded) { return QUrlQuery(encoded.replace(QLatin1Char('+'), QStringLiteral("%20"))); };
    // Plus signs are replaced while the text is still encoded, when a real plus is written %2B and
    // so survives: a+b%2Bc is read as "a b+c".
    const QUrlQuery query = formQuery(url.query(QUrl::FullyEncoded));
    const QUrlQuery fragment = formQuery(url.fragment(QUrl::FullyEncoded));
    // Errors may come in the query or in the fragment, and the query takes precedence. The code
    // further down is read from the query alone.
    const auto item = [&](const QString& key) {
        QString value = query.queryItemValue(key, QUrl::FullyDecoded);
        if (value.isEmpty())
            value = fragment.queryItemValue(key, QUrl::FullyDecoded);
        return value;
    };
    const QString errorDescription = item(QStringLiteral("error_description"));
    const QString errorName = item(QStringLiteral("error"));
    if (!errorDescription.isEmpty() || !errorName.isEmpty()) {
        const QString text = !errorDescription.isEmpty() ? errorDescription : errorName;
        qCInfo(lcAuth) << "The sign-in callback reported an error";
        finishAttempt(attempt, std::nullopt,
                      std::make_exception_ptr(SupabaseAuthError(SupabaseAuthError::Kind::callback, text, 0,
                                                                item(QStringLiteral("error_code")))));
        return true;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        qCInfo(lcAuth) << "Ignored a sign-in callback without an authorisation code";
        return false;
    }
    // The attempt stays pending until a code is accepted: any page can open a callback with some
    // code, and a refused one must not end the learner's real sign-in. Each code goes out once.
    if (attempt->triedCodes.contains(code)) {
        qCInfo(lcAuth) << "Ignored a sign-in callback whose code was already used";
        return false;
    }
    // Recorded before the exchange starts, so the same callback delivered twice in a row does not
    // send the code a second time while the first request is running.
    attempt->triedCodes.insert(code);
    async::detach(exchangeCode(attempt, code));
    return true;
}

QCoro::Task<void> SupabaseAuthClient::exchangeCode(std::shared_ptr<OAuthAttempt> attempt, QString code)
{
    QPointer<SupabaseAuthClient> self(this);
    try {
        const QNetworkRequest request =
            m_endpoint.request(QStringLiteral("/auth/v1/token"), {{QStringLiteral("grant_type"), QStringLiteral("pkce")}});
        const QByteArray body =
            jsonBody({{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), attempt->verifier}});
        const HttpResponse response = co_await supabase::send(m_network, request, "POST", body);
        if (!self)
            throw TaskCancelledError();
        // The code and the verifier are passed as secrets, so an answer that quotes them does not
        // carry them into the error text.
        if (response.status != 200)
            throw authErrorFrom(response, {code, attempt->verifier});
        SupabaseSession session = SupabaseSession::decode(JsonValueRef::parse(response.body), now());
        // Superseded, stopped or already signed in by another code meanwhile: nobody waits for it.
        if (m_pendingAttempt != attempt) {
            qCInfo(lcAuth) << "Dropped a sign-in that ended while its code was exchanged";
            co_return;
        }
        // The session is in place before the waiting sign-in is woken, so its caller finds the
        // client already signed in.
        setSession(session, AuthChangeEvent::signedIn);
        finishAttempt(attempt, session, nullptr);
    } catch (...) {
        // Not the end of the attempt: the real callback may still come.
        qCInfo(lcAuth) << "A sign-in code was not accepted; still waiting for the sign-in callback";
        // Stays silent for an attempt that has been replaced or stopped, since the message would
        // seem to concern the current one.
        if (self && m_pendingAttempt == attempt) {
            QString message;
            // Rethrows the exception being handled just to sort it by type: the program's own
            // errors have a message to show, others get a general one.
            try {
                throw;
            } catch (const TovanError& error) {
                message = error.message();
            } catch (...) {
                message = QStringLiteral("The sign-in couldn’t be completed.");
            }
            Q_EMIT signInCodeRefused(message);
        }
    }
}

// ---- sign-out and user ---------------------------------------------------------------------

QCoro::Task<void> SupabaseAuthClient::signOut()
{
    QPointer<SupabaseAuthClient> self(this);
    // ensureInitialized() throws when the client is gone; there is then nothing left to sign out,
    // and the caller sees no error.
    try {
        co_await ensureInitialized();
    } catch (...) {
        co_return;
    }
    if (!self || !m_session)
        co_return;
    // Copied first, because setSession() clears the session that holds it and the request below
    // still needs it.
    const QString accessToken = m_session->accessToken;
    // The local sign-out comes before the request, so it takes effect at once and also without a
    // network. What follows the next wait uses no members.
    setSession(std::nullopt, AuthChangeEvent::signedOut);
    // Tell the service; its answer changes nothing here.
    try {
        if (!m_endpoint.isUsable())
            co_return;
        // The local scope ends this session only and leaves the account's sessions on other
        // devices alone.
        QNetworkRequest request =
            m_endpoint.request(QStringLiteral("/auth/v1/logout"), {{QStringLiteral("scope"), QStringLiteral("local")}});
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
        const HttpResponse response = co_await supabase::send(m_network, request, "POST");
        if (response.status >= 300)
            qCInfo(lcAuth) << "The service answered the sign-out with status" << response.status;
    } catch (const std::exception&) {
        qCInfo(lcAuth) << "The service could not be told of the sign-out";
    }
}

QCoro::Task<SupabaseUser> SupabaseAuthClient::userRequest(QByteArray verb, QByteArray body)
{
    QPointer<SupabaseAuthClient> self(this);
    const SupabaseSession current = co_await session();
    if (!self)
        throw TaskCancelledError();
    // Read after session() has returned, so it belongs to the token being used. A sign-out or
    // account change during the request raises it, and a late refusal then cannot end the newer
    // session.
    const quint64 generation = m_generation;
    QNetworkRequest request = m_endpoint.request(QStringLiteral("/auth/v1/user"));
    request.setRawHeader("Authorization", "Bearer " + current.accessToken.toUtf8());
    const HttpResponse response = co_await supabase::send(m_network, request, verb, body);
    if (!self)
        throw TaskCancelledError();
    if (response.status != 200) {
        SupabaseAuthError error = authErrorFrom(response, {current.accessToken});
        // The service no longer has the session behind a token it still finds valid: this device
        // is signed out, as by a refused refresh.
        if (response.status == 403 && error.code() == QLatin1String("session_not_found") && generation == m_generation
            && m_session) {
            qCInfo(lcAuth) << "The service no longer has this session; signed out";
            setSession(std::nullopt, AuthChangeEvent::signedOut);
        }
        throw error;
    }
    co_return SupabaseUser::decode(JsonValueRef::parse(response.body));
}

// Returns what the service holds now without touching the stored session or telling subscribers,
// unlike updateUserMetadata().
QCoro::Task<SupabaseUser> SupabaseAuthClient::fetchUser()
{
    co_return co_await userRequest(QByteArray("GET"));
}

QCoro::Task<SupabaseUser> SupabaseAuthClient::updateUserMetadata(QJsonObject data)
{
    QPointer<SupabaseAuthClient> self(this);
    // Built apart from the co_await: GCC 12 cannot keep a QStringLiteral temporary across it.
    QByteArray body = jsonBody(QJsonObject{{QStringLiteral("data"), data}});
    SupabaseUser user = co_await userRequest(QByteArray("PUT"), std::move(body));
    // The answer is applied only if the same account is still signed in. It goes into a copy of
    // the current session, not one taken before the request, so tokens renewed in the meantime are
    // kept.
    if (self && m_session && m_session->user.id == user.id) {
        SupabaseSession updated = *m_session;
        updated.user = user;
        setSession(updated, AuthChangeEvent::userUpdated);
    }
    co_return user;
}

} // namespace tovan
