#include "review/model/ReviewSyncCoordinator.h"

#include "backend/RailwayClientError.h"
#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "foundation/UuidText.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace tovan {

// One running delivery and everyone waiting for it.
struct ReviewSyncCoordinator::Flight {
    std::stop_source stop;
    bool done = false;
    ReviewSyncResult result;
    std::shared_ptr<async::Wakeup> finished = std::make_shared<async::Wakeup>();
};

namespace reviewsync_detail {
namespace {
enum class Outcome { stateConflict, forbidden, other };

Outcome classify(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RailwayClientError& e) {
        if (e.errorCase() == RailwayClientError::Case::server && e.code() == QLatin1String("state_conflict"))
            return Outcome::stateConflict;
        if (e.errorCase() == RailwayClientError::Case::forbidden)
            return Outcome::forbidden;
    } catch (...) {
    }
    return Outcome::other;
}

// What ended an attempt; none when it succeeded. (A task cannot hold an exception_ptr itself.)
struct Failure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
};

// One attempt: post the rating, remove it from the queue, record the reply.
QCoro::Task<Failure> deliverOnce(const PendingReviewEvent& event, QUuid accountID, PendingReviewQueue& queue,
                                            const ReviewRatingAPI& api, std::stop_token stop, ReviewSyncResult& result)
{
    try {
        const ReviewRateResponse reply = co_await api.rateReview(event, stop);
        co_await queue.removeEventAsync(event.id, accountID);
        result.authoritativeSchedules.insert(event.cardID, reply.schedule);
        PendingReviewEvent accepted = event;
        accepted.scheduleAfter = reply.schedule;
        result.deliveredEvents.append(std::move(accepted));
        ++result.synced;
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

// What is queued on disk, and what the disk would not take this run; a held copy is the newer.
QList<PendingReviewEvent> toDeliver(PendingReviewQueue& queue, QUuid accountID, QUuid workspaceID)
{
    QList<PendingReviewEvent> events = queue.pendingEvents(accountID, workspaceID);
    for (const PendingReviewEvent& held : queue.heldEvents(accountID, workspaceID)) {
        events.removeIf([&](const PendingReviewEvent& e) { return e.id == held.id; });
        events.append(held);
    }
    return events;
}

QCoro::Task<void> waitFor(std::shared_ptr<async::Wakeup> finished, const bool* done)
{
    if (!*done)
        co_await async::signalled(finished.get(), &async::Wakeup::fire);
}
} // namespace
} // namespace reviewsync_detail
namespace rs = reviewsync_detail;

ReviewSyncCoordinator::ReviewSyncCoordinator(std::shared_ptr<PendingReviewQueue> queue,
                                             std::shared_ptr<const ReviewRatingAPI> api, QObject* parent)
    : QObject(parent), m_queue(std::move(queue)), m_api(std::move(api))
{
}

ReviewSyncCoordinator::~ReviewSyncCoordinator()
{
    for (const auto& flight : std::as_const(m_activeFlushes))
        flight->stop.request_stop();
}

void ReviewSyncCoordinator::sortForDelivery(QList<PendingReviewEvent>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const PendingReviewEvent& a, const PendingReviewEvent& b) {
        if (a.reviewedAt != b.reviewedAt)
            return a.reviewedAt < b.reviewedAt;
        return uuid::upper(a.id) < uuid::upper(b.id);
    });
}

QCoro::Task<ReviewSyncResult> ReviewSyncCoordinator::flush(QUuid accountID, QUuid workspaceID)
{
    const FlushKey key{accountID, workspaceID};
    if (const auto running = m_activeFlushes.constFind(key); running != m_activeFlushes.cend()) {
        const std::shared_ptr<Flight> flight = *running;
        co_await rs::waitFor(flight->finished, &flight->done);
        co_return ReviewSyncResult(flight->result);
    }
    auto flight = std::make_shared<Flight>();
    m_activeFlushes.insert(key, flight);
    async::detach(run(flight, QPointer<ReviewSyncCoordinator>(this), accountID, workspaceID, m_queue, m_api));
    QPointer<ReviewSyncCoordinator> self(this);
    co_await rs::waitFor(flight->finished, &flight->done);
    // Only the starter removes the entry, and only its own: a flush started after a cancel keeps its.
    if (self) {
        const auto entry = self->m_activeFlushes.constFind(key);
        if (entry != self->m_activeFlushes.cend() && *entry == flight)
            self->m_activeFlushes.erase(entry);
    }
    co_return ReviewSyncResult(flight->result);
}

