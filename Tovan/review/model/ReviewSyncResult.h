#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/ReviewCardState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace tovan {

// What one flush did for one account and workspace.
struct ReviewSyncResult {
    qint64 synced = 0;    // accepted by the backend and removed from the queue
    qint64 remaining = 0; // still queued when the flush ended, as far as it knows
    QHash<QUuid, ReviewCardState> authoritativeSchedules; // per card, the reply to its last accepted rating
    QSet<QUuid> conflictedCardIDs; // a state conflict the one retry did not resolve
    // The accepted ratings, in delivery order, each carrying the backend's schedule as its
    // `scheduleAfter`: they have left the queue, and a dashboard fetched before them lacks them.
    QList<PendingReviewEvent> deliveredEvents;
    // The queue could not be read at the start or at the end: `remaining` is then the last count
    // the flush knew (0 when it could not read the queue at all), not a sign that all went out.
    bool queueUnreadable = false;

    bool allDelivered() const { return !queueUnreadable && remaining == 0; }
    friend bool operator==(const ReviewSyncResult&, const ReviewSyncResult&) = default;
};

} // namespace tovan
