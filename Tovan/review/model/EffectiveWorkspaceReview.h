#pragma once

#include "contracts/review/PendingReviewEvent.h"
#include "contracts/review/WorkspaceReviewDashboard.h"

#include <QList>

namespace tovan {

// The dashboard as the learner sees it once pending ratings are laid over it. Never written to JSON.
struct EffectiveWorkspaceReview {
    QList<WorkspaceReviewCard> cards;          // local schedules and labels
    WorkspaceReviewStats stats;                // over the backend's and the pending events
    QList<PendingReviewEvent> pendingEvents;   // those the backend does not hold yet

    friend bool operator==(const EffectiveWorkspaceReview&, const EffectiveWorkspaceReview&) = default;
};

} // namespace tovan