QCoro::Task<void> ReviewSyncCoordinator::run(std::shared_ptr<Flight> flight, QPointer<ReviewSyncCoordinator> self,
                                             QUuid accountID, QUuid workspaceID,
                                             std::shared_ptr<PendingReviewQueue> queue,
                                             std::shared_ptr<const ReviewRatingAPI> api)
{
    flight->result = co_await performFlush(accountID, workspaceID, std::move(queue), std::move(api), flight->stop.get_token());
    flight->done = true;
    // Told whoever started the flush, or nobody, waited for it.
    if (self && !flight->result.deliveredEvents.isEmpty())
        Q_EMIT self->ratingsDelivered(accountID, workspaceID, flight->result.deliveredEvents);
    Q_EMIT flight->finished->fire();
}

QCoro::Task<void> ReviewSyncCoordinator::scheduleFlush(QUuid accountID, QList<QUuid> workspaceIDs)
{
    // Every flush starts before any is awaited, so the workspaces go out side by side.
    std::vector<QCoro::Task<ReviewSyncResult>> flushes;
    flushes.reserve(workspaceIDs.size());
    for (const QUuid& workspaceID : workspaceIDs)
        flushes.push_back(flush(accountID, workspaceID));
    for (auto& task : flushes)
        co_await task;
}

QCoro::Task<void> ReviewSyncCoordinator::flushAllPending(QUuid accountID)
{
    QList<QUuid> workspaces;
    try {
        workspaces = m_queue->workspacesWithPendingEvents(accountID);
    } catch (...) {
        co_return; // the ratings stay queued for the next attempt
    }
    for (const PendingReviewEvent& held : m_queue->heldEvents(accountID))
        if (!workspaces.contains(held.workspaceID))
            workspaces.append(held.workspaceID);
    co_await scheduleFlush(accountID, workspaces);
}

QCoro::Task<void> ReviewSyncCoordinator::cancelFlushes(QUuid accountID)
{
    for (auto it = m_activeFlushes.begin(); it != m_activeFlushes.end();) {
        if (it.key().accountID == accountID) {
            (*it)->stop.request_stop();
            it = m_activeFlushes.erase(it);
        } else {
            ++it;
        }
    }
    co_return;
}

QCoro::Task<ReviewSyncResult> ReviewSyncCoordinator::performFlush(QUuid accountID, QUuid workspaceID,
                                                                  std::shared_ptr<PendingReviewQueue> queue,
                                                                  std::shared_ptr<const ReviewRatingAPI> api,
                                                                  std::stop_token stop)
{
    ReviewSyncResult result;
    // A rating asked to be stored before the flush is part of it once it is on disk.
    co_await queue->writesEnded();
    QList<PendingReviewEvent> events;
    try {
        events = rs::toDeliver(*queue, accountID, workspaceID);
    } catch (...) {
        result.queueUnreadable = true;
        co_return result;
    }
    sortForDelivery(events);
    qint64 refused = 0; // forbidden ratings that left the queue
    for (const PendingReviewEvent& event : std::as_const(events)) {
        if (stop.stop_requested())
            break;
        const rs::Failure failure = co_await rs::deliverOnce(event, accountID, *queue, *api, stop, result);
        if (!failure)
            continue;
        bool stopped = false;
        switch (rs::classify(failure.error)) {
        case rs::Outcome::stateConflict:
            // A cancelled flush must not mark the card: the retry would only meet the cancellation.
            if (stop.stop_requested()) {
                stopped = true;
                break;
            }
            if (co_await rs::deliverOnce(event, accountID, *queue, *api, stop, result)) {
                result.conflictedCardIDs.insert(event.cardID);
                stopped = true;
            }
            break;
        case rs::Outcome::forbidden:
            try {
                co_await queue->removeEventAsync(event.id, accountID);
                ++refused;
            } catch (...) {
            }
            break;
        case rs::Outcome::other: stopped = true; break;
        }
        if (stopped)
            break;
    }
    try {
        result.remaining = rs::toDeliver(*queue, accountID, workspaceID).size();
    } catch (...) {
        // What the flush itself knows to be left; never "all delivered" by default.
        result.queueUnreadable = true;
        result.remaining = events.size() - result.synced - refused;
    }
    co_return result;
}

} // namespace tovan
