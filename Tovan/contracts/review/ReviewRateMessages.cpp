/*
 * Builds the body sent for a rating, and reads and writes the answer to it. The request's version
 * fields start from the reviewContract constants, while the response's start at 0 and empty and
 * are filled from the reply. Decoding the response does not check them; isSupported is the
 * separate test for that.
 */
#include "contracts/review/ReviewRateMessages.h"

#include "foundation/WireCoding.h"

namespace tovan {

bool reviewContract::isSupported(qint64 schema, const QString& contract, const QString& scheduler)
{
    // The names on the right resolve to the constants in reviewContract. Schema 1 and
    // "review-scheduling-v1" with any other scheduler text still give false.
    return schema == schemaVersion && contract == contractVersion() && scheduler == schedulerVersion();
}

// The card's id is not in the body, since the request path carries it; the response does name the
// card.
OrderedJsonObject ReviewRateRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("schedulerVersion", schedulerVersion);
    // The response has an eventId too, which lets an answer be matched to the rating it belongs
    // to.
    o.insert("eventId", wire::uuidText(eventId));
    o.insert("rating", reviewRating::rawValue(rating));
    o.insert("reviewedAt", wire::dateText(reviewedAt));
    return o;
}

ReviewRateResponse ReviewRateResponse::decode(const JsonValueRef& ref)
{
    ReviewRateResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].string();
    r.schedulerVersion = ref["schedulerVersion"].string();
    r.eventId = ref["eventId"].uuid();
    r.cardId = ref["cardId"].uuid();
    r.rating = reviewRating::decode(ref["rating"]);
    r.schedule = ReviewCardState::decode(ref["schedule"]);
    r.intervals = ReviewIntervals::decode(ref["intervals"]);
    return r;
}

OrderedJsonObject ReviewRateResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("schedulerVersion", schedulerVersion);
    o.insert("eventId", wire::uuidText(eventId));
    o.insert("cardId", wire::uuidText(cardId));
    o.insert("rating", reviewRating::rawValue(rating));
    o.insert("schedule", schedule.encode());
    o.insert("intervals", intervals.encode());
    return o;
}

} // namespace tovan
