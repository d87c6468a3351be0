#include "review/model/WorkspaceReviewSessionModel.h"

#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/FileLock.h"
#include "foundation/SignalAwait.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

namespace tovan {

namespace {
Q_LOGGING_CATEGORY(lcReviewSession, "Tovan.WorkspaceReview")

constexpr std::chrono::milliseconds shortcutHighlight{100};
} // namespace

const QString WorkspaceReviewSessionModel::schedulingFailureMessage =
    QStringLiteral("Tovan couldn’t calculate the next FSRS interval for this card.");
const QString WorkspaceReviewSessionModel::memoryOnlyMessage =
    QStringLiteral("This review is only in memory because Tovan couldn’t save its offline queue.");

WorkspaceReviewSessionModel::WorkspaceReviewSessionModel(QList<WorkspaceReviewCard> cards, QUuid accountID,
                                                         QUuid workspaceID, QString scopeLabel, Services services,
                                                         Callbacks callbacks, QObject* parent)
    : QObject(parent), m_queue(std::move(cards)), m_accountID(accountID), m_workspaceID(workspaceID),
      m_initialCardCount(m_queue.size()), m_scopeLabel(std::move(scopeLabel)), m_services(std::move(services)),
      m_callbacks(std::move(callbacks)), m_saveEnded(std::make_unique<async::Wakeup>())
{
    if (!m_services.makeEventID)
        m_services.makeEventID = [] { return QUuid::createUuid(); };
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_services.clock)
        m_services.clock = &ContinuousClock::system();
    // A rating the disk would not take may still reach the service (the review tab's delivery, a
    // flush of the root view's): from then on it is not only in memory, and the notice goes.
    if (m_services.syncCoordinator)
        connect(m_services.syncCoordinator.data(), &ReviewSyncCoordinator::ratingsDelivered, this,
                [this](const QUuid& accountID, const QUuid& workspaceID, const QList<PendingReviewEvent>& events) {
                    if (accountID == m_accountID && workspaceID == m_workspaceID)
                        forgetDelivered(events);
                });
}

void WorkspaceReviewSessionModel::forgetDelivered(const QList<PendingReviewEvent>& events)
{
    if (m_unsaved.isEmpty())
        return;
    for (const PendingReviewEvent& delivered : events)
        m_unsaved.removeIf([&](const PendingReviewEvent& e) { return e.id == delivered.id; });
    if (m_unsaved.isEmpty() && m_persistenceError && m_persistenceError->startsWith(memoryOnlyMessage))
        setPersistenceError(std::nullopt);
}

namespace {
// A write nobody waits for: its failure is logged, and the queue holds the rating for delivery.
QCoro::Task<void> saveUnattended(std::shared_ptr<PendingReviewQueue> queue, PendingReviewEvent event)
{
    try {
        co_await queue->enqueueAsync(std::move(event));
    } catch (...) {
        qCWarning(lcReviewSession).noquote() << "A rating could not be saved:"
                                             << errorDescription(std::current_exception());
    }
}
} // namespace

WorkspaceReviewSessionModel::~WorkspaceReviewSessionModel()
{
    // A last try for what could not be written (what is being written lands all the same); the
    // review tab keeps its own copy as well.
    for (const PendingReviewEvent& event : refusedEvents())
        async::detach(saveUnattended(m_services.pendingQueue, event));
}

QList<PendingReviewEvent> WorkspaceReviewSessionModel::refusedEvents() const
{
    QList<PendingReviewEvent> out;
    for (const PendingReviewEvent& event : m_unsaved)
        if (!m_saving.contains(event.id))
            out.append(event);
    return out;
}

double WorkspaceReviewSessionModel::progress() const
{
    if (m_initialCardCount < 1)
        return 1;
    const qint64 position = m_isComplete ? m_initialCardCount : std::min(m_completedCount + 1, m_initialCardCount);
    return std::min(1.0, double(position) / double(m_initialCardCount));
}

void WorkspaceReviewSessionModel::setFace(bool answerVisible, bool revealed, bool flipping)
{
    if (m_isAnswerVisible == answerVisible && m_hasRevealedAnswer == revealed && m_isFlipping == flipping)
        return;
    m_isAnswerVisible = answerVisible;
    m_hasRevealedAnswer = revealed;
    m_isFlipping = flipping;
    Q_EMIT faceChanged();
}

void WorkspaceReviewSessionModel::setIsFlipping(bool flipping)
{
    setFace(m_isAnswerVisible, m_hasRevealedAnswer, flipping);
}

void WorkspaceReviewSessionModel::setActiveShortcut(std::optional<QString> identifier)
{
    if (m_activeShortcut == identifier)
        return;
    m_activeShortcut = std::move(identifier);
    Q_EMIT activeShortcutChanged();
}

