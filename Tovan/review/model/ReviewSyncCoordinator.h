#pragma once

#include "backend/repositories/ReviewRatingAPI.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewSyncResult.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <stop_token>

namespace tovan {

// Delivers queued ratings, one workspace at a time per account: oldest first, one request per
// rating, each accepted rating removed from the queue as it goes. At most one flush runs per account
// and workspace; a second caller joins the running one and gets the same result. Main thread only;
// the delivery itself holds only the queue and the rating endpoint, never the coordinator.
//
// Nothing is retried here: what stays queued goes out with the next flush a caller starts.
class ReviewSyncCoordinator : public QObject {
    Q_OBJECT
public:
    ReviewSyncCoordinator(std::shared_ptr<PendingReviewQueue> queue, std::shared_ptr<const ReviewRatingAPI> api,
                          QObject* parent = nullptr);
    ~ReviewSyncCoordinator() override; // cancels every running flush

    // Joins the account's and workspace's running flush or starts one. Never throws.
    QCoro::Task<ReviewSyncResult> flush(QUuid accountID, QUuid workspaceID);
    // One flush per listed workspace, all at once; returns when all have ended.
    QCoro::Task<void> scheduleFlush(QUuid accountID, QList<QUuid> workspaceIDs);
    // Every workspace of the account with queued ratings; nothing when the queue cannot be read.
    QCoro::Task<void> flushAllPending(QUuid accountID);
    // Cancels the account's running flushes (a request in flight is aborted) and forgets them. The
    // account's queued ratings stay on disk for its next sign-in.
    QCoro::Task<void> cancelFlushes(QUuid accountID);

    // Flushes running now, for tests and the purge.
    int activeFlushCount() const { return int(m_activeFlushes.size()); }

    // The delivery of one flush. Never throws; `stop` is looked at before each rating and aborts the
    // request in flight.
    static QCoro::Task<ReviewSyncResult> performFlush(QUuid accountID, QUuid workspaceID,
                                                      std::shared_ptr<PendingReviewQueue> queue,
                                                      std::shared_ptr<const ReviewRatingAPI> api, std::stop_token stop);

    // Delivery order: review time, then the id's upper-case text.
    static void sortForDelivery(QList<PendingReviewEvent>& events);

Q_SIGNALS:
    // Ratings a flush delivered (ReviewSyncResult::deliveredEvents), whoever started it.
    void ratingsDelivered(QUuid accountID, QUuid workspaceID, QList<tovan::PendingReviewEvent> events);

private:
    struct Flight;
    struct FlushKey {
        QUuid accountID;
        QUuid workspaceID;
        friend bool operator==(const FlushKey&, const FlushKey&) = default;
        friend size_t qHash(const FlushKey& key, size_t seed = 0) { return qHashMulti(seed, key.accountID, key.workspaceID); }
    };

    static QCoro::Task<void> run(std::shared_ptr<Flight> flight, QPointer<ReviewSyncCoordinator> self,
                                 QUuid accountID, QUuid workspaceID,
                                 std::shared_ptr<PendingReviewQueue> queue, std::shared_ptr<const ReviewRatingAPI> api);

    std::shared_ptr<PendingReviewQueue> m_queue;
    std::shared_ptr<const ReviewRatingAPI> m_api;
    QHash<FlushKey, std::shared_ptr<Flight>> m_activeFlushes;
};

} // namespace tovan
