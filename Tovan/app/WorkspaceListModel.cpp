/*
 * Keeps the workspace list as a state that moves from idle through loading to loaded or failed,
 * and signals real changes only. Coroutines fetch and create rows through the repository; after
 * each wait they check that the model still exists and that no reset or newer load has overtaken
 * them. The request ID guards loads, and the reset counter guards creations. Saved rows can stand
 * in for an unreachable or silent service and carry a mark until fresh rows replace them.
 */
#include "app/WorkspaceListModel.h"

#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"

#include <QPointer>

#include <algorithm>

namespace tovan {

WorkspaceListModel::WorkspaceListModel(const WorkspaceRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository), m_loadRequestID(uuid::make())
{
}

WorkspaceListModel::~WorkspaceListModel()
{
    m_loadStop.request_stop();
}

// The pointer leads into the current state, so it must not be kept across a state change or a
// co_await.
const QList<Workspace>* WorkspaceListModel::workspaces() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded ? &loaded->workspaces : nullptr;
}

void WorkspaceListModel::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void WorkspaceListModel::setMutationError(std::optional<QString> error)
{
    if (m_mutationError == error)
        return;
    m_mutationError = std::move(error);
    Q_EMIT mutationErrorChanged();
}

void WorkspaceListModel::setLoadRequestID(QUuid id)
{
    if (m_loadRequestID == id)
        return;
    m_loadRequestID = id;
    Q_EMIT loadRequestIDChanged();
}

