/*
 * Reads and writes a workspace's review data: flashcards, past ratings and statistics.
 * WorkspaceReviewDashboard passes each part to the type that owns it, and those types use
 * ReviewCardState, ReviewIntervals and reviewRating for the shared pieces. Every encode uses the
 * same keys as its decode, so both have to change together.
 */
#include "contracts/review/WorkspaceReviewDashboard.h"

#include "foundation/WireCoding.h"

namespace tovan {

WorkspaceReviewCard WorkspaceReviewCard::decode(const JsonValueRef& ref)
{
    WorkspaceReviewCard c;
    c.id = ref["id"].uuid();
    // The member ends in "ID" but the key in "Id"; PendingReviewEvent uses "canvasID" as its key,
    // so the two formats cannot share key names.
    c.canvasID = ref["canvasId"].uuid();
    c.notebookTitle = ref["notebookTitle"].string();
    c.questionText = ref["questionText"].string();
    c.answerMarkdown = ref["answerMarkdown"].string();
    c.sectionTitle = ref["sectionTitle"].optionalString();
    c.createdAt = ref["createdAt"].date();
    c.schedule = ReviewCardState::decode(ref["schedule"]);
    c.intervals = ReviewIntervals::decode(ref["intervals"]);
    // Both flags are taken as sent and are not worked out from the schedule, so they do not change
    // by themselves when the due instant passes.
    c.isDue = ref["isDue"].boolean();
    c.isNew = ref["isNew"].boolean();
    return c;
}

OrderedJsonObject WorkspaceReviewCard::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("canvasId", wire::uuidText(canvasID));
    o.insert("notebookTitle", notebookTitle);
    o.insert("questionText", questionText);
    o.insert("answerMarkdown", answerMarkdown);
    // Writes no key for a card without a section, matching the optional read in decode.
    wire::insertIf(o, "sectionTitle", sectionTitle);
    o.insert("createdAt", wire::dateText(createdAt));
    o.insert("schedule", schedule.encode());
    o.insert("intervals", intervals.encode());
    o.insert("isDue", isDue);
    o.insert("isNew", isNew);
    return o;
}

ReviewEventRecord ReviewEventRecord::decode(const JsonValueRef& ref)
{
    ReviewEventRecord e;
    e.id = ref["id"].uuid();
    e.canvasID = ref["canvasId"].uuid();
    e.rating = reviewRating::decode(ref["rating"]);
    e.reviewedAt = ref["reviewedAt"].date();
    return e;
}

OrderedJsonObject ReviewEventRecord::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("canvasId", wire::uuidText(canvasID));
    o.insert("rating", reviewRating::rawValue(rating));
    o.insert("reviewedAt", wire::dateText(reviewedAt));
    return o;
}

WorkspaceReviewStats WorkspaceReviewStats::decode(const JsonValueRef& ref)
{
    WorkspaceReviewStats s;
    // Plain integers have no decode of their own, so the reader for one element is passed in. The
    // list takes whatever length the reply has; 7 entries are not enforced here.
    s.weeklyReviews = ref["weeklyReviews"].arrayOf<qint64>([](const JsonValueRef& r) { return r.integer(); });
    // No value means there is no percentage at all, which differs from a retention of 0.
    s.retentionPercent = ref["retentionPercent"].optionalInteger();
    s.successfulReviews = ref["successfulReviews"].integer();
    s.streakDays = ref["streakDays"].integer();
    s.totalReviews = ref["totalReviews"].integer();
    s.persistenceAvailable = ref["persistenceAvailable"].boolean();
    return s;
}

OrderedJsonObject WorkspaceReviewStats::encode() const
{
    OrderedJsonObject o;
    // Built by hand because the elements are bare numbers, not types with an encode as in the
    // cards and events lists. Weekly counts of {3, 0, 5} become an array of those three numbers in
    // the same order.
    JsonWriterValue::Array weekly;
    weekly.reserve(weeklyReviews.size());
    for (qint64 n : weeklyReviews)
        weekly.emplace_back(n);
    // The array is moved to avoid a copy, so it must not be read after this line.
    o.insert("weeklyReviews", std::move(weekly));
    wire::insertIf(o, "retentionPercent", retentionPercent);
    o.insert("successfulReviews", successfulReviews);
    o.insert("streakDays", streakDays);
    o.insert("totalReviews", totalReviews);
    o.insert("persistenceAvailable", persistenceAvailable);
    return o;
}

WorkspaceReviewDashboard WorkspaceReviewDashboard::decode(const JsonValueRef& ref)
{
    WorkspaceReviewDashboard d;
    d.cards = ref["cards"].arrayOf<WorkspaceReviewCard>();
    d.events = ref["events"].arrayOf<ReviewEventRecord>();
    d.stats = WorkspaceReviewStats::decode(ref["stats"]);
    return d;
}

OrderedJsonObject WorkspaceReviewDashboard::encode() const
{
    OrderedJsonObject o;
    // Cards and events are written in list form even when empty, so their keys are always present.
    o.insert("cards", wire::encodedArray(cards));
    o.insert("events", wire::encodedArray(events));
    o.insert("stats", stats.encode());
    return o;
}

} // namespace tovan
