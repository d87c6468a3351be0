#pragma once

#include "contracts/review/ReviewCardState.h"
#include "contracts/review/ReviewRating.h"

#include <QUuid>

namespace tovan {

// One rating made on the device and not yet delivered. The device's own file spells every
// identifier key with "ID" ("canvasID", "cardID"), unlike the backend's records.
struct PendingReviewEvent {
    QUuid id;
    QUuid accountID;
    QUuid workspaceID;
    QUuid canvasID;
    QUuid cardID;
    ReviewRating rating = ReviewRating::again;
    QDateTime reviewedAt;
    ReviewCardState scheduleAfter;

    static PendingReviewEvent decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const PendingReviewEvent&, const PendingReviewEvent&) = default;
};

} // namespace tovan
