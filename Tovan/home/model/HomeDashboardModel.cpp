/*
 * Loads one account's dashboard and turns the result into the single State that the screen shows.
 * start and refresh read the cache and pass it to load, which takes a new token and detaches run.
 * run awaits the repository and reports to finish or fail; before that, a patience timer may put
 * the saved dashboard on screen through showSavedWhileWaiting. The token ties these callbacks
 * together: one that carries an older token returns without touching the state or the cache. State
 * changes go through setState, which emits the signal.
 */
#include "home/model/HomeDashboardModel.h"

#include "backend/RailwayClientError.h"
#include "foundation/Async.h"
#include "foundation/LocaleDates.h"
#include "foundation/TovanError.h"

namespace tovan {

namespace {

const QString kUpdateRequired = QStringLiteral("Update required — this version of Tovan doesn’t support the Home data contract.");
const QString kTemporarilyUnavailable = QStringLiteral("The Home service is temporarily unavailable. Try again shortly.");

// The URL-loading kinds that mean the path is down, not that the service refused.
bool isOffline(TransportError::Kind kind)
{
    using K = TransportError::Kind;
    // failureFor gives networkConnectionLost a text of its own before it asks here, so that entry
    // matters only to canShowSavedContent.
    switch (kind) {
    case K::notConnectedToInternet:
    case K::networkConnectionLost:
    case K::cannotFindHost: // also a failed name lookup
    case K::cannotConnectToHost:
    case K::internationalRoamingOff:
    case K::dataNotAllowed: return true;
    default: return false;
    }
}

} // namespace

// Stores its inputs and begins no load; that waits for start, refresh or load.
HomeDashboardModel::HomeDashboardModel(std::shared_ptr<const HomeDashboardRepository> repository, HomeDashboardCache cache,
                                       QUuid userID, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_cache(cache), m_userID(userID),
      m_patience(async::servicePatience())
{
}

void HomeDashboardModel::setPatience(std::chrono::milliseconds patience, ContinuousClock* clock)
{
    // Applies to loads begun afterwards; a timer already scheduled keeps the delay it was given.
    // The clock is not owned and must still exist when a later load schedules on it.
    m_patience = patience;
    m_clock = clock;
}

HomeDashboardModel::~HomeDashboardModel()
{
    // The detached coroutine can resume after the model is gone. Its QPointer is null by then, so
    // it calls neither finish nor fail.
    m_stop.request_stop();
}

void HomeDashboardModel::start()
{
    if (m_started)
        return;
    // Set before the signal, so a slot that calls start again returns at once.
    m_started = true;
    Q_EMIT startedChanged();
    load(m_cache.load(m_userID));
}

void HomeDashboardModel::refresh()
{
    load(m_cache.load(m_userID));
}

void HomeDashboardModel::load(std::optional<HomeDashboard> cached)
{
    std::optional<HomeDashboard> shown;
    // A dashboard on screen stays there, marked as refreshing and without its earlier notice.
    // After a failed or forbidden state nothing changes until the new load ends.
    if (m_state.kind == State::Kind::loaded && m_state.dashboard) {
        shown = m_state.dashboard;
        setState(State::loaded(*shown, true));
    }
    // Outdates the loads before this one without stopping them: they share one stop source, which
    // only the destructor triggers, and their late answers are dropped by the token check.
    const quint64 token = ++m_token;
    m_running = true;
    m_patienceTimer.cancel();
    // Nothing on screen yet and the service silent: the saved dashboard meanwhile. Otherwise it waits
    // for the load to fail, which a stopped service makes take minutes.
    if (!shown && cached) {
        ContinuousClock& clock = m_clock ? *m_clock : ContinuousClock::system();
        // The timer gets its own copy of the saved dashboard, because `cached` is moved into run
        // just below.
        m_patienceTimer = clock.schedule(m_patience, [this, token, saved = *cached] { showSavedWhileWaiting(token, saved); });
    }
    async::detach(run(QPointer<HomeDashboardModel>(this), m_repository, token, std::move(shown), std::move(cached),
                      m_stop.get_token()));
}

// Static, with its parameters taken by value, so the coroutine owns what it needs across the wait
// even when the model is destroyed meanwhile. `self` has to be tested after the wait, not before
// it.
QCoro::Task<void> HomeDashboardModel::run(QPointer<HomeDashboardModel> self,
                                          std::shared_ptr<const HomeDashboardRepository> repository, quint64 token,
                                          std::optional<HomeDashboard> shown, std::optional<HomeDashboard> cached,
                                          std::stop_token stop)
{
    std::exception_ptr error;
    // The block also covers finish, so an exception thrown there is passed to fail like one from
    // the fetch.
    try {
        HomeDashboard dashboard = co_await repository->fetchDashboard(stop);
        if (self)
            self->finish(token, dashboard);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->fail(token, error, shown, cached);
}

void HomeDashboardModel::showSavedWhileWaiting(quint64 token, const HomeDashboard& saved)
{
    // The load must still be the newest and still running, with nothing decided on screen. A retry
    // that began over a failed state therefore keeps that state while it waits.
    if (token != m_token || !m_running || m_state.kind != State::Kind::loading)
        return;
    // m_running stays true: the load goes on, and finish or fail later replaces this state.
    setState(State::loaded(saved, true, savedContentNotice(slowText(), saved.fetchedAt)));
}

void HomeDashboardModel::finish(quint64 token, const HomeDashboard& dashboard)
{
    if (token != m_token)
        return;
    // Cleared before setState, so a slot on stateChanged already sees isLoading() as false.
    m_running = false;
    m_patienceTimer.cancel();
    m_cache.save(dashboard, m_userID);
    setState(State::loaded(dashboard));
}

void HomeDashboardModel::fail(quint64 token, std::exception_ptr error, const std::optional<HomeDashboard>& shown,
                              const std::optional<HomeDashboard>& cached)
{
    if (token != m_token)
        return;
    m_running = false;
    m_patienceTimer.cancel();
    const Failure failure = failureFor(error);
    switch (failure.outcome) {
    case Outcome::ignored: return;
    // Replaces even a dashboard that is on screen, but leaves the saved copy in the cache.
    case Outcome::noLongerAvailable: setState(State::failed(failure.text)); return;
    case Outcome::forbidden:
        // Erases the saved copy too, so that a later load has none to offer an account that was
        // refused.
        m_cache.clear(m_userID);
        setState(State::forbidden());
        return;
    case Outcome::notice: break;
    }
    // What is on screen stays: the dashboard the load began over, or the saved one shown meanwhile.
    std::optional<HomeDashboard> fallback = shown;
    if (!fallback && m_state.kind == State::Kind::loaded)
        fallback = m_state.dashboard;
    // Only content not yet visible needs permission from canShowSavedContent. An oversized answer,
    // for instance, keeps a dashboard already on screen under a notice, but with an empty screen
    // it ends as failed.
    if (!fallback && canShowSavedContent(error))
        fallback = cached;
    if (fallback)
        setState(State::loaded(*fallback, false, savedContentNotice(failure.text, fallback->fetchedAt)));
    else
        setState(State::failed(failure.text));
}

void HomeDashboardModel::setState(State state)
{
    // Equal states emit nothing: a second refresh during the first sets the same refreshing state
    // again, and the screen is not told twice.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

HomeDashboardModel::Failure HomeDashboardModel::failureFor(const std::exception_ptr& error)
{
    // Rethrowing lets the catch clauses sort the error by type. The pointer must hold an
    // exception, since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelledError&) {
        return {};
    } catch (const RailwayClientError& e) {
        using C = RailwayClientError::Case;
        switch (e.errorCase()) {
        case C::upgradeRequired: return {Outcome::notice, kUpdateRequired};
        case C::generationFailed:
            return {Outcome::notice,
                    QStringLiteral("The AI provider is temporarily unavailable. Your saved Home content has not changed.")};
        case C::server: {
            const QString code = e.code();
            if (code == QLatin1String("projection_schema_missing"))
                return {Outcome::notice, QStringLiteral("Home is unavailable because the required server schema is not deployed.")};
            // Tested before retryable(), so a missing dashboard is reported as gone even when the
            // server marks the error as retryable.
            if (code == QLatin1String("not_found") || code == QLatin1String("deleted"))
                return {Outcome::noLongerAvailable, QStringLiteral("Home data is no longer available.")};
            if (e.retryable() || code == QLatin1String("projection_unavailable"))
                return {Outcome::notice, kTemporarilyUnavailable};
            return {Outcome::notice, e.serverMessage()};
        }
        case C::invalidResponse:
            return {Outcome::notice, QStringLiteral("Home returned unsupported data. Try again after updating Tovan.")};
        case C::unsupportedQuestionAnswerContract:
            return {Outcome::notice,
                    QStringLiteral("Update required — this version of Tovan doesn’t support the question-and-answer contract.")};
        case C::unsupportedAPIContract:
        case C::unsupportedProjectionContract:
        case C::unsupportedWorkspaceDeletionContract:
        case C::unsupportedSourceIngestionContract:
        case C::unsupportedLearningRecordContract:
        case C::unsupportedReviewContract:
        case C::unsupportedAssessmentContract:
        case C::unsupportedExportContract: return {Outcome::notice, kUpdateRequired};
        case C::unauthorized:
        case C::forbidden: return {Outcome::forbidden, {}};
        }
        // Reached only by a value outside the listed cases. The switch has no default, so
        // compilers that warn about unhandled enumerators can point out a new case.
        return {Outcome::notice, kUpdateRequired};
    } catch (const TransportError& e) {
        using K = TransportError::Kind;
        if (e.kind() == K::cancelled)
            return {};
        if (e.kind() == K::timedOut)
            return {Outcome::notice, QStringLiteral("Home timed out. Try again.")};
        // The service answered, and the answer was cut on its way or refused for its size.
        if (e.kind() == K::networkConnectionLost)
            return {Outcome::notice, QStringLiteral("The connection dropped before Home finished loading. Try again.")};
        if (e.kind() == K::dataLengthExceedsMaximum)
            return {Outcome::notice, QStringLiteral("Home’s answer was larger than Tovan accepts.")};
        if (isOffline(e.kind()))
            return {Outcome::notice, QStringLiteral("Offline — Home will refresh when your connection returns.")};
        return {Outcome::notice, QStringLiteral("Home couldn’t reach the service. Try again.")};
    } catch (...) {
        return {Outcome::notice, QStringLiteral("Home couldn’t be loaded. Try again.")};
    }
}

bool HomeDashboardModel::canShowSavedContent(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        // Other service errors allow saved content, including "not_found", but fail has already
        // returned for that one before it asks.
        return e.errorCase() != RailwayClientError::Case::unauthorized
            && e.errorCase() != RailwayClientError::Case::forbidden;
    } catch (const TransportError& e) {
        return e.kind() == TransportError::Kind::timedOut || isOffline(e.kind());
    } catch (...) {
        return false;
    }
}

QString HomeDashboardModel::savedContentNotice(const QString& text, const QDateTime& fetchedAt, const QLocale& locale,
                                               const QTimeZone& zone)
{
    // `text` must be a finished sentence, as in "Home timed out. Try again. Showing saved content
    // from …". In the skeleton, j asks for the hour in the locale's preferred cycle.
    return text + QStringLiteral(" Showing saved content from ") + formatDateSkeleton(fetchedAt, QStringLiteral("yMMMdjmm"), locale, zone)
        + u'.';
}

} // namespace tovan