void WorkspaceReviewSessionModel::setFinishState(FinishState state)
{
    if (m_finishState == state)
        return;
    m_finishState = state;
    Q_EMIT finishStateChanged();
}

void WorkspaceReviewSessionModel::setPersistenceError(std::optional<QString> message)
{
    if (m_persistenceError == message)
        return;
    m_persistenceError = std::move(message);
    Q_EMIT persistenceErrorChanged();
}

bool WorkspaceReviewSessionModel::beginFlip()
{
    if (m_isFlipping || m_queue.isEmpty() || m_isComplete)
        return false;
    setIsFlipping(true);
    return true;
}

void WorkspaceReviewSessionModel::toggleAnswer()
{
    const bool visible = !m_isAnswerVisible;
    setFace(visible, m_hasRevealedAnswer || visible, m_isFlipping);
}

void WorkspaceReviewSessionModel::resetCardFace()
{
    setFace(false, false, false);
}

void WorkspaceReviewSessionModel::skip()
{
    if (m_queue.size() < 2)
        return;
    m_queue.append(m_queue.takeFirst());
    Q_EMIT queueChanged();
    resetCardFace();
}

void WorkspaceReviewSessionModel::rate(ReviewRating rating)
{
    if (m_queue.isEmpty())
        return;
    const WorkspaceReviewCard card = m_queue.first();
    if (!m_hasRevealedAnswer || m_isFlipping || m_isComplete)
        return;
    const QDateTime reviewedAt = m_services.now();

    ReviewCardState after;
    try {
        after = m_services.scheduler->schedule(card.schedule, rating, reviewedAt);
    } catch (...) {
        qCWarning(lcReviewSession).noquote() << "A rating could not be scheduled:"
                                             << errorDescription(std::current_exception());
        setPersistenceError(schedulingFailureMessage);
        return;
    }

    PendingReviewEvent event;
    event.id = m_services.makeEventID();
    event.accountID = m_accountID;
    event.workspaceID = m_workspaceID;
    event.canvasID = card.canvasID;
    event.cardID = card.id;
    event.rating = rating;
    event.reviewedAt = reviewedAt;
    event.scheduleAfter = after;

    // Counted as unsaved from the start: a finish started from inside a callback writes it first.
    m_unsaved.append(event);
    QPointer<WorkspaceReviewSessionModel> self(this);
    if (m_callbacks.onOptimisticRating)
        m_callbacks.onOptimisticRating(event);
    if (!self)
        return;
    advanceAfterRating();
    if (!self)
        return;
    saveUnsaved();
}

void WorkspaceReviewSessionModel::saveUnsaved()
{
    // Each is tried, oldest first, and the queue writes them in that order: one the disk refuses
    // is held by the queue for delivery all the same.
    for (const PendingReviewEvent& event : refusedEvents()) {
        m_saving.insert(event.id);
        const QUuid id = event.id;
        async::start(
            this, m_services.pendingQueue->enqueueAsync(event), [this, id](PendingReviewEvent) { saveEnded(id, true); },
            [this, id](std::exception_ptr error) {
                qCWarning(lcReviewSession).noquote() << "A rating could not be saved:" << errorDescription(error);
                std::optional<QString> blocked;
                try {
                    std::rethrow_exception(error);
                } catch (const files::LockObstructedError& obstructed) {
                    blocked = obstructed.message(); // what blocks the queue's lock, and what to remove
                } catch (...) {
                }
                saveEnded(id, false, blocked);
            });
    }
}

void WorkspaceReviewSessionModel::saveEnded(const QUuid& id, bool stored, const std::optional<QString>& blocked)
{
    m_saving.remove(id);
    if (stored)
        m_unsaved.removeIf([&](const PendingReviewEvent& e) { return e.id == id; });
    // Shown while any rating's last write failed; a write that lands clears either message.
    const bool refused = !refusedEvents().isEmpty();
    if (!stored && blocked)
        setPersistenceError(memoryOnlyMessage + u' ' + *blocked);
    else if (!stored || refused)
        setPersistenceError(memoryOnlyMessage);
    else
        setPersistenceError(std::nullopt);
    Q_EMIT m_saveEnded->fire();
}

QCoro::Task<void> WorkspaceReviewSessionModel::savesEnded()
{
    QPointer<WorkspaceReviewSessionModel> self(this);
    while (self && !m_saving.isEmpty())
        co_await async::signalledOrGone(m_saveEnded.get(), &async::Wakeup::fire);
}

void WorkspaceReviewSessionModel::advanceAfterRating()
{
    if (m_queue.isEmpty())
        return;
    m_queue.removeFirst();
    ++m_completedCount;
    Q_EMIT queueChanged();
    Q_EMIT completedCountChanged();
    resetCardFace();
    if (m_queue.isEmpty()) {
        m_isComplete = true;
        Q_EMIT isCompleteChanged();
        if (m_callbacks.onComplete)
            m_callbacks.onComplete();
    }
}