QCoro::Task<void> WorkspaceListModel::load()
{
    // To try again after a failure, the caller must first set the state back to Idle; otherwise
    // this returns at once.
    if (!std::holds_alternative<Idle>(m_state))
        co_return;
    // The model can be destroyed while the coroutine is suspended, so after the wait it is reached
    // only through this pointer.
    QPointer<WorkspaceListModel> self(this);
    const QUuid requestID = uuid::make();
    setLoadRequestID(requestID);
    // A load started again (Try Again while one waits) ends the one it supersedes.
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    const std::stop_token stop = m_loadStop.get_token();
    setState(Loading{});
    // A silent service: the saved rows meanwhile, the request going on.
    ClockTimer patience;
    if (m_savedWorkspaces) {
        ContinuousClock& clock = m_clock ? *m_clock : ContinuousClock::system();
        patience = clock.schedule(async::servicePatience(), [self, requestID] {
            // The timer acts only while this same request is still loading; an answer, a reset or
            // a newer load makes it do nothing.
            if (!self || self->m_loadRequestID != requestID || !std::holds_alternative<Loading>(self->m_state)
                || !self->m_savedWorkspaces)
                return;
            if (std::optional<QList<Workspace>> saved = self->m_savedWorkspaces())
                self->setState(Loaded{std::move(*saved), true});
        });
    }
    std::exception_ptr failure;
    QList<Workspace> rows;
    try {
        rows = co_await m_repository.fetchWorkspaces(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    patience.cancel();
    // Example: load A waits, a reset installs a new ID, then A's rows arrive; the IDs differ and
    // the rows are dropped.
    if (!self || self->m_loadRequestID != requestID)
        co_return;
    if (failure && self->isShowingSavedWorkspaces())
        co_return; // shown while the service was silent: they stay
    if (failure) {
        const TovanFailurePresentation presentation(failure, loadSubject());
        // Only these two kinds fall back to saved rows; other failures are shown even when saved
        // rows exist.
        const bool unreachable =
            presentation.kind == TovanFailureKind::offline || presentation.kind == TovanFailureKind::timeout;
        if (unreachable && self->m_savedWorkspaces) {
            if (std::optional<QList<Workspace>> saved = self->m_savedWorkspaces()) {
                self->setState(Loaded{std::move(*saved), true});
                co_return;
            }
        }
        self->setState(Failed{presentation.title + QStringLiteral(". ") + presentation.message});
    } else {
        // The saved mark defaults to false, so fresh rows also end the saved display. An empty
        // answer counts as loaded, not as a failure.
        self->setState(Loaded{std::move(rows)});
    }
}

// The arguments are taken by value so that they live in the coroutine across the wait.
QCoro::Task<std::optional<Workspace>> WorkspaceListModel::createWorkspace(QUuid userID, QString name,
                                                                          QUuid appearanceID)
{
    QPointer<WorkspaceListModel> self(this);
    setMutationError(std::nullopt);
    const QString trimmed = text::graphemePrefix(text::trimmed(name), maximumNameLength);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const quint64 resetsAtStart = m_resets;
    std::optional<Workspace> created;
    try {
        created = co_await m_repository.createWorkspace(appearanceID, userID, trimmed);
    } catch (...) {
        if (self)
            self->setMutationError(creationFailureText());
        co_return std::nullopt;
    }
    if (!self)
        co_return created;
    // A reset since the start means the list now belongs to another session: return the row, keep it out.
    if (self->m_resets == resetsAtStart) {
        if (const auto* list = self->workspaces()) {
            // The new row goes first and an existing row with its ID is left out, so a list
            // refreshed meanwhile gets no duplicate. The stable sort then keeps it ahead of rows
            // with the same update time.
            QList<Workspace> merged{*created};
            for (const Workspace& w : *list)
                if (w.id != created->id)
                    merged.append(w);
            std::stable_sort(merged.begin(), merged.end(),
                             [](const Workspace& a, const Workspace& b) { return a.updatedAt > b.updatedAt; });
            // The saved mark is carried over, so replaceSavedWorkspaces can still fetch the full
            // list later.
            self->setState(Loaded{std::move(merged), self->isShowingSavedWorkspaces()});
        }
    }
    co_return created;
}

void WorkspaceListModel::retainWorkspaces(const QSet<QUuid>& ids)
{
    const auto* list = workspaces();
    if (!list)
        return;
    QList<Workspace> kept;
    for (const Workspace& w : *list)
        if (ids.contains(w.id))
            kept.append(w);
    setState(Loaded{std::move(kept), isShowingSavedWorkspaces()});
}

bool WorkspaceListModel::isShowingSavedWorkspaces() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded && loaded->saved;
}

QCoro::Task<void> WorkspaceListModel::replaceSavedWorkspaces()
{
    if (!isShowingSavedWorkspaces())
        co_return;
    QPointer<WorkspaceListModel> self(this);
    // Borrows the current request ID and stop token instead of making new ones, so a reset or new
    // load also invalidates this fetch.
    const QUuid requestID = m_loadRequestID;
    const std::stop_token stop = m_loadStop.get_token();
    QList<Workspace> rows;
    try {
        rows = co_await m_repository.fetchWorkspaces(stop);
    } catch (...) {
        co_return; // still unreachable: the saved rows stay
    }
    if (!self || self->m_loadRequestID != requestID || !self->isShowingSavedWorkspaces())
        co_return;
    self->setState(Loaded{std::move(rows)});
}

void WorkspaceListModel::reset()
{
    // Dropped before the state turns idle, so a load started by a listener cannot show the former
    // account's rows.
    m_savedWorkspaces = nullptr;
    ++m_resets;
    m_loadStop.request_stop();
    setLoadRequestID(uuid::make());
    setMutationError(std::nullopt);
    setState(Idle{});
}

namespace workspaceListState {
QString describe(const WorkspaceListModel::State& state)
{
    // Three saved rows give "loaded(3, saved)"; three fresh ones give "loaded(3)".
    return std::visit(
        [](const auto& s) -> QString {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, WorkspaceListModel::Idle>)
                return QStringLiteral("idle");
            else if constexpr (std::is_same_v<T, WorkspaceListModel::Loading>)
                return QStringLiteral("loading");
            else if constexpr (std::is_same_v<T, WorkspaceListModel::Loaded>)
                return (s.saved ? QStringLiteral("loaded(%1, saved)") : QStringLiteral("loaded(%1)")).arg(s.workspaces.size());
            else
                return QStringLiteral("failed(%1)").arg(s.message);
        },
        state);
}
} // namespace workspaceListState

} // namespace tovan
