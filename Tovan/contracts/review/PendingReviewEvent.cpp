/*
 * Converts a pending rating to and from the form kept in the device's file. Each key in encode
 * must match the one in decode, or an event written earlier could not be read back in full.
 */
#include "contracts/review/PendingReviewEvent.h"

#include "foundation/WireCoding.h"

namespace tovan {

PendingReviewEvent PendingReviewEvent::decode(const JsonValueRef& ref)
{
    PendingReviewEvent e;
    e.id = ref["id"].uuid();
    e.accountID = ref["accountID"].uuid();
    e.workspaceID = ref["workspaceID"].uuid();
    e.canvasID = ref["canvasID"].uuid();
    e.cardID = ref["cardID"].uuid();
    e.rating = reviewRating::decode(ref["rating"]);
    e.reviewedAt = ref["reviewedAt"].date();
    // The schedule is a nested object with its own keys, so a change to ReviewCardState's format
    // changes this file's format too.
    e.scheduleAfter = ReviewCardState::decode(ref["scheduleAfter"]);
    return e;
}

OrderedJsonObject PendingReviewEvent::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("accountID", wire::uuidText(accountID));
    o.insert("workspaceID", wire::uuidText(workspaceID));
    o.insert("canvasID", wire::uuidText(canvasID));
    o.insert("cardID", wire::uuidText(cardID));
    o.insert("rating", reviewRating::rawValue(rating));
    o.insert("reviewedAt", wire::dateText(reviewedAt));
    o.insert("scheduleAfter", scheduleAfter.encode());
    return o;
}

} // namespace tovan