void WorkspaceReviewSessionModel::flashShortcut(const QString& identifier)
{
    // The older timer goes first, so it can never clear the newer highlight.
    m_shortcutTimer.cancel();
    setActiveShortcut(identifier);
    QPointer<WorkspaceReviewSessionModel> self(this);
    m_shortcutTimer = m_services.clock->schedule(shortcutHighlight, [self] {
        if (self)
            self->setActiveShortcut(std::nullopt);
    });
}

// One finish's delivery, shared with the task that waits for the coordinator: the result once it
// came, and whether the finish stopped waiting for it.
struct WorkspaceReviewSessionModel::Delivery {
    quint64 run = 0;
    std::optional<ReviewSyncResult> result;
    std::stop_source arrived;
    bool leftRunning = false;
};

QCoro::Task<void> WorkspaceReviewSessionModel::deliver(QPointer<ReviewSyncCoordinator> coordinator, QUuid accountID,
                                                       QUuid workspaceID, std::shared_ptr<Delivery> delivery,
                                                       QPointer<WorkspaceReviewSessionModel> self)
{
    ReviewSyncResult result;
    if (coordinator)
        result = co_await coordinator->flush(accountID, workspaceID);
    else
        result.queueUnreadable = true;
    delivery->result = result;
    delivery->arrived.request_stop();
    // The learner was let go before it ended: the state now says how it went, unless a newer
    // finish has taken over.
    if (delivery->leftRunning && self && self->m_finishRun == delivery->run && self->m_finishState.isUnsynced())
        self->settle(result);
}

QCoro::Task<bool> WorkspaceReviewSessionModel::finish()
{
    if (m_finishState.kind == FinishState::Case::syncing)
        co_return false;
    setFinishState(FinishState::syncing());
    QPointer<WorkspaceReviewSessionModel> self(this);
    // What the delivery sends is what is on disk (or held by the queue): every write ends first.
    if (!m_unsaved.isEmpty())
        saveUnsaved();
    co_await savesEnded();
    if (!self)
        co_return false;

    auto delivery = std::make_shared<Delivery>();
    delivery->run = ++m_finishRun;
    async::detach(deliver(m_services.syncCoordinator, m_accountID, m_workspaceID, delivery, self));
    if (!delivery->result) {
        // The ratings are on disk already: a backend that does not answer holds the delivery, never
        // the learner.
        try {
            co_await async::sleep(*m_services.clock, finishWait, delivery->arrived.get_token());
        } catch (const TaskCancelledError&) {
        }
    }
    if (!self)
        co_return false;
    if (delivery->result)
        co_return settle(*delivery->result);
    delivery->leftRunning = true;
    setFinishState(FinishState::unsynced(std::max<qint64>(1, waitingCount())));
    co_return false;
}

bool WorkspaceReviewSessionModel::settle(const ReviewSyncResult& result)
{
    // A rating the disk would not take is held by the queue and goes out with the flush; what is
    // still waiting is counted once.
    forgetDelivered(result.deliveredEvents);
    const QList<PendingReviewEvent> held = m_services.pendingQueue->heldEvents(m_accountID, m_workspaceID);
    const qsizetype notHeld = std::count_if(m_unsaved.cbegin(), m_unsaved.cend(), [&](const PendingReviewEvent& e) {
        return std::none_of(held.cbegin(), held.cend(), [&](const PendingReviewEvent& h) { return h.id == e.id; });
    });
    if (m_unsaved.isEmpty() && m_persistenceError)
        setPersistenceError(std::nullopt);
    if (!result.allDelivered() || notHeld > 0) {
        // An unreadable queue delivered nothing, held or not.
        setFinishState(FinishState::unsynced(result.remaining + (result.queueUnreadable ? m_unsaved.size() : notHeld)));
        return false;
    }
    setFinishState(FinishState::idle());
    return true;
}

qint64 WorkspaceReviewSessionModel::waitingCount()
{
    QList<PendingReviewEvent> waiting;
    try {
        waiting = m_services.pendingQueue->pendingEvents(m_accountID, m_workspaceID);
    } catch (...) {
    }
    for (const QList<PendingReviewEvent>& more :
         {m_services.pendingQueue->heldEvents(m_accountID, m_workspaceID), m_unsaved})
        for (const PendingReviewEvent& event : more)
            if (std::none_of(waiting.cbegin(), waiting.cend(), [&](const PendingReviewEvent& e) { return e.id == event.id; }))
                waiting.append(event);
    return waiting.size();
}

} // namespace tovan
