/*
 * Converts the graded part of an attempt to and from JSON: a test result with its items and gaps,
 * the history entries and the single graded answers. PracticeTestResult is the container, and its
 * two lists are read and written in array order. Each decode fills a default-constructed record
 * field by field and returns it only when the last read has succeeded, so an exception from a bad
 * value never hands back a half-filled record. Two helpers work on decoded items: one picks the
 * answer text to show, the other tallies results.
 */
#include "contracts/assessments/QuizGradedRecords.h"

#include "foundation/WireCoding.h"

namespace tovan {

QString PracticeTestResultItem::submittedAnswerText() const
{
    // The choice wins when both members are filled: selectedChoice "Paris" with responseText
    // "Rome" gives "Paris".
    if (!selectedChoice.isEmpty())
        return selectedChoice;
    if (!responseText.isEmpty())
        return responseText;
    // Depends on the two strings alone. The result is not consulted, so an item marked skipped
    // that still carries text shows that text.
    return QStringLiteral("No answer submitted");
}

PracticeTestResultItem PracticeTestResultItem::decode(const JsonValueRef& ref)
{
    PracticeTestResultItem item;
    item.itemId = ref["itemId"].uuid();
    // The default of skipped never stands in for an unlisted string, which throws here.
    item.result = decodeQuizEnum<QuizResult>(ref["result"]);
    item.responseText = ref["responseText"].string();
    item.selectedChoice = ref["selectedChoice"].string();
    item.correctAnswer = ref["correctAnswer"].string();
    item.feedback = ref["feedback"].string();
    item.missingConcepts = wire::stringList(ref["missingConcepts"]);
    item.targetPrincipleId = ref["targetPrincipleId"].uuid();
    return item;
}

OrderedJsonObject PracticeTestResultItem::encode() const
{
    OrderedJsonObject o;
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("result", rawValue(result));
    o.insert("responseText", responseText);
    o.insert("selectedChoice", selectedChoice);
    o.insert("correctAnswer", correctAnswer);
    o.insert("feedback", feedback);
    o.insert("missingConcepts", wire::stringArray(missingConcepts));
    o.insert("targetPrincipleId", wire::uuidText(targetPrincipleId));
    return o;
}

QuizAttemptGap QuizAttemptGap::decode(const JsonValueRef& ref)
{
    QuizAttemptGap gap;
    gap.id = ref["id"].uuid();
    gap.principleGapId = ref["principleGapId"].optionalUuid();
    gap.principleTopicId = ref["principleTopicId"].optionalUuid();
    // Read as a required id, unlike principleTopicId just before it, so a gap that comes without a
    // topic id still carries this one.
    gap.principleTopicIdSnapshot = ref["principleTopicIdSnapshot"].uuid();
    gap.principleTitle = ref["principleTitle"].string();
    gap.gapKind = ref["gapKind"].string();
    gap.reason = ref["reason"].string();
    // Plain data here: the value does not influence where the gap stands in the list.
    gap.position = ref["position"].integer();
    gap.triggeringResponseIds = wire::uuidList(ref["triggeringResponseIds"]);
    return gap;
}

OrderedJsonObject QuizAttemptGap::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    wire::insertIf(o, "principleGapId", principleGapId);
    wire::insertIf(o, "principleTopicId", principleTopicId);
    o.insert("principleTopicIdSnapshot", wire::uuidText(principleTopicIdSnapshot));
    o.insert("principleTitle", principleTitle);
    o.insert("gapKind", gapKind);
    o.insert("reason", reason);
    o.insert("position", position);
    o.insert("triggeringResponseIds", wire::uuidArray(triggeringResponseIds));
    return o;
}

// Starts from zeros and adds one per item, so results correct, skipped, correct give 2, 0, 0, 1
// and an empty list gives four zeros.
PracticeTestOutcomeCounts PracticeTestResult::outcomeCounts(const QList<PracticeTestResultItem>& items)
{
    PracticeTestOutcomeCounts counts;
    for (const PracticeTestResultItem& item : items) {
        // Has no default label, which lets a compiler that checks enum switches point here when
        // QuizResult gains a case. Without a new label such items would go uncounted.
        switch (item.result) {
        case QuizResult::correct: ++counts.correct; break;
        case QuizResult::incomplete: ++counts.incomplete; break;
        case QuizResult::incorrect: ++counts.incorrect; break;
        case QuizResult::skipped: ++counts.skipped; break;
        }
    }
    return counts;
}

PracticeTestResult PracticeTestResult::decode(const JsonValueRef& ref)
{
    PracticeTestResult r;
    r.attemptId = ref["attemptId"].uuid();
    // Stored as received and not compared with the items; outcomeCounts is a separate tally that
    // never changes it.
    r.supportedCount = ref["supportedCount"].integer();
    r.itemCount = ref["itemCount"].integer();
    r.items = ref["items"].arrayOf<PracticeTestResultItem>();
    r.gaps = ref["gaps"].arrayOf<QuizAttemptGap>();
    return r;
}

OrderedJsonObject PracticeTestResult::encode() const
{
    OrderedJsonObject o;
    o.insert("attemptId", wire::uuidText(attemptId));
    o.insert("supportedCount", supportedCount);
    o.insert("itemCount", itemCount);
    o.insert("items", wire::encodedArray(items));
    o.insert("gaps", wire::encodedArray(gaps));
    return o;
}

QuizAttemptHistoryEntry QuizAttemptHistoryEntry::decode(const JsonValueRef& ref)
{
    QuizAttemptHistoryEntry e;
    e.attemptId = ref["attemptId"].uuid();
    e.parentAttemptId = ref["parentAttemptId"].optionalUuid();
    // A missing or null key means no retake mode, but a string that is present must still be
    // listed: "missed" is read, "Missed" throws.
    e.retakeMode = decodeOptionalQuizEnum<QuizRetakeMode>(ref["retakeMode"]);
    e.completedAt = ref["completedAt"].date();
    e.supportedCount = ref["supportedCount"].integer();
    e.itemCount = ref["itemCount"].integer();
    e.scorePercent = ref["scorePercent"].integer();
    return e;
}

OrderedJsonObject QuizAttemptHistoryEntry::encode() const
{
    OrderedJsonObject o;
    o.insert("attemptId", wire::uuidText(attemptId));
    wire::insertIf(o, "parentAttemptId", parentAttemptId);
    // The optional must be filled before it is dereferenced. A null that was read is therefore
    // written back as an absent key.
    if (retakeMode)
        o.insert("retakeMode", rawValue(*retakeMode));
    o.insert("completedAt", wire::dateText(completedAt));
    o.insert("supportedCount", supportedCount);
    o.insert("itemCount", itemCount);
    o.insert("scorePercent", scorePercent);
    return o;
}

QuizGradedResponse QuizGradedResponse::decode(const JsonValueRef& ref)
{
    QuizGradedResponse r;
    r.itemId = ref["itemId"].uuid();
    r.result = decodeQuizEnum<QuizResult>(ref["result"]);
    r.feedback = ref["feedback"].string();
    r.missingConcepts = wire::stringList(ref["missingConcepts"]);
    r.gradedAt = ref["gradedAt"].date();
    return r;
}

OrderedJsonObject QuizGradedResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("result", rawValue(result));
    o.insert("feedback", feedback);
    o.insert("missingConcepts", wire::stringArray(missingConcepts));
    o.insert("gradedAt", wire::dateText(gradedAt));
    return o;
}

} // namespace tovan
